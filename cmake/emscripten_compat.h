// What emscripten 3.1's libc++ (13) lacks of C++20 and the portable code
// uses, given by the compiler's own builtins. Included into every C++ file
// of the web build tree by cmake/emscripten.cmake, and nowhere else.
#pragma once

#ifdef __cplusplus
#include <version>
#if !defined(__cpp_lib_bit_cast)
#include <type_traits>
namespace std {
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
} // namespace std
#endif
#endif

// glibc's mallinfo2 (the heap's counts in size_t) is mallinfo here.
#include <malloc.h>
#ifdef __cplusplus
inline struct mallinfo mallinfo2() {
    return mallinfo();
}
#endif

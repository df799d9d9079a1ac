// The speech chip's ten-stage lattice filter, one sample at a time.
//
// The chip's adders are 15 bits wide, but every value the filter keeps is
// used only through a multiply (which takes 15 bits of it) or through the
// output (which wraps it to 15 bits first), so a sum need only be wrapped to
// 15 bits where it is used: the samples are the same as from the chip's
// adders. The coefficients are table values or lie between two
// (interpolation never overshoots), all within the multiplier's 10 bits, and
// the delayed values are kept wrapped to 15 bits, so both fit 16-bit lanes.
//
// A sample: the forward values go from the top stage down, each the one
// above less its stage's share ((k * delayed) >> 9); the last is the output.
// Then each delayed value moves down one stage with its stage's share of the
// forward value there (wrapped to 15 bits for the multiply), and the output
// becomes the first delayed value.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Lattice {

using Coefficients = std::array<int16_t, 10>;
using Delayed = std::array<int32_t, 10>;

inline int32_t wrap15(int32_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) << 17) >> 17;
}

// One sample as the steps above read, stage by stage. `top` is the top
// stage's input; the result is the output, wrapped to 15 bits.
inline int32_t stepByStage(const Coefficients& k, Delayed& x, int32_t top) {
    // The forward sums kept unwrapped (the sum of ten stages fits easily),
    // each put aside wrapped for its stage's update.
    int32_t forward = top;
    std::array<int32_t, 10> forwards;
    for (int i = 9; i >= 0; --i) {
        forward -= (k[i] * x[i]) >> 9;
        forwards[i] = wrap15(forward);
    }
    forward = forwards[0];
    std::array<int32_t, 9> moved;
    for (int i = 0; i < 9; ++i) {
        moved[i] = wrap15(x[i] + ((k[i] * forwards[i]) >> 9));
    }
    std::copy(moved.begin(), moved.end(), x.begin() + 1);
    x[0] = forward;
    return forward;
}

#if defined(__SSE2__)
// The same sample with the lower eight stages four at a time: their shares
// are multiplied together, and their forward values, which are the forward
// value of stage 8 less the running sums of the shares from each stage up
// to stage 7, come from those sums taken across the lanes.
[[gnu::always_inline]] inline int32_t stepInLanes(const Coefficients& k, Delayed& x, int32_t top) {
    auto wrapLanes = [](__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(v, 17), 17); };
    // 32-bit products of eight 16-bit pairs, each shifted down by 9.
    auto shares = [](__m128i a, __m128i b, __m128i& low, __m128i& high) {
        const __m128i lowHalves = _mm_mullo_epi16(a, b);
        const __m128i highHalves = _mm_mulhi_epi16(a, b);
        low = _mm_srai_epi32(_mm_unpacklo_epi16(lowHalves, highHalves), 9);
        high = _mm_srai_epi32(_mm_unpackhi_epi16(lowHalves, highHalves), 9);
    };
    const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&x[0]));
    const __m128i x4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&x[4]));
    const __m128i k0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&k[0]));
    __m128i s0;
    __m128i s4;
    shares(k0, _mm_packs_epi32(x0, x4), s0, s4);
    const int32_t forward8 = top - ((k[9] * x[9]) >> 9) - ((k[8] * x[8]) >> 9);
    // Each lane's share plus those of the stages above it, up to stage 7.
    s4 = _mm_add_epi32(s4, _mm_srli_si128(s4, 4));
    s4 = _mm_add_epi32(s4, _mm_srli_si128(s4, 8));
    s0 = _mm_add_epi32(s0, _mm_srli_si128(s0, 4));
    s0 = _mm_add_epi32(s0, _mm_srli_si128(s0, 8));
    s0 = _mm_add_epi32(s0, _mm_shuffle_epi32(s4, 0));
    const __m128i from8 = _mm_set1_epi32(forward8);
    const __m128i forward0 = wrapLanes(_mm_sub_epi32(from8, s0));
    const __m128i forward4 = wrapLanes(_mm_sub_epi32(from8, s4));
    __m128i m0;
    __m128i m4;
    shares(k0, _mm_packs_epi32(forward0, forward4), m0, m4);
    x[9] = wrap15(x[8] + ((k[8] * wrap15(forward8)) >> 9));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&x[5]), wrapLanes(_mm_add_epi32(x4, m4)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&x[1]), wrapLanes(_mm_add_epi32(x0, m0)));
    x[0] = _mm_cvtsi128_si32(forward0);
    return x[0];
}
#endif

[[gnu::always_inline]] inline int32_t step(const Coefficients& k, Delayed& x, int32_t top) {
#if defined(__SSE2__)
    return stepInLanes(k, x, top);
#else
    return stepByStage(k, x, top);
#endif
}

} // namespace Lattice

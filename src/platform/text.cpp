/*
 * Converts text between UTF-8, UTF-16 and wide strings by way of single code points. Decoders
 * replace malformed input with U+FFFD instead of failing, and the two append helpers encode what
 * they are given without checking it, so validation has to happen before them. Where wchar_t has
 * two bytes, wide strings are taken as UTF-16 and copied unit by unit.
 */
#include "platform/text.h"

namespace {

// Expects a valid code point. The lead byte carries the top bits and each following byte six more:
// U+20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t code) {
    if (code >= 0x10000) {
        // The 20 bits left after the subtraction are split in two halves of ten: U+1F600 leaves
        // 0xF600, which gives D83D and DE00.
        code -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (code >> 10));
        out += static_cast<char16_t>(0xDC00 | (code & 0x3FF));
    } else {
        out += static_cast<char16_t>(code);
    }
}

// Decodes UTF-16 into code points, unpaired surrogates as U+FFFD.
template <typename Visit> void forEachCodePoint(const std::u16string& text, Visit visit) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            visit(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            // The low surrogate was used up with the high one, so it must not be visited again.
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            visit(0xFFFD);
        } else {
            visit(unit);
        }
    }
}

} // namespace

std::u16string utf16FromUtf8(const std::string& utf8) {
    std::u16string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int extra;
        char32_t code;
        char32_t minimum;
        if (lead < 0x80) {
            extra = 0, code = lead, minimum = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, code = lead & 0x1Fu, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, code = lead & 0x0Fu, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, code = lead & 0x07u, minimum = 0x10000;
        } else {
            extra = -1, code = 0, minimum = 0;
        }
        // The last continuation byte must lie inside the string; an unusable lead byte (extra is
        // -1) stops here before the sum is formed.
        bool valid = extra >= 0 && i + static_cast<std::size_t>(extra) < utf8.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3Fu);
        }
        // The minimum refuses overlong forms: C0 80 decodes to 0, which is below 0x80. Surrogates
        // and values past U+10FFFF are refused too.
        valid = valid && code >= minimum && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (!valid) {
            out += u'\uFFFD';
            // Stepping one byte lets decoding resume at the next possible lead: a cut-off E2 82 at
            // the end gives two U+FFFD.
            ++i;
            continue;
        }
        appendUtf16(out, code);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string utf8FromUtf16(const std::u16string& utf16) {
    std::string out;
    forEachCodePoint(utf16, [&out](char32_t code) { appendUtf8(out, code); });
    return out;
}

std::string utf8FromWide(const std::wstring& wide) {
    if constexpr (sizeof(wchar_t) == 2) {
        return utf8FromUtf16(std::u16string(wide.begin(), wide.end()));
    } else {
        std::string out;
        for (wchar_t ch : wide) {
            const auto code = static_cast<char32_t>(ch);
            appendUtf8(out, code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ? 0xFFFD : code);
        }
        return out;
    }
}

std::wstring wideFromUtf16(const std::u16string& utf16) {
    if constexpr (sizeof(wchar_t) == 2) {
        // Units are copied unchanged here, so an unpaired surrogate survives; the UTF-32 branch
        // turns it into U+FFFD.
        return std::wstring(utf16.begin(), utf16.end());
    } else {
        std::wstring out;
        forEachCodePoint(utf16, [&out](char32_t code) { out += static_cast<wchar_t>(code); });
        return out;
    }
}

std::u16string utf16FromWide(const std::wstring& wide) {
    if constexpr (sizeof(wchar_t) == 2) {
        return std::u16string(wide.begin(), wide.end());
    } else {
        std::u16string out;
        for (wchar_t ch : wide) {
            const auto code = static_cast<char32_t>(ch);
            appendUtf16(out, code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ? 0xFFFD : code);
        }
        return out;
    }
}

/*
 * Works on raw bytes and finds character starts by the top two bits: a byte of the form 10xxxxxx
 * continues a character, any other begins one. Only Valid checks whole sequences; the other
 * functions rely on well-formed input and just count or skip continuation bytes.
 */
#include "engine/ui/Utf8.h"

#include <cstdint>

namespace engine::ui::utf8 {

namespace {
// Length of the sequence starting at s[i], or 0 when it is malformed.
size_t SequenceLength(std::string_view s, size_t i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    size_t n;
    uint32_t cp;
    if (c < 0x80) return 1;
    // C0 and C1 could only start overlong forms, and bytes above F4 would exceed U+10FFFF, so
    // neither is accepted as a lead.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 80 8B gives 0x2, then 0x80, then 0x200B.
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if (n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return 0;
    if (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return 0;
    return n;
}
}  // namespace

bool Valid(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        size_t n = SequenceLength(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

size_t Length(std::string_view s) {
    size_t count = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

std::string_view Prefix(std::string_view s, size_t maxChars) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // Cuts only where the next character starts: for the bytes 61 C3 A9 62 and a limit of
            // 2, it returns the first three.
            if (count == maxChars) return s.substr(0, i);
            ++count;
        }
    }
    return s;
}

std::string_view DropLast(std::string_view s) {
    if (s.empty()) return s;
    size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    return s.substr(0, i);
}

size_t Utf16Length(std::string_view s) {
    size_t units = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) == 0x80) continue;
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

}  // namespace engine::ui::utf8

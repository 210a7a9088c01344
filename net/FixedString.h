#pragma once
// Fixed-capacity UTF-8 strings for replicated text. A FixedString<32> occupies 32 bytes in the
// usual layout (a 2-byte length, the text and a terminator) and so holds at most 29 bytes of
// text; FixedString<512> holds at most 509. Longer text is cut at a character boundary, so a
// string never ends in the middle of a multi-byte character.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace net {

namespace utf8 {
// Length of the longest prefix of `s` that is at most `maxBytes` long and does not end inside a
// character.
inline size_t CutLength(std::string_view s, size_t maxBytes) {
    if (s.size() <= maxBytes) return s.size();
    size_t n = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the character that was cut.
    while (n > 0 && (static_cast<uint8_t>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

// True when `s` is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
inline bool IsValid(std::string_view s) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    size_t n = s.size(), i = 0;
    while (i < n) {
        uint8_t c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (n - i < len) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}
}  // namespace utf8

template <size_t Capacity>
class FixedString {
    static_assert(Capacity > 3 && Capacity <= 4096);

public:
    static constexpr size_t kMaxBytes = Capacity - 3;  // bytes of text

    FixedString() = default;
    FixedString(std::string_view s) { assign(s); }
    FixedString(const char* s) : FixedString(std::string_view(s)) {}
    FixedString(const std::string& s) : FixedString(std::string_view(s)) {}

    // Keeps the longest run of whole characters that fits; returns false when text was dropped.
    bool assign(std::string_view s) {
        size_t n = utf8::CutLength(s, kMaxBytes);
        std::memcpy(text_, s.data(), n);
        length_ = static_cast<uint16_t>(n);
        text_[n] = '\0';
        return n == s.size();
    }

    std::string_view view() const { return {text_, length_}; }
    std::string str() const { return std::string(view()); }
    const char* c_str() const { return text_; }
    size_t size() const { return length_; }
    bool empty() const { return length_ == 0; }

    bool operator==(const FixedString& o) const { return view() == o.view(); }
    bool operator!=(const FixedString& o) const { return !(*this == o); }
    bool operator==(std::string_view o) const { return view() == o; }

private:
    uint16_t length_ = 0;
    char text_[kMaxBytes + 1] = {};
};

using FixedString32 = FixedString<32>;
using FixedString512 = FixedString<512>;

}  // namespace net

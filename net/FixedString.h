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

#include "engine/core/Utf8.h"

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
    char32_t cp;
    for (size_t i = 0, len; i < s.size(); i += len)
        if ((len = engine::utf8::Decode(s, i, cp)) == 0) return false;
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

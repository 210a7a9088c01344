#pragma once
// Reading UTF-8 one character at a time. This is the one place that knows the encoding's rules
// (sequence lengths, continuation bytes, overlong forms, surrogates, the U+10FFFF ceiling); text
// checks, cuts and counts elsewhere are built on it.
#include <cstddef>
#include <string_view>

namespace engine::utf8 {

// Decodes the character that starts at byte `i` of `s` (i < s.size()) into `cp` and returns its
// length in bytes, 1 to 4; returns 0, leaving `cp` unspecified, when the bytes there are not a
// well-formed character (a stray continuation byte, a sequence cut short, an overlong form, a
// surrogate or a value above U+10FFFF).
size_t Decode(std::string_view s, size_t i, char32_t& cp);

}  // namespace engine::utf8

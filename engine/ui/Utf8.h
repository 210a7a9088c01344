#pragma once
// UTF-8 helpers for text entry: validation, counting and cutting at character boundaries.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine::ui::utf8 {

// True when `s` is well-formed UTF-8 (no stray continuation bytes, overlong forms or surrogates).
bool Valid(std::string_view s);
// Number of characters (code points) of well-formed text.
size_t Length(std::string_view s);
// The first `maxChars` characters of `s`, never cutting one in half.
std::string_view Prefix(std::string_view s, size_t maxChars);
// `s` without its last character (empty stays empty).
std::string_view DropLast(std::string_view s);
// The zero-width space, U+200B.
inline constexpr std::string_view kZeroWidthSpace = "\xE2\x80\x8B";
// Number of UTF-16 code units the text would take (characters above U+FFFF take two).
size_t Utf16Length(std::string_view s);

}  // namespace engine::ui::utf8

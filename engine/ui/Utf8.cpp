/*
 * Validates, counts and cuts UTF-8 text. Only Valid decodes; the others find characters by their
 * first byte, one whose top two bits are not 10, so their results hold for well-formed text only.
 * Prefix and DropLast return views into the caller's buffer, which must outlive them.
 */
#include "engine/ui/Utf8.h"

#include "engine/core/Utf8.h"

namespace engine::ui::utf8 {

namespace {
// Length of the sequence starting at s[i], or 0 when it is malformed.
size_t SequenceLength(std::string_view s, size_t i) {
    char32_t cp;
    return engine::utf8::Decode(s, i, cp);
}
}  // namespace

bool Valid(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        size_t n = SequenceLength(s, i);
        // Returning here also keeps the loop finite, since a zero step would never advance.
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
            if (count == maxChars) return s.substr(0, i);
            ++count;
        }
    }
    return s;
}

std::string_view DropLast(std::string_view s) {
    // Without this check, size() - 1 would wrap around.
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

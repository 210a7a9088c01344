#include "game/bike/PlayerText.h"

#include <cstdint>

#include "engine/core/Utf8.h"

namespace game::playertext {
namespace {

bool IsControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E || cp == 0x200F;
}

// A rich-text tag starting at `i` ('<'): "<" [ "/" ] letter or '#', then anything but '<', '>'
// and line breaks, then ">". Returns its length, or 0 when no tag starts there.
size_t TagLength(std::string_view s, size_t i) {
    size_t j = i + 1;
    if (j < s.size() && s[j] == '/') ++j;
    if (j >= s.size()) return 0;
    const char first = s[j];
    const bool letter = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '#';
    if (!letter) return 0;
    for (; j < s.size(); ++j) {
        if (s[j] == '>') return j - i + 1;
        if (s[j] == '<' || s[j] == '\n' || s[j] == '\r') return 0;
    }
    return 0;
}

}  // namespace

std::string Clean(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '<') {
            if (size_t tag = TagLength(s, i)) {
                i += tag;
                continue;
            }
        }
        char32_t cp = 0;
        size_t len = engine::utf8::Decode(s, i, cp);
        if (len == 0) {  // malformed: the byte is dropped
            ++i;
            continue;
        }
        if (!IsControl(cp)) out.append(s.substr(i, len));
        i += len;
    }
    // Removing a tag can join two halves into a new one ("<<b>b>"): clean until nothing changes.
    if (out.size() != s.size() && out.find('<') != std::string::npos) {
        std::string again = Clean(out);
        if (again.size() != out.size()) return again;
    }
    return out;
}

std::string Clean(std::string_view s, size_t maxBytes) {
    std::string c = Clean(s);
    c.resize(CutAtCharacter(c, maxBytes).size());
    return c;
}

std::string_view CutAtCharacter(std::string_view s, size_t maxBytes) {
    if (s.size() <= maxBytes) return s;
    size_t n = maxBytes;
    while (n > 0 && (static_cast<uint8_t>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

}  // namespace game::playertext

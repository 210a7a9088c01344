#include "game/bike/PlayerText.h"

#include <cstdint>

namespace game::playertext {
namespace {

// Decodes one character at `i`; returns its length in bytes, or 0 when the bytes there are not
// a well-formed character (then one byte is skipped).
size_t Decode(std::string_view s, size_t i, uint32_t& cp) {
    const auto c = static_cast<uint8_t>(s[i]);
    size_t len;
    if (c < 0x80) {
        cp = c;
        return 1;
    }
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
        return 0;
    }
    if (s.size() - i < len) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<uint8_t>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

bool IsControl(uint32_t cp) {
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
        uint32_t cp = 0;
        size_t len = Decode(s, i, cp);
        if (len == 0) {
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

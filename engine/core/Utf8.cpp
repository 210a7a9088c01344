/*
 * Decodes one UTF-8 character: the lead byte gives the length and top bits, each continuation byte
 * adds six more, and the finished value is then checked.
 */
#include "engine/core/Utf8.h"

#include <cstdint>

namespace engine::utf8 {

size_t Decode(std::string_view s, size_t i, char32_t& cp) {
    const auto c = static_cast<uint8_t>(s[i]);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t len;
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
        return 0;  // a continuation byte, or a lead byte no character starts with
    }
    if (s.size() - i < len) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<uint8_t>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};  // shortest value per length
    // The bytes C0 80 get through the loop with cp 0, which is below kMin[2] = 0x80, so they are
    // refused.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace engine::utf8

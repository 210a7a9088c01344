// The one UTF-8 decoder: each row a byte sequence, the length it decodes to (0: malformed) and
// the character.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Utf8.h"

namespace {

struct Row {
    const char* name;
    std::string bytes;
    size_t length;
    char32_t cp;
};

TEST(Utf8, DecodesWellFormedCharactersAndRefusesEveryMalformedForm) {
    const Row rows[] = {
        {"ASCII", "A", 1, U'A'},
        {"NUL", std::string(1, '\0'), 1, 0},
        {"two bytes", "\xC3\xA7", 2, U'ç'},
        {"three bytes", "\xE2\x82\xAC", 3, U'€'},
        {"four bytes", "\xF0\x9F\x8F\x8D", 4, U'\U0001F3CD'},
        {"last character", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"stray continuation byte", "\x80", 0, 0},
        {"overlong two bytes", "\xC0\xAF", 0, 0},
        {"overlong three bytes", "\xE0\x80\xAF", 0, 0},
        {"overlong four bytes", "\xF0\x80\x80\xAF", 0, 0},
        {"surrogate", "\xED\xA0\x80", 0, 0},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", 0, 0},
        {"cut short", "\xE2\x82", 0, 0},
        {"continuation missing",
         "\xC3"
         "A",
         0, 0},
    };
    for (const Row& r : rows) {
        char32_t cp = 0xFFFFFFFF;
        EXPECT_EQ(engine::utf8::Decode(r.bytes, 0, cp), r.length) << r.name;
        if (r.length) EXPECT_EQ(cp, r.cp) << r.name;
    }
    // Decoding starts at the given byte and reads no further than the text.
    const std::string text = "a\xC3\xA7";
    char32_t cp = 0;
    EXPECT_EQ(engine::utf8::Decode(text, 1, cp), 2u);
    EXPECT_EQ(cp, U'ç');
    EXPECT_EQ(engine::utf8::Decode(std::string_view(text).substr(0, 2), 1, cp), 0u);
}

}  // namespace

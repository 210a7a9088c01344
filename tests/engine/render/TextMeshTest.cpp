// UTF-8 decoding and the layout of world text (no window needed: glyphs come from FreeType).
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/Font.h"
#include "engine/render/TextMesh.h"

using namespace engine;

// Malformed input never stops the decoder. A lead byte without its continuation becomes one U+FFFD
// and the byte after it is kept, while overlong and surrogate sequences give one U+FFFD per byte.
TEST(Utf8, DecodesPortugueseAndReplacesMalformedBytes) {
    struct Case {
        std::string in;
        std::u32string out;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"ção", U"ção", true},
        {"R$ 12,35", U"R$ 12,35", true},
        {"Não foi possível", U"Não foi possível", true},
        {"a\u200Bb", U"a\u200Bb", true},
        {"\xF0\x9F\x8F\x8D", U"\U0001F3CD", true},
        {"a\xC3", U"a\uFFFD", false},                    // cut short at the end
        {"\xC3(", U"\uFFFD(", false},                    // continuation byte missing
        {"\xC0\xAF", U"\uFFFD\uFFFD", false},            // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", false},  // surrogate
        {"\xFF", U"\uFFFD", false},
    };
    for (auto& c : cases) {
        // Starts as the opposite of the expected flag, so a decoder that never writes it fails the
        // case.
        bool valid = !c.valid;
        EXPECT_EQ(DecodeUtf8(c.in, &valid), c.out) << c.in;
        EXPECT_EQ(valid, c.valid) << c.in;
    }
}

TEST(Font, TheDefaultFontHasEveryPortugueseLetter) {
    auto font = Font::Default();
    ASSERT_NE(font, nullptr) << "fonts-dejavu-core is needed: " << Font::kDefaultPath;
    for (char32_t c : std::u32string(U"ãáâàçéêíóôõúüÃÁÂÀÇÉÊÍÓÔÕÚ$€ºª"))
        EXPECT_TRUE(font->HasCharacter(c)) << uint32_t(c);
    LogCapture log;
    EXPECT_EQ(Font::Load("/nonexistent/font.ttf"), nullptr);
    EXPECT_TRUE(log.HasError("/nonexistent/font.ttf"));
}

// engine is declared before scope because members are built in order and scope takes a reference
// to it; destruction runs in reverse.
struct TextMeshTest : ::testing::Test {
    Engine engine;
    Engine::Scope scope{engine};
    TextMesh* Make(const std::string& text) {
        TextMesh* t = GameObject::Create("Label")->AddComponent<TextMesh>();
        t->setText(text);
        return t;
    }
};

TEST_F(TextMeshTest, LaysOutEveryVisibleCharacterOfPortugueseTexts) {
    for (const char* s : {"Não foi possível", "ção", "R$ 12,35"}) {
        TextMesh* t = Make(s);
        std::u32string chars = DecodeUtf8(s);
        // Characters are counted after decoding, not as bytes, and spaces draw nothing: "Não foi
        // possível" has 16 characters and 2 spaces, so 14 glyphs.
        int spaces = static_cast<int>(std::count(chars.begin(), chars.end(), U' '));
        EXPECT_EQ(t->visibleGlyphCount(), static_cast<int>(chars.size()) - spaces) << s;
        EXPECT_EQ(t->missingGlyphCount(), 0) << s;
    }
}

TEST_F(TextMeshTest, SizeFollowsCharacterSizeLinesAndAnchor) {
    TextMesh* t = Make("Entrega");
    t->characterSize = 0.5f;
    Vector2 one = t->size();
    EXPECT_NEAR(one.y, 0.5f, 1e-4f);
    EXPECT_GT(one.x, 1.0f);
    t->setText("Entrega\nEntrega");
    // Two lines of 0.5 make a height of 1.0. The width is unchanged because both lines hold the
    // same word.
    EXPECT_NEAR(t->size().y, 1.0f, 1e-4f);
    EXPECT_NEAR(t->size().x, one.x, 1e-4f);
    t->characterSize = 1.0f;
    // characterSize went from 0.5 to 1.0, so the width doubles without the text being set again.
    EXPECT_NEAR(t->size().x, one.x * 2, 1e-3f);
    // Middle-centre text is centred on the object: its bounds are too.
    EXPECT_LT(t->bounds().center.magnitude(), 1e-4f);
}

TEST_F(TextMeshTest, MalformedTextIsReportedAndStillDrawn) {
    LogCapture log;
    // \xC3 opens a two-byte sequence but "o" cannot continue it, so the byte is replaced and the
    // "o" survives.
    TextMesh* t = Make("Jo\xC3o");
    EXPECT_EQ(t->visibleGlyphCount(), 4);  // J, o, U+FFFD, o
    EXPECT_TRUE(log.HasError("not valid UTF-8"));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    // Asks for the layout again with the text unchanged, which must not add a second error.
    t->visibleGlyphCount();
    EXPECT_EQ(log.Count(LogLevel::Error), 1) << "reported once per text, not per frame";
}

#pragma once
// A TrueType font rasterised by FreeType into a glyph atlas on first use of each character.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/render/Texture.h"

namespace engine {

// Decodes UTF-8; malformed bytes become U+FFFD and set *valid to false.
std::u32string DecodeUtf8(std::string_view text, bool* valid = nullptr);

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Null, with the reason in the error log, when the file is missing or not a font.
    static std::shared_ptr<Font> Load(const std::string& path, int pixelSize = 48);
    // DejaVu Sans, shared; null (with an error logged once) when fonts-dejavu-core is missing.
    static std::shared_ptr<Font> Default();
    static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    struct Glyph {
        bool present = false;  // the font has a shape for the character
        int x = 0, y = 0;      // px, top-left corner in the atlas (rows from the top)
        int width = 0, height = 0;
        int bearingX = 0, bearingY = 0;  // px, from the pen position to the bitmap's left and top
        float advance = 0;               // px
    };
    // The glyph of a character, rasterised into the atlas on first use. Characters the font lacks
    // get the font's missing-glyph box.
    const Glyph& GetGlyph(char32_t c);
    bool HasCharacter(char32_t c) const;
    float Kerning(char32_t left, char32_t right) const;  // px

    int pixelSize() const { return pixelSize_; }
    float lineHeight() const { return lineHeight_; }  // px
    float ascender() const { return ascender_; }      // px above the baseline
    // The atlas: white, glyph coverage in alpha.
    const std::shared_ptr<Texture>& atlas() const { return atlas_; }

private:
    Font() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int pixelSize_ = 0;
    float lineHeight_ = 0, ascender_ = 0;
    std::shared_ptr<Texture> atlas_;
    std::unordered_map<char32_t, Glyph> glyphs_;
    int penX_ = 1, penY_ = 1, rowHeight_ = 0;  // atlas packing, shelf by shelf
    bool atlasFullReported_ = false;
};

}  // namespace engine

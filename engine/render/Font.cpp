/*
 * Decodes UTF-8 text and turns characters into glyph bitmaps packed in one texture. Load opens the
 * face, takes the line metrics and creates an empty atlas; GetGlyph then fills that atlas
 * character by character and remembers each result in glyphs_. The packing pen (penX_, penY_,
 * rowHeight_) is shared by those calls and only moves forward, so a glyph keeps its place once
 * drawn. FreeType reports metrics in 1/64 pixel, hence the divisions by 64.
 */
#include "engine/render/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/core/Log.h"

namespace engine {

namespace {
constexpr int kAtlasSize = 1024;  // px
}

// Reads the lead byte for the sequence length, then adds six bits per continuation byte. For C3 A9
// the lead gives extra = 1 and cp = 3, and (3 << 6) | 0x29 = 0xE9. `valid` may be null.
std::u32string DecodeUtf8(std::string_view s, bool* valid) {
    std::u32string out;
    out.reserve(s.size());
    bool ok = true;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        if ((c & 0xE0) == 0xC0)
            extra = 1, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            extra = 2, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            extra = 3, cp = c & 0x07;
        bool good = extra > 0;  // the bounds of the continuation bytes are checked one by one
        for (int k = 1; good && k <= extra; ++k) {
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                good = false;
            else
                cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed too.
        static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        // kMin is indexed by the number of continuation bytes, so C0 80, which decodes to 0 with
        // extra = 1, falls below 0x80 and is refused.
        if (good && (cp < kMin[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)) good = false;
        if (!good) {
            out.push_back(0xFFFD);
            ok = false;
            // Skips a single byte, not the whole claimed sequence, so that a valid character right
            // after a broken lead byte is still decoded. C0 80 therefore gives two U+FFFD.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    if (valid) *valid = ok;
    return out;
}

struct Font::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Impl() {
        // The face goes first because it belongs to the library. Either pointer may be null when
        // Load stopped early.
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

// Defined here, where Impl is complete; unique_ptr cannot delete the type that the header only
// declares.
Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path, int pixelSize) {
    std::shared_ptr<Font> font(new Font());
    font->impl_ = std::make_unique<Impl>();
    Impl& im = *font->impl_;
    if (FT_Init_FreeType(&im.library) != 0) {
        Debug::LogError("Font: FreeType does not start");
        return nullptr;
    }
    if (FT_New_Face(im.library, path.c_str(), 0, &im.face) != 0) {
        Debug::LogError(Str("Font '", path, "' cannot be opened (missing file or not a font)"));
        return nullptr;
    }
    // pixelSize_ records the clamped size, so a request for 200 reads back as 128.
    pixelSize = Mathf::Clamp(pixelSize, 8, 128);
    // Width 0 tells FreeType to use the same value as the height.
    FT_Set_Pixel_Sizes(im.face, 0, static_cast<FT_UInt>(pixelSize));
    font->pixelSize_ = pixelSize;
    font->lineHeight_ = static_cast<float>(im.face->size->metrics.height) / 64.0f;
    font->ascender_ = static_cast<float>(im.face->size->metrics.ascender) / 64.0f;
    // White everywhere, coverage in alpha: tinted by the vertex colour, blended by alpha.
    std::vector<uint8_t> pixels(static_cast<size_t>(kAtlasSize) * kAtlasSize * 4, 255);
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0;
    font->atlas_ = Texture::FromPixels(kAtlasSize, kAtlasSize, std::move(pixels));
    font->atlas_->name = path + " atlas";
    font->atlas_->wrapMode = TextureWrapMode::Clamp;
    return font;
}

std::shared_ptr<Font> Font::Default() {
    // Loaded on the first call only. A null result is kept too, so a failed load is not tried
    // again.
    static std::shared_ptr<Font> font = Load(kDefaultPath, 48);
    return font;
}

// Glyph index 0 is FreeType's answer for a character the font does not map.
bool Font::HasCharacter(char32_t c) const {
    return FT_Get_Char_Index(impl_->face, c) != 0;
}

float Font::Kerning(char32_t left, char32_t right) const {
    if (!FT_HAS_KERNING(impl_->face)) return 0;
    FT_Vector k{};
    FT_Get_Kerning(impl_->face, FT_Get_Char_Index(impl_->face, left), FT_Get_Char_Index(impl_->face, right),
                   FT_KERNING_DEFAULT, &k);
    return static_cast<float>(k.x) / 64.0f;
}

// The entry is created before rasterising, so a glyph that fails to load stays in the map as an
// empty one and is not tried again. Returned references stay valid as the map grows, because
// unordered_map does not move its elements.
const Font::Glyph& Font::GetGlyph(char32_t c) {
    auto it = glyphs_.find(c);
    if (it != glyphs_.end()) return it->second;
    Glyph& g = glyphs_[c];
    FT_Face face = impl_->face;
    FT_UInt index = FT_Get_Char_Index(face, c);
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) return g;
    // The slot belongs to the face and is overwritten by the next FT_Load_Glyph, so everything
    // needed is copied out in this call.
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    g.present = index != 0;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    g.bearingX = slot->bitmap_left;
    g.bearingY = slot->bitmap_top;
    g.advance = static_cast<float>(slot->advance.x) / 64.0f;
    // Characters without ink, such as the space, keep their advance but take no room in the atlas.
    if (g.width == 0 || g.height == 0) return g;
    // One pixel of empty border around each glyph keeps bilinear filtering from bleeding.
    if (penX_ + g.width + 1 > kAtlasSize) {
        // Starts a new shelf below the tallest glyph of the current one. With the pen at x = 1000,
        // a glyph 30 px wide needs 1031 > 1024 and moves to x = 1.
        penX_ = 1;
        penY_ += rowHeight_ + 1;
        rowHeight_ = 0;
    }
    if (penY_ + g.height + 1 > kAtlasSize) {
        if (!atlasFullReported_)
            Debug::LogError(Str("Font: the glyph atlas is full; character U+", std::hex,
                                static_cast<uint32_t>(c), " and later new characters are not drawn"));
        atlasFullReported_ = true;
        // A zero size marks the glyph as having no pixels, while its advance stays so that the
        // text around it keeps its spacing.
        g.width = g.height = 0;
        return g;
    }
    g.x = penX_;
    g.y = penY_;
    std::vector<uint8_t>& px = atlas_->mutablePixels();
    // Only byte 3 of each texel, the alpha, is written. Source rows are bm.pitch bytes apart,
    // which can be more than the glyph's width.
    for (int row = 0; row < g.height; ++row)
        for (int col = 0; col < g.width; ++col)
            px[(static_cast<size_t>(g.y + row) * kAtlasSize + g.x + col) * 4 + 3] =
                bm.buffer[row * bm.pitch + col];
    penX_ += g.width + 1;
    rowHeight_ = std::max(rowHeight_, g.height);
    return g;
}

}  // namespace engine

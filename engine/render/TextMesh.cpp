/*
 * Lays out UTF-8 text as glyph quads around an anchor at the object's origin and places them in
 * the world when they are submitted. Setters only mark the layout stale; size, the glyph counts,
 * bounds and SubmitQuads call Layout first, which rebuilds the cached quads if needed. Layout
 * measures in font pixels with y up and stores metres. Moving or turning the object therefore
 * needs no new layout.
 */
#include "engine/render/TextMesh.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Font.h"

namespace engine {

void TextMesh::setText(std::string t) {
    // Setting the same text again keeps the cached layout.
    if (t == text_) return;
    text_ = std::move(t);
    dirty_ = true;
}
void TextMesh::setAnchor(TextAnchor a) {
    anchor_ = a;
    dirty_ = true;
}
void TextMesh::setAlignment(TextAlignment a) {
    alignment_ = a;
    dirty_ = true;
}
void TextMesh::setFont(std::shared_ptr<Font> f) {
    font_ = std::move(f);
    dirty_ = true;
}

Vector2 TextMesh::size() {
    Layout();
    return size_;
}

int TextMesh::visibleGlyphCount() {
    Layout();
    return static_cast<int>(quads_.size());
}

int TextMesh::missingGlyphCount() {
    Layout();
    return missing_;
}

void TextMesh::Layout() {
    // characterSize and lineSpacing are compared with the values last used, since changing them
    // doesn't set dirty_.
    if (!dirty_ && laidOutCharacterSize_ == characterSize && laidOutLineSpacing_ == lineSpacing) return;
    dirty_ = false;
    laidOutCharacterSize_ = characterSize;
    laidOutLineSpacing_ = lineSpacing;
    quads_.clear();
    missing_ = 0;
    size_ = {};
    Font* f = font_ ? font_.get() : Font::Default().get();
    if (!f) return;
    bool valid = true;
    std::u32string chars = DecodeUtf8(text_, &valid);
    if (!valid)
        Debug::LogError(Str("TextMesh on '", gameObject()->name, "': the text is not valid UTF-8; ",
                            "malformed bytes are shown as \xEF\xBF\xBD"));
    // Split into lines and measure each in pixels.
    std::vector<std::u32string> lines(1);
    // Carriage returns are dropped, so Windows line ends break once. Empty text still makes one
    // line, and a trailing newline adds an empty one that counts towards the height.
    for (char32_t c : chars) {
        if (c == U'\n')
            lines.emplace_back();
        else if (c != U'\r')
            lines.back().push_back(c);
    }
    std::vector<float> widths;
    float widest = 0;
    for (auto& line : lines) {
        float w = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            w += f->GetGlyph(line[i]).advance;
            // Kerning applies only between neighbours on a line. The placement loop below must add
            // the same amounts, or lines would miss their measured width and alignment would
            // drift.
            if (i + 1 < line.size()) w += f->Kerning(line[i], line[i + 1]);
        }
        widths.push_back(w);
        widest = Mathf::Max(widest, w);
    }
    float lineStep = f->lineHeight() * lineSpacing;
    // The last line adds its plain height, not a full step: height 20, spacing 1.5 and three lines
    // give 20 + 2 * 30 = 80.
    float blockHeight = f->lineHeight() + lineStep * static_cast<float>(lines.size() - 1);
    float scale = characterSize / f->lineHeight();  // m per px
    // Offset of the block's top-left corner from the anchor, in px (y up).
    int column = static_cast<int>(anchor_) % 3, row = static_cast<int>(anchor_) / 3;
    // Relies on the anchor values running row by row, three to a row from the top left. Value 5 is
    // column 2, row 1: a block 100 wide and 40 high gets left = -100 and top = 20.
    float left = column == 0 ? 0 : column == 1 ? -widest * 0.5f : -widest;
    float top = row == 0 ? 0 : row == 1 ? blockHeight * 0.5f : blockHeight;
    const float atlasW = static_cast<float>(f->atlas()->width()),
                atlasH = static_cast<float>(f->atlas()->height());
    for (size_t li = 0; li < lines.size(); ++li) {
        auto& line = lines[li];
        // In a block 100 wide, a line of 60 has 40 to spare: centred it moves right by 20,
        // right-aligned by 40.
        float slack = widest - widths[li];
        float x = left + (alignment_ == TextAlignment::Left     ? 0
                          : alignment_ == TextAlignment::Center ? slack * 0.5f
                                                                : slack);
        float baseline = top - f->ascender() - lineStep * static_cast<float>(li);
        for (size_t i = 0; i < line.size(); ++i) {
            char32_t c = line[i];
            const Font::Glyph& g = f->GetGlyph(c);
            // Counts occurrences, not distinct characters; blanks and the zero-width space are
            // exempt because they show nothing anyway.
            if (!g.present && c != U' ' && c != U'\t' && c != 0x200B) ++missing_;
            // A glyph with no area makes no quad but still advances x below.
            if (g.width > 0 && g.height > 0) {
                LocalQuad q;
                // bearingY is the glyph's top above the baseline: with baseline -16, bearingY 12
                // and height 14 it spans -18 to -4.
                q.min = Vector2(x + g.bearingX, baseline + g.bearingY - g.height) * scale;
                q.max = Vector2(x + g.bearingX + g.width, baseline + g.bearingY) * scale;
                // Atlas rows run from the top; texture v runs from the bottom.
                q.uvMin = {g.x / atlasW, 1.0f - (g.y + g.height) / atlasH};
                q.uvMax = {(g.x + g.width) / atlasW, 1.0f - g.y / atlasH};
                quads_.push_back(q);
            }
            x += g.advance;
            if (i + 1 < line.size()) x += f->Kerning(c, line[i + 1]);
        }
    }
    size_ = Vector2(widest, blockHeight) * scale;
}

Matrix4x4 TextMesh::WorldMatrix(const CameraView* camera) const {
    const Transform* t = transform();
    // Only the rotation is replaced; position and scale stay the object's own.
    if (billboard && camera) return Matrix4x4::TRS(t->position(), camera->rotation, t->lossyScale());
    return t->localToWorldMatrix();
}

Bounds TextMesh::bounds() const {
    // The text may turn to any camera: a cube around its farthest corner.
    const_cast<TextMesh*>(this)->Layout();
    Vector3 s = transform()->lossyScale();
    float scale = Mathf::Max(Mathf::Abs(s.x), Mathf::Max(Mathf::Abs(s.y), Mathf::Abs(s.z)));
    float rx = 0, ry = 0;
    for (auto& q : quads_) {
        rx = Mathf::Max(rx, Mathf::Max(Mathf::Abs(q.min.x), Mathf::Abs(q.max.x)));
        ry = Mathf::Max(ry, Mathf::Max(Mathf::Abs(q.min.y), Mathf::Abs(q.max.y)));
    }
    float reach = Vector2(rx, ry).magnitude();
    // Doubled because reach runs from the origin to one corner while the cube needs a full side: a
    // farthest corner at (3, 4) with scale 2 gives 20.
    return Bounds(transform()->position(), Vector3::one() * (2 * reach * scale));
}

void TextMesh::SubmitQuads(QuadList& list, const CameraView& camera) {
    Layout();
    if (quads_.empty()) return;
    Font* f = font_ ? font_.get() : Font::Default().get();
    if (!f) return;
    Matrix4x4 m = WorldMatrix(&camera);
    Vector3 centre = m.GetPosition();
    // The whole text is one group with one distance, so its glyphs are sorted against other quads
    // together.
    list.BeginGroup(f->atlas().get(), QuadBlend::Alpha, (centre - camera.position).magnitude());
    uint8_t rgba[4];
    QuadList::Pack(color, rgba);
    for (auto& q : quads_) {
        QuadVertex v[4];
        // Corners run bottom left, top left, top right, bottom right; uvs must keep this order or
        // the glyphs would appear flipped or twisted.
        const Vector2 corners[4] = {
            {q.min.x, q.min.y}, {q.min.x, q.max.y}, {q.max.x, q.max.y}, {q.max.x, q.min.y}};
        const Vector2 uvs[4] = {
            {q.uvMin.x, q.uvMin.y}, {q.uvMin.x, q.uvMax.y}, {q.uvMax.x, q.uvMax.y}, {q.uvMax.x, q.uvMin.y}};
        for (int k = 0; k < 4; ++k) {
            v[k].position = m.MultiplyPoint3x4(Vector3(corners[k].x, corners[k].y, 0));
            v[k].uv = uvs[k];
            for (int c = 0; c < 4; ++c) v[k].color[c] = rgba[c];
        }
        list.AddQuad(v);
    }
}

}  // namespace engine

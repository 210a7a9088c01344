#pragma once
// Text in the world (name plates, distance labels, signs), laid out from a TrueType font.
//
// The text lies in the object's xy plane, reading along +x with lines going down −y, and faces a
// viewer who looks along the object's +z axis. With `billboard` it turns to face the camera that
// draws it instead. Drawn from both sides, blended, after opaque geometry.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/render/QuadList.h"
#include "engine/render/Renderer.h"

namespace engine {

class Font;

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class TextAlignment { Left, Center, Right };

class TextMesh final : public Renderer, public QuadSource {
public:
    TextMesh() { castShadows = false; }

    // UTF-8; '\n' breaks lines. Malformed bytes show as U+FFFD and are reported once per text.
    const std::string& text() const { return text_; }
    void setText(std::string t);
    Color color = Color::white();
    float characterSize = 0.25f;  // m, height of one line
    float lineSpacing = 1.0f;     // multiplies the line height
    TextAnchor anchor() const { return anchor_; }
    void setAnchor(TextAnchor a);
    TextAlignment alignment() const { return alignment_; }
    void setAlignment(TextAlignment a);
    bool billboard = false;  // face the drawing camera
    // The font; null uses the default font.
    std::shared_ptr<Font> font() const { return font_; }
    void setFont(std::shared_ptr<Font> f);

    // Size of the laid-out text in the object's space, m (before the object's scale).
    Vector2 size();
    // Number of characters drawn with a visible shape (spaces and line breaks excluded).
    int visibleGlyphCount();
    // Characters of the text that the font has no shape for.
    int missingGlyphCount();

    Bounds bounds() const override;
    Bounds quadBounds() const override { return bounds(); }
    void SubmitQuads(QuadList& list, const CameraView& camera) override;

protected:
    QuadSource* asQuadSource() override { return this; }

private:
    struct LocalQuad {
        Vector2 min, max;  // m, in the text plane
        Vector2 uvMin, uvMax;
    };
    void Layout();
    Matrix4x4 WorldMatrix(const CameraView* camera) const;

    std::string text_;
    TextAnchor anchor_ = TextAnchor::MiddleCenter;
    TextAlignment alignment_ = TextAlignment::Center;
    std::shared_ptr<Font> font_;
    std::vector<LocalQuad> quads_;
    Vector2 size_;
    int missing_ = 0;
    float laidOutCharacterSize_ = -1, laidOutLineSpacing_ = -1;
    bool dirty_ = true;
};

}  // namespace engine

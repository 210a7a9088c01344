#pragma once
// Drawing primitives for widgets, on screen pixels with y up (ImGui's y-down space stays inside
// the implementation). Only used while a window exists.
#include <string>
#include <string_view>

#include "engine/core/Color.h"
#include "engine/ui/Rect.h"

struct ImDrawList;
struct ImFont;

namespace engine::ui {

enum class TextAlign { Left, Center, Right };

struct DrawContext {
    ImDrawList* list = nullptr;     // the current layer
    ImDrawList* overlay = nullptr;  // above everything (open dropdown lists)
    float scale = 1;                // pixels per canvas unit
    float screenHeight = 0;         // px
    ImFont* regular = nullptr;
    ImFont* bold = nullptr;

    float Px(float units) const { return units * scale; }
    void FillRect(const Rect& r, Color c, float radiusUnits = 0) const;
    void StrokeRect(const Rect& r, Color c, float radiusUnits, float thicknessUnits) const;
    // A vertical two-colour gradient, top colour first.
    void GradientRect(const Rect& r, Color top, Color bottom) const;
    void FillCircle(Vector2 center, float radiusPx, Color c) const;
    void StrokeCircle(Vector2 center, float radiusPx, Color c, float thicknessUnits) const;
    // A ring sector from angle a0 to a1 (radians, counter-clockwise from +x), for radial fills.
    void FillPie(Vector2 center, float radiusPx, float a0, float a1, Color c) const;
    void Triangle(Vector2 a, Vector2 b, Vector2 c, Color col) const;
    // Text vertically centred in `r`, aligned horizontally; wraps inside r when `wrap`.
    void Text(const Rect& r, std::string_view text, float sizeUnits, Color c, TextAlign align, bool bold,
              bool wrap = false) const;
    // Width in pixels of `text` at `sizeUnits`.
    float TextWidth(std::string_view text, float sizeUnits, bool bold) const;
    // A registered texture stretched over `r`; false when no texture has that name.
    bool Sprite(const Rect& r, const std::string& name, Color tint, float u1 = 1, float v1 = 1) const;
    // A GL texture stretched over `r`, showing the part u 0..u1 and, from the bottom, v 0..v1.
    // `bottomRowFirst`: the texture's first row is the picture's bottom (as GL uploads keep it).
    void TextureRect(const Rect& r, unsigned glTexture, Color tint, bool bottomRowFirst, float u1 = 1,
                     float v1 = 1) const;
    void PushClip(const Rect& r) const;
    void PopClip() const;
};

// Textures widgets may show by name (a GL texture and its size in pixels).
struct SpriteRegistry {
    static void Register(const std::string& name, unsigned glTexture, int width, int height);
    static bool Find(const std::string& name, unsigned& glTexture, int& width, int& height);
};

}  // namespace engine::ui

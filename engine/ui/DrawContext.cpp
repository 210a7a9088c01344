/*
 * Turns widget drawing calls in y-up screen pixels into ImGui draw list commands in y-down pixels.
 * Each primitive flips y with screenHeight, scales the arguments given in canvas units by Px, and
 * adds to whatever `list` points at, so a caller redirects drawing by changing that pointer.
 * Without a list the primitives draw nothing. Sprites are looked up by name in a table shared by
 * the whole process, then drawn as plain textures.
 */
#include "engine/ui/DrawContext.h"

#include <imgui.h>

#include <cfloat>
#include <cstdint>
#include <unordered_map>

namespace engine::ui {

namespace {
ImU32 Col(Color c) {
    // Adding 0.5 before the cast rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
    auto b = [](float v) { return static_cast<int>(Mathf::Clamp01(v) * 255.0f + 0.5f); };
    return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a));
}

struct SpriteEntry {
    unsigned texture;
    int width, height;
};
std::unordered_map<std::string, SpriteEntry>& Sprites() {
    // A function-local static is built on first use, so registering works even during static
    // initialisation.
    static std::unordered_map<std::string, SpriteEntry> s;
    return s;
}
}  // namespace

void SpriteRegistry::Register(const std::string& name, unsigned glTexture, int width, int height) {
    // A repeated name replaces the earlier entry. The table holds only the GL name and does not
    // delete the replaced texture.
    Sprites()[name] = {glTexture, width, height};
}

// On false the output arguments are left untouched, so callers must test the result before using
// them.
bool SpriteRegistry::Find(const std::string& name, unsigned& glTexture, int& width, int& height) {
    auto it = Sprites().find(name);
    if (it == Sprites().end()) return false;
    glTexture = it->second.texture;
    width = it->second.width;
    height = it->second.height;
    return true;
}

void DrawContext::FillRect(const Rect& r, Color c, float radiusUnits) const {
    if (!list || c.a <= 0) return;
    // A corner cannot exceed half the shorter side: at scale 1, radius 30 on a 100 by 40 rectangle
    // becomes 20.
    float radius = Mathf::Min(Px(radiusUnits), Mathf::Min(r.width, r.height) * 0.5f);
    // The upper edge has the smaller ImGui y. With a screen height of 1080, a rectangle from y 100
    // to 150 runs from 930 down to 980.
    list->AddRectFilled(ImVec2(r.x, screenHeight - r.yMax()), ImVec2(r.xMax(), screenHeight - r.y), Col(c),
                        Mathf::Max(radius, 0.0f));
}

void DrawContext::StrokeRect(const Rect& r, Color c, float radiusUnits, float thicknessUnits) const {
    if (!list || c.a <= 0) return;
    float t = Px(thicknessUnits);
    float radius = Mathf::Min(Px(radiusUnits), Mathf::Min(r.width, r.height) * 0.5f);
    // Inset by half the line so the rim stays inside the rectangle.
    list->AddRect(ImVec2(r.x + t * 0.5f, screenHeight - r.yMax() + t * 0.5f),
                  ImVec2(r.xMax() - t * 0.5f, screenHeight - r.y - t * 0.5f), Col(c),
                  Mathf::Max(radius, 0.0f), 0, t);
}

void DrawContext::GradientRect(const Rect& r, Color top, Color bottom) const {
    if (!list) return;
    // ImGui takes the corners clockwise from the upper left, hence two top colours followed by two
    // bottom ones.
    list->AddRectFilledMultiColor(ImVec2(r.x, screenHeight - r.yMax()), ImVec2(r.xMax(), screenHeight - r.y),
                                  Col(top), Col(top), Col(bottom), Col(bottom));
}

void DrawContext::FillCircle(Vector2 c, float radiusPx, Color col) const {
    if (!list || col.a <= 0 || radiusPx <= 0) return;
    // A segment count of 0 lets ImGui choose one from the radius.
    list->AddCircleFilled(ImVec2(c.x, screenHeight - c.y), radiusPx, Col(col), 0);
}

void DrawContext::StrokeCircle(Vector2 c, float radiusPx, Color col, float thicknessUnits) const {
    if (!list || col.a <= 0 || radiusPx <= 0) return;
    float t = Px(thicknessUnits);
    // The line is centred half its thickness inside, so its outer edge lies on radiusPx: radius
    // 100 with a 4 px line covers 96 to 100.
    list->AddCircle(ImVec2(c.x, screenHeight - c.y), radiusPx - t * 0.5f, Col(col), 0, t);
}

void DrawContext::FillPie(Vector2 c, float radiusPx, float a0, float a1, Color col) const {
    if (!list || col.a <= 0 || a1 <= a0) return;
    // Convex pieces of at most a quarter turn; y flips, so angles turn the other way.
    ImVec2 center(c.x, screenHeight - c.y);
    const float step = Mathf::PI * 0.5f;
    // A wedge wider than half a turn is not convex, so it cannot go to PathFillConvex in one
    // piece. From 0 to 2 radians the pieces are 0 to 1.57 and 1.57 to 2.
    for (float s = a0; s < a1; s += step) {
        float e = Mathf::Min(s + step, a1);
        list->PathClear();
        list->PathLineTo(center);
        list->PathArcTo(center, radiusPx, -s, -e, 0);
        list->PathFillConvex(Col(col));
    }
}

void DrawContext::Triangle(Vector2 a, Vector2 b, Vector2 c, Color col) const {
    if (!list) return;
    list->AddTriangleFilled(ImVec2(a.x, screenHeight - a.y), ImVec2(b.x, screenHeight - b.y),
                            ImVec2(c.x, screenHeight - c.y), Col(col));
}

float DrawContext::TextWidth(std::string_view text, float sizeUnits, bool useBold) const {
    // Bold falls back to the regular font when no bold one is set; Text chooses the same way, so
    // measured and drawn widths agree.
    ImFont* font = useBold && bold ? bold : regular;
    if (!font) return 0;
    // The end pointer is passed because a string_view need not end in a zero byte.
    return font->CalcTextSizeA(Px(sizeUnits), FLT_MAX, 0, text.data(), text.data() + text.size()).x;
}

void DrawContext::Text(const Rect& r, std::string_view text, float sizeUnits, Color c, TextAlign align,
                       bool useBold, bool wrap) const {
    ImFont* font = useBold && bold ? bold : regular;
    if (!list || !font || text.empty() || c.a <= 0) return;
    float size = Px(sizeUnits);
    float wrapWidth = wrap ? r.width : 0;
    // Measured with the same wrap width as it is drawn with, where 0 means no wrapping. The block
    // is aligned as a whole, so wrapped lines share one left edge.
    ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, wrapWidth, text.data(), text.data() + text.size());
    float x = r.x;
    if (align == TextAlign::Center) x = r.x + (r.width - extent.x) * 0.5f;
    if (align == TextAlign::Right) x = r.xMax() - extent.x;
    float top = screenHeight - r.yMax() + (r.height - extent.y) * 0.5f;
    list->AddText(font, size, ImVec2(x, top), Col(c), text.data(), text.data() + text.size(), wrapWidth);
}

bool DrawContext::Sprite(const Rect& r, const std::string& name, Color tint, float u1, float v1) const {
    unsigned tex;
    int w, h;
    if (!list || !SpriteRegistry::Find(name, tex, w, h)) return false;
    TextureRect(r, tex, tint, false, u1, v1);  // pictures are stored top row first
    return true;
}

void DrawContext::TextureRect(const Rect& r, unsigned glTexture, Color tint, bool bottomRowFirst, float u1,
                              float v1) const {
    if (!list || !glTexture) return;
    // ImGui's v runs down the screen; a vertical fill shows the bottom part.
    ImVec2 uvTop = bottomRowFirst ? ImVec2(0, v1) : ImVec2(0, 1 - v1);
    // With v1 = 0.25 a bottom-row-first texture uses v from 0.25 to 0, the other kind from 0.75 to
    // 1; both are the picture's lowest quarter. That part is stretched over all of `r`, so a
    // partial fill needs a rectangle already cut to size.
    ImVec2 uvBottom = bottomRowFirst ? ImVec2(u1, 0) : ImVec2(u1, 1);
    list->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(glTexture)),
                   ImVec2(r.x, screenHeight - r.yMax()), ImVec2(r.xMax(), screenHeight - r.y), uvTop, uvBottom,
                   Col(tint));
}

void DrawContext::PushClip(const Rect& r) const {
    // The last argument intersects with the current clip, so a nested clip can only shrink the
    // area. It acts on the current ImGui window, not on `list`, and needs a matching PopClip.
    ImGui::PushClipRect(ImVec2(r.x, screenHeight - r.yMax()), ImVec2(r.xMax(), screenHeight - r.y), true);
}

void DrawContext::PopClip() const {
    ImGui::PopClipRect();
}

}  // namespace engine::ui

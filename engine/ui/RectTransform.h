#pragma once
// The rectangle of an interface object, placed inside its parent's rectangle (or the canvas) by
// anchors, pivot and offsets, in canvas units (the canvas scales units to pixels).
//   anchorMin/anchorMax: corners of the anchor box, fractions of the parent rectangle.
//   pivot: the point of this rectangle that anchoredPosition places, fractions of its size.
//   anchoredPosition: pivot position relative to the anchor box's pivot point, units.
//   sizeDelta: size minus the anchor box's size, units (the plain size when both anchors match).
#include "engine/core/Component.h"
#include "engine/ui/Rect.h"

namespace engine::ui {

class Canvas;

class RectTransform final : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100, 100};
    // Covers the canvas less the screen's safe-area insets (see InputModule::safeInsets), whatever
    // the anchors say: the root of a screen's controls, so none sits under a notch or a corner.
    bool fitsSafeArea = false;

    // Corner offsets from the anchor box (bottom-left and top-right), units.
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void setOffsetMin(Vector2 v);
    void setOffsetMax(Vector2 v);

    // Anchors the rectangle to stretch over the parent with the given insets (units).
    void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
    // Anchors at one point of the parent (anchor = pivot) with a fixed size and offset.
    void Place(Vector2 anchor, Vector2 size, Vector2 position = {});

    // This rectangle in canvas units, relative to the canvas's bottom-left corner.
    Rect canvasRect() const;
    // The parent's rectangle in canvas units (the canvas itself for a top-level rectangle).
    Rect parentRect() const;
    // This rectangle on the screen, pixels, y up from the bottom-left.
    Rect screenRect() const;
    // Size in units.
    Vector2 size() const { return canvasRect().size(); }
    Canvas* canvas() const;
    // The nearest rectangle above this one, or nullptr below the canvas.
    RectTransform* parentRectTransform() const;
};

}  // namespace engine::ui

#pragma once
// The root of an interface tree: it maps canvas units to screen pixels. Units scale with the
// screen so that the layout designed at `referenceResolution` keeps its proportions: with the
// default 1280×720 reference matched on height, 96 units are about 9 mm on a phone held
// sideways (a 6.5-inch 20:9 screen is about 68 mm tall), a comfortable touch target at any
// pixel density.
#include "engine/core/MonoBehaviour.h"
#include "engine/ui/Rect.h"

namespace engine::ui {

class Canvas final : public MonoBehaviour {
public:
    Vector2 referenceResolution{1280, 720};  // units of the layout
    // 0 matches width, 1 matches height, values between blend logarithmically.
    float matchWidthOrHeight = 1;
    // Canvases draw in ascending order; later ones are on top and are hit first.
    int sortingOrder = 0;

    // Pixels per unit for the current screen size.
    float scaleFactor() const;
    // The whole canvas in units, origin bottom-left.
    Rect rect() const;
    // The canvas less the screen's safe-area insets, in units.
    Rect safeRect() const;
    // Screen size in pixels.
    Vector2 screenSize() const;

    // Units that make a touch target of about 9 mm at the reference layout.
    static constexpr float kTouchTarget = 96;

protected:
    void Awake() override;
};

}  // namespace engine::ui

#pragma once
// The base of the interface components: shown with its object, placed by the RectTransform on the
// same object (added when missing), drawn by ImGui when a window exists and driven through its
// own operations otherwise.
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

struct DrawContext;

// What the interface dump reports for a widget beyond its name, kind and rectangle.
struct WidgetInfo {
    bool hasText = false;
    std::string text;
    bool hasValue = false;
    double value = 0;
    std::vector<double> vector;        // colour (r, g, b, a), stick (x, y), scroll position (x, y)
    std::vector<std::string> options;  // dropdown options
};

class Widget : public MonoBehaviour {
public:
    // "Button", "Slider", ...: the kind name the dump reports.
    virtual const char* kind() const = 0;
    RectTransform* rectTransform() const;
    Rect screenRect() const { return rectTransform()->screenRect(); }
    // Whether the widget takes input; shown greyed when false.
    bool interactable = true;
    bool shown() const { return isActiveAndEnabled(); }
    // Skipped when drawing (a label that its parent widget draws itself); still dumped.
    bool hiddenInDraw = false;

    // Children outside this widget's rectangle are neither drawn nor touchable (scroll lists).
    virtual bool clipsChildren() const { return false; }
    virtual void Draw(DrawContext& dc) {}
    // Draws after every other widget (open dropdown lists).
    virtual void DrawOverlay(DrawContext& dc) {}
    virtual void Describe(WidgetInfo& info) const {}

protected:
    void Awake() override;
};

}  // namespace engine::ui

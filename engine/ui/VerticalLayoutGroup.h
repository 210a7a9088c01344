#pragma once
// Stacks the shown children of its object from the top down, each as tall as its own height
// (sizeDelta.y) and as wide as the object less the padding; optionally grows the object to fit
// them (list content under a ScrollRect).
#include "engine/core/Component.h"

namespace engine::ui {

class VerticalLayoutGroup final : public Component {
public:
    float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;  // units
    float spacing = 8;                                                           // units
    bool fitHeight = true;  // set the object's height to its rows

    void Apply();
};

}  // namespace engine::ui

#pragma once
// Shows one screen of a list, drawn at random before the first frame.
#include <vector>

#include "engine/core/Engine.h"

namespace game {

class ScreensRandomizer : public engine::MonoBehaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> Telas;  // at least one

    void Start() override;
    int shown() const { return shown_; }  // the drawn index, -1 before the draw

private:
    int shown_ = -1;
};

}  // namespace game

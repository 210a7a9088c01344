#pragma once
// On the trick selection control of the riding screen: selects a trick on the local player's bike.
#include "engine/core/Engine.h"

namespace game {

class ChangeTrick : public engine::MonoBehaviour {
public:
    // Sets the local bike's selection: an index into its tricks, -1 for none.
    void SelectTrick(int value);
};

}  // namespace game

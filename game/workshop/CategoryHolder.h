#pragma once
// A group entry of the workshop's list: tapping it turns the workshop camera to the group's
// viewpoint and opens the group's piece list.
#include "engine/core/Engine.h"
#include "game/workshop/Category.h"

namespace game {

class CategoryHolder : public engine::MonoBehaviour {
public:
    engine::Ref<game::Category> Category;

    void GetPieces();
};

}  // namespace game

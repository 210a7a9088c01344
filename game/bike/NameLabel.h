#pragma once
// The text of a name plate: the bike controller writes the rider's name here, and the interface
// draws it where the plate is in the world.
#include <string>

#include "engine/core/Engine.h"

namespace game {

class NameLabel : public engine::MonoBehaviour {
public:
    std::string text;  // UTF-8, already cleaned
};

}  // namespace game

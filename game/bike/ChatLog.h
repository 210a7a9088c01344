#pragma once
// Where a bike's chat lines go: the play scene's chat panel implements it. The bike controller
// finds it by this kind, so the bike knows nothing of the interface that shows the lines.
#include <string>

#include "engine/core/Engine.h"

namespace game {

class ChatLog : public engine::MonoBehaviour {
public:
    // Appends one line (already prefixed with the sender's name) to the list.
    virtual void MessageAppend(const std::string& line) = 0;
};

}  // namespace game

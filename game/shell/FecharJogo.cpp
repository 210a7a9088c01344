/*
 * Polls for Escape each frame and quits through the same public method a control can call.
 */
#include "game/shell/FecharJogo.h"

#include "engine/input/Input.h"

using namespace engine;

namespace game {

void FecharJogo::Update() {
    if (Input::GetKeyDown(KeyCode::Escape)) SairDoJogo();
}

void FecharJogo::SairDoJogo() {
    Debug::Log("Saiu do jogo");
    Application::Quit();
}

}  // namespace game

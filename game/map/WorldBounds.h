#pragma once
// The edge of a riding scene: a local bike that leaves the box (rolls off the ground, falls off
// the world) is put back on the spawn point, at rest, and the player is told so. A scene without
// reachable edges still carries one, below its ground, for whatever falls through.
#include <string>

#include "engine/core/Bounds.h"
#include "engine/core/Engine.h"

namespace engine::ui {
class Text;
}

namespace game {

class MotoController;

class WorldBounds : public engine::MonoBehaviour {
public:
    engine::Bounds box;  // m, world box a bike must stay in
    engine::Ref<engine::GameObject>
        spawnPoint;  // where a bike is put back; empty: where the local bike first appeared
    engine::Ref<engine::ui::Text> notice;  // shown for noticeSeconds after a bike is put back
    float noticeSeconds = 3;               // s
    std::string noticeText = "Você saiu da pista! De volta ao ponto de partida.";

    int putBackCount() const { return putBack_; }

    void Start() override;
    void FixedUpdate() override;
    void Update() override;

private:
    engine::Ref<MotoController> bike_;  // the bike whose first position is the start
    bool haveStart_ = false;
    engine::Vector3 startPosition_;
    float startHeading_ = 0;  // degrees
    float noticeLeft_ = 0;    // s
    int putBack_ = 0;
};

}  // namespace game

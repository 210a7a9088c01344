#pragma once
// On every player's bike: whether its owner is in the workshop (replicated), and what follows
// from it. On the owner: the riding controls give way to the workshop overlay, crash handling
// rests, the bike is brought to rest at the workshop spot and pinned there (in the physics step:
// it may settle on its suspension but neither drifts nor turns), and the workshop camera orbits
// the bike. On the other peers the bike is hidden, and stops colliding, while its owner is
// inside; a player inside sees no other bike.
//
// The owner also restores its stored loadout (pieces and colours) when the bike starts.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "game/workshop/Category.h"
#include "game/workshop/OficinaShared.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkVariable.h"

namespace game {

class OficinaController : public net::NetworkBehaviour {
public:
    static constexpr const char* kPivoCamera = "pivo camera";
    static constexpr const char* kFreeLook = "CM FreeLook1";
    static constexpr float kSafeTime = 5;  // s without fall-off tests after entering or leaving

    std::vector<engine::Ref<Category>>
        categories;  // the bike's shown piece groups, found before the first frame
    std::vector<engine::Ref<engine::GameObject>> ControllersCanvas;  // the bike's own overlays, hidden inside
    net::NetworkVariable<bool> isOnShop{this, "isOnShop", false};
    std::vector<engine::Ref<engine::GameObject>> childs;  // the bike's direct children
    engine::Ref<engine::Rigidbody> rb;
    bool last = false;   // isOnOficina seen on the previous frame
    std::string bikeId;  // the bike's data name: its stored pieces and colours are kept under it

    // The local player's controller (per game), or null.
    static OficinaController* Owner() { return OficinaShared::Get().Owner.get(); }
    // The local bike's workshop camera back to its values as built.
    static void ResetCamera();

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;
    void OnChanged(bool last, bool current);

    // Whether this (another player's) bike is hidden on this peer.
    bool hidden() const { return hidden_; }

private:
    void OwnerModeSwitch(bool current);
    void SetShown(bool shown);
    void Pin();
    uint64_t listener_ = 0;
    bool hidden_ = false;
    engine::RigidbodyConstraints ridingConstraints_ =
        engine::RigidbodyConstraints::None;                      // restored on leaving
    std::vector<engine::Ref<engine::GameObject>> hiddenChilds_;  // the children this peer hid
};

}  // namespace game

#pragma once
// What a tap on a house ad opens. A creative names its target ("garage", "workshop", "phone");
// the ad layer hands that name to the game once the ad has left the screen. Each scene that
// shows ads says which targets it opens itself (`open`, run once `ready` says the scene can, as
// the play scene once the local bike is there) and how to reach the others (`travel`: to the
// scene that opens them). A target that needs another scene is kept, class-wide, until a scene
// that opens it has done so.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/core/Engine.h"

namespace game {

class AdTargets : public engine::MonoBehaviour {
public:
    std::map<std::string, std::function<void()>> open;  // targets this scene opens (scene setting)
    std::function<bool()> ready;                        // true once `open` can run (none: at once)
    // Targets another scene opens: goes there (scene setting), e.g. loads the play scene.
    std::map<std::string, std::function<void()>> travel;

    // The target waiting for a scene that opens it, if any.
    static std::optional<std::string> pending;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    // Opens `target` here, later here, or in the scene `travel` goes to.
    void Open(const std::string& target);

private:
    bool TryPending();
};

}  // namespace game

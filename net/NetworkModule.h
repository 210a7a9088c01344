#pragma once
// The networking layer's hooks into one engine's frame: receive and dispatch at the start of the
// frame, the network tick (and its sends) after LateUpdate.
#include "engine/core/Engine.h"
#include "engine/core/Object.h"

namespace net {

class NetworkManager;

class NetworkModule final : public engine::Module {
public:
    using Module::Module;
    int order() const override { return 50; }
    void BeginFrame() override;
    void AfterLateUpdate() override;
    void SceneUnloading() override { sceneUnloading = true; }
    void EndFrame() override { sceneUnloading = false; }

    engine::Ref<NetworkManager> manager;
    bool sceneUnloading = false;
};

}  // namespace net

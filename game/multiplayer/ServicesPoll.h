#pragma once
// Finishes the hosted services' requests on the main thread: once per frame, before the
// components run, the continuations of every request that completed since the last frame run.
// The components that use the services make sure this module exists (Use()).
//
// Routines wait on a request through a reference to it: co_await WaitUntil([&task] { return
// task.done(); }). GCC 12 destroys the temporaries of a co_await expression twice, so a condition
// that holds a request by value (a shared state) would release it twice.
#include "engine/core/Engine.h"
#include "services/client/ServicesClient.h"

namespace game {

class ServicesPoll final : public engine::Module {
public:
    using Module::Module;
    int order() const override { return 40; }  // before the network receives (50)
    void BeginFrame() override { services::ServicesClient::Shared().Poll(); }

    // The shared client, with this engine polling it.
    static services::ServicesClient& Use() {
        engine::Engine::current().module<ServicesPoll>();
        return services::ServicesClient::Shared();
    }
};

}  // namespace game

#pragma once
// Finishes the hosted services' requests on the main thread: once per frame, before the
// components run, the continuations of every request that completed since the last frame run.
// The components that use the services make sure this module exists (Use()).
//
// Routines wait on a request through a reference to it: co_await WaitUntil([&task] { return
// task.done(); }). GCC 12 destroys the temporaries of a co_await expression twice, so a condition
// that holds a request by value (a shared state) would release it twice.
#include <optional>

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

    // A request that should reach the services even as the game closes (leaving a lobby). The
    // app waits for it, briefly, once the engine is gone: FinishBeforeExit.
    static void KeepUntilExit(const services::Task<services::Unit>& task) { Kept() = task; }
    // Waits up to `timeoutMs` for the kept request. The client's worker thread takes requests in
    // order, so every earlier one is finished too: no request is left running inside the HTTP
    // library while the process's statics (which that library uses) are destroyed.
    static void FinishBeforeExit(int timeoutMs) {
        auto& kept = Kept();
        if (kept && !kept->done()) services::ServicesClient::Shared().Wait(*kept, timeoutMs);
        kept.reset();
    }

private:
    static std::optional<services::Task<services::Unit>>& Kept() {
        static std::optional<services::Task<services::Unit>> kept;
        return kept;
    }
};

}  // namespace game

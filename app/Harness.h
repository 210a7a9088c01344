#pragma once
// Scripted input and JSON-lines reports of the local bike, for headless runs, tests and bots.
#include <cstdio>
#include <memory>
#include <string>

#include "app/Script.h"
#include "engine/core/Engine.h"

namespace app {

class Harness : public engine::Module {
public:
    explicit Harness(engine::Engine& e) : Module(e) {}
    ~Harness() override;
    int order() const override { return -100; }  // input first, before the interface reads it

    void SetScript(std::vector<ScriptEvent> events) { player_ = std::make_unique<ScriptPlayer>(std::move(events)); }
    // Opens the report file; false with a message when it cannot be written.
    bool OpenReport(const std::string& path, float everySeconds, bool peerVars, std::string& error);

    void BeginFrame() override;
    // Writes the report line when one is due; called after the network's send, so a line holds
    // the replicated values as they went out in its frame (the last line, the last ones sent).
    void WriteReport();

    // A script step named a control that no object of the scene has (shown or hidden): the run
    // stops and exits non-zero, so a scripted check cannot pass having done nothing.
    bool scriptFailed() const { return scriptFailed_; }

    // One report line for the local bike (empty when there is no local bike); with `peerVars`
    // each other player's entry carries that bike's replicated variables, and the line the wall
    // clock.
    static std::string ReportLine(double t, bool peerVars = false);

private:
    std::unique_ptr<ScriptPlayer> player_;
    FILE* report_ = nullptr;
    float every_ = 0.1f;
    bool peerVars_ = false;
    double nextReport_ = 0;
    bool scriptFailed_ = false;
};

// Runs the report after every other per-frame module's work (the network's tick and send among it).
class HarnessReport : public engine::Module {
public:
    explicit HarnessReport(engine::Engine& e) : Module(e) {}
    int order() const override { return 60; }  // after the network (50)
    void AfterLateUpdate() override;
};

}  // namespace app

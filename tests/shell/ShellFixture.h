#pragma once
// An engine with every scene of the game registered and an in-memory preference store. Frames
// are stepped at 60 per second; web addresses open with a program that does nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/UiControl.h"
#include "game/bike/MotoController.h"
#include "game/shell/ErrorNotice.h"
#include "game/shell/PanelInicial.h"

namespace shelltest {

using namespace engine;

struct ShellFixture : ::testing::Test {
    static constexpr float kDt = 1.0f / 60.0f;
    Engine engine;
    Engine::Scope scope{engine};

    void SetUp() override {
        ::setenv("MOTO_URL_OPENER", "true", 1);
        ::setenv("MOTO_LOCAL_PORT", "0", 1);
        PlayerPrefs::Open(":memory:");
        game::PanelInicial::PainelAtivado = false;
        game::ErrorNotice::pending().clear();
        Application::ResetQuit();
        content::RegisterScenes(engine);
    }
    void TearDown() override { PlayerPrefs::Close(); }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine.Frame(kDt);
    }
    void StepSeconds(float s) { Step(static_cast<int>(s / kDt + 0.5f)); }
    // Steps until `done` holds; returns the unscaled seconds it took, or -1 after `limit` seconds.
    double StepUntil(const std::function<bool()>& done, float limit = 20) {
        double start = engine.time.unscaledTime;
        for (int i = 0; i < static_cast<int>(limit / kDt); ++i) {
            if (done()) return engine.time.unscaledTime - start;
            Step();
        }
        return done() ? engine.time.unscaledTime - start : -1;
    }
    int Scene() const { return engine.activeScene().buildIndex; }
    static bool Shown(const char* name) { return GameObject::Find(name) != nullptr; }
};

}  // namespace shelltest

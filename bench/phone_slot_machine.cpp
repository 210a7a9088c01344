// The phone's slot machine as it runs in the game: whole spins of the machine with its cards,
// cells and triggers at 60 frames per second. Reports the cost of one spinning frame (the cards
// move in steps of at most 8 units, with the cells tested after each) and, over the spins run, the
// share of the stake that came back (the exact figure from the draw table is 0.249).
#include <benchmark/benchmark.h>

#include "content/PhoneScreen.h"
#include "engine/core/Engine.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/phone/controleCartas.h"
#include "game/player/Wallet.h"

using namespace engine;

namespace {

struct Machine {
    Engine engine;
    game::controleCartas* m = nullptr;
    Machine() {
        Engine::Scope scope(engine);
        PlayerPrefs::Open(":memory:");
        Random::InitState(99);
        content::BuildPhone();
        engine.Frame(1.0f / 60);
        GameObject::Find(content::phoneparts::kCanvas)
            ->transform()
            ->Find(content::phoneparts::kApp)
            ->gameObject()
            ->SetActive(true);
        engine.Frame(1.0f / 60);
        m = FindObjectOfType<game::controleCartas>();
    }
    ~Machine() {
        Engine::Scope scope(engine);
        PlayerPrefs::Close();
    }
};

void BM_PhoneSpinFrame(benchmark::State& state) {
    Machine machine;
    Engine::Scope scope(machine.engine);
    PlayerPrefs::SetFloat("Money", 1e9f);
    machine.m->apostValue = 1;
    for (auto _ : state) {
        if (machine.m->stop) machine.m->startGame();
        machine.engine.Frame(1.0f / 60);
    }
    state.counters["cards"] = static_cast<double>(machine.m->cartas.size());
}
BENCHMARK(BM_PhoneSpinFrame)->Unit(benchmark::kMicrosecond);

void BM_PhoneSpinsReturn(benchmark::State& state) {
    Machine machine;
    Engine::Scope scope(machine.engine);
    const int spins = static_cast<int>(state.range(0));
    double staked = 0, won = 0;
    for (auto _ : state) {
        for (int i = 0; i < spins; ++i) {
            PlayerPrefs::SetFloat("Money", 1000);
            machine.m->apostValue = 10;
            machine.m->startGame();
            while (!machine.m->stop) machine.engine.Frame(1.0f / 60);
            staked += 10;
            won += machine.m->valueWin;
        }
    }
    state.counters["spins"] = spins;
    state.counters["return"] = won / staked;
}
BENCHMARK(BM_PhoneSpinsReturn)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

#include "content/Scenes.h"

#include "content/AdCatalogue.h"
#include "content/BikeAccessories.h"
#include "content/BikeFactory.h"
#include "engine/core/Engine.h"
#include "game/shell/ErrorNotice.h"
#include "net/NetworkManager.h"

namespace content {

void BuildLaunch();
void BuildMenu();
void BuildPlay();
void BuildTestTrack();
void BuildTownTest();
void BuildNightTrack();
void BuildOficinaTest();

void RegisterScenes(engine::Engine& e) {
    engine::Engine::Scope scope(e);
    engine::SceneManager::Register(kLaunchIndex, kLaunchName, BuildLaunch);
    engine::SceneManager::Register(kMenuIndex, kMenuName, BuildMenu);
    engine::SceneManager::Register(kPlayIndex, kPlayName, BuildPlay);
    engine::SceneManager::Register(kTestTrackIndex, kTestTrackName, BuildTestTrack);
    engine::SceneManager::Register(kTownTestIndex, kTownTestName, BuildTownTest);
    engine::SceneManager::Register(kNightTrackIndex, kNightTrackName, BuildNightTrack);
    engine::SceneManager::Register(kOficinaTestIndex, kOficinaTestName, BuildOficinaTest);
    // A screen that cannot be opened is told to the player by the next screen's notice.
    game::ErrorNotice::WatchSceneLoads(e);
    // A new engine is a new run of the app, for the ad layer too.
    StartAdRun();
}

const std::vector<BikeData>& Bikes() {
    static const std::vector<BikeData> bikes = BikeData::LoadAll(BikeData::DataFolder());
    return bikes;
}

uint32_t BikeTemplateId(int bikeIndex) {
    const auto& bikes = Bikes();
    // With three bikes, 0 to 2 pass and 3 or -1 gives 0.
    if (bikeIndex < 0 || bikeIndex >= static_cast<int>(bikes.size())) return 0;
    // The id comes from the bike's own id, so reordering the garage doesn't change it.
    return net::NetworkManager::TemplateId("bike:" + bikes[static_cast<size_t>(bikeIndex)].id);
}

void RegisterBikeTemplates(net::NetworkManager& manager) {
    const auto& bikes = Bikes();
    for (size_t i = 0; i < bikes.size(); ++i) {
        manager.RegisterTemplate(BikeTemplateId(static_cast<int>(i)), BikeTemplate(bikes[i]));
        // Any of them may spawn mid-ride: their sounds are made now, while the scene loads.
        PrepareBikeSounds(bikes[i]);
    }
}

}  // namespace content

// The test track at night, to look at the bike's lamps: the same track and ride with the sun
// dimmed to moonlight, a dark sky and little ambient light.
#include "engine/core/Engine.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"

using namespace engine;

namespace content {

void BuildTestTrack();

void BuildNightTrack() {
    BuildTestTrack();
    if (Light* sun = FindObjectOfType<Light>()) {
        sun->intensity = 0.08f;
        sun->color = {0.6f, 0.7f, 1.0f, 1};
    }
    RenderSettings& rs = RenderSettings::current();
    rs.ambientIntensity = 0.12f;
    rs.fog = false;
    rs.skyTopColor = {0.01f, 0.01f, 0.03f, 1};
    rs.skyHorizonColor = {0.04f, 0.05f, 0.09f, 1};
    rs.skyGroundColor = {0.02f, 0.02f, 0.02f, 1};
    rs.sunDisc = false;
}

}  // namespace content

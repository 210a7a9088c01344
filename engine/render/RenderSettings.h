#pragma once
// Scene-wide look of the current engine's world: ambient light, sky and fog.
#include "engine/core/Color.h"
#include "engine/core/Object.h"

namespace engine {

class Light;

enum class SkyMode {
    Gradient,    // a sky dome: ground, horizon and zenith colours blended by height, with a sun disc
    SolidColor,  // one colour (skyHorizonColor)
};
enum class FogMode { Linear, Exponential, ExponentialSquared };

struct RenderSettings {
    Color ambientSkyColor{0.52f, 0.58f, 0.68f, 1};     // light from above on surfaces in shadow
    Color ambientGroundColor{0.30f, 0.28f, 0.26f, 1};  // light from below
    float ambientIntensity = 1.0f;

    SkyMode skyMode = SkyMode::Gradient;
    Color skyTopColor{0.25f, 0.45f, 0.80f, 1};
    Color skyHorizonColor{0.72f, 0.82f, 0.92f, 1};
    Color skyGroundColor{0.36f, 0.36f, 0.36f, 1};
    bool sunDisc = true;

    bool fog = false;
    FogMode fogMode = FogMode::Linear;
    Color fogColor{0.72f, 0.82f, 0.92f, 1};
    float fogStartDistance = 60.0f;  // m, linear fog starts
    float fogEndDistance = 400.0f;   // m, linear fog is full
    float fogDensity = 0.01f;        // 1/m, exponential fogs

    Ref<Light> sun;  // the light used as the sun; unset: the brightest directional light

    // The settings of the current engine.
    static RenderSettings& current();
};

}  // namespace engine

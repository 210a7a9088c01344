#pragma once
// A light. Directional (the sun): parallel rays along its object's forward (+z) axis, with
// shadows. Point: from its object's position in every direction, fading out at `range`. Spot: a
// point light limited to a cone about its object's forward axis (a headlight). Point and spot
// lights cast no shadows; the renderer uses the few nearest the camera.
#include "engine/core/Color.h"
#include "engine/core/Component.h"

namespace engine {

enum class LightType { Directional, Point, Spot };
// None: no shadows; Hard: one depth comparison per pixel; Soft: filtered over neighbouring texels.
enum class LightShadows { None, Hard, Soft };

class Light final : public Behaviour {
public:
    LightType type = LightType::Directional;
    Color color = Color(1.0f, 0.96f, 0.88f, 1);
    float intensity = 1.0f;  // multiplies the colour
    float range = 10;        // m, point and spot: where the light has faded to nothing
    float spotAngle = 60;    // degrees, spot: the cone's full opening
    float innerSpotAngle = 36;  // degrees, spot: full brightness inside this cone
    // Point and spot: lit only while the sun is dim or absent (headlights, street lamps), so the
    // same bike and street serve day and night scenes.
    bool onlyInTheDark = false;
    static constexpr float kDarkSunIntensity = 0.3f;  // a sun below this counts as night
    LightShadows shadows = LightShadows::Soft;
    float shadowStrength = 1.0f;    // 0..1, how dark full shadow is
    float shadowBias = 0.05f;       // m, pushes the depth compare away from the surface
    float shadowNormalBias = 0.4f;  // shadow-map texels, pushes the lookup out along the normal

    // The light the scene renderer uses as the sun: RenderSettings::sun if set and enabled,
    // otherwise the brightest enabled directional light of the current engine.
    // At most this many point and spot lights light a frame: the nearest to the camera.
    static constexpr int kMaxLocalLights = 8;
    static Light* sun();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    bool registered_ = false;
};

}  // namespace engine

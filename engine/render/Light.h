#pragma once
// A directional light (the sun): parallel rays along its object's forward (+z) axis.
#include "engine/core/Color.h"
#include "engine/core/Component.h"

namespace engine {

enum class LightType { Directional };
// None: no shadows; Hard: one depth comparison per pixel; Soft: filtered over neighbouring texels.
enum class LightShadows { None, Hard, Soft };

class Light final : public Behaviour {
public:
    LightType type = LightType::Directional;
    Color color = Color(1.0f, 0.96f, 0.88f, 1);
    float intensity = 1.0f;  // multiplies the colour
    LightShadows shadows = LightShadows::Soft;
    float shadowStrength = 1.0f;    // 0..1, how dark full shadow is
    float shadowBias = 0.05f;       // m, pushes the depth compare away from the surface
    float shadowNormalBias = 0.4f;  // shadow-map texels, pushes the lookup out along the normal

    // The light the scene renderer uses as the sun: RenderSettings::sun if set and enabled,
    // otherwise the brightest enabled directional light of the current engine.
    static Light* sun();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    bool registered_ = false;
};

}  // namespace engine

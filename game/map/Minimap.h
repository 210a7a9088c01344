#pragma once
// The minimap: moves the map picture so that the local bike's place on it sits under a marker
// fixed at `offset`. Two reference points give the scale: ratio = (p0.x / p1.x, p0.y / p1.y),
// interface units per world metre along world x and world z.
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/RectTransform.h"

namespace game {

class Minimap : public engine::MonoBehaviour {
public:
    static inline engine::Ref<Minimap> Instance;  // the first minimap created

    std::vector<engine::Vector3> ReferencePoints;   // at least 2; point 1 with non-zero x and y
    engine::Vector2 offset;                         // units: where the world origin sits
    engine::Vector2 ratio;                          // units per metre (world x, world z)
    engine::Ref<engine::ui::RectTransform> player;  // the map picture that is moved

    void Start() override;
    void Update() override;
    // The interface offset of world point (x, z) from the local bike.
    engine::Vector2 SetObject(float position_x, float position_y) const;
};

}  // namespace game

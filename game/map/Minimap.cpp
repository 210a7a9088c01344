/*
 * Slides the map picture against the local bike's world position. Start derives the scale from the
 * two reference points, Update applies it each frame, and SetObject uses the same scale to place
 * other things relative to the bike.
 */
#include "game/map/Minimap.h"

#include "game/bike/MotoController.h"
#include "game/player/LocalPlayer.h"

using namespace engine;

namespace game {

void Minimap::Start() {
    if (ReferencePoints.size() < 2 || ReferencePoints[1].x == 0 || ReferencePoints[1].y == 0) {
        // A scale from missing or zero points would move the picture to infinity.
        Debug::LogError(
            Str("Minimap on ", gameObject()->name,
                " needs two reference points, the second with non-zero x and y; the map stays still"));
        ratio = Vector2::zero();
    } else {
        ratio =
            Vector2(ReferencePoints[0].x / ReferencePoints[1].x, ReferencePoints[0].y / ReferencePoints[1].y);
    }
    if (!Instance) Instance = this;
    Application::setTargetFrameRate(60);
}

void Minimap::Update() {
    MotoController* bike = LocalPlayer::Bike().get();
    if (!bike || !player) return;
    Vector3 p = bike->transform()->position();
    // World z drives interface y. With offset (0, 0), ratio (2, 2) and the bike at x 10, z 5, the
    // picture moves to (-20, -10).
    player->anchoredPosition = Vector2(offset.x - p.x * ratio.x, offset.y - p.z * ratio.y);
}

Vector2 Minimap::SetObject(float position_x, float position_y) const {
    MotoController* bike = LocalPlayer::Bike().get();
    if (!bike) return Vector2::zero();
    Vector3 p = bike->transform()->position();
    return Vector2((position_x - p.x) * ratio.x, (position_y - p.z) * ratio.y);
}

}  // namespace game

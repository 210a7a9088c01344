/*
 * Each frame turns a marker's label to the main camera, measures how far the camera and the local
 * player are from it, and writes the second distance as text. DeliverySystem reads `distance` to
 * decide whether a button shows.
 */
#include "game/missions/DeliveryDistance.h"

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/TextMesh.h"
#include "game/delivery/DeliveryController.h"
#include "game/player/LocalPlayer.h"

using namespace engine;

namespace game {

void DeliveryDistance::Start() {
    thisT = transform();
}

std::string DeliveryDistance::DistanceText(float metres) {
    double whole = std::trunc(static_cast<double>(metres));
    // NaN and infinity become 0, since casting them to an integer is undefined.
    if (!std::isfinite(whole)) whole = 0;
    return Str(static_cast<long long>(whole), " m");
}

void DeliveryDistance::Update() {
    DeliveryController* local = LocalPlayer::Delivery().get();
    Camera* cam = Camera::main();
    if (!thisT || !local || !cam) return;
    Vector3 camPos = cam->transform()->position();
    Vector3 here = thisT->position();
    thisT->LookAt(camPos);
    distanceFromCamera = Vector3::Distance(camPos, here);
    distance = Vector3::Distance(local->transform()->position(), here);
    if (distanceText) distanceText->setText(DistanceText(distance));
    // The scale grows with the distance: 0.3 at 10 m, 0.6 at 20 m.
    thisT->setLocalScale(Vector3::one() * (distanceFromCamera * kScalePerMetre));
}

}  // namespace game

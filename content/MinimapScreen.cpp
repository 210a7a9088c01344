#include "content/MinimapScreen.h"

#include "content/RidingLayout.h"
#include "engine/ui/UiFactory.h"
#include "game/map/MapPicture.h"
#include "game/map/Minimap.h"

using namespace engine;

namespace content {

GameObject* BuildMinimap(const TownMap& map) {
    ui::Canvas* canvas = ui::CreateCanvas(minimapparts::kCanvas);
    Transform* area = ui::CreateSafeArea(canvas);
    namespace L = ridinglayout;

    // A rim behind the frame, then the frame that clips the moving picture.
    ui::Image* rim = ui::CreateImage(area, "MinimapRim", {0.05f, 0.05f, 0.06f, 1});
    rim->rectTransform()->Place(L::kMinimapRim.anchor, L::kMinimapRim.size, L::kMinimapRim.position);
    rim->cornerRadius = 10;
    rim->outline = {1.0f, 0.55f, 0.1f, 1};
    rim->outlineWidth = 3;
    rim->raycastTarget = false;
    GameObject* frameObject = GameObject::Create(minimapparts::kFrame, area);
    auto* frame = frameObject->AddComponent<game::MapFrame>();
    frame->rectTransform()->Place(L::kMinimap.anchor, L::kMinimap.size, L::kMinimap.position);

    // The picture, sized to the town at the map's scale and centred on the frame when the world
    // point at its centre is under the marker.
    const float worldW = map.world.x1 - map.world.x0, worldD = map.world.z1 - map.world.z0;
    GameObject* pictureObject = GameObject::Create(minimapparts::kPicture, frameObject->transform());
    auto* picture = pictureObject->AddComponent<game::MapPicture>();
    picture->texture = map.MakeTexture();
    Vector2 size(worldW * kMinimapUnitsPerMetre, worldD * kMinimapUnitsPerMetre);
    picture->rectTransform()->Place({0.5f, 0.5f}, size);

    ui::Image* marker =
        ui::CreateImage(frameObject->transform(), minimapparts::kMarker, {1.0f, 0.45f, 0.05f, 1});
    marker->rectTransform()->Place({0.5f, 0.5f}, {16, 16});
    marker->cornerRadius = 8;
    marker->outline = Color::white();
    marker->outlineWidth = 2;
    marker->raycastTarget = false;

    // Scale from two reference points: picture units over world metres along x and z. The marker
    // is at the frame's centre, so the world origin sits at the picture centre's offset from it.
    auto* minimap = frameObject->AddComponent<game::Minimap>();
    minimap->ReferencePoints = {Vector3(size.x, size.y, 0), Vector3(worldW, worldD, 0)};
    const Vector2 ratio(size.x / worldW, size.y / worldD);
    const Vector2 centre = map.world.center();
    minimap->offset = Vector2(centre.x * ratio.x, centre.y * ratio.y);
    minimap->player = picture->rectTransform();
    return frameObject;
}

}  // namespace content

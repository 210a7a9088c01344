/*
 * Keeps one canvas text per name plate, keyed by the plate's instance id in labels_. Each
 * LateUpdate creates missing labels, refreshes and places them, then removes those whose plate was
 * not found in this pass.
 */
#include "game/ui/NamePlateOverlay.h"

#include <unordered_set>

#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiFactory.h"
#include "game/bike/NameLabel.h"

using namespace engine;

namespace game {

void NamePlateOverlay::LateUpdate() {
    auto* canvas = GetComponentInParent<ui::Canvas>();
    Camera* cam = Camera::main();
    std::unordered_set<int64_t> seen;
    for (NameLabel* plate : FindObjectsOfType<NameLabel>()) {
        const int64_t id = plate->GetInstanceID();
        seen.insert(id);
        // Indexing adds an empty reference for a new id, which the next test fills; it also
        // replaces a label that was destroyed elsewhere.
        Ref<ui::Text>& label = labels_[id];
        if (!label) {
            label = ui::CreateText(transform(), "Placa", "", fontSize);
            label->bold = true;
        }
        label->text = plate->text;
        bool show = canvas && cam && !plate->text.empty();
        if (show) {
            Vector3 p = cam->WorldToScreenPoint(plate->transform()->position());
            show = p.z > 0.1f && p.z < maxDistance;
            if (show) {
                float scale = canvas->scaleFactor();
                Vector2 size{360, fontSize * 1.6f};
                // Screen pixels become canvas units, then half the size is taken off to centre the
                // box. At x = 960 with scale 2, the left edge is 480 - 180 = 300.
                Vector2 at{p.x / scale - size.x * 0.5f, p.y / scale - size.y * 0.5f};
                label->rectTransform()->Place({0, 0}, size, at);
            }
        }
        if (label->gameObject()->activeSelf() != show) label->gameObject()->SetActive(show);
    }
    for (auto it = labels_.begin(); it != labels_.end();) {
        if (seen.count(it->first)) {
            ++it;
            continue;
        }
        if (it->second) Destroy(it->second->gameObject());
        // erase returns the next valid iterator, so this branch must not advance it again.
        it = labels_.erase(it);
    }
}

void NamePlateOverlay::OnDestroy() {
    for (auto& [id, label] : labels_)
        if (label) Destroy(label->gameObject());
    labels_.clear();
}

}  // namespace game

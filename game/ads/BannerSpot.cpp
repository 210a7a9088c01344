#include "game/ads/BannerSpot.h"

#include <algorithm>

#include "ads/MobileAds.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widget.h"

using namespace engine;

namespace game {
namespace {
// The part of a widget that can be seen: its rectangle inside every clipping widget above it
// (a map picture moves under its frame).
ui::Rect Visible(ui::Widget* w) {
    ui::Rect r = w->screenRect();
    for (Transform* t = w->transform()->parent(); t; t = t->parent()) {
        auto* clip = t->gameObject()->GetComponent<ui::Widget>();
        if (!clip || !clip->clipsChildren()) continue;
        ui::Rect c = clip->screenRect();
        float x0 = std::max(r.x, c.x), y0 = std::max(r.y, c.y);
        float x1 = std::min(r.xMax(), c.xMax()), y1 = std::min(r.yMax(), c.yMax());
        r = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    return r;
}

bool Overlaps(const ui::Rect& a, const ui::Rect& b, float gap) {
    return a.x < b.xMax() + gap && b.x < a.xMax() + gap && a.y < b.yMax() + gap && b.y < a.yMax() + gap;
}
}  // namespace

std::vector<ui::Rect> BannerSpot::Controls(const std::vector<std::string>& canvases) {
    std::vector<ui::Rect> out;
    for (ui::Canvas* c : Engine::current().FindObjectsOfType<ui::Canvas>(true)) {
        bool wanted = false;
        for (const auto& n : canvases) wanted = wanted || c->gameObject()->name == n;
        if (!wanted) continue;
        const Vector2 screen = c->screenSize();
        const ui::Rect whole{0, 0, screen.x, screen.y};
        for (ui::Widget* w : c->GetComponentsInChildren<ui::Widget>(true)) {
            if (w->gameObject() == c->gameObject()) continue;
            ui::Rect r = Visible(w);
            // Backgrounds and drag areas that span the screen are not controls.
            if (r.width * r.height > 0.4f * whole.width * whole.height) continue;
            if (r.width <= 0 || r.height <= 0) continue;
            out.push_back(r);
        }
    }
    return out;
}

bool BannerSpot::Find(Vector2 canvas, float screenHeightDp, const std::vector<ui::Rect>& controls, float gap,
                      float edgeBand, ui::Rect& out) {
    const float unitsPerDp = canvas.y / screenHeightDp;
    const ads::AdSize size = ads::AdSize::Banner();
    const float w = size.width * unitsPerDp, h = size.height * unitsPerDp;
    if (w > canvas.x || h > canvas.y) return false;
    auto clear = [&](float x, float y) {
        ui::Rect r{x, y, w, h};
        for (const ui::Rect& c : controls)
            if (Overlaps(r, c, gap)) return false;
        out = r;
        return true;
    };
    // Across a row: the middle first, then further and further to either side.
    auto row = [&](float y) {
        const float mid = (canvas.x - w) / 2, step = 8;
        for (float d = 0; d <= mid; d += step)
            if (clear(mid - d, y) || clear(mid + d, y)) return true;
        return false;
    };
    const float step = 4;
    // Down from the top, then up from the bottom, inside the bands along the edges: the middle
    // of the screen, where the rider and the road ahead are, stays clear.
    const float band = std::clamp(edgeBand, 0.0f, 0.5f) * canvas.y;
    for (float y = canvas.y - h; y >= canvas.y - band; y -= step)
        if (row(y)) return true;
    for (float y = 0; y + h <= band; y += step)
        if (row(y)) return true;
    return false;
}

void BannerSpot::Update() {
    if (canvas_ && canvas_->screenSize() != placedFor_) Place();
    ads::BannerView* view = banner ? banner->bannerView.get() : nullptr;
    if (!view) return;
    bool covered = noRoom_;
    for (const auto& p : panels_) covered = covered || (p && p->activeInHierarchy());
    if (covered && !hidden_) {
        view->Hide();
        hidden_ = true;
    } else if (!covered && hidden_) {
        view->Show();
        hidden_ = false;
    }
}

void BannerSpot::Start() {
    for (const auto& go : engine().objects())
        for (const auto& n : hideUnder)
            if (go && go->name == n) panels_.emplace_back(go.get());
    if (!banner) {
        Debug::LogError(
            Str("BannerSpot on ", gameObject()->name, " has no banner: set the Banner component"));
        return;
    }
    for (ui::Canvas* c : Engine::current().FindObjectsOfType<ui::Canvas>(true))
        for (const auto& n : avoidCanvases)
            if (c->gameObject()->name == n) canvas_ = c;
    if (!canvas_) {
        Debug::LogError(Str("BannerSpot on ", gameObject()->name,
                            " found none of its canvases; the banner keeps its position"));
        return;
    }
    Place();
}

void BannerSpot::Place() {
    // In pixels: the canvases may scale their units differently.
    const Vector2 screen = canvas_->screenSize();
    placedFor_ = screen;
    const ui::Rect whole{0, 0, screen.x, screen.y};
    const float heightDp = ads::MobileAds::settings().screenHeightDp;
    ui::Rect spot;
    if (!Find(screen, heightDp, Controls(avoidCanvases), gap * canvas_->scaleFactor(), edgeBand, spot)) {
        // A banner over a control would take the player's touches: none on this screen (said
        // once while it lasts: a window being dragged to a new size changes it every frame).
        if (!noRoom_)
            Debug::LogWarning(Str("BannerSpot: no place on this screen (", whole.width, " x ", whole.height,
                                  " px, ", heightDp, " dp tall) is clear of the controls; no banner is shown"));
        // Before the banner has started it never loads; one already loaded steps aside.
        if (!banner->bannerView) banner->setEnabled(false);
        noRoom_ = true;
        return;
    }
    const float dpPerUnit = heightDp / whole.height;
    banner->bannerPosition = ads::AdPosition::Custom;
    banner->customPosition = {spot.x * dpPerUnit, (whole.height - spot.yMax()) * dpPerUnit};
    if (banner->bannerView) banner->bannerView->SetPosition(banner->customPosition.x, banner->customPosition.y);
    noRoom_ = false;
    // A banner switched off on a screen without room starts (and loads) now that there is some.
    if (!banner->enabled()) banner->setEnabled(true);
}

}  // namespace game

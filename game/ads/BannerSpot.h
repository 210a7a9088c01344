#pragma once
// Finds where the banner goes without covering a control: it measures the controls of the named
// canvases (hidden ones too, since they may show later) and tries the banner's place at the top
// middle, then lower and lower down the middle of the screen, then up from the bottom. The first
// place clear of every control becomes the banner's custom position. Added before the Banner on
// its object, so it runs first.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Rect.h"
#include "game/ads/Banner.h"

namespace game {

class BannerSpot : public engine::MonoBehaviour {
public:
    engine::Ref<Banner> banner;
    std::vector<std::string> avoidCanvases;  // names of the canvases whose controls stay uncovered
    float gap = 8;                           // units kept free around the banner

    void Start() override;

    // The banner's rectangle in canvas units (origin bottom-left) at the first place clear of
    // `controls`, on a canvas of `canvasSize` units whose height stands for `screenHeightDp` dp;
    // false when no place is clear.
    static bool Find(engine::Vector2 canvasSize, float screenHeightDp, const std::vector<engine::ui::Rect>& controls,
                     float gap, engine::ui::Rect& out);
    // The rectangles of the controls on the named canvases, units.
    static std::vector<engine::ui::Rect> Controls(const std::vector<std::string>& canvases);
};

}  // namespace game

#pragma once
// Finds where the banner goes without covering a control: it measures the controls of the named
// canvases (hidden ones too, since they may show later) and tries the banner's place at the top
// middle, then lower and lower down the top band of the screen, then up the bottom band, each row
// from its middle out to the sides (the middle of the screen shows the rider and the road). The first place
// clear of every control becomes the banner's custom position; with none, the banner is switched off for this
// scene rather than cover a control. Added before the Banner on its object, so it runs first.
// When the screen changes size (a rotation, the browser going full screen) the place is found
// again: the banner moves, steps aside while no place is clear, and comes back when one is.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Rect.h"
#include "game/ads/Banner.h"

namespace game {

class BannerSpot : public engine::MonoBehaviour {
public:
    engine::Ref<Banner> banner;
    std::vector<std::string> avoidCanvases;  // names of the canvases whose controls stay uncovered
    float gap = 8;                           // canvas units kept free around the banner
    float edgeBand = 0.35f;  // share of the screen's height the banner may use at the top or bottom
    // Names of panels that open over the screen (options, the phone, the workshop, notices): the
    // banner, drawn over everything, steps aside while any of them shows, so it covers none of
    // their controls.
    std::vector<std::string> hideUnder;

    void Start() override;
    void Update() override;

    // The banner's rectangle (origin bottom-left) at the first place clear of `controls` by
    // `gap` and inside the top or bottom `edgeBand` of a screen of `screenSize` whose height
    // stands for `screenHeightDp` dp; any one unit for all of them. False when no place is clear.
    static bool Find(engine::Vector2 screenSize, float screenHeightDp,
                     const std::vector<engine::ui::Rect>& controls, float gap, float edgeBand,
                     engine::ui::Rect& out);
    // The rectangles of the controls on the named canvases, screen pixels.
    static std::vector<engine::ui::Rect> Controls(const std::vector<std::string>& canvases);

private:
    // Finds the banner's place on the screen as it is now and moves the banner there; with no
    // clear place, keeps it off the screen.
    void Place();

    std::vector<engine::Ref<engine::GameObject>> panels_;
    engine::Ref<engine::ui::Canvas> canvas_;  // one of the avoided canvases, for the screen's size
    engine::Vector2 placedFor_;               // the screen size (px) of the latest placing
    bool noRoom_ = false;                     // no place on this screen is clear of the controls
    bool hidden_ = false;                     // this component hid the banner
};

}  // namespace game

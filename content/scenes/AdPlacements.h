#pragma once
// Where the ads go in each scene: the menu holds the interstitial shown on coming back from a
// ride, the app-open ad, the rewarded-ad offer in the garage and the ad layer's consent form; the
// play scene holds the banner (placed clear of the riding controls) and the app-open ad.
namespace engine {
class Transform;
}

namespace content {

// `root`: the menu canvas's transform, for the offer button.
void AddMenuAds(engine::Transform* root);
// After the riding controls and the minimap have been built.
void AddPlayAds();

}  // namespace content

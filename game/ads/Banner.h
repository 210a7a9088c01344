#pragma once
// A banner that stays on screen: created with the standard size at `bannerPosition`, shown as
// soon as its ad arrives, destroyed with the component. Focus changes keep a banner that is on
// screen; they load one again only when there is none (its load failed or it was destroyed).
#include <memory>
#include <string>

#include "ads/BannerView.h"
#include "engine/core/Engine.h"

namespace game {

class Banner : public engine::MonoBehaviour {
public:
    std::string bannerId;                                      // ad unit identifier (setting)
    std::unique_ptr<ads::BannerView> bannerView;               // the banner view, or none
    ads::AdPosition bannerPosition = ads::AdPosition::Bottom;  // scene setting
    engine::Vector2 customPosition;  // dp: the banner's top-left corner from the screen's, for Custom

    void Start() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnDestroy() override;

    void LoadBannerAd();
    void CreateBannerView();
    void DestroyBannerAd();

private:
    bool failed_ = false;  // the latest load came back without an ad
};

}  // namespace game

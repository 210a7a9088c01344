#pragma once
// The ad layer inside one engine: pumps the layer at the start of every frame (timers and the
// main-thread events), tells it when the app goes to the background and comes back (the
// window's focus), and draws what it has on screen over every scene: the banners, the
// full-screen ad with its close and action buttons, and the consent form. While a full-screen ad
// or the form covers the screen, game time stops, as a phone stops a game behind an ad's page.
//
// Controls, found by name: "AnuncioBanner" (a banner), "AnuncioAcao" (a full-screen ad's action),
// "FecharAnuncio" (close), "ConsentirAnuncios" and "NaoConsentirAnuncios" (the consent form).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"

namespace engine::ui {
class Canvas;
class Image;
class Text;
class Button;
}  // namespace engine::ui

namespace ads {
class BannerView;
class FullScreenAd;
}  // namespace ads

namespace ads::view {

class AdOverlay final : public engine::Module {
public:
    explicit AdOverlay(engine::Engine& e);
    ~AdOverlay() override;
    int order() const override { return -100; }  // before the interface reads this frame's touches
    void BeginFrame() override;

    // The banner's rectangle in the overlay's canvas units (origin bottom-left); false when none
    // is on screen.
    bool BannerRect(engine::Vector2& min, engine::Vector2& size) const;
    // True while a full-screen ad or the consent form has stopped game time.
    bool pausedGame() const { return paused_; }

private:
    void Build();
    void Sync();
    void PauseWhileCovered(bool covered);
    struct BannerSlot {
        engine::Ref<engine::GameObject> root;
        engine::Ref<engine::ui::Image> face;
        engine::Ref<engine::ui::Text> title;
        engine::Ref<engine::ui::Text> body;
        engine::Ref<engine::ui::Text> cta;
        ads::BannerView* view = nullptr;
    };
    engine::Ref<engine::ui::Canvas> canvas_;
    std::vector<BannerSlot> banners_;
    engine::Ref<engine::GameObject> fullScreen_;
    engine::Ref<engine::ui::Image> card_;
    engine::Ref<engine::ui::Text> fsTitle_, fsBody_, fsKind_, fsCountdown_;
    engine::Ref<engine::ui::Button> fsAction_, fsClose_;
    engine::Ref<engine::GameObject> form_;
    uint64_t focusListener_ = 0;
    bool paused_ = false;
    float scaleBefore_ = 1;  // the time scale to give back
};

}  // namespace ads::view

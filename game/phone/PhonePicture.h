#pragma once
// The pictures of the phone's betting app, drawn by the game: the seven card faces, the turning
// spin mark and the win banner. The picture follows its object's transform: the z rotation turns
// it, the x scale (divided by `scaleReference`) sizes it, and with `followTransform` the local x
// and y position place its rectangle inside the parent (the machine moves cards that way).
#include <string>

#include "engine/ui/Widget.h"

namespace game {

class PhonePicture : public engine::ui::Widget {
public:
    // Card faces 0..6, then the spin mark, the banner and the reels' window.
    enum class Kind { Cereja, Limao, Sino, Estrela, Ferradura, Sete, Trevo, Spin, Banner, Window };
    static constexpr const char* kNames[] = {"cereja", "limao", "sino", "estrela", "ferradura",
                                             "sete",   "trevo", "giro", "banner",  "janela"};

    Kind picture = Kind::Cereja;
    float scaleReference = 1;  // the x scale at which the picture fills its rectangle
    bool followTransform = false;
    std::string caption;  // the banner's text

    const char* kind() const override { return "Picture"; }
    // The reels' window shows only the part of the cards inside it.
    bool clipsChildren() const override { return picture == Kind::Window; }
    void LateUpdate() override;
    void Draw(engine::ui::DrawContext& dc) override;
    void Describe(engine::ui::WidgetInfo& info) const override;

    static Kind CardKind(int slot) { return static_cast<Kind>(slot); }

private:
    void Follow();
};

}  // namespace game

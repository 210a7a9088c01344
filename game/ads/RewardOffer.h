#pragma once
// The offer of a rewarded ad: its button shows only while a rewarded ad is ready, and its label
// says what watching gives ("Ver anúncio: ganhe R$ 500").
#include "engine/core/Engine.h"
#include "engine/ui/Text.h"

namespace game {

class RewardOffer : public engine::MonoBehaviour {
public:
    engine::Ref<engine::GameObject> offerButton;  // shown while an ad is ready
    engine::Ref<engine::ui::Text> label;          // the button's text

    void Update() override;
    // The label for a reward of `amount` reais.
    static std::string LabelFor(double amount);
};

}  // namespace game

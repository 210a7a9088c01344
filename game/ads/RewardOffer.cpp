/*
 * Polls the shared rewarded ad each frame instead of listening to its events, so button and label
 * follow whichever ad is held.
 */
#include "game/ads/RewardOffer.h"

#include "game/ads/Rewarded.h"
#include "game/economy/MoneyFormat.h"

using namespace engine;

namespace game {

std::string RewardOffer::LabelFor(double amount) {
    return "Ver anúncio: ganhe " + FormatMoney(static_cast<float>(amount));
}

void RewardOffer::Update() {
    auto offer = Rewarded::Offer();
    if (label && offer) label->text = LabelFor(offer->amount);
    // Compared first, so SetActive runs just when readiness changes.
    if (offerButton && offerButton->activeSelf() != offer.has_value())
        offerButton->SetActive(offer.has_value());
}

}  // namespace game

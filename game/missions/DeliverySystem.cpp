/*
 * Runs the delivery loop as two alternating legs. RandomizeGetPackagePoint places a pick-up
 * marker, PickUpPressed swaps it for a drop-off marker, and DeliverPressed pays and starts over.
 * The carrying flag lives in the local player's DeliveryController and decides which button Update
 * may show and which press counts. Start checks the point lists, and pointsMissing_ keeps Update
 * idle when no ride is possible. The money itself is kept by Wallet; moneyAmount is a copy for the
 * label.
 */
#include "game/missions/DeliverySystem.h"

#include "engine/core/Random.h"
#include "engine/ui/Text.h"
#include "game/delivery/DeliveryController.h"
#include "game/economy/MoneyFormat.h"
#include "game/missions/DeliveryDistance.h"
#include "game/player/LocalPlayer.h"
#include "game/player/Wallet.h"
#include "game/rider/MotoStatus.h"

using namespace engine;

namespace game {
namespace {

// Update passes the wanted state each frame; the comparison limits SetActive to real changes.
void Show(const Ref<GameObject>& button, bool on) {
    if (button && button->activeSelf() != on) button->SetActive(on);
}

}  // namespace

// The result is used directly as an index, so both callers return on an empty list before drawing.
int DeliverySystem::DrawIndex(int count) {
    return Random::Range(0, count);
}

void DeliverySystem::Start() {
    moneyAmount = static_cast<float>(Wallet::Balance());
    RefreshMoneyText();
    if (getPoints.empty() || deliverPoints.empty()) {
        pointsMissing_ = true;
        Debug::LogError(Str("DeliverySystem on ", gameObject()->name, ": ",
                            getPoints.empty() ? "no pick-up points" : "no drop-off points",
                            " are set; deliveries are off. Give the scene at least one point of each kind"));
        return;
    }
    // A pick-up point with every drop-off point within the button's reach would pay without a
    // ride: such points are never drawn.
    size_t unusable = getPoints.size() - PickUpCandidates().size();
    // Empty entries in getPoints count as unusable too, because PickUpCandidates drops them.
    if (unusable == getPoints.size()) {
        pointsMissing_ = true;
        Debug::LogError(Str("DeliverySystem on ", gameObject()->name, ": every drop-off point lies within ",
                            kButtonDistance,
                            " m of every pick-up point; deliveries are off. Move a drop-off "
                            "point farther away"));
    } else if (unusable > 0) {
        Debug::LogError(Str("DeliverySystem on ", gameObject()->name, ": ", unusable,
                            " pick-up point(s) have every drop-off point within ", kButtonDistance,
                            " m and are never used"));
    }
}

// A point at exactly kButtonDistance is kept: the button shows only when strictly closer, so 4 m
// already asks for a ride.
std::vector<GameObject*> DeliverySystem::DropOffCandidates(Vector3 pickUp) const {
    std::vector<GameObject*> far;
    for (const auto& p : deliverPoints)
        if (p && Vector3::Distance(p->transform()->position(), pickUp) >= kButtonDistance)
            far.push_back(p.get());
    return far;
}

// Runs DropOffCandidates once per pick-up point, so the cost is the product of both list sizes. It
// is called at the start and when a marker is placed, not per frame.
std::vector<GameObject*> DeliverySystem::PickUpCandidates() const {
    std::vector<GameObject*> usable;
    for (const auto& p : getPoints)
        if (p && !DropOffCandidates(p->transform()->position()).empty()) usable.push_back(p.get());
    return usable;
}

void DeliverySystem::RefreshMoneyText() {
    if (moneyText) moneyText->text = FormatMoney(moneyAmount);
}

bool DeliverySystem::Carrying() const {
    DeliveryController* d = LocalPlayer::Delivery().get();
    return d && d->isOnDelivery.value();
}

void DeliverySystem::Update() {
    DeliveryController* d = LocalPlayer::Delivery().get();
    if (!d || pointsMissing_) return;
    // The first marker waits until the local player exists, because the carrying flag and the
    // MotoStatus are both reached through its DeliveryController.
    if (!firstTime) {
        Show(deliverPackageBtn, false);
        Show(getPackageBtn, false);
        RandomizeGetPackagePoint();
        mt = d->GetComponent<MotoStatus>();
        firstTime = true;
    }
    // The balance changes elsewhere too (workshop, phone): the label shows it as it is now.
    float balance = static_cast<float>(Wallet::Balance());
    if (balance != moneyAmount) {
        moneyAmount = balance;
        RefreshMoneyText();
    }
    // Without a MotoStatus the rider counts as on the bike, so the buttons still appear.
    bool onBike = !(mt && mt->dislodged.value());
    if (d->isOnDelivery.value()) {
        Show(deliverPackageBtn, deliver && deliver->distance < kButtonDistance && onBike);
    } else {
        Show(getPackageBtn, getPackage && getPackage->distance < kButtonDistance && onBike);
    }
}

void DeliverySystem::RandomizeGetPackagePoint() {
    Show(deliverPackageBtn, false);
    // The drop-off label sits on its marker's root, so destroying its object removes the whole
    // marker.
    if (deliver) Destroy(deliver->gameObject());
    deliver = nullptr;
    std::vector<GameObject*> candidates = PickUpCandidates();
    if (candidates.empty()) {
        Debug::LogError("DeliverySystem: no pick-up point has a drop-off point to go with it");
        return;
    }
    GameObject* point = candidates[static_cast<size_t>(DrawIndex(static_cast<int>(candidates.size())))];
    GameObject* marker = Instantiate(getPackageTemplate);
    Transform* label =
        marker && marker->transform()->childCount() > 1 ? marker->transform()->GetChild(1) : nullptr;
    // A marker without the label child is destroyed here, as no reference would be left to remove
    // it by later.
    if (!label) {
        Debug::LogError("DeliverySystem: the pick-up marker has no label child (child 1)");
        if (marker) Destroy(marker);
        return;
    }
    Vector3 at = point ? point->transform()->position() : Vector3::zero();
    marker->transform()->setPosition(at);
    label->setPosition(at);
    getPackage = label->gameObject()->GetComponent<DeliveryDistance>();
    if (DeliveryController* d = LocalPlayer::Delivery().get()) d->isOnDelivery.setValue(false);
    // Stands in until the label's own Update measures the real distance. The field's default of 0
    // would count as within reach and show the button at once.
    if (getPackage) getPackage->distance = 100;
}

void DeliverySystem::RandomizeDeliverPackagePoint() {
    Show(getPackageBtn, false);
    if (getPackage) {
        // The pick-up label is a child of its marker, so the parent is destroyed. Its position is
        // saved first, because the drop-off search below measures from it.
        Transform* label = getPackage->transform();
        pickUpPosition_ = label->position();
        Destroy(label->parent() ? label->parent()->gameObject() : label->gameObject());
    }
    getPackage = nullptr;
    // Only points beyond the button's reach of the pick-up are drawn (a drop-off at the pick-up
    // would pay without a ride); pick-up points are drawn only where there is one.
    std::vector<GameObject*> far = DropOffCandidates(pickUpPosition_);
    if (far.empty()) {
        Debug::LogError(Str("DeliverySystem: no drop-off point lies ", kButtonDistance,
                            " m or more from the pick-up; the package waits at a new pick-up point"));
        // This call places a pick-up marker only and does not come back here, so the two methods
        // cannot recurse.
        RandomizeGetPackagePoint();
        return;
    }
    GameObject* point = far[static_cast<size_t>(DrawIndex(static_cast<int>(far.size())))];
    GameObject* marker = Instantiate(deliverPackageTemplate);
    if (!marker) return;
    marker->transform()->setPosition(point->transform()->position());
    deliver = marker->GetComponent<DeliveryDistance>();
    // Allows one payment for this drop-off; AddMoney sets paid_ again, so repeated calls for the
    // same marker pay nothing more.
    paid_ = false;
    if (DeliveryController* d = LocalPlayer::Delivery().get()) d->isOnDelivery.setValue(true);
    if (deliver) deliver->distance = 100;
}

void DeliverySystem::AddMoney() {
    if (paid_ || !Carrying()) return;
    paid_ = true;
    float reward = Random::Range(min, max);
    // The balance is read back from the wallet instead of adding the reward to the copy, so the
    // label shows what the wallet holds.
    if (Wallet::Add(reward, "delivery")) moneyAmount = static_cast<float>(Wallet::Balance());
    RefreshMoneyText();
}

void DeliverySystem::PickUpPressed() {
    if (Carrying() || !getPackage) return;
    RandomizeDeliverPackagePoint();
}

void DeliverySystem::DeliverPressed() {
    if (!Carrying() || !deliver) return;
    // Payment must come first: placing the next pick-up marker clears the carrying flag, and
    // AddMoney returns without paying when it is not set.
    AddMoney();
    RandomizeGetPackagePoint();
}

}  // namespace game

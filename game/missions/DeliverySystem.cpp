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

void Show(const Ref<GameObject>& button, bool on) {
    if (button && button->activeSelf() != on) button->SetActive(on);
}

}  // namespace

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
    }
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
    bool onBike = !(mt && mt->dislodged.value());
    if (d->isOnDelivery.value()) {
        Show(deliverPackageBtn, deliver && deliver->distance < kButtonDistance && onBike);
    } else {
        Show(getPackageBtn, getPackage && getPackage->distance < kButtonDistance && onBike);
    }
}

void DeliverySystem::RandomizeGetPackagePoint() {
    Show(deliverPackageBtn, false);
    if (deliver) Destroy(deliver->gameObject());
    deliver = nullptr;
    if (getPoints.empty()) {
        Debug::LogError("DeliverySystem: no pick-up points to place a package at");
        return;
    }
    GameObject* point = getPoints[static_cast<size_t>(DrawIndex(static_cast<int>(getPoints.size())))].get();
    GameObject* marker = Instantiate(getPackageTemplate);
    Transform* label =
        marker && marker->transform()->childCount() > 1 ? marker->transform()->GetChild(1) : nullptr;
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
    if (getPackage) getPackage->distance = 100;
}

void DeliverySystem::RandomizeDeliverPackagePoint() {
    Show(getPackageBtn, false);
    if (getPackage) {
        Transform* label = getPackage->transform();
        pickUpPosition_ = label->position();
        Destroy(label->parent() ? label->parent()->gameObject() : label->gameObject());
    }
    getPackage = nullptr;
    if (deliverPoints.empty()) {
        Debug::LogError("DeliverySystem: no drop-off points to deliver to");
        return;
    }
    // A drop-off right at the pick-up would pay without a ride: only points beyond the button's
    // reach of the pick-up are drawn, and the farthest point when none is.
    std::vector<GameObject*> far;
    GameObject* farthest = nullptr;
    float farthestDistance = -1;
    for (const auto& p : deliverPoints) {
        if (!p) continue;
        float dist = Vector3::Distance(p->transform()->position(), pickUpPosition_);
        if (dist >= kButtonDistance) far.push_back(p.get());
        if (dist > farthestDistance) {
            farthestDistance = dist;
            farthest = p.get();
        }
    }
    GameObject* point =
        far.empty() ? farthest : far[static_cast<size_t>(DrawIndex(static_cast<int>(far.size())))];
    if (far.empty())
        Debug::LogError(Str("DeliverySystem: every drop-off point lies within ", kButtonDistance,
                            " m of the pick-up; delivering to the farthest"));
    GameObject* marker = Instantiate(deliverPackageTemplate);
    if (!marker) return;
    marker->transform()->setPosition(point ? point->transform()->position() : Vector3::zero());
    deliver = marker->GetComponent<DeliveryDistance>();
    paid_ = false;
    if (DeliveryController* d = LocalPlayer::Delivery().get()) d->isOnDelivery.setValue(true);
    if (deliver) deliver->distance = 100;
}

void DeliverySystem::AddMoney() {
    if (paid_ || !Carrying()) return;
    paid_ = true;
    float reward = Random::Range(min, max);
    if (Wallet::Add(reward, "delivery")) moneyAmount = static_cast<float>(Wallet::Balance());
    RefreshMoneyText();
}

void DeliverySystem::PickUpPressed() {
    if (Carrying() || !getPackage) return;
    RandomizeDeliverPackagePoint();
}

void DeliverySystem::DeliverPressed() {
    if (!Carrying() || !deliver) return;
    AddMoney();
    RandomizeGetPackagePoint();
}

}  // namespace game

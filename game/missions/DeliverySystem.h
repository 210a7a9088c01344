#pragma once
// The delivery missions of the play scene: an endless loop of a pick-up marker, the pick-up
// button near it, a drop-off marker, and the delivery button near that one, which pays a random
// reward into the wallet and places the next pick-up marker.
#include <vector>

#include "engine/core/Engine.h"

namespace engine::ui {
class Text;
}

namespace game {

class DeliveryDistance;
class MotoStatus;

class DeliverySystem : public engine::MonoBehaviour {
public:
    // Metres from a marker within which its button shows (strictly closer).
    static constexpr float kButtonDistance = 4;

    engine::Template getPackageTemplate;      // pick-up marker; child 1 carries the DeliveryDistance
    engine::Template deliverPackageTemplate;  // drop-off marker; its root carries the DeliveryDistance
    engine::Ref<engine::GameObject> getPackageBtn;
    engine::Ref<engine::GameObject> deliverPackageBtn;
    engine::Ref<engine::ui::Text> moneyText;                     // the delivery screen's balance
    std::vector<engine::Ref<engine::GameObject>> getPoints;      // pick-up points (positions only)
    std::vector<engine::Ref<engine::GameObject>> deliverPoints;  // drop-off points
    float min = 20;                                              // R$, smallest reward
    float max = 50;                                              // R$, largest reward
    engine::Ref<DeliveryDistance> deliver;     // label of the current drop-off marker, or none
    engine::Ref<DeliveryDistance> getPackage;  // label of the current pick-up marker, or none
    engine::Ref<MotoStatus> mt;                // the local bike's status
    bool firstTime = false;
    float moneyAmount = 0;  // R$, the balance last shown on moneyText

    void Start() override;
    void Update() override;

    // Ends a delivery leg and places a new pick-up marker.
    void RandomizeGetPackagePoint();
    // The pick-up: removes the pick-up marker and places a drop-off marker.
    void RandomizeDeliverPackagePoint();
    // Pays one delivery reward into the wallet.
    void AddMoney();

    // What the buttons run. A tap on the pick-up button counts only while a package waits at a
    // marker, and a tap on the delivery button only while one is carried, so a second finger
    // lifting from a button that has just hidden does nothing.
    void PickUpPressed();
    void DeliverPressed();

    // The index drawn from a list of `count` points: any of them, the last included.
    static int DrawIndex(int count);

private:
    // Drop-off points 4 m or more from `pickUp`, and pick-up points that have at least one.
    std::vector<engine::GameObject*> DropOffCandidates(engine::Vector3 pickUp) const;
    std::vector<engine::GameObject*> PickUpCandidates() const;
    bool Carrying() const;
    void RefreshMoneyText();
    bool pointsMissing_ = false;
    bool paid_ = true;                // the current drop-off has been paid (none placed yet)
    engine::Vector3 pickUpPosition_;  // m, where the package was picked up
};

}  // namespace game

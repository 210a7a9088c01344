#pragma once
// One cell of the slot machine's grid, or a spawn trigger at the top of a column: records the
// card inside it; a spawn trigger makes a new card appear at the top of its column when a card
// enters it.
#include "engine/core/Engine.h"

namespace game {

class sensorCollisor : public engine::MonoBehaviour {
public:
    bool collision = false;                     // a card is inside
    int index = 0;                              // the column whose spawn point gets a new card
    engine::Ref<engine::GameObject> objCartas;  // carries the controleCartas
    engine::Ref<engine::GameObject> objOfCol;   // the card inside, or none
    bool createOrNot = false;                   // a card entering makes a new card appear
    int topMIDbottom = 0;                       // the cell's row: 0 top, 1 middle, 2 bottom

    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void OnTriggerExit2D(engine::Collider2D& other) override;
    // Snaps the card inside to the cell; with none inside, the cell reads as empty.
    void organize();
    engine::GameObject* getObj() const { return objOfCol.get(); }

private:
    // The card that last made this trigger spawn: the same card entering again (the phone shown
    // again after it was hidden) spawns nothing more.
    engine::Ref<engine::GameObject> spawnedFor_;
};

}  // namespace game

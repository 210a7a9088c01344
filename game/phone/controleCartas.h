#pragma once
// The phone's slot machine: the bet, the spin, cards streaming down three columns, the stop on a
// three-by-three grid after at least ten seconds, the pay of each row and the win banner.
//
// Cards and cells are 2D trigger colliders in the machine's plane (interface units). Cards move
// in small moves of at most `maxMoveUnits`, and the cells are tested after each one, so no card
// passes a cell or a spawn trigger unseen at any frame rate.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"

namespace engine::ui {
class Text;
}

namespace game {

class controleCartas : public engine::MonoBehaviour {
public:
    static constexpr float kMinSpinSeconds = 10;        // s, shortest spin
    static constexpr float kWinShowSeconds = 1.3f;      // s, the banner grows this long
    static constexpr float kWinStartScale = 0.03f;      // the banner's scale when hidden
    static constexpr float kWinGrowthPerSecond = 1.8f;  // scale per second while it grows
    static constexpr float kButtonTurnPerSecond = 90;   // degrees per second about z while spinning

    std::vector<engine::Ref<engine::GameObject>> cartas;       // the cards in play
    std::vector<engine::Template> cartasTemplate;              // the 7 card kinds; each carries its tag
    engine::Ref<engine::GameObject> pai;                       // parent of new cards
    float multiplicador = 0;                                   // units/s, current fall speed; 0 stopped
    float multiplyValue = 1200;                                // units/s, fall speed of a spin
    std::vector<engine::Ref<engine::GameObject>> localOrigin;  // spawn point of each column
    std::vector<engine::Ref<engine::GameObject>> sensores;     // the 9 grid cells
    bool stop = true;                                          // idle
    std::vector<engine::Ref<engine::GameObject>> cartasSelecionadas;  // the 9 cards of the last stop
    float countTime = 0;                                              // s the current spin has run
    engine::Ref<engine::ui::Text> valueText;                          // the balance
    float apostValue = 0;                                             // R$, the bet as last typed
    engine::Ref<engine::ui::Text> winText;                            // the win of the last spin
    float valueMoney = 0;                                             // R$, the balance as shown
    float valueAposted = 0;                                           // R$, stake of the current or last spin
    float valueWin = 0;                                               // R$, win of the current or last spin
    engine::Ref<engine::GameObject> button;                           // picture that turns while spinning
    engine::Ref<engine::GameObject> win;                              // the win banner
    bool mostrarWin = false;
    float countTimeWin = 0;                                    // s the banner has shown
    std::vector<engine::Ref<engine::GameObject>> cartasCheck;  // scratch: distinct cards in the cells
    float maxMoveUnits = 8;                                    // units, longest single move of the cards

    void Start() override;
    void Update() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;

    // The bet field: the text of the field on `value`, "," or "." as the decimal mark. Text that
    // is not a number leaves the bet as it was.
    void setValueAposted(engine::GameObject* value);
    void startGame();
    void addObj(int index);
    void showWin();

    // Takes a card out of play: hidden at once, destroyed at the end of the frame.
    static void RemoveCard(engine::GameObject* card);
    // A bet text as a number; false when it is not one.
    static bool ParseBet(std::string_view text, float& out);
    // A balance or win as the app shows it: the shortest text of the float, "," as decimal mark.
    static std::string NumberText(float value);

private:
    void PruneCards();
    void Advance(float dt);
    bool StopTest();
    void Stop();
    engine::GameObject* MakeCard(int slot, engine::Vector3 at);
    void ShowBalance();
};

}  // namespace game

/*
 * Runs the slot machine's rounds against the player's wallet. startGame takes the stake and puts
 * the first cards in place, addObj supplies further ones, and Update moves them down through
 * Advance until StopTest finds the nine sensors filled; Stop then judges the rows and pays. The
 * cards in cartas are the moving ones, those in cartasSelecionadas the judged ones left on show
 * until the next round. The machine is running while stop is false, and multiplicador is its
 * speed, 0 when at rest.
 */
#include "game/phone/controleCartas.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "engine/core/FloatChars.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/phone/CardTable.h"
#include "game/phone/sensorCollisor.h"
#include "game/player/Wallet.h"

using namespace engine;

namespace game {

void controleCartas::Start() {
    valueMoney = static_cast<float>(Wallet::Balance());
    ShowBalance();
}

std::string controleCartas::NumberText(float value) {
    std::string s = FloatChars(value);
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

// Accepts one decimal separator, comma or point: "12,50" gives 12.5, while "1.234,50" has two and
// is refused. On failure `out` is left untouched, so setValueAposted keeps the earlier bet.
// Whether the bet is above zero is tested in startGame.
bool controleCartas::ParseBet(std::string_view text, float& out) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    std::string s(text);
    if (s.empty() || std::count(s.begin(), s.end(), ',') + std::count(s.begin(), s.end(), '.') > 1)
        return false;
    for (char c : s)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == ',' || c == '.' || c == '-' || c == '+'))
            return false;
    std::replace(s.begin(), s.end(), ',', '.');
    if (s.front() == '+') s.erase(0, 1);
    float v = 0;
    if (!FloatFromChars(s, v) || !std::isfinite(v)) return false;
    out = v;
    return true;
}

void controleCartas::ShowBalance() {
    if (valueText) valueText->text = NumberText(valueMoney);
}

void controleCartas::setValueAposted(GameObject* value) {
    auto* field = value ? value->GetComponent<ui::InputField>() : nullptr;
    if (!field) return;
    float bet;
    if (ParseBet(field->text(), bet)) apostValue = bet;
}

void controleCartas::RemoveCard(GameObject* card) {
    // A card already on its way out is left alone, so several callers may remove the same one.
    if (!card || card->destroyRequested()) return;
    card->SetActive(false);
    Destroy(card);
}

void controleCartas::OnTriggerEnter2D(Collider2D& other) {
    RemoveCard(other.gameObject());
}

void controleCartas::PruneCards() {
    std::erase_if(cartas, [](const Ref<GameObject>& c) { return !c || c->destroyRequested(); });
}

GameObject* controleCartas::MakeCard(int slot, Vector3 at) {
    if (slot < 0 || slot >= static_cast<int>(cartasTemplate.size()) ||
        !cartasTemplate[static_cast<size_t>(slot)]) {
        Debug::LogError(Str("controleCartas on ", gameObject()->name, ": no card template in slot ", slot));
        return nullptr;
    }
    GameObject* card = Instantiate(cartasTemplate[static_cast<size_t>(slot)], at, Quaternion::identity());
    if (pai) card->transform()->SetParent(pai->transform(), true);
    // Puts the card in the list that Advance moves and Stop clears.
    cartas.emplace_back(card);
    return card;
}

void controleCartas::startGame() {
    // Stop adds each row's pay to this, so it has to be zero before a round.
    valueWin = 0;
    PruneCards();
    // A bet must be a positive number below the balance as it is now; a running machine whose
    // cards have all gone restarts with the same test and stops when the bet no longer fits.
    double balance = Wallet::Balance();
    // Strictly below the balance: with 10 in the wallet a bet of 10 is refused and 9.5 passes.
    bool affordable =
        std::isfinite(apostValue) && apostValue > 0 && static_cast<double>(apostValue) < balance;
    if (stop) {
        if (!affordable) return;
    } else {
        // Cards still falling mean the round is under way, and a second stake must not be taken.
        if (!cartas.empty()) return;
        if (!affordable) {
            stop = true;
            multiplicador = 0;
            countTime = 0;
            return;
        }
    }
    // The wallet has the last word; if it refuses, the machine rests and no card is made.
    if (!Wallet::Spend(apostValue, "phone bet")) {
        stop = true;
        multiplicador = 0;
        return;
    }
    // The stake is copied, so a bet edited during the spin does not change what Stop pays.
    valueAposted = apostValue;
    valueMoney = static_cast<float>(Wallet::Balance());
    ShowBalance();
    for (auto& c : cartasSelecionadas) RemoveCard(c.get());
    cartasSelecionadas.clear();
    stop = false;
    multiplicador = multiplyValue;
    // Each column starts with a card from slot 0. They also keep cartas filled, since Update takes
    // an empty list on a running machine as the cue for another round.
    for (size_t col = 0; col < 3 && col < localOrigin.size(); ++col)
        if (localOrigin[col]) MakeCard(0, localOrigin[col]->transform()->position());
}

void controleCartas::addObj(int index) {
    if (index < 0 || index >= static_cast<int>(localOrigin.size()) ||
        !localOrigin[static_cast<size_t>(index)]) {
        Debug::LogError(Str("controleCartas on ", gameObject()->name, ": no spawn point for column ", index));
        return;
    }
    // A draw of 45, for example, picks the template in slot 4.
    int slot = cards::SlotForDraw(Random::Range(0, 100));
    MakeCard(slot, localOrigin[static_cast<size_t>(index)]->transform()->position());
}

void controleCartas::showWin() {
    if (!win) return;
    win->SetActive(true);
    mostrarWin = true;
}

void controleCartas::Update() {
    float dt = Time::deltaTime();
    valueMoney = static_cast<float>(Wallet::Balance());
    ShowBalance();
    if (mostrarWin && win) {
        Transform* t = win->transform();
        if (countTimeWin >= kWinShowSeconds) {
            // Back to the starting size before hiding, as the growth below adds to whatever scale
            // is there.
            t->setLocalScale(Vector3::one() * kWinStartScale);
            win->SetActive(false);
            mostrarWin = false;
            countTimeWin = 0;
        } else {
            countTimeWin += dt;
            t->setLocalScale(t->localScale() + Vector3::one() * (kWinGrowthPerSecond * dt));
        }
    }
    if (!stop) {
        if (button) {
            Transform* t = button->transform();
            t->setLocalRotation(t->localRotation() * Quaternion::Euler(0, 0, kButtonTurnPerSecond * dt));
        }
        PruneCards();
        if (cartas.empty()) {
            Debug::Log("acitve aqui ->");
            startGame();
        }
    }
    if (winText) winText->text = NumberText(valueWin);
    Advance(dt);
}

void controleCartas::Advance(float dt) {
    if (multiplicador == 0 || !(dt > 0)) return;
    auto& physics = engine().module<PhysicsWorld>();
    // Long frames are cut up so that no step moves a card further than maxMoveUnits, which could
    // carry it past a sensor. With a limit of 0.5 and a speed of 20 a step lasts at most 0.025 s.
    // The early return above rules out a division by zero.
    float maxStep = maxMoveUnits > 0 ? maxMoveUnits / std::fabs(multiplicador) : dt;
    float remaining = dt;
    while (remaining > 0 && multiplicador != 0) {
        float step = std::min(remaining, maxStep);
        remaining -= step;
        countTime += step;
        // OnTriggerEnter2D can remove cards between steps, and the loop below uses every reference
        // unchecked.
        PruneCards();
        for (auto& c : cartas) {
            Transform* t = c->transform();
            Vector3 p = t->position();
            t->setPosition({p.x, p.y - step * multiplicador, p.z});
        }
        // Refreshed after every move, so StopTest judges the sensors at the cards' present
        // positions.
        physics.UpdateTriggers2D();
        // Stop sets multiplicador to 0, which ends the loop and drops the rest of the frame's
        // time.
        if (StopTest()) Stop();
    }
}

// Needs nine different cards under nine sensors: a card touching two sensors counts once, leaving
// at most eight, and the spin goes on. The minimum time keeps a round from ending as soon as the
// grid first fills.
bool controleCartas::StopTest() {
    cartasCheck.clear();
    for (auto& s : sensores) {
        auto* cell = s ? s->GetComponent<sensorCollisor>() : nullptr;
        GameObject* card = cell ? cell->getObj() : nullptr;
        if (card &&
            std::find(cartasCheck.begin(), cartasCheck.end(), Ref<GameObject>(card)) == cartasCheck.end())
            cartasCheck.emplace_back(card);
    }
    bool full = cartasCheck.size() == 9 && sensores.size() == 9;
    cartasCheck.clear();
    return full && countTime >= kMinSpinSeconds;
}

// Call only after StopTest has passed: the sensors and their components are used here without null
// checks.
void controleCartas::Stop() {
    Debug::Log("entrou aqui");
    stop = true;
    countTime = 0;
    multiplicador = 0;
    // Tags counted per row: a row pays when all three of its cards carry the same paying tag.
    std::map<int, std::map<std::string, int>> rows;
    for (auto& s : sensores) {
        auto* cell = s->GetComponent<sensorCollisor>();
        cell->organize();
        GameObject* card = cell->getObj();
        if (!card) continue;
        // Tags that pay nothing are left out. With a stake of 2, a row of three "sete" adds 6 and
        // a row of three "ferradura" adds 4, so valueWin is 10.
        if (cards::TagMultiplier(card->tag) > 0) ++rows[cell->topMIDbottom][card->tag];
        cartasSelecionadas.emplace_back(card);
    }
    for (auto& [row, tags] : rows)
        for (auto& [tag, count] : tags)
            if (count == 3) valueWin += static_cast<float>(cards::TagMultiplier(tag)) * valueAposted;
    if (valueWin > 0) showWin();
    Debug::Log("chamou isto aqui do naida");
    // Cards outside the grid go now; the judged ones stay visible, but clearing cartas takes them
    // out of the moving list.
    for (auto& c : cartas) {
        bool judged =
            std::find(cartasSelecionadas.begin(), cartasSelecionadas.end(), c) != cartasSelecionadas.end();
        if (!judged) RemoveCard(c.get());
    }
    cartas.clear();
    // The stake was spent at the start, so the whole multiple is credited: a stake of 5 at 2 times
    // pays 10, a net gain of 5.
    if (valueWin > 0) Wallet::Add(valueWin, "phone win");
    valueMoney = static_cast<float>(Wallet::Balance());
    ShowBalance();
}

}  // namespace game

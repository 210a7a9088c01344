#pragma once
// The workshop of the play scene: the OficinaSystem at the town's workshop spot, the enter
// button, and the workshop overlay (group and piece lists, the slot dropdown and colour picker,
// the balance and the back button).
#include "engine/core/Engine.h"

namespace content {

namespace workshopui {
inline constexpr const char* kEnter = "EntrarOficina";    // the enter button
inline constexpr const char* kBack = "VoltarOficina";     // the back button
inline constexpr const char* kCanvas = "OficinaCanvas";   // the workshop overlay
inline constexpr const char* kList = "OficinaLista";      // the list panel; entries "Grupo<i>" and "Peca<i>"
inline constexpr const char* kSelector = "SeletorCores";  // the colour selector panel
inline constexpr const char* kSlot = "SlotCor";           // the slot dropdown
inline constexpr const char* kPicker = "SeletorCor";      // the colour picker
inline constexpr const char* kNotice = "OficinaAviso";    // says why a tap did nothing
inline constexpr const char* kPrice = "Preco";            // a piece entry's price label
}  // namespace workshopui

// Builds the workshop at the object named "Oficina" (the town's workshop spot). `ridingControls`
// is hidden while inside; `objsToDeactivate` too. Returns the OficinaSystem's object, or null
// (with the fault logged) when the scene has no workshop spot.
engine::GameObject* BuildWorkshop(engine::GameObject* ridingControls,
                                  std::vector<engine::GameObject*> objsToDeactivate = {});

}  // namespace content

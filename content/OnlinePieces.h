#pragma once
// Pieces of online play that scenes and bikes share: the name plate shown above other players'
// bikes, the chat panel of the play scene and the overlay that draws the plates' names.
#include "engine/core/Engine.h"

namespace content {

// Root "NamePlate" → the plate "Placa" (placed and turned every frame) → "Nome", the name label.
engine::Template NamePlateTemplate();

// The chat panel "Chat" on `canvas` (the safe area): the list "ChatLista" (child 0), the send
// button "Enviar" (child 1) and the entry field "ChatTexto" (child 2), with its Console. It sits
// inside the holder "ChatDock" (its ChatDock places it) beside the button "AbrirChat" that opens
// it on screens too narrow to keep it docked. Returns the panel.
engine::GameObject* BuildChatPanel(engine::Transform* canvas);
// The play scene's canvas that holds the chat.
inline constexpr const char* kChatCanvas = "ChatCanvas";

// A canvas under everything else that draws the name plates, and the component that places them.
void BuildNamePlates();

}  // namespace content

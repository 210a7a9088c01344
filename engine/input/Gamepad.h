#pragma once
// Gamepads act as the keys a rider uses: left stick or d-pad steer, throttle and brake (the
// right and left triggers too), A wheelie (Space), B nose wheelie (Left Shift), X back on the
// bike (R), Y engine cut-off (C). Several pads, and several controls for one key, may be held.
union SDL_Event;

namespace engine {

class InputModule;

// Opens SDL's game controller support (after the window's video); pads plugged in later, or
// that a browser reveals at their first button press, arrive as events.
void StartGamepads();
// Handles the pad events among SDL's events; false for every other event.
bool FeedGamepadEvent(InputModule& in, const SDL_Event& event);

}  // namespace engine

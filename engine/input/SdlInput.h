#pragma once
// Translates SDL events into the engine's input: keyboard, text, mouse, fingers, game
// controllers and window focus.
// The only input file that knows SDL.
union SDL_Event;

namespace engine {

class Engine;

void FeedSdlEvent(Engine& engine, const SDL_Event& event);
// Starts SDL's game-controller events; controllers already plugged in then arrive as
// device-added events. False (with a logged line) when SDL cannot start them: riding goes on
// with keyboard and touch.
bool StartSdlGamepads();
void StopSdlGamepads();

}  // namespace engine

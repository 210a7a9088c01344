#pragma once
// Translates SDL events into the engine's input: keyboard, text, mouse, fingers and window focus.
// The only input file that knows SDL.
union SDL_Event;

namespace engine {

class Engine;

void FeedSdlEvent(Engine& engine, const SDL_Event& event);

}  // namespace engine

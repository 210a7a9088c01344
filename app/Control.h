#pragma once
// Lockstep control for bots and tests: each input line names what is held during one step and how
// many frames the step lasts; after the step the game answers with one report line. An outside
// program can so ride the bike in a closed loop, seeing what a player sees.
//
//   {"hold":["Forward","Wheelie"],"frames":6}
//   {"hold":["w","space"],"stick":[0.3,-0.8],"frames":3}
//
// "hold" lists riding controls by name (a shown control is pressed as a finger would; a hidden
// riding button, as in the other layout, is held through its key) or keys by name; everything
// not listed is released. "stick" deflects the floating joystick (horizontal, vertical, each
// -1..1); without it the stick is let go. "frames" (1..100000, default 1) is how many frames to run.
#include <optional>
#include <string>
#include <vector>

namespace app {

struct ControlStep {
    std::vector<std::string> hold;
    bool hasStick = false;
    float stickX = 0, stickY = 0;
    int frames = 1;
};

// Parses one line; on a bad line returns nothing and says why in `error`.
std::optional<ControlStep> ParseControlStep(const std::string& line, std::string& error);

// What the lockstep mode holds between steps; applies each step's holds to the interface and the
// keyboard, releasing whatever the step no longer lists.
class ControlHolds {
public:
    // Returns false, with `error` naming the first unknown name, when a name is neither a riding
    // control nor a key; the other names are still applied.
    bool Apply(const ControlStep& step, std::string& error);
    void ReleaseAll();

private:
    struct Held {
        enum class Kind { Control, Key } kind;
        std::string name;  // control name, or key name for keys
        int key = 0;       // engine::KeyCode for keys
        bool operator==(const Held& o) const { return kind == o.kind && name == o.name && key == o.key; }
    };
    std::optional<Held> Resolve(const std::string& name) const;
    void Release(const Held& h);
    std::vector<Held> held_;
    bool stickHeld_ = false;
};

}  // namespace app

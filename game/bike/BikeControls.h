#pragma once
// What the rider asks of the bike: axes and flags written by whoever drives it (the touch controls,
// a script, a test) and read by the controller, which never looks back at its driver. The two
// axes other peers see (lean and raw throttle) are the controller's replicated values instead.

namespace game {

struct BikeControls {
    float steer = 0;           // -1..1, negative left
    float throttle = 0;        // throttle > 0, brake or reverse < 0 (twice the pressed buttons' sum)
    bool wheelie = false;      // pull a wheelie
    bool noseWheelie = false;  // pull a nose wheelie
    bool brake = false;        // the brake control is held: it drops a wheelie
    bool joystick = false;     // the joystick layout: the lean axis has a dead zone for the yaw lock
};

}  // namespace game

#pragma once
// Starts the networked game as a host on the loopback address, for riding alone: every later
// behaviour is the same as online. Sits on the object that carries the network manager.
#include <cstdint>
#include <string>

#include "engine/core/Engine.h"

namespace game {

class LocalGame : public engine::MonoBehaviour {
public:
    std::string address = "127.0.0.1";
    uint16_t port = 27015;  // 0: any free port

    void Start() override;
};

}  // namespace game

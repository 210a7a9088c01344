#pragma once
// Where sounds are heard from: the first enabled listener's object position and facing.
#include "engine/core/MonoBehaviour.h"

namespace engine {

class AudioListener final : public MonoBehaviour {
public:
    float volume = 1;  // master gain, 0..1
};

}  // namespace engine

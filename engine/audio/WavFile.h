#pragma once
// Reading and writing WAV files (16-bit PCM out; 16-bit PCM and 32-bit float in, including the
// extensible header the sound library's file writer uses).
#include <string>

#include "engine/audio/AudioClip.h"

namespace engine {

// Writes 16-bit PCM. A file that cannot be written is a logged error and false.
bool SaveWav(const AudioClip& clip, const std::string& path);
// Reads a WAV file; nullptr with a logged error for a missing or malformed file. Files of
// more than two channels keep their first two.
AudioClipPtr LoadWav(const std::string& path);

}  // namespace engine

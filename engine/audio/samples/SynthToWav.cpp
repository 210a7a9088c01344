// Writes every synthesised game sound to a WAV file, to listen to or measure:
//   moto-synth-wav OUTPUT_DIR
#include <cstdio>
#include <string>

#include "engine/audio/Synth.h"
#include "engine/audio/WavFile.h"

using namespace engine;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: moto-synth-wav OUTPUT_DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    // All clips are made before the first one is written, with the default pitch and length of
    // each sound.
    const AudioClipPtr clips[] = {
        Synth::Engine(Synth::EngineSound::Idle),
        Synth::Engine(Synth::EngineSound::Accelerating),
        Synth::Engine(Synth::EngineSound::SlowingDown),
        Synth::Engine(Synth::EngineSound::CutOff),
        Synth::Siren(Synth::SirenKind::Wail),
        Synth::Siren(Synth::SirenKind::Yelp),
        Synth::Scrape(),
        Synth::Click(true),
        Synth::Click(false),
    };
    int failed = 0;
    for (const AudioClipPtr& c : clips) {
        // The clip's own name becomes the file name. The directory must exist already, since
        // opening a file does not create it.
        std::string path = dir + "/" + c->name() + ".wav";
        if (SaveWav(*c, path))
            std::printf("%s  %.3f s\n", path.c_str(), c->length());
        else
            ++failed;
    }
    // A failed clip does not stop the others; the exit status is 1 if one or more failed.
    return failed ? 1 : 0;
}

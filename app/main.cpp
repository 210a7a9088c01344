// The game executable: parses the command line, opens the stored preferences, registers the
// scenes and runs the frame loop, in a window or headless.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Run.h"
#include "engine/core/Engine.h"
#include "engine/prefs/PlayerPrefs.h"
#if MOTO_ONLINE
#include "services/client/ServicesClient.h"
#endif

using namespace engine;

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto parsed = app::ParseOptions(args, error);
    if (!parsed) {
        std::fprintf(stderr, "moto: %s\n", error.c_str());
        return 2;
    }
    const app::Options& o = *parsed;
    if (o.help) {
        std::fputs(app::HelpText().c_str(), stdout);
        return 0;
    }
    Application::setHeadless(o.headless);
    if (o.logLevel) {
        LogLevel level = LogLevel::Info;
        ParseLogLevel(*o.logLevel, level);
        SetLogLevelThreshold(level);
    }

    // Only dumping reads the store and changes nothing; the game (and a dump after stored values)
    // opens it for writing. An explicit --prefs path must name a file in an existing folder; the
    // default data folder is created.
    PlayerPrefs::OpenOptions openOptions;
    openOptions.readOnly = o.dumpPrefs && o.prefs.empty();
    openOptions.createFolders = o.prefsPath.empty();
    const std::string prefsPath = o.prefsPath.empty() ? PlayerPrefs::DefaultPath() : o.prefsPath;
    if (!PlayerPrefs::Open(prefsPath, openOptions) && !PlayerPrefs::lastError().empty()) {
        std::fprintf(stderr, "moto: cannot use the preference store %s\n", PlayerPrefs::lastError().c_str());
        return 2;
    }
    for (const auto& p : o.prefs) {
        bool stored = false;
        switch (p.kind) {
            case app::PrefAssignment::Kind::Int:
                stored = PlayerPrefs::SetInt(p.key, std::stoi(p.value));
                break;
            case app::PrefAssignment::Kind::Float:
                stored = PlayerPrefs::SetFloat(p.key, std::stof(p.value));
                break;
            case app::PrefAssignment::Kind::String:
                stored = PlayerPrefs::SetString(p.key, p.value);
                break;
        }
        if (!stored) {
            std::fprintf(stderr, "moto: could not store the preference %s in %s\n", p.key.c_str(),
                         prefsPath.c_str());
            return 2;
        }
    }
    if (o.dumpPrefs) {
        std::printf("%s\n", PlayerPrefs::DumpJson().c_str());
        return 0;
    }

    Random::InitState(o.seed ? *o.seed
                             : static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const int status = app::Run(o);
#if MOTO_ONLINE
    // The hosted services' worker finishes (a lobby leave sent as the game closed gets its
    // grace) while everything it uses still exists; static destruction would take some of it.
    services::ServicesClient::ShutdownShared();
#endif
    return status;
}

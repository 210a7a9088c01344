// Fuzz target for the script reader: arbitrary text parsed as a script of timed input events,
// then played out. Every input must end in events or in an error naming the line; nothing may
// crash, hang or read out of bounds.
//
//   build-fuzz/bin/app_fuzz_script -max_total_time=60 fuzz-out app/fuzz/corpus
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto events = app::ParseScript(text, error);
    if (!events) {
        if (error.rfind("line ", 0) != 0) __builtin_trap();  // a refusal names its line
        return 0;
    }
    double last = -1;
    for (const app::ScriptEvent& e : *events) {
        if (!(e.time >= last) || e.line < 1) __builtin_trap();  // in time order, from real lines
        last = e.time;
    }
    app::ScriptPlayer player(std::move(*events));
    for (double now = 0; !player.finished() && now < 1e6; now = now * 2 + 1) player.Due(now);
    player.Due(1e308);
    if (!player.finished()) __builtin_trap();
    return 0;
}

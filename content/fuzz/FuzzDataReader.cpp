// Fuzz target for the content data reader: arbitrary text read as a bike, a town (then planned,
// as the town builder does) or the rider styles. Every input must end in data or in a fault
// message; nothing may crash, hang or read out of bounds.
//
// Input: the first byte picks the reader (0 bike, 1 town, 2 rider styles, by its value mod 3);
// the rest is the file's text. content/fuzz/corpus holds the game's own data files so prefixed.
//
//   build-fuzz/bin/content_fuzz_data -max_total_time=60 fuzz-out content/fuzz/corpus
#include <cstddef>
#include <cstdint>
#include <string>

#include "content/BikeData.h"
#include "content/rider/RiderStyle.h"
#include "content/town/TownData.h"
#include "engine/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    engine::LogCapture quiet;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string error;
    switch (data[0] % 3) {
        case 0: {
            auto bike = content::BikeData::Parse(text, "fuzz", error);
            if (!bike && error.empty()) __builtin_trap();  // a refusal always says why
            break;
        }
        case 1: {
            auto town = content::TownData::Parse(text, error);
            if (!town && error.empty()) __builtin_trap();
            if (town) content::TownLayout::Plan(*town);
            break;
        }
        case 2:
            content::ParseRiderStyles(text, "rider.json");
            break;
    }
    return 0;
}

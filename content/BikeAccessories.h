#pragma once
// The lamps, siren and sounds of a bike: lamp clusters whose materials are the signal, brake and
// siren lamps, the components that blink them, the synthesised engine sounds and tone, the siren
// sounds and the scrape effects where the bike touches the road when it lies over.
#include "content/BikeData.h"
#include "engine/core/Engine.h"

namespace content {

namespace bikeparts {
inline constexpr const char* kRearLamps = "RearLamps";    // housing, brake, left and right signal
inline constexpr const char* kFrontLamps = "FrontLamps";  // headlight, left and right signal
inline constexpr const char* kSirenLamps = "SirenLamps";  // bar, first and second siren lamp
inline constexpr const char* kEngineSounds = "EngineSounds";
inline constexpr const char* kEngineTone = "EngineTone";
inline constexpr const char* kSirenSounds = "SirenSounds";
inline constexpr const char* kScrapeLeft = "ScrapeLeft";
inline constexpr const char* kScrapeRight = "ScrapeRight";
}  // namespace bikeparts

// Material slots of the lamp clusters.
namespace lampslots {
inline constexpr int kRearBrake = 1, kRearLeft = 2, kRearRight = 3;
inline constexpr int kFrontLeft = 1, kFrontRight = 2;
inline constexpr int kSiren1 = 1, kSiren2 = 2;
}  // namespace lampslots

// Adds the lamp clusters (rear on the body, front on `handles`), the siren of a police bike, the
// lights and siren components, the engine sounds and the scrape effects to a bike's root.
void AddBikeAccessories(engine::GameObject& root, engine::Transform* handles, const BikeData& d);
// Makes the sounds a bike of this kind plays (they are made once per voice and shared), so that
// building one later, when a player joins, makes none on the spot.
void PrepareBikeSounds(const BikeData& d);

}  // namespace content

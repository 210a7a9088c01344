#pragma once
// What every ad component does before it loads: ask for events on the main thread, initialise
// the ad layer (once per run: the first component's completion logs "ADS INITIALIZED!!!!!"), and
// make sure the layer is pumped and drawn in this engine. Requests are shaped by the stored
// consent answer.
#include "ads/AdTypes.h"

namespace game::adsstart {

void CommonStart();
// Pumping and drawing only (the consent form needs no initialised ad layer).
void EnsureView();
// An ad request; with consent declined (stored "npa" 1) it asks for non-personalised ads.
ads::AdRequest NewRequest();
// How long to wait before retry number `attempt` (1, 2, ...) of a failed load: doubling from
// `baseSeconds`, at most `maxSeconds`.
double RetryDelay(int attempt, double baseSeconds, double maxSeconds);
// A new run of the app: the next component initialises the layer again.
void NewRun();

}  // namespace game::adsstart

/*
 * Draws a range's random value by passing its bounds, unchecked, to the engine.
 */
#include "game/bike/Range.h"

#include "engine/core/Random.h"

namespace game {

float Range::GetRandomValue() const { return engine::Random::Range(m_minValue, m_maxValue); }

}  // namespace game

#include "app/Run.h"
#include "engine/core/Engine.h"

namespace app {

void RegisterScenes(engine::Engine& e) {}

}  // namespace app

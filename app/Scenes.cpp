/*
 * Forwards scene registration to the content code, so app/Run.cpp needs no content header.
 */
#include "app/Run.h"
#include "content/Scenes.h"
#include "engine/core/Engine.h"

namespace app {

void RegisterScenes(engine::Engine& e) { content::RegisterScenes(e); }

}  // namespace app

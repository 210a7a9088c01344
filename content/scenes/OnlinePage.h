#pragma once
// The menu's online page (built by the menu scene).
#include "engine/core/Engine.h"

namespace content {

// The "Jogar online" button and the page it opens, with the sign-in, on `logic`.
void BuildOnlinePage(engine::Transform* root, engine::GameObject& logic);

}  // namespace content

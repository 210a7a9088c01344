#pragma once
// The menu's online page and its error notice (built by the menu scene).
#include "engine/core/Engine.h"

namespace content {

// The "Jogar online" button and the page it opens, with the sign-in, on `logic`.
void BuildOnlinePage(engine::Transform* root, engine::GameObject& logic);
// The notice that shows a stored connection failure when the menu opens.
void BuildErrorNotice(engine::Transform* root, engine::GameObject& logic);

}  // namespace content

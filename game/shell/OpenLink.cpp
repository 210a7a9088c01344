/*
 * Hands the configured link to the platform to open; an empty link is logged and nothing opens.
 */
#include "game/shell/OpenLink.h"

using namespace engine;

namespace game {

void OpenLink::OpenTheLink() {
    if (linkToOpen.empty()) {
        Debug::LogError(Str("OpenLink on ", gameObject()->name, " has no linkToOpen: set the web address"));
        return;
    }
    Application::OpenURL(linkToOpen);
}

}  // namespace game

#pragma once
// The tree of shown interface objects as JSON, for tests and scripted runs:
// {"screen": {"width", "height"}, "time", "frame", "canvases": [node...]} where a node is
// {"name", "kind", "enabled", "interactable", "rect": {"x", "y", "width", "height"} (pixels, y up
// from the bottom-left), "text"?, "value"?, "vector"?, "options"?, "children": [...]}.
#include <string>

namespace engine::ui {

std::string DumpUiJson();
// Writes DumpUiJson() to `path`; a file that cannot be written is a logged error and false.
bool DumpUi(const std::string& path);

}  // namespace engine::ui

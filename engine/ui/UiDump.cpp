/*
 * Builds a JSON tree of the shown interface by starting at each canvas object and recursing
 * through its children. Layout runs before any rectangle is read, and each widget supplies its own
 * text, value, vector and options through Describe. DumpUi writes the same string to a file.
 */
#include "engine/ui/UiDump.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/input/InputModule.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

namespace {

using nlohmann::json;

json Node(GameObject* go) {
    json n;
    n["name"] = go->name;
    auto* rt = go->GetComponent<RectTransform>();
    Widget* widget = nullptr;
    // An Image is kept only until another widget turns up: Image then Button gives Button, and
    // Button then Image stays Button. The chosen widget also supplies the enabled and interactable
    // flags and the described fields.
    for (auto& c : go->components())
        if (auto* w = dynamic_cast<Widget*>(c.get())) {
            // The control (not its picture) names the object's kind when both are present.
            if (!widget || std::string_view(widget->kind()) == "Image") widget = w;
        }
    n["kind"] = go->GetComponent<Canvas>() ? "Canvas" : widget ? widget->kind() : "Rect";
    n["enabled"] = widget ? widget->isActiveAndEnabled() : true;
    n["interactable"] = widget ? widget->interactable : true;
    if (rt) {
        Rect r = rt->screenRect();
        n["rect"] = {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}};
    }
    if (widget) {
        WidgetInfo info;
        widget->Describe(info);
        // These keys appear only when the widget filled them in, so readers must accept their
        // absence.
        if (info.hasText) n["text"] = info.text;
        if (info.hasValue) n["value"] = info.value;
        if (!info.vector.empty()) n["vector"] = info.vector;
        if (!info.options.empty()) n["options"] = info.options;
    }
    json children = json::array();
    for (Transform* child : go->transform()->children()) {
        GameObject* c = child->gameObject();
        // A child that is inactive or has no RectTransform is left out with everything below it.
        if (c->activeInHierarchy() && c->GetComponent<RectTransform>()) children.push_back(Node(c));
    }
    n["children"] = std::move(children);
    return n;
}

}  // namespace

std::string DumpUiJson() {
    Engine& e = Engine::current();
    auto& ui = e.module<UiSystem>();
    // Brings the rectangles up to date first, so changes made since the last layout show in the
    // dump.
    ui.Layout();
    auto& in = e.module<InputModule>();
    json root;
    root["screen"] = {{"width", in.screenWidth()}, {"height", in.screenHeight()}};
    root["time"] = e.time.time;
    root["frame"] = e.time.frameCount;
    json canvases = json::array();
    // The collected list is flat; only objects that carry their item's own canvas start a tree,
    // and Node reaches the rest as children.
    for (const UiSystem::Item& item : ui.CollectItems())
        if (item.object->GetComponent<Canvas>() == item.canvas) canvases.push_back(Node(item.object));
    root["canvases"] = std::move(canvases);
    return root.dump(2);
}

bool DumpUi(const std::string& path) {
    std::string text = DumpUiJson();
    // Binary mode keeps the line endings the same on every platform, and an existing file is
    // replaced.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        Debug::LogError(Str("DumpUi: cannot write \"", path, "\""));
        return false;
    }
    out << text << '\n';
    // Closing flushes the buffer, so a late write error such as a full disk shows in the check
    // below.
    out.close();
    if (!out) {
        Debug::LogError(Str("DumpUi: writing \"", path, "\" failed"));
        return false;
    }
    return true;
}

}  // namespace engine::ui

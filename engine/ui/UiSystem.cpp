/*
 * Turns touches into pointer callbacks at the start of a frame, then, after LateUpdate, lays out
 * lists, moves cameras and has the picture built. Hit testing collects the shown objects afresh on
 * each query, so it sees the hierarchy as it stands at that moment. A PointerState in pointers_
 * ties the later phases of a touch to the object it went down on, until the touch ends, is
 * canceled or disappears. Presses from code are tracked apart in codePointers_, and unloading a
 * scene empties both maps.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/input/InputModule.h"
#include "engine/ui/CameraBrain.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/FreeLookCamera.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/TouchDragArea.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "engine/ui/Widget.h"

#if MOTO_UI_WINDOW
#include "engine/render/Window.h"
#include "engine/ui/UiRenderer.h"
#endif

namespace engine::ui {

UiSystem::UiSystem(Engine& e) : Module(e) {}

namespace {

// Only a Behaviour has its own enabled state; for other components the activity of the object
// decides.
bool IsEnabled(Component* c) {
    if (auto* b = dynamic_cast<Behaviour*>(c)) return b->isActiveAndEnabled();
    return c->gameObject()->activeInHierarchy();
}

// Wider than HasHandlers: an Image with raycastTarget also counts, so a plain picture can stop a
// touch from reaching what lies behind it.
bool HasPointerSurface(GameObject* go) {
    for (auto& c : go->components()) {
        if (dynamic_cast<PointerHandler*>(c.get()) && IsEnabled(c.get())) return true;
        if (auto* img = dynamic_cast<Image*>(c.get()); img && img->raycastTarget && img->isActiveAndEnabled())
            return true;
    }
    return false;
}

bool HasHandlers(GameObject* go) {
    for (auto& c : go->components())
        if (dynamic_cast<PointerHandler*>(c.get()) && IsEnabled(c.get())) return true;
    return false;
}

// Walks depth first and adds a parent before its children, which gives the back-to-front order
// Raycast depends on. An object without a RectTransform adds no item, but its children are still
// visited. clipped and clip are passed by value, so a clip set here reaches the descendants and
// not the siblings.
void Collect(GameObject* go, Canvas* canvas, bool clipped, Rect clip, std::vector<UiSystem::Item>& out) {
    if (!go->activeInHierarchy()) return;
    auto* rt = go->GetComponent<RectTransform>();
    if (rt) {
        UiSystem::Item item{go, canvas, rt->screenRect(), clipped, clip};
        out.push_back(item);
        for (auto& c : go->components()) {
            auto* w = dynamic_cast<Widget*>(c.get());
            if (w && w->isActiveAndEnabled() && w->clipsChildren()) {
                // The new clip is this rectangle cut by the inherited one, so nested lists only
                // narrow it. A clip of 100 by 100 at (0, 0) and a rectangle of 100 by 40 at (50,
                // 80) leave 50 by 20 at (50, 80). Without overlap the size is held at zero instead
                // of going negative. The item pushed above keeps the inherited clip, since a
                // widget does not clip itself.
                Rect r = item.screen;
                if (clipped) {
                    float x0 = Mathf::Max(r.x, clip.x), y0 = Mathf::Max(r.y, clip.y);
                    float x1 = Mathf::Min(r.xMax(), clip.xMax()), y1 = Mathf::Min(r.yMax(), clip.yMax());
                    r = Rect(x0, y0, Mathf::Max(0.0f, x1 - x0), Mathf::Max(0.0f, y1 - y0));
                }
                clipped = true;
                clip = r;
                break;
            }
        }
    }
    for (Transform* child : go->transform()->children())
        Collect(child->gameObject(), canvas, clipped, clip, out);
}

}  // namespace

std::vector<UiSystem::Item> UiSystem::CollectItems() const {
    std::vector<Canvas*> roots;
    for (Canvas* c : engine().FindObjectsOfType<Canvas>()) {
        if (!c->isActiveAndEnabled()) continue;
        Transform* p = c->transform()->parent();
        bool nested = false;
        // A canvas below another one is reached by the walk from the outer canvas; taking it as a
        // root too would list its objects twice.
        for (; p; p = p->parent())
            if (p->gameObject()->GetComponent<Canvas>()) nested = true;
        if (!nested) roots.push_back(c);
    }
    // Stable, so canvases with equal sortingOrder keep the order in which they were found.
    std::stable_sort(roots.begin(), roots.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    std::vector<Item> out;
    for (Canvas* c : roots) Collect(c->gameObject(), c, false, Rect(), out);
    return out;
}

// Goes through the items from the front. The first surface under the point settles the result:
// either it or its nearest ancestor with handlers is returned, or nothing is, and objects further
// back are not tried.
GameObject* UiSystem::Raycast(Vector2 px) const {
    auto items = CollectItems();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!it->screen.Contains(px)) continue;
        if (it->clipped && !it->clip.Contains(px)) continue;
        if (!HasPointerSurface(it->object)) continue;
        for (Transform* t = it->object->transform(); t; t = t->parent())
            if (HasHandlers(t->gameObject())) return t->gameObject();
        return nullptr;  // a blocking picture with nothing above it that listens
    }
    return nullptr;
}

std::vector<PointerHandler*> UiSystem::HandlersOn(GameObject* go, bool all) {
    std::vector<PointerHandler*> out;
    if (!go) return out;
    for (auto& c : go->components()) {
        auto* h = dynamic_cast<PointerHandler*>(c.get());
        if (!h) continue;
        // Raycast does not ask acceptsPointer, so a control that refuses input still takes the hit
        // and hides what is behind it; its handlers are dropped here. With all set, disabled and
        // refusing handlers are included, which releases rely on.
        if (!all && (!IsEnabled(c.get()) || !h->acceptsPointer())) continue;
        out.push_back(h);
    }
    return out;
}

Dropdown* UiSystem::ExpandedDropdown() const {
    for (Dropdown* d : engine().FindObjectsOfType<Dropdown>())
        if (d->isExpanded() && d->isActiveAndEnabled()) return d;
    return nullptr;
}

// Finds the nearest object, starting with from itself, that has an enabled, accepting handler that
// takes drags.
static GameObject* DragTarget(GameObject* from) {
    for (Transform* t = from ? from->transform() : nullptr; t; t = t->parent())
        for (PointerHandler* h : UiSystem::HandlersOn(t->gameObject()))
            if (h->handlesDrag()) return t->gameObject();
    return nullptr;
}

void UiSystem::Dispatch() {
    auto& in = engine().module<InputModule>();
    for (const Touch& t : in.touches()) {
        PointerEventData e;
        e.pointerId = t.fingerId;
        e.position = t.position;
        e.delta = t.deltaPosition;
        if (t.phase == TouchPhase::Began) {
            PointerState s;
            s.pressPosition = t.position;
            e.pressPosition = t.position;
            if (Dropdown* d = ExpandedDropdown()) {
                // An open list takes the next press: on an option it chooses on release,
                // anywhere else it closes the list.
                s.dropdown = d;
                s.option = d->OptionAt(t.position);
                if (s.option < 0) d->Hide();
                // The state is stored even when the press has just closed the list, so the rest of
                // this touch is swallowed and does not act on the objects below.
                pointers_[t.fingerId] = s;
                continue;
            }
            GameObject* target = Raycast(t.position);
            s.press = target;
            for (PointerHandler* h : HandlersOn(target)) h->OnPointerDown(e);
            if (target) {
                for (PointerHandler* h : HandlersOn(target))
                    if (h->handlesDrag()) {
                        // When the pressed object takes drags itself, the drag begins with the
                        // press, without waiting for dragThreshold. clickCanceled stays false, so
                        // a release over the same object still clicks.
                        s.drag = target;
                        break;
                    }
                if (s.drag)
                    for (PointerHandler* h : HandlersOn(target)) h->OnBeginDrag(e);
            }
            pointers_[t.fingerId] = s;
            continue;
        }
        auto it = pointers_.find(t.fingerId);
        // A touch without a stored press is ignored, for example one still down after
        // SceneUnloading cleared the map.
        if (it == pointers_.end()) continue;
        PointerState& s = it->second;
        e.pressPosition = s.pressPosition;
        if (s.dropdown) {
            if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
                Dropdown* d = s.dropdown.get();
                // The choice needs a release on the same option that was pressed; sliding to
                // another option or a canceled touch changes nothing.
                if (d && t.phase == TouchPhase::Ended && s.option >= 0 &&
                    d->OptionAt(t.position) == s.option) {
                    d->Hide();
                    d->setValue(s.option);
                }
                pointers_.erase(it);
            }
            continue;
        }
        if (t.phase == TouchPhase::Moved) {
            // Hands the press over to a draggable ancestor, such as a list behind a button. With
            // the default threshold of 12, a move of (8, 8) is about 11.3 pixels and remains a
            // press, while (9, 9) is about 12.7 and starts the drag. The search begins at the
            // parent because the pressed object was already checked on press. If no ancestor takes
            // drags, the click stays possible.
            if (!s.drag && !s.clickCanceled &&
                Vector2::Distance(t.position, s.pressPosition) > dragThreshold) {
                GameObject* above = nullptr;
                if (GameObject* p = s.press.get())
                    if (Transform* parent = p->transform()->parent())
                        above = DragTarget(parent->gameObject());
                if (above) {
                    s.drag = above;
                    s.clickCanceled = true;
                    for (PointerHandler* h : HandlersOn(above)) h->OnBeginDrag(e);
                }
            }
            if (GameObject* d = s.drag.get())
                for (PointerHandler* h : HandlersOn(d)) h->OnDrag(e);
            continue;
        }
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            // The release reaches the pressed object even if it was hidden meanwhile, so
            // nothing stays held.
            GameObject* pressed = s.press.get();
            for (PointerHandler* h : HandlersOn(pressed, true)) h->OnPointerUp(e);
            if (GameObject* d = s.drag.get())
                for (PointerHandler* h : HandlersOn(d, true)) h->OnEndDrag(e);
            // A click needs a real end, no handover to an ancestor, and a fresh hit test that
            // gives the pressed object again; a finger that slid off releases without clicking.
            if (t.phase == TouchPhase::Ended && pressed && !s.clickCanceled && Raycast(t.position) == pressed)
                for (PointerHandler* h : HandlersOn(pressed)) h->OnPointerClick(e);
            pointers_.erase(it);
        }
    }
    // Pointers whose touch vanished (focus loss cancels them first, so this is a safety net).
    for (auto it = pointers_.begin(); it != pointers_.end();) {
        if (!in.FindTouch(it->first)) {
            PointerEventData e;
            e.pointerId = it->first;
            for (PointerHandler* h : HandlersOn(it->second.press.get(), true)) h->OnPointerUp(e);
            // erase returns the next element, so the loop advances by itself only when nothing was
            // removed.
            it = pointers_.erase(it);
        } else {
            ++it;
        }
    }
    Vector2 wheel = in.mouseScrollDelta();
    if (wheel != Vector2::zero()) {
        GameObject* target = Raycast(in.mousePosition());
        // The wheel goes to the nearest active ScrollRect at or above the hit object, so an inner
        // list scrolls and the outer one does not.
        for (Transform* t = target ? target->transform() : nullptr; t; t = t->parent()) {
            auto* sr = t->gameObject()->GetComponent<ScrollRect>();
            if (sr && sr->isActiveAndEnabled()) {
                sr->OnScroll(wheel);
                break;
            }
        }
    }
}

void UiSystem::BeginFrame() {
    Engine::Scope scope(engine());
    Dispatch();
    for (TouchDragArea* area : engine().FindObjectsOfType<TouchDragArea>())
        if (area->isActiveAndEnabled()) area->Track();
}

void UiSystem::Layout() {
    // Groups come first because Apply may change the height of list content, and the scroll lists
    // should refresh against the new height.
    for (VerticalLayoutGroup* g : engine().FindObjectsOfType<VerticalLayoutGroup>()) g->Apply();
    for (ScrollRect* s : engine().FindObjectsOfType<ScrollRect>())
        if (s->isActiveAndEnabled()) s->Refresh();
}

void UiSystem::AfterLateUpdate() {
    Engine::Scope scope(engine());
    Layout();
    float dt = engine().time.deltaTime;
    // Rigs are updated before any brain applies, so the brains work with this frame's rig state.
    for (FreeLookCamera* rig : engine().FindObjectsOfType<FreeLookCamera>())
        if (rig->isActiveAndEnabled()) rig->UpdateRig(dt);
    for (CameraBrain* brain : engine().FindObjectsOfType<CameraBrain>())
        if (brain->isActiveAndEnabled()) brain->Apply();
#if MOTO_UI_WINDOW
    if (auto* w = engine().findModule<Window>(); w && w->isOpen()) engine().module<UiRenderer>().BuildFrame();
#endif
    if (frameHook) frameHook();
}

void UiSystem::SceneUnloading() {
    pointers_.clear();
    codePointers_.clear();
}

// Returns true when the object is held afterwards, including when it already was; a repeated press
// sends no second OnPointerDown. Pointer ids count down from -1000, so the next new press gets
// -1001.
bool UiSystem::CodePress(GameObject* go) {
    if (!go) return false;
    auto handlers = HandlersOn(go);
    if (handlers.empty()) return false;
    int64_t key = go->GetInstanceID();
    if (codePointers_.count(key)) return true;  // already held
    int id = nextCodePointer_--;
    codePointers_[key] = id;
    PointerEventData e;
    e.pointerId = id;
    e.fromCode = true;
    if (auto* rt = go->GetComponent<RectTransform>())
        e.position = e.pressPosition = rt->screenRect().center();
    for (PointerHandler* h : handlers) h->OnPointerDown(e);
    return true;
}

bool UiSystem::CodeRelease(GameObject* go) {
    if (!go) return false;
    auto it = codePointers_.find(go->GetInstanceID());
    if (it == codePointers_.end()) return false;
    PointerEventData e;
    e.pointerId = it->second;
    e.fromCode = true;
    if (auto* rt = go->GetComponent<RectTransform>())
        e.position = e.pressPosition = rt->screenRect().center();
    // Erased before the callbacks, so a handler that asks IsCodePressed already gets false and may
    // press the object again.
    codePointers_.erase(it);
    for (PointerHandler* h : HandlersOn(go, true)) h->OnPointerUp(e);
    // A release over the pressed control is a click.
    if (go->activeInHierarchy())
        for (PointerHandler* h : HandlersOn(go)) h->OnPointerClick(e);
    return true;
}

bool UiSystem::IsCodePressed(GameObject* go) const {
    return go && codePointers_.count(go->GetInstanceID()) > 0;
}

}  // namespace engine::ui

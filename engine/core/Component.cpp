/*
 * Forwards a component's questions to its game object, and its enabling and routines to the
 * engine. The forwarding calls need a game object; only the two Behaviour methods check for one.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"

namespace engine {

Transform* Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name; }
const std::string& Component::tag() const { return gameObject_->tag; }
bool Component::CompareTag(const std::string& t) const { return gameObject_->tag == t; }
Engine& Component::engine() const { return gameObject_->engine(); }

void Behaviour::setEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    // The engine compares the new flag with the object's state and calls OnEnable or OnDisable if
    // the outcome changed.
    if (gameObject()) gameObject()->engine().RefreshEnabled(this);
}

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && gameObject() && gameObject()->activeInHierarchy();
}

Coroutine MonoBehaviour::StartCoroutine(Routine routine) { return engine().StartRoutine(this, std::move(routine)); }
void MonoBehaviour::StopCoroutine(Coroutine c) {
    if (c) engine().StopRoutine(c);
}
void MonoBehaviour::StopAllCoroutines() { engine().StopRoutinesOf(this); }

}  // namespace engine

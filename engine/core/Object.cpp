/*
 * Gives each object a unique, increasing id and a shared handle emptied on destruction.
 */
#include "engine/core/Object.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<int64_t> g_nextInstanceId{1};
}

Object::Object() : handle_(std::make_shared<ObjectHandle>()), instanceId_(g_nextInstanceId++) { handle_->ptr = this; }
Object::~Object() { handle_->ptr = nullptr; }

}  // namespace engine

#pragma once
// Base of every scene object and component, and the weak handle that refers to one.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace engine {

class Object;

// Shared between an object and every handle to it; cleared when the object is destroyed.
struct ObjectHandle {
    Object* ptr = nullptr;
};

// Thrown when code reaches through an empty handle; the engine logs it and the frame goes on.
class NullReferenceException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int64_t GetInstanceID() const { return instanceId_; }
    // True once Destroy has been asked for, before the end of the frame removes the object.
    bool destroyRequested() const { return destroyRequested_; }
    const std::shared_ptr<ObjectHandle>& handle() const { return handle_; }

protected:
    friend class Engine;
    friend class GameObject;
    void Invalidate() { handle_->ptr = nullptr; }
    bool destroyRequested_ = false;

private:
    std::shared_ptr<ObjectHandle> handle_;
    int64_t instanceId_;
};

// A weak reference: reads as empty once its target is destroyed. Never dangles.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : h_(p ? p->handle() : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : Ref(o.get()) {}

    T* get() const { return h_ && h_->ptr ? static_cast<T*>(h_->ptr) : nullptr; }
    T* operator->() const {
        T* p = get();
        if (!p) throw NullReferenceException(h_ ? "the referenced object has been destroyed" : "reference is not set");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { h_.reset(); }

private:
    std::shared_ptr<ObjectHandle> h_;
};

}  // namespace engine

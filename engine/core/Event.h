#pragma once
// A list of listeners called in the order they were added. Listeners may be added or removed
// while the event is being invoked; a removed one is not called afterwards.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    uint64_t AddListener(Listener fn) {
        uint64_t id = ++nextId_;
        state_->entries.push_back({id, std::move(fn)});
        return id;
    }
    void RemoveListener(uint64_t id) {
        for (auto& e : state_->entries)
            if (e.id == id) e.fn = nullptr;
    }
    void RemoveAllListeners() {
        for (auto& e : state_->entries) e.fn = nullptr;
    }
    int listenerCount() const {
        int n = 0;
        for (auto& e : state_->entries) n += e.fn ? 1 : 0;
        return n;
    }
    void Invoke(Args... args) {
        auto keep = state_;  // survives the event being destroyed by a listener
        ++keep->depth;
        size_t count = keep->entries.size();  // listeners added during the call wait for the next one
        for (size_t i = 0; i < count; ++i) {
            auto fn = keep->entries[i].fn;
            if (fn) fn(args...);
        }
        if (--keep->depth == 0) std::erase_if(keep->entries, [](const Entry& e) { return !e.fn; });
    }
    void operator()(Args... args) { Invoke(args...); }

private:
    struct Entry {
        uint64_t id;
        Listener fn;
    };
    struct State {
        std::vector<Entry> entries;
        int depth = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    uint64_t nextId_ = 0;
};

}  // namespace engine

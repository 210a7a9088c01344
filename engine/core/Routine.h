#pragma once
// Resumable routines written as C++ coroutines:
//
//   Routine Blink() {
//       while (true) {
//           co_await WaitForSeconds(0.4f);
//           lamp->SetActive(!lamp->activeSelf());
//       }
//   }
//   StartCoroutine(Blink());
//
// A routine runs at once up to its first wait, then resumes after Update once its wait is over.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

struct WaitForSeconds {  // scaled game time; never ends while the time scale is 0
    float seconds;
    explicit WaitForSeconds(float s) : seconds(s) {}
};
struct WaitForSecondsRealtime {  // unscaled time
    float seconds;
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
};
struct NextFrame {};  // resumes in the next frame
struct WaitUntil {    // resumes in the first frame in which the condition holds
    std::function<bool()> condition;
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
};
struct WaitWhile {
    std::function<bool()> condition;
    explicit WaitWhile(std::function<bool()> c) : condition(std::move(c)) {}
};

class Routine {
public:
    enum class WaitKind { None, Frame, Scaled, Realtime, Until, While, Child };

    struct promise_type {
        WaitKind kind = WaitKind::None;
        double deadline = 0;  // time at which a timed wait ends
        float seconds = 0;    // requested wait; the deadline is fixed when the scheduler sees it
        bool deadlineSet = false;
        std::function<bool()> condition;
        std::coroutine_handle<promise_type> child;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        std::suspend_always await_transform(WaitForSeconds w) { return Timed(WaitKind::Scaled, w.seconds); }
        std::suspend_always await_transform(WaitForSecondsRealtime w) { return Timed(WaitKind::Realtime, w.seconds); }
        std::suspend_always await_transform(NextFrame) {
            Reset(WaitKind::Frame);
            return {};
        }
        std::suspend_always await_transform(WaitUntil w) {
            Reset(WaitKind::Until);
            condition = std::move(w.condition);
            return {};
        }
        std::suspend_always await_transform(WaitWhile w) {
            Reset(WaitKind::While);
            condition = std::move(w.condition);
            return {};
        }
        // Waiting on another routine runs it to its end first.
        std::suspend_always await_transform(Routine&& r) {
            Reset(WaitKind::Child);
            child = r.release();
            return {};
        }
        std::suspend_always yield_value(std::nullptr_t) {
            Reset(WaitKind::Frame);
            return {};
        }

    private:
        void Reset(WaitKind k) {
            kind = k;
            deadlineSet = false;
            condition = nullptr;
        }
        std::suspend_always Timed(WaitKind k, float s) {
            Reset(k);
            seconds = s;
            return {};
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle release() { return std::exchange(h_, {}); }
    bool valid() const { return static_cast<bool>(h_); }

private:
    Handle h_;
};

// Identifies a started routine, for stopping it.
struct Coroutine {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

}  // namespace engine

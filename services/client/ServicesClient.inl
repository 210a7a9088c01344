// Template parts of ServicesClient (included by ServicesClient.h).
#include <chrono>
#include <thread>

namespace services {

template <class T>
void ServicesClient::Finish(const std::shared_ptr<typename Task<T>::State>& s) {
    s->done = true;
    if (s->then) {
        auto fn = std::move(s->then);
        s->then = nullptr;
        fn(Task<T>(s));
    }
}

template <class T>
Task<T> ServicesClient::Submit(ServiceError::Kind kind, std::string method, std::string path,
                               std::string body, std::function<T(const std::string& answer)> parse,
                               std::function<void(const T&)> onMainThread, bool authorised) {
    Task<T> task;
    auto s = task.state();
    Enqueue(std::move(method), std::move(path), std::move(body), authorised,
            [s, kind, parse = std::move(parse), onMain = std::move(onMainThread)](const RawAnswer& a) {
                if (a.status >= 200 && a.status < 300) {
                    try {
                        s->value = parse(a.body);
                    } catch (const std::exception& e) {
                        s->error =
                            ServiceError{kind, a.status, "bad_answer",
                                         std::string("unreadable answer from the service: ") + e.what()};
                    }
                } else {
                    s->error = ErrorOf(kind, a);
                }
                if (s->value && onMain) onMain(*s->value);
                Finish<T>(s);
            });
    return task;
}

template <class T>
bool ServicesClient::Wait(const Task<T>& task, int timeoutMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!task.done()) {
        Poll();
        if (task.done()) break;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace services

#pragma once
// A small HTTP/1.1 server for the API: non-blocking sockets on epoll, keep-alive and pipelining,
// bodies up to the API's cap (Content-Length only), one event loop per thread on a shared port
// (SO_REUSEPORT). Measured against cpp-httplib on one core it serves several times as many
// requests (README, "Performance"); --http httplib selects that server instead.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "services/server/Api.h"

namespace services {

// One parsed request, or why the bytes cannot be one. Exposed for the fuzzer.
struct HttpParse {
    enum class Status { Incomplete, Done, Bad };
    Status status = Status::Incomplete;
    size_t consumed = 0;  // bytes of the buffer this request took
    int errorStatus = 400;
    std::string error;
    bool keepAlive = true;
    ApiRequest request;
};
HttpParse ParseHttpRequest(std::string_view buffer, size_t maxBody);
std::string FormatHttpResponse(const ApiResponse& response, bool keepAlive);

class HttpServer {
public:
    using Handler = std::function<ApiResponse(const ApiRequest&)>;
    HttpServer(Handler handler, int loops);
    ~HttpServer();
    // Binds (port 0: any free one); the loops start serving.
    bool Start(const std::string& host, uint16_t port, std::string& error);
    void Stop();
    uint16_t port() const { return port_; }

private:
    void Loop(int listenFd);

    Handler handler_;
    int loops_;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::vector<int> listenFds_;
    std::vector<std::thread> threads_;
};

}  // namespace services

/*
 * Serves HTTP over IPv4 with one or more threads, each running its own epoll loop on its own
 * listening socket for the same port. A loop accepts connections, collects their bytes, cuts
 * complete requests out with ParseHttpRequest, passes them to the handler and queues the text from
 * FormatHttpResponse until the socket takes it. A connection stays with the loop that accepted it,
 * so its state needs no lock. The handler is shared, so it must cope with calls from several
 * threads at once, and a slow call holds up the other connections of that loop. Stop must join the
 * threads before the listeners are closed.
 */
#include "services/server/HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <unordered_map>

namespace services {

namespace {

// Measured up to the blank line that ends the headers; the body has its own limit.
constexpr size_t kMaxHeaderBytes = 8 * 1024;
constexpr int64_t kIdleMs = 30000;

// The casts matter: tolower is undefined for negative values, which a plain char can hold for
// bytes from 0x80 up.
bool IEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Unlisted codes still get a phrase. A status added to the parser or the API should get a case
// here too.
const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 409:
            return "Conflict";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Status";
    }
}

// Steady time, used only for idle checks, so neither a wall-clock jump nor a moved test clock can
// expire connections.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Keeps no state between calls: it parses from the start of buf each time and returns Done, Bad,
// or an untouched status when more bytes are needed. Only Done sets consumed, which tells the
// caller where the next request begins.
HttpParse ParseHttpRequest(std::string_view buf, size_t maxBody) {
    HttpParse p;
    auto bad = [&](int status, const char* why) {
        p.status = HttpParse::Status::Bad;
        p.errorStatus = status;
        p.error = why;
        p.keepAlive = false;
        return p;
    };
    size_t end = buf.find("\r\n\r\n");
    if (end == std::string_view::npos) {
        // Without this check a client that never sends the blank line could make the buffer grow
        // on and on.
        if (buf.size() > kMaxHeaderBytes) return bad(431, "the request's headers are too large");
        return p;
    }
    if (end > kMaxHeaderBytes) return bad(431, "the request's headers are too large");
    std::string_view head = buf.substr(0, end);
    size_t lineEnd = head.find("\r\n");
    std::string_view line = head.substr(0, lineEnd);
    size_t sp1 = line.find(' ');
    // Carries a missing first space over into sp2, so one test covers both. For "GET /a HTTP/1.1"
    // the spaces are at 3 and 6, giving method "GET", target "/a" and the version from 7.
    size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos) return bad(400, "malformed request line");
    std::string_view method = line.substr(0, sp1), target = line.substr(sp1 + 1, sp2 - sp1 - 1),
                     version = line.substr(sp2 + 1);
    if (method.empty() || method.size() > 16 || target.empty() || target[0] != '/')
        return bad(400, "malformed request line");
    for (char c : method)
        if (c < 'A' || c > 'Z') return bad(400, "malformed request line");
    // The cast lets bytes from 0x80 up through; as signed chars they would be negative and count
    // as control characters.
    for (char c : target)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return bad(400, "malformed request target");
    // The version sets the default for keeping the connection; a Connection header further down
    // can override it.
    if (version == "HTTP/1.1")
        p.keepAlive = true;
    else if (version == "HTTP/1.0")
        p.keepAlive = false;
    else
        return bad(505, "only HTTP/1.0 and HTTP/1.1 are spoken here");

    size_t contentLength = 0;
    bool haveLength = false;
    // With no line break in head the request has no headers, and the loop below is skipped.
    std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
    while (!rest.empty()) {
        size_t e = rest.find("\r\n");
        std::string_view h = rest.substr(0, e);
        rest = e == std::string_view::npos ? std::string_view() : rest.substr(e + 2);
        size_t colon = h.find(':');
        if (colon == std::string_view::npos || colon == 0) return bad(400, "malformed header");
        std::string_view name = h.substr(0, colon), value = Trim(h.substr(colon + 1));
        // Refuses "Name : value", where the blank would otherwise become part of the name and hide
        // a header such as Content-Length.
        for (char c : name)
            if (c == ' ' || c == '\t') return bad(400, "malformed header");
        if (IEquals(name, "content-length")) {
            // A second Content-Length is refused even if equal, since the length decides where the
            // next request starts. Nine digits at most keep the sum below 10^9, which cannot
            // overflow size_t.
            if (haveLength || value.empty() || value.size() > 9) return bad(400, "bad Content-Length");
            size_t v = 0;
            for (char c : value) {
                if (c < '0' || c > '9') return bad(400, "bad Content-Length");
                // Decimal by hand: "42" gives 4, then 4 * 10 + 2 = 42.
                v = v * 10 + static_cast<size_t>(c - '0');
            }
            contentLength = v;
            haveLength = true;
        } else if (IEquals(name, "transfer-encoding")) {
            // Chunked bodies are not decoded, so going on would take the chunks for the next
            // request.
            return bad(501, "chunked request bodies are not accepted; send Content-Length");
        } else if (IEquals(name, "connection")) {
            if (IEquals(value, "close")) p.keepAlive = false;
            if (IEquals(value, "keep-alive")) p.keepAlive = true;
        } else if (IEquals(name, "authorization")) {
            p.request.authorization = std::string(value);
        }
    }
    // Checked before waiting for the body, so an oversized request is answered as soon as its
    // headers are in. The text names 16 KiB outright and has to change along with kMaxBodyBytes.
    if (contentLength > maxBody) return bad(413, "request bodies are limited to 16 KiB");
    // The 4 is the blank-line marker: headers ending at 100 with a 20-byte body make 124 bytes.
    size_t total = end + 4 + contentLength;
    if (buf.size() < total) return p;
    // Copied out of the view, because the caller erases the parsed bytes from its buffer.
    p.request.method = std::string(method);
    p.request.path = std::string(target);
    p.request.body = std::string(buf.substr(end + 4, contentLength));
    p.consumed = total;
    p.status = HttpParse::Status::Done;
    return p;
}

std::string FormatHttpResponse(const ApiResponse& r, bool keepAlive) {
    std::string out;
    out.reserve(r.body.size() + 160);
    out += "HTTP/1.1 ";
    out += std::to_string(r.status);
    out += ' ';
    out += Reason(r.status);
    out += "\r\n";
    // A 204 has no body, so type, length and body are all left out. For the others Content-Length
    // tells the client where the answer ends on a connection that stays open.
    if (r.status != 204) {
        out += "Content-Type: ";
        out += r.contentType;
        out += "\r\nContent-Length: ";
        out += std::to_string(r.body.size());
        out += "\r\n";
    }
    if (r.retryAfterSeconds > 0) out += "Retry-After: " + std::to_string(r.retryAfterSeconds) + "\r\n";
    if (!keepAlive) out += "Connection: close\r\n";
    out += "\r\n";
    if (r.status != 204) out += r.body;
    return out;
}

// A loop count below 1 becomes 1, so there is always a listener.
HttpServer::HttpServer(Handler handler, int loops)
    : handler_(std::move(handler)), loops_(loops < 1 ? 1 : loops) {}

HttpServer::~HttpServer() {
    Stop();
}

// Binds every listener before starting a thread, so a failure leaves nothing running and only
// sockets to close.
bool HttpServer::Start(const std::string& host, uint16_t port, std::string& error) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) {
        error = "the listen address '" + host + "' is not an IPv4 address";
        return false;
    }
    for (int i = 0; i < loops_; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // Lets several sockets bind the same port; the kernel then spreads new connections over
        // them. Without it the second loop's bind would fail.
        setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
        a.sin_port = htons(i == 0 ? port : port_);
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 1024) != 0) {
            // The text is built before close, which could overwrite errno.
            error = "cannot listen on " + host + ":" + std::to_string(i == 0 ? port : port_) + ": " +
                    std::strerror(errno);
            // This socket is not in listenFds_ yet, so Stop would miss it.
            close(fd);
            Stop();
            return false;
        }
        if (i == 0) {
            // With port 0 the kernel picks a free port. It is read back here so that the remaining
            // loops bind the same one.
            socklen_t len = sizeof a;
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
            port_ = ntohs(a.sin_port);
        }
        listenFds_.push_back(fd);
    }
    for (int fd : listenFds_) threads_.emplace_back([this, fd] { Loop(fd); });
    return true;
}

// May be called again, as the destructor does: the lists are empty by then. It blocks until each
// loop has finished its current events and seen the flag.
void HttpServer::Stop() {
    stop_ = true;
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
    for (int fd : listenFds_) close(fd);
    listenFds_.clear();
}

// Runs on its own thread until stop_ is set, and owns the epoll instance and all connections it
// accepts.
void HttpServer::Loop(int listenFd) {
    struct Conn {
        std::string in, out;
        // Bytes of out already sent, so a partial send resumes in the right place.
        size_t outOff = 0;
        // Set once the last answer is queued: no further requests are read, and flush reports the
        // connection as done when out is empty.
        bool closeAfter = false;
        // Mirrors whether EPOLLOUT is registered, which spares needless epoll_ctl calls.
        bool wantWrite = false;
        int64_t lastMs = 0;
        std::string address;
    };
    int ep = epoll_create1(EPOLL_CLOEXEC);
    epoll_event lev{};
    lev.events = EPOLLIN;
    lev.data.fd = listenFd;
    epoll_ctl(ep, EPOLL_CTL_ADD, listenFd, &lev);
    std::unordered_map<int, Conn> conns;
    // Erases the Conn, so references to it are dead afterwards; callers move on to the next event
    // at once.
    auto drop = [&](int fd) {
        epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
        close(fd);
        conns.erase(fd);
    };
    // Writes what is queued; false when the connection is done (closed or failed).
    auto flush = [&](int fd, Conn& c) {
        while (c.outOff < c.out.size()) {
            // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a
            // SIGPIPE that would end the process.
            ssize_t n = send(fd, c.out.data() + c.outOff, c.out.size() - c.outOff, MSG_NOSIGNAL);
            if (n > 0) {
                c.outOff += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!c.wantWrite) {
                    // The socket's buffer is full. EPOLLOUT is asked for only while data waits,
                    // since an idle socket is nearly always writable and would wake the loop
                    // constantly.
                    epoll_event ev{};
                    ev.events = EPOLLIN | EPOLLOUT;
                    ev.data.fd = fd;
                    epoll_ctl(ep, EPOLL_CTL_MOD, fd, &ev);
                    c.wantWrite = true;
                }
                return true;
            }
            return false;
        }
        c.out.clear();
        c.outOff = 0;
        if (c.wantWrite) {
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.fd = fd;
            epoll_ctl(ep, EPOLL_CTL_MOD, fd, &ev);
            c.wantWrite = false;
        }
        return !c.closeAfter;
    };
    epoll_event events[128];
    int64_t lastSweep = NowMs();
    char buf[65536];
    while (!stop_) {
        // The 100 ms timeout lets a quiet loop still notice stop_ and run the idle check.
        int n = epoll_wait(ep, events, 128, 100);
        int64_t now = NowMs();
        for (int i = 0; i < n; ++i) {
            int fd = events[i].data.fd;
            if (fd == listenFd) {
                // Accepts until the non-blocking listener has nothing more to give, so one wake-up
                // can take in a burst of connections.
                for (;;) {
                    sockaddr_in from{};
                    socklen_t len = sizeof from;
                    int c = accept4(listenFd, reinterpret_cast<sockaddr*>(&from), &len,
                                    SOCK_NONBLOCK | SOCK_CLOEXEC);
                    if (c < 0) break;
                    int one = 1;
                    // Sends small answers at once instead of holding them back to merge with later
                    // data.
                    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    epoll_event ev{};
                    ev.events = EPOLLIN;
                    ev.data.fd = c;
                    epoll_ctl(ep, EPOLL_CTL_ADD, c, &ev);
                    char text[INET_ADDRSTRLEN] = "";
                    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
                    Conn& conn = conns[c];
                    conn.lastMs = now;
                    conn.address = text;
                }
                continue;
            }
            auto it = conns.find(fd);
            if (it == conns.end()) continue;
            Conn& c = it->second;
            c.lastMs = now;
            // With readable data still pending, the code goes on to recv so that requests sent
            // before the hang-up are not lost.
            if (events[i].events & (EPOLLERR | EPOLLHUP) && !(events[i].events & EPOLLIN)) {
                drop(fd);
                continue;
            }
            if (events[i].events & EPOLLOUT) {
                if (!flush(fd, c)) {
                    drop(fd);
                    continue;
                }
            }
            if (!(events[i].events & EPOLLIN) || c.closeAfter) continue;
            bool closed = false;
            for (;;) {
                ssize_t got = recv(fd, buf, sizeof buf, 0);
                if (got > 0) {
                    c.in.append(buf, static_cast<size_t>(got));
                    // 8192 + 16384 + 4 + 65536 = 90116 bytes, more than the largest acceptable
                    // request, so parsing can always make progress. Unread data stays in the
                    // socket, and level-triggered epoll reports it again.
                    if (c.in.size() > kMaxHeaderBytes + kMaxBodyBytes + 4 + 64 * 1024)
                        break;  // parse what we have
                    continue;
                }
                if (got == 0)
                    closed = true;
                else if (errno != EAGAIN && errno != EWOULDBLOCK)
                    closed = true;
                break;
            }
            // Every complete request in the buffer, in order (pipelining).
            size_t offset = 0;
            // Answers are appended in request order, as pipelining demands. Requests of 100 and 80
            // bytes move offset to 180, and a single erase then removes both; an incomplete rest
            // waits for the next read. After a closing answer, later requests are ignored.
            while (!c.closeAfter) {
                HttpParse p = ParseHttpRequest(std::string_view(c.in).substr(offset), kMaxBodyBytes);
                if (p.status == HttpParse::Status::Incomplete) break;
                if (p.status == HttpParse::Status::Bad) {
                    ApiResponse r;
                    r.status = p.errorStatus;
                    // p.error goes into the JSON unescaped, so the parser's messages must stay
                    // free of quotes and backslashes.
                    r.body = "{\"error\":{\"code\":\"" +
                             std::string(p.errorStatus == 413   ? "body_too_large"
                                         : p.errorStatus == 431 ? "headers_too_large"
                                         : p.errorStatus == 501 ? "not_implemented"
                                         : p.errorStatus == 505 ? "http_version"
                                                                : "bad_request") +
                             "\",\"message\":\"" + p.error + "\"}}";
                    c.out += FormatHttpResponse(r, false);
                    c.closeAfter = true;
                    break;
                }
                p.request.remoteAddress = c.address;
                ApiResponse r = handler_(p.request);
                c.out += FormatHttpResponse(r, p.keepAlive);
                if (!p.keepAlive) c.closeAfter = true;
                offset += p.consumed;
            }
            c.in.erase(0, offset);
            if (!c.out.empty() && !flush(fd, c)) {
                drop(fd);
                continue;
            }
            // The peer may have closed only its sending side, so answers still queued are kept
            // until flush has emptied out.
            if (closed && c.out.empty()) drop(fd);
        }
        if (now - lastSweep > 1000) {
            lastSweep = now;
            // Collected first, because drop erases from conns and would invalidate the iterator of
            // a running loop. With a check about once a second, a silent connection goes after
            // roughly 30 to 31 seconds.
            std::vector<int> idle;
            for (auto& [fd, c] : conns)
                if (now - c.lastMs > kIdleMs) idle.push_back(fd);
            for (int fd : idle) drop(fd);
        }
    }
    // The listener is left open here; Stop closes it after the join.
    for (auto& [fd, c] : conns) close(fd);
    close(ep);
}

}  // namespace services

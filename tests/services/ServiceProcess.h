#pragma once
// Starts real moto-services (and redis-server) processes on free loopback ports for tests.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testsvc {

// Binds `fd` to a port of the loopback address that the system picks, and returns that port.
inline uint16_t BindLoopback(int fd) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

inline uint16_t FreePort(int type = SOCK_STREAM) {
    int fd = socket(AF_INET, type, 0);
    const uint16_t port = BindLoopback(fd);
    close(fd);
    return port;
}

// How many times `text` occurs in a process's `log` (occurrences that do not overlap).
inline size_t CountIn(const std::string& log, const std::string& text) {
    size_t n = 0;
    for (size_t at = 0; (at = log.find(text, at)) != std::string::npos; at += text.size()) ++n;
    return n;
}

inline std::string TempDir(const std::string& tag) {
    auto dir = std::filesystem::temp_directory_path() /
               ("moto-svc-" + tag + "-" + std::to_string(getpid()) + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir);
    return dir.string();
}

class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    ~Process() { Stop(); }

    bool Start(const std::vector<std::string>& args, const std::string& logPath) {
        log_ = logPath;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int rc = posix_spawnp(&pid_, argv[0], &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) pid_ = 0;
        return rc == 0;
    }
    // Waits until the log holds a line matching `pattern`; returns its first capture groups.
    bool WaitFor(const std::string& pattern, std::smatch& m, int timeoutMs = 5000) {
        std::regex re(pattern);
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < until) {
            text_ = Log();
            if (std::regex_search(text_, m, re)) return true;
            if (!Running()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::string Log() const {
        std::ifstream f(log_);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    bool Running() {
        if (!pid_) return false;
        int st = 0;
        if (waitpid(pid_, &st, WNOHANG) == pid_) {
            exit_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            pid_ = 0;
            return false;
        }
        return true;
    }
    // SIGTERM, then the exit status (-1 if it had to be killed).
    int Stop(int sig = SIGTERM) {
        if (!pid_) return exit_;
        kill(pid_, sig);
        for (int i = 0; i < 800; ++i) {
            if (!Running()) return exit_;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
        return exit_ = -1;
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
    int exit_ = 0;
    std::string log_;
    std::string text_;
};

struct Redis {
    Process process;
    uint16_t port = 0;
    bool Start(const std::string& dir) {
        port = FreePort();
        if (!process.Start({"redis-server", "--port", std::to_string(port), "--bind", "127.0.0.1", "--save",
                            "", "--appendonly", "no", "--dir", dir},
                           dir + "/redis.log"))
            return false;
        std::smatch m;
        return process.WaitFor("Ready to accept connections", m);
    }
    std::string url() const { return "redis://127.0.0.1:" + std::to_string(port); }
};

struct Services {
    Process process;
    uint16_t httpPort = 0;
    uint16_t relayPort = 0;
    bool Start(const std::string& dir, const std::string& store, std::vector<std::string> extra = {},
               const std::string& name = "services") {
        std::vector<std::string> args{std::string(MOTO_BIN_DIR) + "/moto-services",
                                      "--listen",
                                      "127.0.0.1:0",
                                      "--relay-port",
                                      "0",
                                      "--store",
                                      store,
                                      "--secret-file",
                                      dir + "/secret"};
        args.insert(args.end(), extra.begin(), extra.end());
        if (!process.Start(args, dir + "/" + name + ".log")) return false;
        std::smatch m;
        if (!process.WaitFor(R"(ready http=127\.0\.0\.1:(\d+) relay=127\.0\.0\.1:(\d+))", m)) return false;
        httpPort = static_cast<uint16_t>(std::stoi(m[1]));
        relayPort = static_cast<uint16_t>(std::stoi(m[2]));
        return true;
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(httpPort); }
};

}  // namespace testsvc

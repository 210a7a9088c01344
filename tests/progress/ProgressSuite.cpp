// Crash safety of stored progress.
//
//   moto-progress [--runs N] [--game-kills N] [--seed S] [--max-delay-ms D] [--moto PATH] [--keep]
//
// 1. Kills: N times, a writer process stores money (through the Wallet), bike unlocks, bike
//    purchases (the payment and the unlock in one change) and player names as fast as it can, and
//    is killed with SIGKILL at a random moment. Each write the writer reported done must be in the
//    store afterwards; the store must hold exactly the state after the reported writes, or after
//    the one write in flight as well (never part of a purchase, never a torn name), and pass
//    SQLite's integrity check. The next run goes on from there. Then the game itself (`--moto`)
//    is killed --game-kills times at random moments of a scripted session that stores its
//    consent, bike and name: the store stays sound, is never set aside and keeps its progress.
// 2. Faults: a full disk (a small tmpfs), a read-only store (a tmpfs remounted read-only) and a
//    store whose write lock another process holds. Each failing write answers false with a clear
//    logged error and changes nothing; the game itself (`--moto`) runs a scripted session on that
//    store to its end with exit status 0; nothing stored before is lost. The mounts are made in a
//    mount namespace of this process (root only); without one these parts are reported skipped.
//
// Prints its figures and a closing "N passed, N failed" line; exits non-zero on any failure.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/player/PrefKeys.h"
#include "game/player/Wallet.h"

namespace fs = std::filesystem;
using engine::PlayerPrefs;
using game::Wallet;
namespace prefkeys = game::prefkeys;

namespace {

using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------------------------
// The writes and what they leave in the store.

constexpr int kBikes = 2000;  // unlock keys: enough that purchases go on through a long run

struct Op {
    enum Kind { Reward, Bet, Buy, Unlock, Name } kind = Reward;
    double amount = 0;  // reais: reward, bet or price
    int bike = 0;
    std::string name;
};

// Names of 2 to 32 characters, Portuguese letters included, so a torn write would show.
std::string MakeName(std::mt19937& rng) {
    static const char* parts[] = {"Zé",   "João", "Conceição", "Ana",   "Lúcia", "Piloto", "Grau",   "Motoca",
                                  "Açaí", "Tião", "Mãe",       "Irmão", "Cajá",  "Peão",   "Bráulio"};
    std::string n;
    const int count = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < count; ++i) {
        if (!n.empty()) n += ' ';
        n += parts[rng() % (sizeof parts / sizeof *parts)];
    }
    n += std::to_string(rng() % 1000);
    return n;
}

Op MakeOp(std::mt19937& rng) {
    Op op;
    const unsigned pick = rng() % 100;
    op.kind = pick < 35   ? Op::Reward
              : pick < 55 ? Op::Bet
              : pick < 80 ? Op::Buy
              : pick < 85 ? Op::Unlock
                          : Op::Name;
    op.amount = static_cast<double>(rng() % 50000) / 100.0;  // 0.00 .. 499.99
    op.bike = static_cast<int>(rng() % kBikes);
    if (op.kind == Op::Name) op.name = MakeName(rng);
    return op;
}

// What the store holds, as the checks see it.
struct State {
    bool hasMoney = false;
    float money = 0;
    std::map<int, int> unlocked;
    std::optional<std::string> name;
    bool operator==(const State&) const = default;
    std::string Describe() const {
        std::ostringstream o;
        o << "money " << (hasMoney ? std::to_string(money) : "none") << ", " << unlocked.size()
          << " unlocked [";
        int shown = 0;
        for (auto& [b, v] : unlocked)
            if (shown++ < 12) o << b << "=" << v << " ";
        o << (unlocked.size() > 12 ? "...], name " : "], name ") << (name ? "'" + *name + "'" : "none");
        return o.str();
    }
};

// The state after `op`, as the game's writers leave it (refused writes change nothing).
State Apply(State s, const Op& op) {
    const double balance = s.hasMoney ? s.money : 0.0;
    auto setMoney = [&](double next) {
        const float f = static_cast<float>(next);
        if (!std::isfinite(f)) return false;
        s.money = f;
        s.hasMoney = true;
        return true;
    };
    switch (op.kind) {
        case Op::Reward:
            setMoney(balance + op.amount);
            break;
        case Op::Bet:
            if (balance - op.amount >= 0) setMoney(balance - op.amount);
            break;
        case Op::Buy:
            if (s.unlocked.count(op.bike) == 0 && balance - op.amount >= 0) {
                setMoney(balance - op.amount);
                s.unlocked[op.bike] = 1;
            }
            break;
        case Op::Unlock:
            s.unlocked[op.bike] = 1;
            break;
        case Op::Name:
            s.name = op.name;
            break;
    }
    return s;
}

// Performs `op` through the game's own writers. False when a write the game expected to store
// was not stored (a refusal for want of money is not a failure).
bool Perform(const Op& op) {
    switch (op.kind) {
        case Op::Reward:
            return Wallet::Add(op.amount, "entrega");
        case Op::Bet:
            if (!Wallet::CanAfford(op.amount)) return true;
            return Wallet::Spend(op.amount, "aposta");
        case Op::Buy: {
            const std::string key = prefkeys::BikeUnlocked(op.bike);
            if (PlayerPrefs::GetInt(key, 0) == 1 || !Wallet::CanAfford(op.amount)) return true;
            return Wallet::Purchase(op.amount, "moto", [&] { return PlayerPrefs::SetInt(key, 1); });
        }
        case Op::Unlock:
            return PlayerPrefs::SetInt(prefkeys::BikeUnlocked(op.bike), 1);
        case Op::Name:
            return PlayerPrefs::SetString(prefkeys::kPlayerName, op.name);
    }
    return false;
}

// Reads the store underneath the game: its integrity check, then every row. False (with `why`)
// when the check fails or a row is not one the writes make.
// `strict`: any other row is a fault (the writer's stores); else other rows are let be (the game's).
bool ReadStore(const std::string& path, State& out, std::string& why, bool strict = true) {
    out = State{};
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        why = std::string("cannot open: ") + (db ? sqlite3_errmsg(db) : "?");
        sqlite3_close(db);
        return false;
    }
    bool ok = true;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    std::string check = sqlite3_step(st) == SQLITE_ROW
                            ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0))
                            : sqlite3_errmsg(db);
    sqlite3_finalize(st);
    if (check != "ok") {
        why = "integrity check: " + check;
        ok = false;
    }
    // A store killed before its table was created holds nothing yet (the game creates the table).
    bool hasTable = false;
    if (ok && sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='prefs'", -1,
                                 &st, nullptr) == SQLITE_OK) {
        hasTable = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
    }
    if (ok && !hasTable) {
        // nothing stored
    } else if (ok &&
               sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const int kind = sqlite3_column_int(st, 1);
            if (key == prefkeys::kMoney && kind == 1) {
                out.hasMoney = true;
                out.money = static_cast<float>(sqlite3_column_double(st, 2));
            } else if (key == prefkeys::kPlayerName && kind == 2) {
                const unsigned char* t = sqlite3_column_text(st, 2);
                out.name = std::string(reinterpret_cast<const char*>(t),
                                       static_cast<size_t>(sqlite3_column_bytes(st, 2)));
            } else if (key.rfind("bikeUnlocked", 0) == 0 && kind == 0) {
                out.unlocked[std::atoi(key.c_str() + 12)] = sqlite3_column_int(st, 2);
            } else if (strict) {
                why = "unexpected row '" + key + "' of kind " + std::to_string(kind);
                ok = false;
            }
        }
        sqlite3_finalize(st);
    } else if (ok) {
        why = std::string("cannot read the rows: ") + sqlite3_errmsg(db);
        ok = false;
    }
    sqlite3_close(db);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Child processes.

std::string g_self;  // this program, for its child roles

// Starts `argv` with its stdout on a pipe (returned in `out`) and stderr to `errFile` (or kept).
pid_t Spawn(const std::vector<std::string>& argv, int* out, const std::string& errFile = "",
            const std::vector<std::string>& env = {}) {
    int p[2] = {-1, -1};
    if (out && pipe2(p, O_CLOEXEC) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        if (out) dup2(p[1], STDOUT_FILENO);
        if (!errFile.empty()) {
            int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) dup2(fd, STDERR_FILENO);
        }
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    if (out) {
        close(p[1]);
        *out = p[0];
    }
    return pid;
}

std::string ReadAll(int fd) {
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    close(fd);
    return s;
}

int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// The writer: performs the ops of `seed` until killed (or `maxOps` are done), writing one byte to
// stdout after each op returned.
int WriterMain(const std::string& store, unsigned seed, int maxOps) {
    engine::LogCapture quiet;  // refusals are expected; the driver judges the store
    if (!PlayerPrefs::Open(store, {.readOnly = false, .createFolders = false})) return 3;
    std::mt19937 rng(seed);
    for (int i = 0; i < maxOps; ++i) {
        const Op op = MakeOp(rng);
        if (!Perform(op)) return 4;
        if (write(STDOUT_FILENO, "d", 1) != 1) return 5;
    }
    PlayerPrefs::Close();
    return 0;
}

// The lock holder: takes the store's write lock with a change it never commits, says "ready" and
// waits to be killed.
// `exclusive`: the store's whole file, so that others cannot even read it.
int HoldLockMain(const std::string& store, bool exclusive) {
    sqlite3* db = nullptr;
    if (sqlite3_open(store.c_str(), &db) != SQLITE_OK) return 3;
    if (exclusive &&
        sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return 4;
    if (sqlite3_exec(db,
                     exclusive
                         ? "BEGIN EXCLUSIVE; INSERT OR REPLACE INTO prefs VALUES ('Money', 1, 999999.0)"
                         : "BEGIN IMMEDIATE; INSERT OR REPLACE INTO prefs VALUES ('Money', 1, 999999.0)",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        return 4;
    if (write(STDOUT_FILENO, "ready\n", 6) != 6) return 5;
    for (;;) pause();
}

// ---------------------------------------------------------------------------------------------
// Checks and figures.

int g_passed = 0, g_failed = 0;

void Check(bool ok, const std::string& what) {
    if (ok) {
        ++g_passed;
        std::printf("  ok    %s\n", what.c_str());
    } else {
        ++g_failed;
        std::printf("  FAIL  %s\n", what.c_str());
    }
    std::fflush(stdout);
}

struct Options {
    int runs = 100;
    int gameKills = 20;
    unsigned seed = 1;
    int maxDelayMs = 60;
    std::string moto;
    bool keep = false;
};

// Part 1: the kills.
void KillRuns(const Options& o, const fs::path& dir) {
    std::printf("kills: %d runs, SIGKILL after 0..%d ms\n", o.runs, o.maxDelayMs);
    const std::string store = (dir / "kills.sqlite").string();
    State state;  // what the store holds between runs
    std::mt19937 delays(o.seed * 7919u);
    long reported = 0, inFlightKept = 0, beforeFirst = 0, finishedEarly = 0, bad = 0;
    long byKind[5] = {}, purchases = 0;  // reported writes by kind; purchases that took money
    double wallMs = 0;
    const auto start = Clock::now();
    for (int run = 0; run < o.runs; ++run) {
        const unsigned seed = o.seed * 100003u + static_cast<unsigned>(run);
        int out = -1;
        pid_t pid = Spawn({g_self, "--writer", store, std::to_string(seed), "100000"}, &out);
        const int delayUs = static_cast<int>(delays() % (static_cast<unsigned>(o.maxDelayMs) * 1000u + 1));
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        kill(pid, SIGKILL);
        const std::string done = ReadAll(out);
        const int status = Wait(pid);
        if (!WIFSIGNALED(status)) {
            ++finishedEarly;
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                ++bad;
                std::printf("  run %d: the writer failed (status %d) after %zu writes\n", run, status,
                            done.size());
                continue;
            }
        }
        const long n = static_cast<long>(done.size());
        reported += n;
        if (n == 0) ++beforeFirst;
        // The states the store may hold: after the n reported writes, or after the one in flight.
        std::mt19937 rng(seed);
        State expected = state;
        for (long i = 0; i < n; ++i) {
            const Op op = MakeOp(rng);
            const State next = Apply(expected, op);
            ++byKind[op.kind];
            if (op.kind == Op::Buy && next.unlocked.size() > expected.unlocked.size()) ++purchases;
            expected = next;
        }
        const State orNext = Apply(expected, MakeOp(rng));
        State found;
        std::string why;
        if (!fs::exists(store) && n == 0) continue;  // killed before the store was created
        if (!ReadStore(store, found, why)) {
            ++bad;
            std::printf("  run %d: %s\n", run, why.c_str());
            continue;
        }
        if (found == expected) {
            state = expected;
        } else if (found == orNext) {
            state = orNext;
            if (!(orNext == expected)) ++inFlightKept;
        } else {
            ++bad;
            std::printf("  run %d (%ld writes reported): the store holds %s\n    expected %s\n    or %s\n",
                        run, n, found.Describe().c_str(), expected.Describe().c_str(),
                        orNext.Describe().c_str());
            state = found;
        }
    }
    wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf(
        "  %d runs in %.1f s: %ld writes reported done, all present; %ld kills between a write's commit "
        "and its report; %ld before the first write; %ld runs that finished before the kill; final %s\n",
        o.runs, wallMs / 1000, reported, inFlightKept, beforeFirst, finishedEarly, state.Describe().c_str());
    std::printf(
        "  reported writes: %ld rewards, %ld bets, %ld purchase attempts (%ld bought), %ld unlocks, %ld "
        "names; "
        "%zu bikes unlocked at the end\n",
        byKind[Op::Reward], byKind[Op::Bet], byKind[Op::Buy], purchases, byKind[Op::Unlock], byKind[Op::Name],
        state.unlocked.size());
    Check(bad == 0,
          "every reported write present, nothing half-written, integrity check ok after every kill (" +
              std::to_string(bad) + " bad runs)");
}

// A store with known progress, written by the game's writers.
State SeedStore(const std::string& path) {
    engine::LogCapture quiet;
    PlayerPrefs::Open(path);
    PlayerPrefs::DeleteAll();
    Wallet::Add(100, "entrega");
    PlayerPrefs::SetInt(prefkeys::BikeUnlocked(1), 1);
    PlayerPrefs::SetString(prefkeys::kPlayerName, "Conceição");
    PlayerPrefs::Close();
    State s;
    s.hasMoney = true;
    s.money = 100;
    s.unlocked[1] = 1;
    s.name = "Conceição";
    return s;
}

// Every row of `before` is in the store at `path`, unchanged, and the store is sound.
bool NothingLost(const std::string& path, const State& before, std::string& why) {
    State found;
    if (!ReadStore(path, found, why, /*strict=*/false)) return false;
    if (found.hasMoney != before.hasMoney || found.money != before.money || found.name != before.name) {
        why = "the store holds " + found.Describe() + ", expected " + before.Describe();
        return false;
    }
    for (auto& [bike, v] : before.unlocked)
        if (found.unlocked[bike] != v) {
            why = "bike " + std::to_string(bike) + " lost its unlock";
            return false;
        }
    return true;
}

// The game's own writes (the consent answer, the chosen bike, the name, riding alone) in a short
// scripted session from the launch scene, ending on the bike in the town.
const char* kGameScript =
    "1.5 tap Aceitar\n"
    "3 tap FecharPainel\n"
    "3.2 tap Proximo\n"
    "3.4 tap Selecionar\n"
    "3.6 clear Nome\n"
    "3.8 type Nome Piloto Zé\n"
    "4 tap SalvarNome\n"
    "4.2 tap Jogar\n";

struct GameRun {
    int status = -1;
    std::string log;
    long reportLines = 0;  // lines the local bike reported: the session got to riding
    double seconds = 0;
};

GameRun RunGame(const Options& o, const fs::path& dir, const std::string& store, const std::string& name) {
    GameRun r;
    const std::string script = (dir / "game-script.txt").string();
    std::ofstream(script) << kGameScript;
    const std::string logFile = (dir / ("game-" + name + ".log")).string();
    const std::string report = (dir / ("game-" + name + ".jsonl")).string();
    const auto start = Clock::now();
    pid_t pid = Spawn({o.moto, "--headless", "--seed", "5", "--prefs", store, "--script", script, "--seconds",
                       "7", "--report", report, "--report-every", "0.5"},
                      nullptr, logFile, {"MOTO_LOCAL_PORT=0", "MOTO_URL_OPENER=true", "ALSOFT_DRIVERS=null"});
    r.status = Wait(pid);
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::ifstream in(logFile);
    r.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::ifstream lines(report);
    for (std::string line; std::getline(lines, line);) ++r.reportLines;
    return r;
}

bool Has(const std::string& log, const std::string& text) {
    return log.find(text) != std::string::npos;
}

// Checks of the game itself on a faulty store: it runs to the end with exit status 0 and says
// why progress is not saved.
void CheckGame(const Options& o, const fs::path& dir, const std::string& store, const std::string& name,
               const std::string& fault, const std::string& said) {
    if (o.moto.empty()) {
        std::printf("  skip  the game on %s (no --moto)\n", fault.c_str());
        return;
    }
    GameRun g = RunGame(o, dir, store, name);
    std::printf("  the game on %s: status %d in %.1f s\n", fault.c_str(), g.status, g.seconds);
    Check(WIFEXITED(g.status) && WEXITSTATUS(g.status) == 0,
          "the game keeps running on " + fault + " (exit 0)");
    Check(Has(g.log, said), "the game says '" + said + "' on " + fault);
    Check(g.reportLines > 0, "the player's choices hold for the run and the ride starts on " + fault);
    if (!Has(g.log, said)) std::printf("%s\n", g.log.substr(0, 3000).c_str());
}

// Part 1b: the game itself, killed at random moments of a scripted session that stores the
// consent, the chosen bike and the name. Afterwards the store is sound, the game opens it without
// setting it aside, and the progress it held before is all there.
void GameKills(const Options& o, const fs::path& dir) {
    if (o.moto.empty() || o.gameKills == 0) {
        std::printf("game kills: skipped%s\n", o.moto.empty() ? " (no --moto)" : "");
        return;
    }
    const std::string store = (dir / "game-kills.sqlite").string();
    const State before = SeedStore(store);
    // One whole session first: the kills fall anywhere in its length.
    const GameRun whole = RunGame(o, dir, store, "whole");
    const unsigned lengthUs = static_cast<unsigned>(whole.seconds * 1e6) + 1;
    std::printf(
        "game kills: %d sessions of the game (a whole one takes %.2f s), SIGKILL at a random moment\n",
        o.gameKills, whole.seconds);
    const std::string script = (dir / "game-script.txt").string();
    std::ofstream(script) << kGameScript;
    std::mt19937 delays(o.seed * 104729u);
    int bad = 0, renamed = 0, finished = 0, named = 0;
    for (int run = 0; run < o.gameKills; ++run) {
        SeedStore(store);  // the session's name write is seen afresh each time
        pid_t pid = Spawn(
            {o.moto, "--headless", "--seed", "5", "--prefs", store, "--script", script, "--seconds", "6"},
            nullptr, (dir / "game-kill.log").string(),
            {"MOTO_LOCAL_PORT=0", "MOTO_URL_OPENER=true", "ALSOFT_DRIVERS=null"});
        std::this_thread::sleep_for(std::chrono::microseconds(delays() % lengthUs));
        kill(pid, SIGKILL);
        const int status = Wait(pid);
        if (!WIFSIGNALED(status)) ++finished;
        State found;
        std::string why;
        if (!ReadStore(store, found, why, /*strict=*/false)) {
            ++bad;
            std::printf("  session %d: %s\n", run, why.c_str());
            continue;
        }
        const bool nameOk = found.name == before.name || found.name == std::string("Piloto Zé");
        named += found.name == std::string("Piloto Zé");
        if (found.money != before.money || found.unlocked[1] != 1 || !nameOk) {
            ++bad;
            std::printf("  session %d: the store holds %s\n", run, found.Describe().c_str());
        }
    }
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) ++renamed;
    std::printf(
        "  %d sessions, %d finished before the kill, %d left the new name stored, %d stores set aside\n",
        o.gameKills, finished, named, renamed);
    Check(bad == 0 && renamed == 0,
          "the game killed at random moments leaves a sound store with all its progress");
}

// A private mount namespace, so the tmpfs mounts vanish with this process.
bool g_canMount = false;
bool MountTmpfs(const fs::path& at, const std::string& size) {
    fs::create_directories(at);
    return mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

// Part 2a: a full disk.
void FullDisk(const Options& o, const fs::path& dir) {
    std::printf("full disk:\n");
    const fs::path mnt = dir / "full";
    if (!g_canMount || !MountTmpfs(mnt, "512k")) {
        std::printf("  skip  no tmpfs can be mounted here (needs root): %s\n", std::strerror(errno));
        return;
    }
    const std::string store = (mnt / "prefs.sqlite").string();
    State before = SeedStore(store);
    long stored = 0, refused = 0;
    bool clearError = true, balanceKept = true;
    {
        engine::LogCapture log;
        PlayerPrefs::Open(store);  // the game is running when the disk fills
        // Fill what is left but a few pages, so that some writes still fit.
        {
            std::ofstream filler(mnt / "filler", std::ios::binary);
            std::string block(4096, 'x');
            while (filler.write(block.data(), block.size())) {
            }
        }
        fs::resize_file(mnt / "filler", fs::file_size(mnt / "filler") - 6 * 4096);
        // Money and long names until the disk refuses, then a few more.
        for (int i = 0; i < 400 && refused < 20; ++i) {
            const double balance = Wallet::Balance();
            const std::string name(1500 + i, static_cast<char>('a' + i % 26));
            const bool ok = (i % 2 == 0) ? Wallet::Add(1, "entrega")
                                         : PlayerPrefs::SetString(prefkeys::kPlayerName, name);
            if (ok) {
                ++stored;
                if (i % 2 == 0)
                    before.money += 1;
                else
                    before.name = name;
            } else {
                ++refused;
                if (i % 2 == 0 && Wallet::Balance() != balance) balanceKept = false;
            }
        }
        clearError = log.HasError("could not store") && log.HasError("full");
        if (!clearError)
            for (auto& e : log.lines()) std::printf("    log: %s\n", e.text.c_str());
        PlayerPrefs::Close();
    }
    std::printf("  %ld writes stored before the disk filled, %ld refused\n", stored, refused);
    Check(refused > 0 && clearError, "a write on a full disk fails with a clear error");
    Check(balanceKept, "a refused payment leaves the balance as it was");
    CheckGame(o, dir, store, "full", "a full disk", "could not store");
    // Not a page left: the store cannot even get the index its journal needs beside it, so the
    // game reads it as it is and stores nothing.
    {
        std::ofstream more(mnt / "filler2", std::ios::binary);
        std::string block(512, 'x');
        while (more.write(block.data(), block.size())) {
        }
    }
    {
        engine::LogCapture log;
        PlayerPrefs::Open(store);
        const bool reads =
            Wallet::Balance() == before.money && PlayerPrefs::GetString(prefkeys::kPlayerName) == before.name;
        Check(reads && !PlayerPrefs::isWritable() && log.HasError("is the disk full?"),
              "a store opened on a full disk reads its progress and says it cannot be written");
        if (!reads || !log.HasError("is the disk full?"))
            for (auto& e : log.lines()) std::printf("    log: %s\n", e.text.c_str());
        PlayerPrefs::Close();
    }
    CheckGame(o, dir, store, "full-open", "a disk full when the game starts", "is the disk full?");
    fs::remove(mnt / "filler");
    fs::remove(mnt / "filler2");
    std::string why;
    const bool kept = NothingLost(store, before, why);
    Check(kept, "every write stored before the disk filled is kept " + why);
    umount2(mnt.c_str(), MNT_DETACH);
}

// Part 2b: a read-only store.
void ReadOnly(const Options& o, const fs::path& dir) {
    std::printf("read-only store:\n");
    const fs::path mnt = dir / "ro";
    if (!g_canMount || !MountTmpfs(mnt, "1m")) {
        std::printf("  skip  no tmpfs can be mounted here (needs root)\n");
        return;
    }
    const std::string store = (mnt / "prefs.sqlite").string();
    const State before = SeedStore(store);
    if (mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        std::printf("  skip  cannot remount read-only: %s\n", std::strerror(errno));
        return;
    }
    {
        engine::LogCapture log;
        const bool opened = PlayerPrefs::Open(store);
        Check(opened && !PlayerPrefs::isWritable() && log.HasError("is read-only"),
              "a read-only store opens for reading and says progress will not be saved");
        Check(Wallet::Balance() == 100 && PlayerPrefs::GetString(prefkeys::kPlayerName) == "Conceição",
              "its progress reads back");
        log.Clear();
        Check(!Wallet::Add(5, "entrega") && !PlayerPrefs::SetString(prefkeys::kPlayerName, "Outro") &&
                  log.HasError("read-only") && Wallet::Balance() == 100,
              "writes to it fail with a clear error and change nothing");
        if (!opened || log.lines().empty())
            for (auto& e : log.lines()) std::printf("    log: %s\n", e.text.c_str());
        PlayerPrefs::Close();
    }
    CheckGame(o, dir, store, "read-only", "a read-only store", "read-only");
    mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT, nullptr);
    std::string why;
    const bool kept = NothingLost(store, before, why);
    Check(kept, "nothing stored in it is lost " + why);
    umount2(mnt.c_str(), MNT_DETACH);
}

// Part 2c: another process holds the store's write lock.
void Locked(const Options& o, const fs::path& dir) {
    std::printf("store locked by another process:\n");
    const std::string store = (dir / "locked.sqlite").string();
    const State before = SeedStore(store);
    int out = -1;
    pid_t holder = Spawn({g_self, "--hold-lock", store, "write"}, &out);
    char ready[8] = {};
    if (read(out, ready, 6) != 6) {
        Check(false, "the lock holder starts");
        kill(holder, SIGKILL);
        Wait(holder);
        return;
    }
    {
        engine::LogCapture log;
        PlayerPrefs::Open(store);
        Check(Wallet::Balance() == 100, "the stored balance reads while another process holds the lock");
        const auto start = Clock::now();
        const bool paid = Wallet::Add(5, "entrega");
        const double waited = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("  a payment waited %.1f s for the lock\n", waited);
        Check(!paid && log.HasError("database is locked") && log.HasError("Wallet: refused to add 5"),
              "a payment fails with a clear error");
        Check(!PlayerPrefs::SetString(prefkeys::kPlayerName, "Outro") &&
                  log.HasError("could not store 'playername'"),
              "a name fails with a clear error");
        PlayerPrefs::Close();
    }
    CheckGame(o, dir, store, "locked", "a locked store", "database is locked");
    kill(holder, SIGKILL);  // dies in the middle of its change
    Wait(holder);
    close(out);
    std::string why;
    const bool kept = NothingLost(store, before, why);
    Check(kept, "nothing stored is lost, and the holder's change is not kept " + why);
    engine::LogCapture quiet;
    PlayerPrefs::Open(store);
    Check(Wallet::Add(5, "entrega") && Wallet::Balance() == 105, "writes go through once the lock is free");
    PlayerPrefs::Close();

    // Held whole (no reads either): the store is read as it is, not taken for a broken one.
    std::printf("store held exclusively by another process:\n");
    const State exclusive = SeedStore(store);
    holder = Spawn({g_self, "--hold-lock", store, "exclusive"}, &out);
    if (read(out, ready, 6) != 6) {
        Check(false, "the exclusive lock holder starts");
        kill(holder, SIGKILL);
        Wait(holder);
        return;
    }
    {
        engine::LogCapture log;
        PlayerPrefs::Open(store);
        Check(!PlayerPrefs::isWritable() && log.HasError("cannot be written (database is locked)") &&
                  Wallet::Balance() == 100,
              "a store held exclusively reads as it is and says it cannot be written");
        PlayerPrefs::Close();
    }
    CheckGame(o, dir, store, "exclusive", "a store held exclusively", "database is locked");
    kill(holder, SIGKILL);
    Wait(holder);
    close(out);
    int aside = 0;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find("locked.sqlite.corrupt-") == 0) ++aside;
    const bool keptWhole = NothingLost(store, exclusive, why) && aside == 0;
    Check(keptWhole, "nothing of it is lost or set aside " + why);
}

}  // namespace

int main(int argc, char** argv) {
    g_self = fs::canonical("/proc/self/exe").string();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "--writer")
        return WriterMain(args[1], std::stoul(args[2]), std::stoi(args[3]));
    if (args.size() == 3 && args[0] == "--hold-lock") return HoldLockMain(args[1], args[2] == "exclusive");

    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        try {
            if (a == "--runs" && hasValue)
                o.runs = std::stoi(args[++i]);
            else if (a == "--game-kills" && hasValue)
                o.gameKills = std::stoi(args[++i]);
            else if (a == "--seed" && hasValue)
                o.seed = static_cast<unsigned>(std::stoul(args[++i]));
            else if (a == "--max-delay-ms" && hasValue)
                o.maxDelayMs = std::stoi(args[++i]);
            else if (a == "--moto" && hasValue)
                o.moto = args[++i];
            else if (a == "--keep")
                o.keep = true;
            else {
                std::fprintf(stderr, "moto-progress: unknown or incomplete option '%s'\n", a.c_str());
                return 2;
            }
        } catch (const std::exception&) {
            std::fprintf(stderr, "moto-progress: '%s' needs a number\n", a.c_str());
            return 2;
        }
    }
    if (o.runs < 0 || o.gameKills < 0 || o.maxDelayMs < 0) {
        std::fprintf(stderr, "moto-progress: --runs, --game-kills and --max-delay-ms cannot be negative\n");
        return 2;
    }
    const fs::path dir = fs::temp_directory_path() / ("moto-progress-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Mounts made here are this process's alone and go away with it.
    g_canMount = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;

    KillRuns(o, dir);
    GameKills(o, dir);
    FullDisk(o, dir);
    ReadOnly(o, dir);
    Locked(o, dir);

    if (!o.keep) fs::remove_all(dir);
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}

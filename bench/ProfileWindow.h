#pragma once
// Opens and closes the window a profiler records, so that a profile holds only the timed part of a
// benchmark (not the scene builds and anchors around it). With MOTO_PERF_CTL=CTL,ACK (two file
// descriptors) the benchmark sends "enable" and "disable" to a `perf record -D -1 --control
// fd:CTL,ACK` started around it; without it nothing happens. Example:
//   mkfifo ctl ack; exec {c}<>ctl {a}<>ack
//   MOTO_PERF_CTL=$c,$a perf record -D -1 --control fd:$c,$a -- moto-bench --benchmark_filter=BikeRide
// Under callgrind the same window turns its collection on and off (start it with
// --collect-atstart=no), so instruction counts hold only the timed part too.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define MOTO_PROFILE_CALLGRIND 1
#endif

namespace bench {

class ProfileWindow {
public:
    static void Open() {
        Send("enable\n");
        Collect(true);
    }
    static void Close() {
        Send("disable\n");
        Collect(false);
    }

private:
    static void Collect(bool on) {
#ifdef MOTO_PROFILE_CALLGRIND
        static bool collecting = false;  // as started with --collect-atstart=no
        if (on != collecting && RUNNING_ON_VALGRIND) CALLGRIND_TOGGLE_COLLECT;
        collecting = on;
#else
        (void)on;
#endif
    }
    static void Send(const char* command) {
        static int ctl = -2, ack = -1;
        if (ctl == -2) {
            ctl = -1;
            if (const char* v = std::getenv("MOTO_PERF_CTL")) {
                int c = -1, a = -1;
                if (std::sscanf(v, "%d,%d", &c, &a) == 2) ctl = c, ack = a;
            }
        }
        if (ctl < 0) return;
        if (write(ctl, command, std::strlen(command)) < 0) return;
        char reply[8];
        if (ack >= 0) (void)!read(ack, reply, sizeof reply);  // perf answers "ack\n" once applied
    }
};

}  // namespace bench

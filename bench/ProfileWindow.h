#pragma once
// Opens and closes the window a profiler records, so that a profile holds only the timed part of a
// benchmark (not the scene builds and anchors around it). With MOTO_PERF_CTL=CTL,ACK (two file
// descriptors) the benchmark sends "enable" and "disable" to a `perf record -D -1 --control
// fd:CTL,ACK` started around it; without it nothing happens. Example:
//   mkfifo ctl ack; exec {c}<>ctl {a}<>ack
//   MOTO_PERF_CTL=$c,$a perf record -D -1 --control fd:$c,$a -- moto-bench --benchmark_filter=BikeRide
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

class ProfileWindow {
public:
    static void Open() { Send("enable\n"); }
    static void Close() { Send("disable\n"); }

private:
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

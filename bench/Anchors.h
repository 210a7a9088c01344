#pragma once
// Anchors that other benchmarks time in the same run and print their figures against.
#include <memory>

// Microseconds per physics step of `bikes` bare 5-body bike assemblies written directly against
// Bullet (the scenario of BM_BareBulletBikeAssembly), averaged over `steps` steps.
double BareAssemblyMicrosPerStep(int bikes, int steps);

// The same bare assembly kept alive between timings, so that a benchmark can time it in short
// turns between its own frames: both then run under the same load of the machine.
class BareAssemblyAnchor {
public:
    explicit BareAssemblyAnchor(int bikes);
    ~BareAssemblyAnchor();
    // Microseconds of `steps` physics steps of all the bikes together (the bikes go back to their
    // starts, untimed, when they leave the ground mesh).
    double TimeSteps(int steps);

private:
    struct Run;
    std::unique_ptr<Run> run_;
};

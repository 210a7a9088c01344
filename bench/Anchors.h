#pragma once
// Anchors that other benchmarks time in the same run and print their figures against.

// Microseconds per physics step of `bikes` bare 5-body bike assemblies written directly against
// Bullet (the scenario of BM_BareBulletBikeAssembly), averaged over `steps` steps.
double BareAssemblyMicrosPerStep(int bikes, int steps);

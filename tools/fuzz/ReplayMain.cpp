// Runs a fuzz target without libFuzzer (any compiler): every corpus file once, then mutations of
// them for a few seconds. This is the short form the test suite runs; -DMOTO_FUZZ=ON with clang
// builds the real fuzzers.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Loads the inputs named on the command line into memory, passes each to the linked target, then
// keeps passing randomly edited copies until the time is up. The target's return value is ignored:
// a fault shows by ending the process, so reaching the final line of output means that none did.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    double seconds = 2.0;
    std::vector<std::vector<uint8_t>> corpus;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // A prefix test: the 10 characters of the option name are cut off, so --seconds=5 leaves
        // 5.
        if (a.rfind("--seconds=", 0) == 0) {
            seconds = std::stod(a.substr(10));
            continue;
        }
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(a)) {
            for (const auto& e : std::filesystem::directory_iterator(a)) files.push_back(e.path());
        } else {
            files.push_back(a);
        }
        for (const auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    // With no inputs, one empty input stands in; without it the modulo by corpus.size() below
    // would divide by zero.
    if (corpus.empty()) corpus.push_back({});
    for (const auto& c : corpus) LLVMFuzzerTestOneInput(c.data(), c.size());
    // The seed is fixed, but the clock decides how many mutations run.
    std::mt19937 rng(12345);
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long runs = 0;
    while (std::chrono::steady_clock::now() < until) {
        // Edits a copy, so changes do not build up in the corpus from run to run.
        std::vector<uint8_t> d = corpus[rng() % corpus.size()];
        int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 4) {
                case 0:
                    if (!d.empty()) d[rng() % d.size()] = static_cast<uint8_t>(rng());
                    break;
                case 1:
                    // Inserts before an existing byte, or at the start when there is none, which
                    // also avoids a modulo by zero.
                    d.insert(d.begin() + (d.empty() ? 0 : rng() % d.size()), static_cast<uint8_t>(rng()));
                    break;
                case 2:
                    if (!d.empty()) d.erase(d.begin() + rng() % d.size());
                    break;
                case 3:
                    // Always shortens: 4 bytes become 0 to 3. The input may end up empty, so later
                    // edits check for that.
                    if (!d.empty()) d.resize(rng() % d.size());
                    break;
            }
        }
        LLVMFuzzerTestOneInput(d.data(), d.size());
        ++runs;
    }
    std::printf("%ld corpus inputs, %ld mutated inputs, no fault\n", static_cast<long>(corpus.size()), runs);
    return 0;
}

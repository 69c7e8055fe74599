// Seed replay: a fuzz target's seeds run through its one-input function as
// a test. With R740_WRITE_FUZZ_SEEDS set to a folder the seeds are also
// written there (prefix_N), as the fuzzer's starting corpus.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

// The sum of what `run` answers for the seeds.
template <class Seeds, class Run>
unsigned fuzz_seeds_replay(const Seeds& seeds, const char* prefix, Run run) {
    const char* folder = std::getenv("R740_WRITE_FUZZ_SEEDS");
    unsigned total = 0;
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        total += static_cast<unsigned>(run(seeds[i].data(), seeds[i].size()));
        if (!folder) continue;
        const std::string path = std::string(folder) + "/" + prefix + "_" + std::to_string(i);
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            if (!seeds[i].empty()) std::fwrite(seeds[i].data(), 1, seeds[i].size(), f);
            std::fclose(f);
        }
    }
    return total;
}

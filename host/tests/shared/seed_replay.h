// Seed replay: a fuzz target's seeds run through its one-input function as
// a test. With R740_WRITE_FUZZ_SEEDS set to a folder the seeds are also
// written there (prefix_N), as the fuzzer's starting corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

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

// Seeds of targets that read {selector, length, payload} steps.
namespace fuzz_seed {

inline std::vector<std::uint8_t> Step(std::uint8_t selector, const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> b = {selector, static_cast<std::uint8_t>(payload.size())};
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

inline std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace fuzz_seed

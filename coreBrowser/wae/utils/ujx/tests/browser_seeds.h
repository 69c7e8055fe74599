// The seeds of a fuzz target's folder for its replay in the ordinary build,
// and the inputs made from them: each seed cut short at every `step` bytes,
// and copies with bytes flipped by a fixed sequence of numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace bt {

using SeedBytes = std::vector<std::uint8_t>;

// The folder's files, by name, with their bytes.
inline std::vector<std::pair<std::string, SeedBytes>> ReadSeeds(const char* folder) {
    std::vector<std::pair<std::string, SeedBytes>> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        out.emplace_back(entry.path().filename().string(),
                         SeedBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    return out;
}

// The numbers that choose the flipped bytes and their values.
class FlipSequence {
public:
    explicit FlipSequence(std::uint32_t seed) : state_(seed) {}
    std::uint32_t Next() {
        state_ = state_ * 1103515245u + 12345u;
        return state_ >> 16;
    }

private:
    std::uint32_t state_;
};

// Runs `run` on the first n bytes of `bytes` for n = 0, step, 2 step, ...
template <typename Run>
void RunCutShort(const SeedBytes& bytes, std::size_t step, Run run) {
    for (std::size_t n = 0; n < bytes.size(); n += step) run(bytes.data(), n);
}

// Runs `run` on `rounds` copies of `bytes`, each with `flips` bytes set to
// values of the sequence.
template <typename Run>
void RunFlipped(const SeedBytes& bytes, int rounds, int flips, FlipSequence& numbers, Run run) {
    if (bytes.empty()) return;
    for (int round = 0; round < rounds; ++round) {
        SeedBytes copy = bytes;
        for (int k = 0; k < flips; ++k) {
            const auto value = static_cast<std::uint8_t>(numbers.Next());
            copy[numbers.Next() % copy.size()] = value;
        }
        run(copy.data(), copy.size());
    }
}

}  // namespace bt

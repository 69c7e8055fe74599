// The seeds of the image engine's fuzz targets: files of the tests'
// corpora, whole and cut short, each behind a first byte of a few modes.
// Replayed through a target's entry under the build's sanitizers; with
// IME_FUZZ_SEED_DIR set they are also written there for a fuzzing run.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace fuzz_seeds {

using Bytes = std::vector<std::uint8_t>;

// Runs every file whole and cut at seven more places behind each mode byte
// through `target`; byte-sized pieces (modes with low bits 0) only for seeds
// up to 4096 bytes. Returns the number of seeds run.
int replay(const std::vector<Bytes>& files, const std::string& prefix, std::initializer_list<std::uint8_t> modes,
           const std::function<void(const Bytes& seed)>& target);

}  // namespace fuzz_seeds

// The seeds of the still-image decoders' fuzz targets: files of the tests'
// corpora, whole and cut short, each behind a first byte of a few modes.
// Replayed through the targets' entry under the build's sanitizers; with
// IME_FUZZ_SEED_DIR set they are also written there for a fuzzing run.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace fuzz_seeds {

using Bytes = std::vector<std::uint8_t>;

// Runs every file whole and cut at seven more places behind each mode byte;
// byte-sized pieces (modes with low bits 0) only for seeds up to 4096
// bytes. Returns the number of seeds run.
int replay(const std::vector<Bytes>& files, std::uint32_t source_kind, const std::string& prefix,
           std::initializer_list<std::uint8_t> modes);

}  // namespace fuzz_seeds

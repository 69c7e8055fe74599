// Runs one stage of the image engine on its own, as the session would: its
// create with the file fed in pieces until it reports its units, then its
// process with more input whenever it asks and its output taken whenever
// it is full, to the end of the image. For tests of a stage's output bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "ime_stage.h"

namespace stage_run {

using Bytes = std::vector<std::uint8_t>;

struct Output {
    IME_RESULT end{0, 0};        // the step the run ended on (5 when the image is complete)
    IME_RESULT created{0, 0};    // the last result of create
    IME_UNITS units{0, 0};
    std::uint32_t format = 0;    // the output stream's format word
    IME_GLOBAL global{};
    Bytes bytes;                 // everything the stage wrote
    std::uint32_t depth = 0;     // the value of the source depth message
};

// The stage of `ops` with `params` over `input` (a whole file for a
// decoder) fed `chunk` bytes at a time (0: as much as fits), its input
// stream formatted `in_format`. With `out_room` 0 the output stream holds
// one output unit (at least 4096 bytes).
Output run(const IME_STAGE_OPS& ops, void* params, const Bytes& input, std::size_t chunk = 0,
           std::uint32_t in_format = 0x1, std::uint32_t out_room = 0, IME_GLOBAL global = {});

}  // namespace stage_run

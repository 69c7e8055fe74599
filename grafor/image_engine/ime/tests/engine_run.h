// Drives the image engine as a phone caller does: ime_open with the first
// bytes (again, longer, while it answers 8) and the next chunks while it
// answers 3, then ime_process with a chunk whenever it asks for input, again
// on steps 4 and 12, from the file offset of step 8, and a snapshot of the
// bitmap at each completed frame.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "ime.h"

namespace engine_run {

using Bytes = std::vector<std::uint8_t>;

// The phone memory the engine's parameter lists come from.
void phone_memory_start();

struct Run {
    IME_RESULT end{0, 0};        // the step the run ended on (6 when complete)
    bool opened = false;         // ime_open answered 1
    std::vector<std::vector<std::uint16_t>> frames;
    std::vector<std::uintptr_t> stops;  // values of step 4
    std::uint32_t most_steps = 0;       // most stage steps of one ime_process call
    std::vector<Bytes> chunks;          // encoded output of steps 135 (conversions)
};

// Takes the encoded chunk of a step 135 into `chunks` and frees it; false
// for any other step.
bool take_chunk(IME_RESULT r, std::vector<Bytes>& chunks);

// Decodes `file` fed in chunks of `chunk` bytes (0: whole) into a bitmap of
// width x height and the pixmap type (8 or 9) prefilled with `prefill`,
// through a caller-built list (operation 0x8000) holding tags 7 = 1 and
// 8 = 1, or `list` when given. At most `max_calls` calls of ime_process;
// the frames are kept unless `keep_frames` is false. A conversion's list
// leaves the bitmap untouched and hands its output to `chunks`.
Run decode(const Bytes& file, std::size_t chunk, int width, int height, std::uint8_t type, std::uint16_t prefill,
           std::uint32_t source_kind = IME_SRC_DETECT, IME_TAGLIST* list = nullptr, long max_calls = 50000000,
           bool keep_frames = true);

// A caller-built list for operation 0 with output kind 2 and the extra
// (tag, value) pairs; release it with list_free.
IME_TAGLIST* list_new(std::initializer_list<IME_TAG_PAIR> extra = {});
void list_free(IME_TAGLIST* list);

// The fuzz targets' detection: ime_detect_format with each call kind from
// `first_call` to `last_call` over the file in pieces of `piece` bytes (0:
// whole) as long as it asks for more, its state freed at the end. Aborts
// when a state is left.
void detect_in_pieces(const Bytes& file, std::size_t piece, std::uint32_t source_kind, std::uint32_t first_call,
                      std::uint32_t last_call);
// Aborts when the engine holds more blocks than `live`.
void abort_on_blocks_left(long live);

// Writes 16-bit pixels (4 bits each of alpha, red, green and blue) as a
// binary PPM of their colours.
void write_ppm(const std::string& path, const std::vector<std::uint16_t>& pixels, int width, int height);
// Compares a decoded bitmap with its reference: "" when they are equal;
// otherwise where they first differ, with both written as PPM files into
// `folder` under names that start with `label`.
std::string compare(const std::string& folder, const std::string& label, const std::vector<std::uint16_t>& got,
                    const std::vector<std::uint16_t>& want, int width, int height);

}  // namespace engine_run

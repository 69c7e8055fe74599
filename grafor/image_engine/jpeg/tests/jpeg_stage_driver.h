// Drives a JPEG stage through the stage contract as the engine's scheduler
// does: input fed into a 4096-byte stream in chunks, create called until the
// units are known, process called until the image is complete, the output
// stream drained whenever the stage reports it full.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "ime_jpeg.h"
#include "jpeg_oracle.h"

namespace jpeg_test {

struct StageRun {
    IME_RESULT last{0, 0};   // the result that ended the run
    bool complete = false;   // the stage reported step 5
    IME_GLOBAL global{};
    uint32_t format = 0;     // the output stream's format word
    IME_UNITS units{};
    Bytes output;            // everything the stage wrote
    int creates = 0, processes = 0;
    std::vector<uint32_t> steps;  // process steps in order
};

struct StageOptions {
    size_t chunk = 4096;              // input bytes fed at a time
    uint32_t reduction = 0;           // decoder: set at step 9 as the engine's prescale would
    uint32_t output_capacity = 0;     // 0: sized from the units
    uint8_t quality = 0;              // encoder
    uint32_t input_format = 0;        // encoder: format word of its input
    uint16_t width = 0, height = 0;   // encoder: the frame's output size
    bool whole_input = false;         // encoder: every byte present from the start
};

inline StageRun run_stage(const IME_STAGE_OPS& ops, uint32_t mode, const Bytes& input, const StageOptions& o) {
    StageRun run;
    IME_MSGQ* queue = nullptr;
    ime_msgq_new(&queue);
    IME_STAGE_IO io{};
    const uint32_t in_capacity = o.whole_input ? static_cast<uint32_t>(std::max<size_t>(input.size(), 1)) : 4096;
    ime_stream_new(&io.in, in_capacity, in_capacity / 2, mode == 1 ? IME_FMT_ENCODED : o.input_format);
    ime_stream_new(&io.out, 0, 0, mode == 1 ? 0x1E0 : IME_FMT_ENCODED);
    JPEG_STAGE_PARAMS params{mode, 0, o.quality, 0};
    run.global.messages = &queue;
    run.global.width = run.global.dest_x = o.width;
    run.global.height = run.global.dest_y = o.height;
    run.global.out_width = static_cast<int16_t>(o.width);
    run.global.out_height = static_cast<int16_t>(o.height);
    size_t fed = 0;
    auto feed = [&]() {
        if (fed >= input.size()) return false;
        if (ime_stream_space(io.in) < std::min(o.chunk, input.size() - fed)) ime_stream_compact(io.in);
        const size_t n = std::min({o.chunk, input.size() - fed, static_cast<size_t>(ime_stream_space(io.in))});
        if (n == 0) return false;
        ime_stream_write(io.in, input.data() + fed, static_cast<uint32_t>(n));
        fed += n;
        return true;
    };
    auto drain = [&]() {
        const uint32_t n = ime_stream_available(io.out);
        const uint8_t* p = ime_stream_read(io.out, n);
        if (p) run.output.insert(run.output.end(), p, p + n);
    };
    feed();
    for (;;) {
        ++run.creates;
        IME_RESULT r = ops.create(&run.global, &params, &io);
        if (r.step == 3) {
            if (!feed()) {
                run.last = r;
                goto done;
            }
            continue;
        }
        if (r.step == 9) {
            if (mode == 1) params.reduction = o.reduction;
            continue;
        }
        if (r.step == 132) {
            run.units = *reinterpret_cast<IME_UNITS*>(r.value);
            ime_free(reinterpret_cast<void*>(r.value));
            uint32_t capacity = o.output_capacity ? o.output_capacity : std::max<uint32_t>(4096, 2 * run.units.out);
            const uint32_t format = ime_stream_format(io.out);
            ime_stream_free(io.out);
            io.out = nullptr;
            ime_stream_new(&io.out, capacity, 0, format);
            break;
        }
        run.last = r;
        goto done;
    }
    for (;;) {
        ++run.processes;
        IME_RESULT r = ops.process(&run.global, &io);
        run.steps.push_back(r.step);
        if (r.step == 3) {
            if (!feed()) {
                run.last = r;
                break;
            }
            continue;
        }
        if (r.step == 10) {
            // Nothing to drain means the stage cannot go on: a stall.
            if (ime_stream_available(io.out) == 0) {
                run.last = r;
                break;
            }
            drain();
            continue;
        }
        drain();
        run.last = r;
        run.complete = r.step == 5;
        break;
    }
done:
    run.format = ime_stream_format(io.out);
    ops.destroy(&io);
    ime_stream_free(io.in);
    ime_stream_free(io.out);
    ime_msgq_free(&queue);
    return run;
}

}  // namespace jpeg_test

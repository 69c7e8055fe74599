/*
 * Drives a stage through its operation table, using two streams and a message queue that live for
 * the one call. Create is repeated until it reports units, the output stream is then rebuilt to
 * hold them, and process runs until it ends or can make no progress. The feed and take lambdas
 * move bytes between the caller's vectors and the streams. Destroy runs before the streams and the
 * queue are freed, since a stage may keep pointers to them.
 */
#include "stage_run.h"

#include <algorithm>

#include "ime_heap.h"

namespace stage_run {

Output run(const IME_STAGE_OPS& ops, void* params, const Bytes& input, std::size_t chunk, std::uint32_t in_format,
           std::uint32_t out_room, IME_GLOBAL global) {
    Output out;
    IME_MSGQ* queue = nullptr;
    ime_msgq_new(&queue);
    global.messages = &queue;
    IME_STAGE_IO io{};
    // A chunk above the usual capacity enlarges the input stream, so that a piece of that size
    // still fits.
    const std::uint32_t capacity = std::max<std::uint32_t>(IME_INPUT_CAPACITY, static_cast<std::uint32_t>(chunk));
    ime_stream_new(&io.in, capacity, 0, in_format);
    ime_stream_new(&io.out, 0, 0, 0);
    std::size_t fed = 0;
    auto feed = [&] {
        ime_stream_compact(io.in);
        std::size_t n = std::min<std::size_t>(input.size() - fed, ime_stream_space(io.in));
        if (chunk) n = std::min(n, chunk);
        if (n == 0) return false;
        ime_stream_write(io.in, input.data() + fed, static_cast<std::uint32_t>(n));
        fed += n;
        return true;
    };
    feed();
    for (int calls = 0; calls < 1000000; ++calls) {
        out.created = ops.create(&global, params, &io);
        if (out.created.step == IME_STEP_NEED_INPUT && feed()) continue;
        if (out.created.step == IME_STEP_NOTHING) continue;
        break;
    }
    if (out.created.step == IME_STEP_UNITS) {
        auto* units = reinterpret_cast<IME_UNITS*>(out.created.value);
        out.units = *units;
        ime_free(units);
        out.format = ime_stream_format(io.out);
        const std::uint32_t room = out_room ? out_room : std::max<std::uint32_t>(out.units.out, 4096);
        ime_stream_free(io.out);
        io.out = nullptr;
        ime_stream_new(&io.out, room, 0, out.format);
        if (out.units.in == 0) out.end = out.created;
    }
    auto take = [&] {
        const std::uint32_t n = ime_stream_available(io.out);
        const std::uint8_t* p = ime_stream_read(io.out, n);
        if (p) out.bytes.insert(out.bytes.end(), p, p + n);
        // A locked stream keeps its positions when drained, so they are put back to 0 here to free
        // the room.
        if (io.out->locked) io.out->read_pos = io.out->write_pos = 0;
    };
    for (int calls = 0; out.created.step == IME_STEP_UNITS && out.units.in && calls < 10000000; ++calls) {
        out.end = ops.process(&global, &io);
        if (out.end.step == IME_STEP_NEED_INPUT) {
            if (feed()) continue;
            // With the input used up, the flag is raised once and process gets another call; a
            // second request for input ends the loop.
            if (!global.input_ended) {
                global.input_ended = 1;
                continue;
            }
        } else if (out.end.step == IME_STEP_OUTPUT_FULL) {
            // Full with nothing to take means no progress is possible, so the run ends on that
            // step.
            if (ime_stream_available(io.out)) {
                take();
                continue;
            }
        } else if (out.end.step == IME_STEP_NOTHING) {
            continue;
        }
        break;
    }
    take();
    if (IME_MSG* m = ime_msgq_take(&queue, IME_MSG_SOURCE_DEPTH)) {
        out.depth = static_cast<std::uint32_t>(m->value);
        ime_msg_free(m);
    }
    out.global = global;
    // The queue pointer addresses a local, so the returned copy must not carry it.
    out.global.messages = nullptr;
    ops.destroy(&io);
    ime_stream_free(io.in);
    ime_stream_free(io.out);
    ime_msgq_free(&queue);
    return out;
}

}  // namespace stage_run

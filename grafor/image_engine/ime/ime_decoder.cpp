/*
 * Builds the small heap records with which decoders answer their callers: image facts, stage units
 * and capabilities. Each travels as a pointer in the result's value, and ownership goes with it,
 * so the receiver frees it. A failed allocation gives step 0 with the out of memory reason
 * instead.
 */
#include "ime_decoder.h"

#include "ime_heap.h"

namespace {
constexpr IME_RESULT result(std::uint32_t step, std::uintptr_t value) { return IME_RESULT{step, value}; }
constexpr std::uint32_t kStill = 2;
}  // namespace

IME_RESULT ime_image_info(std::uint32_t width, std::uint32_t height) {
    auto* info = static_cast<IME_IMAGE_INFO*>(ime_calloc(sizeof(IME_IMAGE_INFO)));
    if (!info) return result(0, IME_REASON_NO_MEMORY);
    info->width = static_cast<std::uint16_t>(width);
    info->height = static_cast<std::uint16_t>(height);
    info->animation = kStill;
    return result(IME_STEP_INFO, reinterpret_cast<std::uintptr_t>(info));
}

// The sizes are cut to 16 bits first and the output size is taken from the cut values, so both
// describe the same image.
void ime_decoder_frame_size(IME_GLOBAL* global, std::uint32_t width, std::uint32_t height) {
    global->width = static_cast<std::uint16_t>(width);
    global->height = static_cast<std::uint16_t>(height);
    global->x = global->y = 0;
    global->out_width = static_cast<std::int16_t>(global->width);
    global->out_height = static_cast<std::int16_t>(global->height);
}

IME_RESULT ime_decoder_units(IME_GLOBAL* global, IME_STAGE_IO* io, std::uint32_t in, std::uint32_t out,
                             std::uint32_t format, std::uint32_t depth) {
    auto* units = static_cast<IME_UNITS*>(ime_malloc(sizeof(IME_UNITS)));
    if (!units) return result(0, IME_REASON_NO_MEMORY);
    *units = IME_UNITS{in, out};
    ime_stream_set_format(io->out, format);
    // A depth message that is already queued wins, which lets the session fix the depth before a
    // decoder runs.
    if (!ime_msgq_has(global->messages, IME_MSG_SOURCE_DEPTH) &&
        !ime_msgq_post(global->messages, IME_MSG_SOURCE_DEPTH, 3, depth)) {
        // No result will carry the record now, so it is freed here.
        ime_free(units);
        return result(0, IME_REASON_NO_MEMORY);
    }
    return result(IME_STEP_UNITS, reinterpret_cast<std::uintptr_t>(units));
}

IME_RESULT ime_caps_of(std::uint32_t accept, std::uint32_t produce) {
    auto* caps = static_cast<IME_CAPS*>(ime_malloc(sizeof(IME_CAPS)));
    if (!caps) return result(0, IME_REASON_NO_MEMORY);
    *caps = IME_CAPS{accept, produce};
    return result(IME_STEP_CAPS, reinterpret_cast<std::uintptr_t>(caps));
}

#include "ImageCodecs.h"

#include "ime_heap.h"

namespace {

IME_RESULT refuse_create(IME_GLOBAL*, void*, IME_STAGE_IO*) { return IME_RESULT{0, IME_REASON_BAD_ARGUMENT}; }
IME_RESULT refuse_process(IME_GLOBAL*, IME_STAGE_IO*) { return IME_RESULT{0, IME_REASON_BAD_ARGUMENT}; }
IME_RESULT destroy(IME_STAGE_IO* io) { return IME_RESULT{io ? 1u : 0u, io ? 0u : IME_REASON_BAD_ARGUMENT}; }

template <std::uint32_t Accept, std::uint32_t Produce>
IME_RESULT caps() {
    auto* c = static_cast<IME_CAPS*>(ime_malloc(sizeof(IME_CAPS)));
    if (!c) return IME_RESULT{0, IME_REASON_NO_MEMORY};
    *c = IME_CAPS{Accept, Produce};
    return IME_RESULT{IME_STEP_CAPS, reinterpret_cast<std::uintptr_t>(c)};
}

IME_RESULT not_recognised(const IME_CHUNK*, std::uint32_t call_kind, void** state) {
    if (call_kind == IME_DETECT_FREE) {
        *state = nullptr;
        return IME_RESULT{1, 0};
    }
    return IME_RESULT{0, IME_REASON_UNKNOWN_FORMAT};
}

}  // namespace

const IME_STAGE_OPS ime_png_stage_ops = {refuse_create, refuse_process, destroy, caps<0x1, 0x302>};
const IME_STAGE_OPS ime_bmp_stage_ops = {refuse_create, refuse_process, destroy, caps<0x1, 0x80002>};
const IME_STAGE_OPS ime_wbmp_stage_ops = {refuse_create, refuse_process, destroy, caps<0x1, 0x100>};
const IME_STAGE_OPS ime_ota_stage_ops = {refuse_create, refuse_process, destroy, caps<0x1, 0x300>};
const IME_STAGE_OPS ime_convert_stage_ops = {refuse_create, refuse_process, destroy, caps<0xC3E2, 0x3E2>};

IME_RESULT ime_png_header_parse(const IME_CHUNK* input, std::uint32_t call_kind, void** state) {
    return not_recognised(input, call_kind, state);
}
IME_RESULT ime_bmp_header_parse(const IME_CHUNK* input, std::uint32_t call_kind, void** state) {
    return not_recognised(input, call_kind, state);
}
IME_RESULT ime_wbmp_header_parse(const IME_CHUNK* input, std::uint32_t call_kind, void** state) {
    return not_recognised(input, call_kind, state);
}
IME_RESULT ime_ota_header_parse(const IME_CHUNK* input, std::uint32_t call_kind, void** state) {
    return not_recognised(input, call_kind, state);
}

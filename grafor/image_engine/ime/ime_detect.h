// Format detection, the calling contract of the header parsers, their
// signature checks, and the incremental feed the header readers share.
#pragma once

#include "ime_stage.h"

// Checks the arguments of a header parser call, answers call kind 0 (the
// signature check of the source kind) and a kind 3 call without a state,
// and hands the other calls to `parse`.
IME_RESULT ime_parser_contract(std::uint32_t source_kind, const IME_CHUNK* input, std::uint32_t call_kind,
                               void** state, IME_HEADER_PARSER parse);
// The signature check of a source kind on the first bytes of the input:
// 1 on a match, (0, 0) on a mismatch, 3 when too short (value: as the
// format's parser reports it), (0, 6) for a PNG whose signature is broken
// after its fourth byte.
IME_RESULT ime_signature_check(std::uint32_t source_kind, const IME_CHUNK* input);

// A format's header step over the bytes collected in the window: 1 when the
// header is complete (or 129), 8 when a field is incomplete (its bytes stay
// unread), 3 when everything buffered was consumed, 0 on a bad header.
using IME_HEADER_STEP = IME_RESULT (*)(IME_STREAM* window, void* state);
// Feeds the piece through the window into the header step, as much at a
// time as the window takes, for as long as the step asks for more.
IME_RESULT ime_header_feed(const IME_CHUNK* input, void* state, IME_HEADER_STEP step, IME_STREAM* window);

// A header parser over a decoder record `D` (with its `window`) kept in the
// caller's slot: made on the first piece, fed through ime_header_feed with
// `Step`, and freed once the parse is over or on the free call (kind 3).
template <typename D, D* (*Make)(), void (*Drop)(D*), IME_HEADER_STEP Step>
IME_RESULT ime_header_parse_in_slot(const IME_CHUNK* input, std::uint32_t call_kind, void** slot) {
    auto* d = static_cast<D*>(*slot);
    if (call_kind == IME_DETECT_FREE) {
        Drop(d);
        *slot = nullptr;
        return IME_RESULT{IME_STEP_DONE, 0};
    }
    if (!d) {
        d = Make();
        if (!d) return IME_RESULT{0, IME_REASON_NO_MEMORY};
        *slot = d;
    }
    const IME_RESULT r = ime_header_feed(input, d, Step, d->window);
    if (r.step == IME_STEP_NEED_INPUT || r.step == IME_STEP_AGAIN) return r;
    Drop(d);
    *slot = nullptr;
    return r;
}

// The SIM toolkit's TERMINAL RESPONSE of the SIM upper layer task
// (SIM_UPL_TASK, 44): the response that closes the open proactive command
// (ProactiveCommandContext of upl_atk_decode.h), filled from the toolkit
// service's answer requests, the call control result a modified command
// answers with, the sequencing of the REFRESH response, the answers of
// POLL INTERVAL and POLLING OFF, and the task loop's entry for the toolkit
// requests (the answers, the envelopes of upl_atk_envelope.h and the
// refresh steps).
//
// The response is built in one 255-byte block: return data and texts that
// would pass it are cut to the whole characters that fit.
#pragma once

#include <cstddef>
#include <cstdint>

struct ProactiveCommandContext;

constexpr std::size_t UPL_TR_BLOCK = 255;

// ---- Building and sending ----
// The response of `ctx` into `out` (UPL_TR_BLOCK bytes): command details,
// device identities, the call control result and its object when call
// control modified the command, then the objects of the response type (the
// command type when it is 0). The buffers the response consumes (return
// data, texts, local information, the kept call control response) are
// freed and cleared in `ctx`. Returns the length (the command's P3).
std::size_t upl_terminal_response_build(ProactiveCommandContext& ctx, std::uint8_t* out);
// Builds and sends it: 1 the card answered normally (the session goes on),
// 31 no card, 199 the proactive session ended, 2 any other answer.
std::uint16_t upl_terminal_response_send(ProactiveCommandContext& ctx);

// The call control result from a response's general result `r` (call
// control modified the command): 0x0X and 0x1X give 0x05, 0x2X 0x25, 0x3X
// 0x39 with additional information 0x02; 0x40 and above leave it.
void upl_cc_result_adjust(ProactiveCommandContext& ctx, std::uint8_t r);

// ---- The toolkit service's answers ----
// Request 0x125C to 0x1264, 0x1267 or 0x126C written into `ctx` (the
// pointers taken over are cleared in the message), then the TERMINAL
// RESPONSE sent: 660 when the card is gone, else its status (1, 2 or 199).
std::uint16_t upl_atk_response_fill(ProactiveCommandContext& ctx, void* message);

// ---- REFRESH ----
// Completion bits: the upper layer's re-reading, the phonebook's ready.
constexpr std::uint16_t UPL_REFRESH_READ_DONE = 1, UPL_REFRESH_PHONEBOOK_READY = 2;
// Internal event: the refresh mode (1 the card is reset, 2 full
// initialisation, 0 file change only).
constexpr std::uint16_t UPL_ATK_EV_REFRESH_MODE = 0x128E;
struct UplRefreshState {
    std::uint8_t pending;  // the response waits for both completion bits
    std::uint16_t bits;
};
// Not part of the context: it survives the next FETCH.
UplRefreshState& upl_refresh_state();
// 0x121B: the user side's answer (`accepted` byte 2 = 1, `info` byte 3).
std::uint16_t upl_refresh_consultation_answer(ProactiveCommandContext& ctx, std::uint8_t accepted,
                                              std::uint8_t info);
// 0x120E: the network side's step (`done` byte 2 = 1).
std::uint16_t upl_refresh_step_answer(ProactiveCommandContext& ctx, std::uint8_t done);
// ORs `bits` in while the response is pending; with both in, the response
// goes with the result the decoder left. 660 when the card is gone, else
// 628.
std::uint16_t upl_refresh_progress(std::uint16_t bits);

// ---- POLL INTERVAL and POLLING OFF ----
// After the decoder's rest check (result 0 or 0x01 left in `ctx`): the
// duration of `ctx` applied as the toolkit poll interval and written back
// clamped (result 0x32 for an unknown unit). POLL INTERVAL of minutes
// polls every 25 seconds.
void upl_poll_interval_apply(ProactiveCommandContext& ctx);
// POLLING OFF: the interval back to the default.
void upl_polling_off_apply(ProactiveCommandContext& ctx);

// ---- The task loop's entry ----
// Where the toolkit requests find the open command's context (the decoder
// owns it). Without one the answers are traced and dropped.
using UplAtkContextSource = ProactiveCommandContext& (*)();
void upl_atk_context_source_set(UplAtkContextSource source);
// A toolkit request of the SIM server (the answers, 0x1265, 0x1266,
// 0x120F, 0x126D, 0x120E, 0x121B, 0x126F): its result code, `*handled`
// true. Other ids: `*handled` false.
std::uint16_t upl_atk_request(void* message, bool* handled);
// Frees the buffers a toolkit request still carries (the request was not
// run or did not take them); nothing for other ids.
void upl_atk_request_buffers_free(void* message);

// The trace of a toolkit answer with no context to answer (its id as data).
constexpr std::uint32_t UPL_TRACE_ATK_NO_CONTEXT = 0x1F0040;

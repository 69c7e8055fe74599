// The twelve state machines of an OBEX session and their actions.
#pragma once

#include "obex_server.h"

// In the order of ObxSvrKMF::machines.
extern const OocStateTable* const obex_kmf_tables[OBEX_SM_COUNT];

// The session machine becomes the active machine.
void obex_sm_to_session(ObxSvrKMF* kmf);
// Makes machine `index` active and sends it `event` with the arguments.
OocWord obex_sm_start(ObxSvrKMF* kmf, unsigned index, std::uint16_t event, OocWord a1, OocWord a2, OocWord a3);

// The actions several machines share (each takes the session object; the
// argument is the triggering event's first argument).
// A: the session machine active again, the header set reset.
void obex_act_back_to_connected(ObxSvrKMF* kmf);
// B: the response code (header set code | 0x80) with the response headers;
// the packet layer reset to 0 when arg is 256, else to 2; 0xC04A to the
// session machine.
void obex_act_answer_abort(ObxSvrKMF* kmf, OocWord arg);
// C: reply 0x23 to the user (released), then B.
void obex_act_tell_user_and_abort(ObxSvrKMF* kmf, OocWord arg);
// D: the peer is gone.
void obex_act_peer_gone(ObxSvrKMF* kmf);
// E: the pipe removed (wait state 6, pipe remove request).
void obex_act_remove_pipe(ObxSvrKMF* kmf);
// F: indication 0x27, the packet layer reset to 0.
void obex_act_closed(ObxSvrKMF* kmf);
// G: reply 0x22 (100) to the user (released); the session removed when it
// has no pipe, else E.
void obex_act_abort_done(ObxSvrKMF* kmf);
// H: the packet layer reset to 0, the session marked for removal.
void obex_act_remove_session(ObxSvrKMF* kmf);

// The procedure machines' own actions (named J to O where several states
// use them).
// J: reply 0x13 (put data indication, byte 3 the final flag, every header
// with the body) to the user; the header set reset.
void obex_act_put_data_to_user(ObxSvrKMF* kmf);
// K: the peer's Put refused by the user. `byte3` is byte 3 of the user's
// put response (0x12) or put data response (0x14), which the handler passes
// as the first argument of 0xC022 and 0xC030: 0x75 gives 0xC6, 0x76 0xC0,
// 0x77 0xCD, anything else 0xC3; procedure 2; 0xC04A with 1.
void obex_act_put_refuse(ObxSvrKMF* kmf, OocWord byte3);
// L: reply 0x0E (byte 3 the result) to the user, released; 0xC04A on 109.
void obex_act_put_headers_result(ObxSvrKMF* kmf, OocWord result);
// M: reply 0x10 (byte 3 the result) to the user, released; 0xC04A when the
// final flag is set.
void obex_act_put_data_result(ObxSvrKMF* kmf, OocWord result);
// N: indication 0x1B (every header); the header set reset; wait state 82
// with OS timer 82 for 50 ticks.
void obex_act_get_indication(ObxSvrKMF* kmf);
// O: the user's set path result (0xDB exists, 0xDC created: the header
// set's Name becomes the current folder); the Name dropped; 0xA0, 0xA1 or
// 0xC3; 0xC04A.
void obex_act_setpath_answer(ObxSvrKMF* kmf, OocWord result);

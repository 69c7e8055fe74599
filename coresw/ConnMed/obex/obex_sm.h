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

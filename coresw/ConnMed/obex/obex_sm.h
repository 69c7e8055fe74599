// The twelve state machines of an OBEX session and their actions.
#pragma once

#include "obex_server.h"

// In the order of ObxSvrKMF::machines.
extern const OocStateTable* const obex_kmf_tables[OBEX_SM_COUNT];

// The session machine becomes the active machine.
void obex_sm_to_session(ObxSvrKMF* kmf);
// Makes machine `index` active and sends it `event` with the arguments.
OocWord obex_sm_start(ObxSvrKMF* kmf, unsigned index, std::uint16_t event, OocWord a1, OocWord a2, OocWord a3);

// The pipe end point of an OBEX session: the server's end of the pipe to
// the peer's end point, its flow control and the cutting of outgoing
// packets into pipe data messages of at most the frame size.
#pragma once

#include <cstdint>

#include "obex_server.h"

extern const OocStateTable obex_pep_table;  // ObexPEPState

// A pipe status indication (0x60) on the end point's pipe: sub-block 5,
// byte 4 (1 frame size query, 0 flow control), byte 7 (1 stop, 2 go).
void obex_pep_status_send(ObxSvrPEP* pep, std::uint8_t byte4, std::uint8_t byte7);
// The same on a given pipe handle, from the session's addresses (the
// pipe-create machine before the end point has its handle).
void obex_pep_status_send_on(ObexSession* session, std::uint8_t handle, std::uint8_t byte4, std::uint8_t byte7);

// The session's machines that make its pipe and its infrared client
// connection (ObexPipeCreate, ObxIRClientConnect); obex_kmf_tables holds
// them at OBEX_SM_PIPE_CREATE and OBEX_SM_IR_CLIENT_CONNECT.
extern const OocStateTable obex_pipe_create_table;
extern const OocStateTable obex_ir_client_connect_table;

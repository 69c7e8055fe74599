/*
 * Returns the server's status byte widened to the gateway's 16-bit result.
 */
#include "test_sim_server_routines.h"

#include "sim_server.h"

std::uint16_t PhoneSimServerState(KavoNOS_RPCMsg*) { return sim_srv_status_byte_get(); }

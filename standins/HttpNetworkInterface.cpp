// Stand-in for the network interface layer's intake of the socket and SSL
// servers' messages: dropped.
#include "HttpConnectionManager.h"
#include "kmf_msg.h"

void HTTP_NIF_RecvMessage(std::uint16_t, void*, std::uint8_t* payload) { CM_KMFMes_Free(payload); }

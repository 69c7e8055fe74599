#include "ProtocolServers.h"
#include "StandinServer.h"

namespace {
StandinServer g_wim;
}

void wim_server_create(std::uint16_t object) { standin_server_create(&g_wim, object, 0x71, nullptr); }

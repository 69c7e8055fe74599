// Stand-in for the WIM server object until its subsystem is built.
#include "ProtocolServers.h"
#include "StandinServer.h"

namespace {
StandinServer g_wim;
}  // namespace

void wim_server_create(std::uint16_t object) { standin_server_create(&g_wim, object, 0x71, nullptr); }

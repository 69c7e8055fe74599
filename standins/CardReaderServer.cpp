#include "ProtocolServers.h"
#include "StandinServer.h"

namespace {
StandinServer g_card_reader;
}

void card_reader_server_create(std::uint16_t object) {
    standin_server_create(&g_card_reader, object, 0x4C, nullptr);
}

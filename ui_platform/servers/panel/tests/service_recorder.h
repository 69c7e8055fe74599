// A probe in the UI services' places (objects 0x6E to 0x71) for the tests of
// the panel server and the class layer: it records each message the panel
// server forwards to it and frees it. As a member of group 16 it completes
// its start at once.
#pragma once

#include <cstdint>
#include <vector>

#include "../panel_server.h"
#include "ui_services.h"

struct CM_StartEntry;

namespace service_recorder {

// Start-table creation in the place of the service of that object number.
void create(std::uint16_t object);
// A copy of the UI task's start table with the probe in the services'
// places (the copy lives as long as the test).
const CM_StartEntry* start_table();

struct Seen {
    std::uint16_t object;  // 0x6E to 0x71
    std::uint16_t key;
    std::vector<std::uint8_t> payload;
};
std::vector<Seen> seen();
// The panel server's requests that reached the probe at `object`, in order
// (a payload too short for a request is left out).
std::vector<PANEL_MSG_SERVICE> requests(std::uint16_t object);
void reset();

}  // namespace service_recorder

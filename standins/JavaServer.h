// Stand-in for the Java server (resource 0xE1, link address 0x0052): it
// answers start, display start and exit requests as a test scripts them,
// records every request, and sends the indications of a MIDlet run to the
// starter when a test asks. Deleted when the Java platform services land.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint8_t JAVA_SERVER_RESOURCE = 0xE1;
constexpr std::uint16_t JAVA_SERVER_OBJECT = 0x52;

struct JavaServerScript {
    std::uint16_t instance = 7;
    std::uint32_t start_status = 0;
    std::uint32_t start_error = 0;
    std::uint32_t display_status = 0;
    std::uint32_t exit_status = 0;
};

// Creates and registers the server in the running task; null when it could
// not be registered.
void* java_server_standin_create(const JavaServerScript& script = {});
void java_server_standin_delete();
// Answers the next requests by this script.
void java_server_standin_script(const JavaServerScript& script);
// The link address of the last starter (0 before a start request).
std::uint16_t java_server_standin_starter();
// Sends a message to the sender of the last start request: `body` is the
// payload from the message id on (the transaction id is 0). False without
// a starter.
bool java_server_standin_send(const std::vector<std::uint8_t>& body);

// ---- Test view ----
// The payloads of the requests received, in order.
std::vector<std::vector<std::uint8_t>> java_server_standin_requests();
// The message ids (low byte) of the requests received.
std::vector<std::uint8_t> java_server_standin_ids();
void java_server_standin_reset();

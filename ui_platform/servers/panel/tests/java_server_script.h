// A scripted Java server for the UI task's Java scenario (resource 0xE1,
// link address 0x0052): it answers start, display start and exit requests
// as the test scripts them, records every request, and sends the
// indications of a MIDlet run to the starter when the test asks.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint8_t SCRIPT_JAVA_RESOURCE = 0xE1;
constexpr std::uint16_t SCRIPT_JAVA_OBJECT = 0x52;

struct JavaServerScript {
    std::uint16_t instance = 7;
    std::uint32_t start_status = 0;
    std::uint32_t start_error = 0;
    std::uint32_t display_status = 0;
    std::uint32_t exit_status = 0;
};

// Creates and registers the server in the running task; null when it could
// not be registered.
void* java_server_script_create(const JavaServerScript& script = {});
void java_server_script_delete();
// Answers the next requests by this script.
void java_server_script_script(const JavaServerScript& script);
// The link address of the last starter (0 before a start request).
std::uint16_t java_server_script_starter();
// Sends a message to the sender of the last start request: `body` is the
// payload from the message id on (the transaction id is 0). False without
// a starter.
bool java_server_script_send(const std::vector<std::uint8_t>& body);

// ---- Test view ----
// The payloads of the requests received, in order.
std::vector<std::vector<std::uint8_t>> java_server_script_requests();
// The message ids (low byte) of the requests received.
std::vector<std::uint8_t> java_server_script_ids();
void java_server_script_reset();

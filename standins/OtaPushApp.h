// Stand-in for the push application (object 0x65 of the UI task): it takes
// the host's pushed content (event 0x1B54: the header record, the body and
// its length), records the header bytes and the body, and frees the record
// and the body. Nothing is reported or handed on.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint16_t OTA_PUSH_APP_OBJECT = 0x65;
constexpr std::uint16_t OTA_PUSH_APP_EVENT_HOST_PUSH = 0x1B54;

void ota_push_app_standin_create(std::uint16_t object);

struct OtaPushTaken {
    std::vector<std::uint8_t> headers;  // empty for a push without headers
    std::vector<std::uint8_t> body;
};
// The host pushes taken so far, in order.
std::vector<OtaPushTaken> ota_push_app_taken();

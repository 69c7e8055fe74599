// Stand-in for the start-URL application (object 0x58 of the UI task): of
// its host requests it serves the device-information request (event 0x1B56:
// SimDeviceInfoFill with the record), records Java install requests (event
// 0x1B55) and takes the host's start URL (event 0x1B57: the UCS-2 text is
// kept as 8-bit text and its block freed).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr std::uint16_t START_URL_APP_OBJECT = 0x58;
constexpr std::uint16_t START_URL_APP_EVENT_INSTALL = 0x1B55;
constexpr std::uint16_t START_URL_APP_EVENT_DEVICE_INFO = 0x1B56;
constexpr std::uint16_t START_URL_APP_EVENT_URL = 0x1B57;

void start_url_app_standin_create(std::uint16_t object);
// Install requests seen; the host URLs taken.
unsigned start_url_app_installs();
std::vector<std::string> start_url_app_urls();

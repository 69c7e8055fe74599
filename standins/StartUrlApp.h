// Stand-in for the start-URL application (object 0x58 of the UI task): of
// its host requests it serves the device-information request (event 0x1B56:
// SimDeviceInfoFill with the record), records Java install requests (event
// 0x1B55) and takes the host's start URL (event 0x1B57: its block is freed
// and the text kept as 8-bit text, the latest START_URL_APP_URLS_KEPT only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr std::uint16_t START_URL_APP_OBJECT = 0x58;
constexpr std::uint16_t START_URL_APP_EVENT_INSTALL = 0x1B55;
constexpr std::uint16_t START_URL_APP_EVENT_DEVICE_INFO = 0x1B56;
constexpr std::uint16_t START_URL_APP_EVENT_URL = 0x1B57;

constexpr std::size_t START_URL_APP_URLS_KEPT = 16;

void start_url_app_standin_create(std::uint16_t object);
// Install requests seen; the latest host URLs taken, oldest first; how many
// were taken in all.
unsigned start_url_app_installs();
std::vector<std::string> start_url_app_urls();
std::uint64_t start_url_app_urls_taken();

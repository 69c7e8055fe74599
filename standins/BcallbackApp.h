// Stand-in for bcallbackApplication (object 0x68 of the UI task; the real
// one comes later), which hands a text of the browser to the message
// editor: it counts the 0x9810 events it is sent.
#pragma once

#include <cstdint>

constexpr std::uint16_t BCALLBACK_APP_OBJECT = 0x68;
constexpr std::uint16_t BCALLBACK_APP_START = 0x9810;

void bcallback_app_create(std::uint16_t object);
unsigned bcallback_app_started();
void bcallback_app_reset();

// The outgoing and incoming call screens of the UI task.
#pragma once

#include <cstdint>

constexpr std::uint16_t OUTGOING_CALL_OBJECT = 0xB8;
constexpr std::uint16_t GSM_INCOMING_CALL_OBJECT = 0xB9;

void outgoing_call_create(std::uint16_t object);
void gsm_incoming_call_create(std::uint16_t object);

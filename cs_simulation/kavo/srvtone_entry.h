// The tune player's two entry points in AUDIO_TASK: its create function,
// named by the task's start table (object 0xD0), and the hook that takes the
// task's OS messages that are neither framework timer expiries nor
// inter-server messages (the expiries of TONE_TIMER,
// ASCENDING_RINGING_VOLUME_TIMER and LRS_TIMER, and simple blocks).
#pragma once

#include <cstdint>
#include <vector>

#include "SimTypes.h"

constexpr std::uint16_t SRVTONE_TUNEPLAYER_OBJECT = 0xD0;

// Has the framework make a SRVTONE_TunePlayer (new event without memory, the
// object number, 0); its construct registers it under the number.
void srvtone_tuneplayer_create(std::uint16_t object);

// Takes every message (true): a simple block is freed here, a timer value
// or one of the kernel's constant blocks is left as it is.
std::uint8_t srvtone_tuneplayer_os_msg_handle(SimWord message);

// ---- Test view ----
// The messages the hook took, in order (a freed block's address stays as a
// number).
std::vector<SimWord> srvtone_tuneplayer_messages_seen();

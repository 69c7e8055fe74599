// The volume application (object 0xD5 of the UI task) and the events its
// volume bar and its listeners (media players) exchange with it.
#pragma once

#include <cstdint>

#include "ooc.h"

constexpr std::uint16_t VVOL_APPL_OBJECT = 0xD5;

// To the volume application.
constexpr std::uint16_t VVOL_LISTENER_ADD = 0x8474;     // a1 VvolListenerRecord*
constexpr std::uint16_t VVOL_LISTENER_REMOVE = 0x8475;  // a1 VvolListenerRecord*
constexpr std::uint16_t VVOL_MUTE_SET = 0x40D8;         // a1 VvolListenerRecord*, a2 mute (0 or 1)
constexpr std::uint16_t VVOL_BAR_DONE = 0x40D2;         // from the volume bar
// From the volume application.
constexpr std::uint16_t VVOL_MUTE_IND = 0x40D9;         // to listeners: a1 mute value
constexpr std::uint16_t VVOL_BAR_START = 0x40D0;        // to the bar: a1 key, a2 0, a3 VolumeBarRequest*
constexpr std::uint16_t VVOL_BAR_CLOSE = 0x40D1;        // to the bar

// A listener's registration: the first word is the object that takes
// VVOL_MUTE_IND. The record belongs to the listener and stays valid until
// it has sent VVOL_LISTENER_REMOVE.
struct VvolListenerRecord {
    void* listener;
};

// What the volume application asks of the volume bar.
struct VolumeBarRequest {
    std::uint32_t icon;      // 0x80000000 + built-in icon id, or 0
    std::uint8_t kind;       // 1 to 4
    std::uint8_t layer_id;   // the volume layer of the audio server
};

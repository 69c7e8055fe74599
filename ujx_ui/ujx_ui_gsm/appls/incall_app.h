// The in-call application (object 0xC2 of the UI task): owns the screen and
// the keys while at least one call exists. What its helpers (the in-call
// options menu, the incoming call application, the DTMF and hands-free
// delegates) exchange with it.
#pragma once

#include <cstdint>

constexpr std::uint16_t INCALL_APP_OBJECT = 0xC2;

// The in-call state record, filled synchronously on InCall_GetMenuStatus.
struct InCallStateRecord {
    std::uint8_t active_slot;      // 0xFF: none
    std::uint8_t held_slot;
    std::uint8_t waiting_slot;
    std::uint8_t outgoing_slot;
    std::uint8_t changing_slot;
    std::uint8_t sim_line_flags[2][4];  // f0..f3 per line
    std::uint8_t zero1;
    std::uint8_t config_bits[2];   // low byte first
    std::uint8_t selected_line;    // setting record 0: 0 or 1
    std::int8_t call_count;
    std::uint8_t loudspeaker;
    std::uint8_t accessory_mode;   // 0, 4, 0x10, 0x11, 0x20, 0x21, 0x40, 0x41, 0x80, 0x81
    std::uint8_t extra_flag;       // set by INCALL_SET_EXTRA_FLAG
    std::uint8_t muted;
    std::uint8_t digits_typed;
    std::uint8_t zero2;
};
static_assert(sizeof(InCallStateRecord) == 24);

// Events taken by InCallApp.
constexpr std::uint16_t InCall_GetMenuStatus = 0x9310;   // (InCallStateRecord*) fills it
constexpr std::uint16_t INCALL_DTMF_DISPLAY_ON = 0x9311;
constexpr std::uint16_t INCALL_DTMF_DISPLAY_OFF = 0x9312;
constexpr std::uint16_t INCALL_LOUDSPEAKER_ANSWER = 0x9314;  // from the incoming call application
constexpr std::uint16_t INCALL_SET_EXTRA_FLAG = 0x9315;

// The in-call options menu's reports to its requester.
constexpr std::uint16_t InCallMenu_Done = 0x9322;
constexpr std::uint16_t InCallMenu_Selected = 0x9323;    // (item code)
constexpr std::uint16_t InCallMenu_ListExitA = 0x9324;
constexpr std::uint16_t InCallMenu_ListExitB = 0x9325;

// The start table's create function (one static instance).
void incall_app_create(std::uint16_t object);
void* incall_app_object();  // null before creation

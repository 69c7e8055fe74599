// The card-side delegate WIMSimDeleg of the WIM server: opens a channel to
// the card through the card reader server (resource 0x4C), sends each
// command APDU as one message and reports channel results and responses to
// its client (the WIMSimDirDeleg). It runs in the WIM server's task with an
// event queue of its own and a small state machine; APDUs are strictly
// sequential.
#pragma once

#include <cstdint>

#include "ooc.h"

// Events from the client (the WIMSimDirDeleg).
constexpr std::uint16_t WIM_SIM_DELEG_OPEN = 0x6230;
constexpr std::uint16_t WIM_SIM_DELEG_SEND = 0x6231;   // (0, slot << 16 | length, APDU taken over)
constexpr std::uint16_t WIM_SIM_DELEG_CLOSE = 0x8460;
// Reports to the client, first argument the delegate.
constexpr std::uint16_t WIM_SIM_DELEG_CLOSED = 0x6220;
constexpr std::uint16_t WIM_SIM_DELEG_CHANNEL = 0x6221;  // (delegate, 4 usable or 3 card gone)
constexpr std::uint16_t WIM_SIM_DELEG_DATA = 0x6222;     // (delegate, slot << 16 | length, data or code)
constexpr std::uint16_t WIM_SIM_DELEG_LOST = 0x6223;

// Channel results of 0x6221.
constexpr std::uint8_t WIM_SIM_DELEG_CARD_GONE = 3;
constexpr std::uint8_t WIM_SIM_DELEG_USABLE = 4;
// Failure codes of a 0x6222 without data.
constexpr std::uint8_t WIM_SIM_DELEG_CODE_REFUSED = 1;  // busy, out of memory, reader failure
constexpr std::uint8_t WIM_SIM_DELEG_CODE_FAILED = 2;
constexpr std::uint8_t WIM_SIM_DELEG_CODE_NO_CARD = 3;

// The card reader server's messages.
constexpr std::uint8_t WIM_CARDREAD_RESOURCE = 0x4C;
constexpr std::uint8_t WIM_CARDREAD_REQ = 0xBE;
constexpr std::uint16_t WIM_CARDREAD_ANSWER_KEY = 0x4CBF;
constexpr std::uint16_t WIM_CARDREAD_USABLE_KEY = 0x4CED;
constexpr std::uint16_t WIM_CARDREAD_GONE_KEY = 0x4CEF;

// States of the delegate.
enum WimSimDelegState : std::uint8_t {
    WIM_SIM_NO_CARD = 1,
    WIM_SIM_OPENING = 2,
    WIM_SIM_WAITING_CARD = 3,
    WIM_SIM_CLOSING_OPENING = 4,
    WIM_SIM_OPEN = 5,
    WIM_SIM_APDU_SENT = 6,
    WIM_SIM_CLOSING_APDU = 7,
    WIM_SIM_CLOSED = 8,
    WIM_SIM_NEW = 255,
};

extern const OocClass WIMSimDeleg_Class;

// A delegate reporting to `client` on the card reader channel `readerId`,
// registered (a free object number), subscribed to the reader's card
// indications and ready; null when it cannot be made. Runs in the calling
// task.
void* wim_sim_deleg_create(void* client, std::uint8_t readerId);

// The delegate's state (255 until its first event).
std::uint8_t wim_sim_deleg_state(const void* delegate);

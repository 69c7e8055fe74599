// The SIM server's direct card access and home zone services.
//
// `APDU` (request 0xBE, answer 0xBF) passes a client's raw command to the
// card and gives the card's answer to reset; byte 3 of every request
// selects the card and only 0 (the SIM) is served.
//
//   0x4F  3 card, 4 = 1, 6 and 7 the command length L (big-endian), from 8
//         the L command bytes (only those the request holds are taken);
//         answer 264 bytes with 3 = 0x3D, 4 and 5 the answer's length, the
//         card's bytes from 6 (SW1 SW2 at their end), or 6 bytes with the
//         failure at 3
//   0x50  the answer to reset: 41 bytes, 3 = 0x3D, 7 its length, from 8
//   0x51  5 bytes, 3 = 0x3D, 4 = 0xD0
//
// `VIAGHomeZone` (request 0x62, answer 0x63) gives the home zone parameters
// the data cache holds and reads and writes the cells of its four cell
// tables.
//
//   0x4D  3 table (1 to 4), 4 index: 8 bytes, the cell's two 16-bit values
//         at 4 and 6
//   0x4E  3 table, 8 index, the values at 4 and 6: 4 bytes, 3 = 0x01
//   0x4C  228 bytes: the two numbers as UCS-2 text from 4 and 34, the zone
//         count at 64, four 40-byte zones from 68 (X, Y, radius big-endian,
//         the zone bytes, the name as UCS-2 text from 14)
#pragma once

#include <cstddef>
#include <cstdint>

#include "ooc.h"
#include "sim_msg.h"

extern const OocClass APDU_Class;
extern const OocClass VIAGHomeZone_Class;

// Installs both classes in their slots (effective at the server's next
// construction).
void srv_apdu_install();

constexpr std::uint16_t SRV_APDU_ANSWER_SIZE = 264;
constexpr std::uint16_t SRV_APDU_ANSWER_DATA = SRV_APDU_ANSWER_SIZE - 6;
constexpr std::uint16_t SRV_HOME_ZONE_SIZE = 228;

// Statuses of the raw command the upper layer posts with event 0x127D.
constexpr std::uint16_t UPL_APDU_FAILED_1 = 680, UPL_APDU_FAILED_2 = 681, UPL_APDU_FAILED_3 = 682,
                        UPL_APDU_FAILED_4 = 683, UPL_APDU_ANSWERED = 684, UPL_APDU_BAD_LENGTH = 685;
// The answer's status byte for one of them.
std::uint8_t srv_apdu_status(std::uint32_t status);

// The 0x3A22 answer's bytes from 3 for the data cache's home zone record
// (null: not held), into `out` (SRV_HOME_ZONE_SIZE bytes, zeroed first).
struct UplHomeZone;
void srv_home_zone_answer(const UplHomeZone* hz, std::uint8_t* out);

// ---- The upper layer ----

// Sends the command (0x1269) to the upper layer, which then owns it;
// default: sim_upl_send.
struct SrvApduUpl {
    void (*command)(void* block) = nullptr;
};
// Null, or a null member: the default.
void srv_apdu_upl_set(const SrvApduUpl* senders);

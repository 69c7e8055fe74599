// Default-backed record sets of the settings applications, in permanent
// memory, each entered in the non-volatile data server's list so that a
// restore of the settings resets it. Each set is read and written whole
// through its access function (the set's callback: kind 1 write, 2 read,
// 0 reset), with the request's key group << 16 | record. Deleted by the
// issue that builds the settings' own record-set owners.
#pragma once

#include <cstdint>

#include "pmm_defrec.h"

// ---- group 0xCB: the keyguard's settings ----
// Record 0: 1 byte, 1 while the keypad is locked (default 0); record 1:
// 1 byte, the automatic keyguard on (1) or off (0, default); record 2: 4
// bytes, the automatic delay as decimal ASCII digits, minutes then seconds
// (default "0100").
constexpr std::uint8_t KEYGUARD_SETTINGS_GROUP = 0xCB;
constexpr std::uint32_t KEYGUARD_SETTINGS_ITEM = 0xCB0000;
constexpr std::uint16_t KEYGUARD_SETTINGS_RECORDS = 3;
constexpr std::uint16_t KEYGUARD_RECORD_ACTIVE = 0, KEYGUARD_RECORD_AUTO = 1, KEYGUARD_RECORD_DELAY = 2;
constexpr std::uint16_t KEYGUARD_DELAY_BYTES = 4;
// 0 on success; a read or write must name a record of the set with its
// exact size; reset (kind 0) answers PMM_DEFREC_RESET_BY_SERVER.
std::uint8_t keyguard_settings_access(std::uint8_t kind, pmm_defrec_request* request);
const pmm_defrec_set* keyguard_settings_set();
// ---- end of group 0xCB ----

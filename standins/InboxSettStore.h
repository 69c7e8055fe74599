// Stand-in for the service inbox's settings in the store: bytes 5 and 6 of
// the environment-settings record (group 76, record 0), read and written
// through its default-backed record set.
#pragma once

#include <cstdint>

// Both settings: byte 5 (service messages accepted at 1) and byte 6
// (automatic handling of service loadings at 1). 0 on success.
std::uint8_t InboxSett_Read(std::uint8_t* serviceMessagesOn, std::uint8_t* autoSlOn);
// Writes both at once: the low byte of `settings` into byte 5, the high byte
// into byte 6; the rest of the record stays. 0 on success.
std::uint8_t InboxSett_Write(std::uint16_t settings);

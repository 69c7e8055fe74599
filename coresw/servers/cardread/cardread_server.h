// The card reader server CARDREADServer (object 0x51 of APPL_PROT_TASK,
// resource 0x4C): stands in for the smart-card reader that the wireless
// identity module server talks to, answering each card request at once with
// a fixed answer for the requested service. It holds no card state.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint16_t CARDREAD_SERVER_OBJECT = 0x51;
constexpr std::uint8_t CARDREAD_SERVER_RESOURCE = 0x4C;
constexpr std::uint8_t CARDREAD_CARD_REQ = 0xBE;
constexpr std::uint8_t CARDREAD_CARD_RESP = 0xBF;

// The start-table entry of APPL_PROT_TASK (also what a test task calls).
void cardread_create(std::uint16_t object);
void cardread_delete();

// The answer to one message (key = resource << 8 | id); empty for none.
std::vector<std::uint8_t> cardread_answer(std::uint16_t key, const std::uint8_t* payload, std::uint32_t length);

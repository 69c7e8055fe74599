// The charge server (resource 7, object 0xEA of the UI task): keeps the call
// meter, the last call's charge, the charge limit and the tariff of the SIM's
// advice-of-charge service, answers the call-cost menus and the call server's
// start query, asks for the PIN2 before a change, and tells its subscribers
// when the meter reaches the limit.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint16_t AOC_SERVER_OBJECT = 0xEA;
constexpr std::uint8_t AOC_RESOURCE = 0x07;

// Requests (byte 1), each {transaction, id, byte 2, byte 3, ...}.
constexpr std::uint8_t AOC_READ_VALUES_REQ = 0x01;   // byte 2 the read code
constexpr std::uint8_t AOC_INFO_REQ = 0x02;          // byte 2 the info selector (5)
constexpr std::uint8_t AOC_LIMIT_STATUS_REQ = 0x03;  // asks for the PIN2
constexpr std::uint8_t AOC_CURRENCY_STATUS_REQ = 0x04;  // asks for the PIN2
constexpr std::uint8_t AOC_WRITE_REQ = 0x05;         // byte 2 the write code, 3 the text size, UCS-2 BE text
constexpr std::uint8_t AOC_READ_ALL_REQ = 0x06;
constexpr std::uint8_t AOC_START_REQ = 0x07;

// Answers and indications (byte 1).
constexpr std::uint8_t AOC_READ_VALUES_RESP = 0x14;  // byte 3 sub-block count, sub-blocks from byte 4
constexpr std::uint8_t AOC_INFO_RESP = 0x15;
constexpr std::uint8_t AOC_LIMIT_STATUS_RESP = 0x16;
constexpr std::uint8_t AOC_CURRENCY_STATUS_RESP = 0x17;
constexpr std::uint8_t AOC_WRITE_RESP = 0x18;
constexpr std::uint8_t AOC_VALUE_CHANGE_IND = 0x19;  // byte 2 the change code
constexpr std::uint8_t AOC_READ_ALL_IND = 0x1A;      // byte 2 = 0 when read
constexpr std::uint8_t AOC_LIMIT_IND = 0x1C;         // byte 2 = 25 at the limit, 26 under it
constexpr std::uint8_t AOC_START_RESP = 0x1D;        // byte 2 = 28 no values, else 16 with byte 3 = 25 or 26

// A status answer (0x15 to 0x18): byte 3 non-zero when failed, byte 7 the
// cause.
constexpr std::uint8_t AOC_STATUS_FAILED_BYTE = 3;
constexpr std::uint8_t AOC_STATUS_CAUSE_BYTE = 7;
constexpr std::uint8_t AOC_CAUSE_CANCELLED = 0x36;
constexpr std::uint8_t AOC_CAUSE_BLOCKED = 0x3F;

constexpr std::uint8_t AOC_NO_VALUES = 28;
constexpr std::uint8_t AOC_VALUES = 16;
constexpr std::uint8_t AOC_AT_LIMIT = 25;
constexpr std::uint8_t AOC_UNDER_LIMIT = 26;

// Read codes of 0x01.
constexpr std::uint8_t AOC_READ_MENU_VALUES = 0x9F;
constexpr std::uint8_t AOC_READ_LIMIT_EDITOR = 0x84;
constexpr std::uint8_t AOC_READ_PRICE_EDITOR = 0x88;
constexpr std::uint8_t AOC_READ_LAST_CALL_COST = 0x81;  // the call summary's cost request

// Write codes of 0x05.
constexpr std::uint8_t AOC_WRITE_LIMIT = 3;
constexpr std::uint8_t AOC_WRITE_PRICE = 4;
constexpr std::uint8_t AOC_WRITE_CURRENCY = 6;
constexpr std::uint8_t AOC_WRITE_MENUS_LEFT = 0x99;
constexpr std::uint16_t AOC_NO_VALUE_TEXT = 0x00FF;  // a text's first unit: no value
constexpr std::size_t AOC_WRITE_PAYLOAD = 66;

// Sub-blocks of 0x14 and 0x19 code 17: {id, spare, length, second length,
// UCS-2 BE text(s), each followed by length mod 4 pad bytes}.
constexpr std::uint8_t AOC_SB_LAST_CALL = 0x20;
constexpr std::uint8_t AOC_SB_METER = 0x21;
constexpr std::uint8_t AOC_SB_LIMIT = 0x22;
constexpr std::uint8_t AOC_SB_TARIFF = 0x23;   // currency, then price per unit
constexpr std::uint8_t AOC_SB_IDLE = 0x24;     // the idle indicator's value
constexpr std::uint8_t AOC_SB_NO_VALUES = 0x25;

// Change codes of 0x19.
constexpr std::uint8_t AOC_CHANGE_VALUES = 17;
constexpr std::uint8_t AOC_CHANGE_LIMIT_SET = 21;
constexpr std::uint8_t AOC_CHANGE_LIMIT_CLEARED = 22;
constexpr std::uint8_t AOC_CHANGE_CURRENCY = 23;
constexpr std::uint8_t AOC_CHANGE_UNITS = 24;

// The start-table entry's create function: registers the server under
// `object` with resource 7; null when it could not be registered.
void* AocServer_create(std::uint16_t object);

// Direct access to the card from the upper layer: the read of any file by
// its path (request 0x126A, for SimRead) and the forwarding of a raw
// command APDU (request 0x1269, for APDU). Both answer with a data record
// (sim_upl_data_record of sim_msg.h) whose data block and the record the
// receiver frees.
//
// The requests come from other tasks: the path, offsets and length are
// taken only from the request's fields, and the APDU's bytes only up to its
// given length.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Codes posted with event 0x127F ----
constexpr std::uint8_t UPL_READ_OK = 1, UPL_READ_FAILED = 28, UPL_READ_NO_FILE = 69, UPL_READ_NOT_READ = 36;
// ---- Codes posted with event 0x127D ----
constexpr std::uint16_t UPL_APDU_ERROR = 680, UPL_APDU_TIMEOUT = 681, UPL_APDU_NO_CARD = 682,
                        UPL_APDU_OTHER = 683, UPL_APDU_OK = 684, UPL_APDU_BAD_LENGTH = 685;

// The APDU cases by the command's length (0 when the length fits none).
struct UplApduCase {
    std::uint8_t number;     // 1 to 4
    std::uint8_t data_length;
    std::uint8_t le;         // 0 when none
};
UplApduCase upl_apdu_case(const std::uint8_t* apdu, std::size_t length);

// The data record's bytes for an answer the link layer copied (procedure
// byte, data, SW1 SW2; or SW1 SW2 alone): the data after the procedure
// byte, cut to `le` bytes when `le` is non-zero, then SW1 SW2. Returns the
// count written to `out` (room for `length` bytes).
std::size_t upl_apdu_answer_bytes(const std::uint8_t* answer, std::size_t length, std::uint8_t le,
                                  std::uint8_t* out);

// 0x126A: the path (four big-endian ids, 0 or 0xFFFF end it), the offset
// bytes and the length; event 0x127F. 628, or 660 when the card is gone.
std::uint16_t upl_path_read(const std::uint8_t* path, std::uint8_t offset_high, std::uint8_t offset_low,
                            std::uint16_t length);
// 0x1269: the APDU's `length` bytes (taken over and freed here); event
// 0x127D. 628, or 660 when the card is gone.
std::uint16_t upl_apdu_send(std::uint8_t* apdu, std::uint16_t length);

// Runs one of the two requests from its message block; `handled` false for
// another id.
std::uint16_t upl_direct_request(void* message, bool* handled);

// The user-settings messages of the info server (resource 0x1B): read all
// settings (0x02 with byte 2 = 1), read selected settings (0x02), write
// settings (0x04), select the active set (0x0F), the settings indication
// (0x06) and the settings record set's factory-reset hook. Each operation
// takes a request payload and answers the reply payload; every count and
// sub-block is read only inside the payload.
//
// Settings sub-block (id 0x47): {0x47, length, index, pair count n, n pairs
// {field type, value}}; the sub-blocks built here pad the pairs with zero
// pairs up to the next multiple of 4 above n.
#pragma once

#include <cstdint>
#include <vector>

#include "pmm_defrec.h"

constexpr std::uint8_t USER_SETTINGS_READ_REQ = 0x02;
constexpr std::uint8_t USER_SETTINGS_READ_RESP = 0x03;
constexpr std::uint8_t USER_SETTINGS_WRITE_REQ = 0x04;
constexpr std::uint8_t USER_SETTINGS_WRITE_RESP = 0x05;
constexpr std::uint8_t USER_SETTINGS_IND = 0x06;
constexpr std::uint8_t USER_SETTINGS_SELECT_REQ = 0x0F;
constexpr std::uint8_t USER_SETTINGS_SELECT_RESP = 0x10;
constexpr std::uint8_t USER_SETTINGS_SB = 0x47;
constexpr std::size_t USER_SETTINGS_READ_ALL_SIZE = 168;

// 0x02: byte 2 = 1 reads all, otherwise the fields the sub-blocks name.
std::vector<std::uint8_t> user_settings_read_msg(const std::uint8_t* request, std::uint32_t length);
// The read-all result {tid, id, status, count, sub-blocks}, 168 bytes.
std::vector<std::uint8_t> user_settings_read_all(std::uint8_t tid, std::uint8_t id);
// 0x04: {tid, 0x05, status}.
std::vector<std::uint8_t> user_settings_write_msg(const std::uint8_t* request, std::uint32_t length);
// 0x0F: {tid, 0x10, status of the select}.
std::vector<std::uint8_t> user_settings_select_msg(const std::uint8_t* request, std::uint32_t length);
// The settings indication sent after a successful write: the read-all
// result with byte 0 = 2, byte 1 = 0x06 and byte 2 = 0.
std::vector<std::uint8_t> user_settings_indication();

// The record set's access hook: a reset (kind 0) selects set 1 and answers
// the select's status (0: done, the group is not cleared); other kinds
// answer 0.
std::uint8_t user_settings_reset_hook(std::uint8_t kind, pmm_defrec_request* request);

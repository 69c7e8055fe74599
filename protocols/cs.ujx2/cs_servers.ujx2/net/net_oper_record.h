// The network server's sub-block lists and operator records: the walk over
// a message's sub-blocks, the pieces an operator record travels in
// (NET_SB_OPER_DATA and its continuations), the PLMN of a stored record's
// key, and the field test's item records.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint8_t NET_SB_PLMN = 12;
constexpr std::uint8_t NET_SB_OPER_DATA = 26;
constexpr std::uint8_t NET_SB_OPER_DATA_CONT = 29;
constexpr std::size_t NET_OPER_FIRST_PIECE = 244;
constexpr std::size_t NET_OPER_CONT_PIECE = 248;
constexpr std::size_t NET_OPER_MAX_CONT_PIECES = 253;
constexpr std::uint16_t NET_FIELD_TEST_CHANNEL_ITEM = 0x1304;

// The `nth` (from 0) sub-block with `id` among `count` sub-blocks from
// `first` within `room` bytes; null when none. A length of 0, one that is
// not a multiple of 4 or one passing the room ends the walk.
const std::uint8_t* net_sb_find(const std::uint8_t* first, std::size_t room, std::uint8_t count, std::uint8_t id,
                                unsigned nth = 0);

struct NET_OPER_RECORD {
    std::uint8_t attribute1, attribute2, attribute3, kind;
    std::uint16_t length;
    const std::uint8_t* data;
};

// Writes the record's pieces into `out` (`room` bytes); returns the bytes
// written and their count, 0 when they do not fit or would need more than
// 253 continuation pieces.
std::size_t net_oper_record_pieces(const NET_OPER_RECORD& record, std::uint8_t* out, std::size_t room,
                                   std::uint8_t* count);
// The data of a set request's pieces into a new phone OS block of the
// total length (zero where pieces are missing); the caller frees it. Null
// with a total of 0 (no data) or without a first piece. Each piece gives
// at most what its sub-block holds and the total still lacks.
std::uint8_t* net_oper_record_gather(const std::uint8_t* first, std::size_t room, std::uint8_t count,
                                     NET_OPER_RECORD* record);

// The PLMN of a stored key.
void net_oper_key_to_plmn(std::uint16_t mcc, std::uint16_t mnc, std::uint8_t* plmn);

// A field test text item record ("CH: " and the channel, or "OFF"), or the
// unknown-item record; returns the bytes written (at most 132).
std::size_t net_field_test_item(std::uint16_t item, std::uint8_t* out);

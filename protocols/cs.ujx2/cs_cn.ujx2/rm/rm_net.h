// The radio-resource side's reports to the network server: RM blocks with
// their sub-blocks, sent as phone OS messages to CS_MAIN_TASK. It keeps the
// mobile's current network record and reports a registration status (block
// 1) whenever that record changes. Runs in its caller's task.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gsm_lib.h"

constexpr std::uint8_t RM_BLOCK_LAYER = 10;
constexpr std::uint8_t CS_MAIN_TASK_ID = 34;

// Block ids.
constexpr std::uint16_t RM_NET_CS_CONTROL_RESP = 0;
constexpr std::uint16_t RM_NET_REG_STATUS_IND = 1;
constexpr std::uint16_t RM_NET_SELECT_CNF = 2;
constexpr std::uint16_t RM_NET_SELECT_MODE_CNF = 3;
constexpr std::uint16_t RM_NET_SEARCH_CNF = 4;
constexpr std::uint16_t RM_NET_SEARCH_CANCEL_CNF = 5;
constexpr std::uint16_t RM_NET_INFO_CNF = 7;
constexpr std::uint16_t RM_NET_SIGNAL_IND = 8;  // cause: level, extra: quality
constexpr std::uint16_t RM_NET_CS_DATA_INIT_IND = 14;
constexpr std::uint16_t RM_NET_SERVICE_CNF = 15;

// Sub-block ids.
constexpr std::uint8_t NET_SB_REG_STATUS = 0;
constexpr std::uint8_t NET_SB_SEARCH_ITEM = 1;
constexpr std::uint8_t NET_SB_CELL = 9;
constexpr std::uint8_t NET_SB_PLMN_INFO = 11;
constexpr std::uint8_t NET_SB_SERVICE_EXTRA = 15;

// A block to the network server (phone OS memory; the server frees it, its
// data and its extra data).
struct RM_BLOCK {
    std::uint8_t one;    // 1
    std::uint8_t layer;  // RM_BLOCK_LAYER
    std::uint16_t id;
    std::uint8_t transaction;
    std::uint8_t count;   // sub-blocks
    std::uint16_t length; // bytes of data
    std::uint8_t* data;
    std::uint16_t* extra_data;  // block 4: one location area code per network
    std::uint8_t cause;   // block 18: the PLMN in cause, extra and spare[0]
    std::uint8_t extra;
    std::uint8_t spare[2];
};
static_assert(offsetof(RM_BLOCK, data) == 8 && offsetof(RM_BLOCK, extra_data) == 16);

// The network record (18 bytes).
constexpr std::size_t RM_RECORD_BYTES = 18;
enum RmRecordByte : std::size_t {
    RM_REC_NO_CELL = 0,   // 0 in a cell, 1 none
    RM_REC_MODE = 1,
    RM_REC_STATUS = 2,
    RM_REC_PLMN = 3,      // 3 bytes
    RM_REC_LAC = 6,       // 2 bytes
    RM_REC_CELL_ID = 8,   // 2 bytes
    RM_REC_BAND = 10,
    RM_REC_VALUE_B = 11,
    RM_REC_VALUE_C = 12,
    RM_REC_VALUE_A = 13,
    RM_REC_VALUE_D = 14,
    RM_REC_VALUE_E = 15,
    RM_REC_EXTRA_FLAG = 16,
    RM_REC_EXTRA = 17,
};
struct RM_NET_RECORD {
    std::uint8_t bytes[RM_RECORD_BYTES];
};

// One network found by a search.
struct RM_FOUND_NETWORK {
    std::uint8_t plmn[3];
    std::uint8_t lac[2];
    std::uint8_t band;     // band bits
    std::uint8_t item;
    std::uint8_t value_a;  // 0: the SIM name may stand for it
    std::uint8_t index;
    RM_FOUND_NETWORK* next;
};

// Where the names of the sub-blocks come from: the network server's
// operator names once it runs; none gives empty names.
struct RmNetNameSource {
    // The name text of a PLMN into `out` (at most `room` characters).
    std::uint16_t (*plmn_name)(const std::uint8_t* plmn, gsm_ucs2* out, std::uint16_t room);
    // The SIM's name string, or null.
    const gsm_ucs2* (*sim_name)();
    // The operator tables' UCS-2 name of a PLMN (the second name), or 0.
    std::uint16_t (*table_name)(const std::uint8_t* plmn, gsm_ucs2* out, std::uint16_t room);
};
void rm_net_name_source_set(const RmNetNameSource* source);

RM_BLOCK* rm_block_new(std::uint16_t id, std::uint8_t transaction);
void rm_block_send(RM_BLOCK* block);
// Frees a block with its data (the receiver's part; tests).
void rm_block_free(RM_BLOCK* block);
// Tests: blocks go to `sink` instead of CS_MAIN_TASK (null: the task).
void rm_block_sink_set(void (*sink)(RM_BLOCK* block));

// The RM cause as a block cause.
std::uint8_t rm_net_cause(std::uint8_t rm_cause);

void rm_net_search_result(std::uint8_t transaction, std::uint8_t rm_cause, RM_FOUND_NETWORK* chain);
// Block 2 with `cause` as the selection answer gives it; with cause 0 the
// selected network becomes the current record (in a cell, registered).
void rm_net_select_result(std::uint8_t transaction, std::uint8_t cause, RM_NET_RECORD* record);
void rm_net_reg_status(RM_NET_RECORD* record);
void rm_net_cs_control_resp(std::uint8_t transaction, std::uint8_t cause);
void rm_net_search_cancel(std::uint8_t transaction, std::uint8_t cause);
void rm_net_info(std::uint8_t transaction, std::uint8_t cause);
void rm_net_service(std::uint8_t transaction, std::uint8_t cause, std::uint8_t value);
void rm_net_cs_data_init();

// The current record, and its updates.
const RM_NET_RECORD& rm_net_current();
void rm_net_reset();
void rm_net_report_again();
// Tests: the current record back to all zero.
void rm_net_clear_for_test();

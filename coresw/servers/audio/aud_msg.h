// The audio server's messages (resource 0x0B): byte 0 the transaction id,
// byte 1 the message id, big-endian 16-bit fields. Lengths are the whole
// payload's, both leading bytes included.
#pragma once

#include <cstdint>

constexpr std::uint8_t AUD_RESOURCE = 0x0B;
constexpr std::uint16_t AUD_SERVER_OBJECT = 0x33;

// ---- Requests and their answers ----
constexpr std::uint8_t AUD_LAYER_CREATE_REQ = 0x00;
constexpr std::uint8_t AUD_LAYER_CREATE_RESP = 0x01;
constexpr std::uint8_t AUD_LAYER_CREATE_FAIL_RESP = 0x02;
constexpr std::uint8_t AUD_LAYER_CREATED_IND = 0x03;
constexpr std::uint8_t AUD_LAYER_DELETE_REQ = 0x04;
constexpr std::uint8_t AUD_LAYER_DELETE_RESP = 0x05;
constexpr std::uint8_t AUD_LAYER_DELETE_FAIL_RESP = 0x06;
constexpr std::uint8_t AUD_LAYER_DELETED_IND = 0x07;
constexpr std::uint8_t AUD_GROUP_LIST_REQ = 0x08;
constexpr std::uint8_t AUD_GROUP_LIST_ALL_RESP = 0x09;
constexpr std::uint8_t AUD_GROUP_LIST_RESP = 0x0A;
constexpr std::uint8_t AUD_GROUP_INFO_REQ = 0x0B;
constexpr std::uint8_t AUD_GROUP_INFO_RESP = 0x0C;
constexpr std::uint8_t AUD_GROUP_INFO_TABLE_RESP = 0x0D;
constexpr std::uint8_t AUD_GROUP_INFO_FAIL_RESP = 0x0E;
constexpr std::uint8_t AUD_LAYER_LIST_REQ = 0x0F;
constexpr std::uint8_t AUD_LAYER_LIST_RESP = 0x10;
constexpr std::uint8_t AUD_ATTRIBUTE_GET_REQ = 0x11;
constexpr std::uint8_t AUD_ATTRIBUTE_GET_RESP = 0x12;
constexpr std::uint8_t AUD_ATTRIBUTE_GET_FAIL_RESP = 0x13;
constexpr std::uint8_t AUD_ATTRIBUTE_SET_REQ = 0x14;
constexpr std::uint8_t AUD_ATTRIBUTE_SET_RESP = 0x15;
constexpr std::uint8_t AUD_ATTRIBUTE_SET_FAIL_RESP = 0x16;
constexpr std::uint8_t AUD_ATTRIBUTE_CHANGED_IND = 0x17;
constexpr std::uint8_t AUD_ATTRIBUTE_RELEASE_REQ = 0x19;
constexpr std::uint8_t AUD_ATTRIBUTE_RELEASE_RESP = 0x1A;
constexpr std::uint8_t AUD_ATTRIBUTE_RELEASE_FAIL_RESP = 0x1B;
constexpr std::uint8_t AUD_TEST_LOOP_START_REQ = 0x1C;
constexpr std::uint8_t AUD_TEST_LOOP_START_RESP = 0x1D;
constexpr std::uint8_t AUD_TEST_LOOP_START_FAIL_RESP = 0x1E;
constexpr std::uint8_t AUD_TEST_LOOP_STOP_REQ = 0x1F;
constexpr std::uint8_t AUD_TEST_LOOP_STOP_RESP = 0x20;
constexpr std::uint8_t AUD_TEST_LOOP_STOP_FAIL_RESP = 0x21;
constexpr std::uint8_t AUD_HW_STATUS_IND = 0x22;
constexpr std::uint8_t AUD_COMMON_MESSAGE = 0xF0;

constexpr std::uint8_t AUD_HW_STATUS_READY = 0;
constexpr std::uint8_t AUD_HW_STATUS_BUSY = 1;

// Request lengths: the bytes up to and including the last field the server
// reads (a shorter request is refused; trailing filler may be left off).
constexpr std::uint32_t AUD_LAYER_CREATE_REQ_LEN = 3;
constexpr std::uint32_t AUD_LAYER_DELETE_REQ_LEN = 3;
constexpr std::uint32_t AUD_GROUP_INFO_REQ_LEN = 3;
constexpr std::uint32_t AUD_ATTRIBUTE_GET_REQ_LEN = 4;
constexpr std::uint32_t AUD_ATTRIBUTE_SET_REQ_LEN = 8;  // then n entries of 8 bytes
constexpr std::uint32_t AUD_ATTRIBUTE_RELEASE_REQ_LEN = 5;
constexpr std::uint32_t AUD_TEST_LOOP_START_REQ_LEN = 8;
constexpr std::uint32_t AUD_TEST_LOOP_STOP_REQ_LEN = 3;
constexpr std::uint32_t AUD_SET_ENTRY_LEN = 8;
constexpr std::uint32_t AUD_SET_ENTRY_LONG_LEN = 140;  // attribute 0 of group 2

// Failure reasons.
constexpr std::uint8_t AUD_REASON_CLIENT_TYPE = 0;
constexpr std::uint8_t AUD_REASON_NO_LAYER_ID = 1;
constexpr std::uint8_t AUD_REASON_NO_SUCH_LAYER = 2;
constexpr std::uint8_t AUD_REASON_GROUP = 3;
constexpr std::uint8_t AUD_REASON_ATTRIBUTE = 4;
constexpr std::uint8_t AUD_REASON_ALL_REJECTED = 5;
constexpr std::uint8_t AUD_REASON_NOT_TEST_STATE = 6;
constexpr std::uint8_t AUD_REASON_NO_LOOP = 7;
constexpr std::uint8_t AUD_REASON_NOT_RUNNING = 6;

// Set operations and result codes.
constexpr std::uint8_t AUD_OP_SET = 0, AUD_OP_ADD = 1, AUD_OP_SUB = 2, AUD_OP_OR = 3, AUD_OP_AND = 4;
constexpr std::uint8_t AUD_RESULT_REJECTED = 0, AUD_RESULT_NO_CHANGE = 1, AUD_RESULT_ACCEPTED = 2,
                       AUD_RESULT_CLIPPED_MAX = 3, AUD_RESULT_CLIPPED_MIN = 4;

constexpr std::uint8_t AUD_GROUP_ALL = 8;
constexpr std::uint8_t AUD_ATTRIBUTE_ALL = 13;

// Common messages (id 0xF0, byte 2 the sub-id).
constexpr std::uint8_t AUD_COMMON_NOT_IDENTIFIED = 0x01;
constexpr std::uint8_t AUD_COMMON_VERSION_REQ = 0x02;
constexpr std::uint8_t AUD_COMMON_VERSION_RESP = 0x03;
constexpr std::uint8_t AUD_COMMON_MONITOR_START_REQ = 0x04;
constexpr std::uint8_t AUD_COMMON_MONITOR_REPORT = 0x05;
constexpr std::uint8_t AUD_COMMON_MONITOR_STOP_REQ = 0x08;
constexpr std::uint8_t AUD_COMMON_MONITOR_STOP_RESP = 0x09;
constexpr std::uint8_t AUD_COMMON_IF_VERSION_REQ = 0x12;
constexpr std::uint8_t AUD_COMMON_IF_VERSION_RESP = 0x13;
constexpr std::uint16_t AUD_MONITOR_FIRST_ITEM = 0x01A0;
constexpr unsigned AUD_MONITOR_ITEMS = 8;

// ---- Attribute groups and indexes ----
constexpr std::uint8_t AUD_GROUP_MIC = 0, AUD_GROUP_VOL = 1, AUD_GROUP_DTMF = 3, AUD_GROUP_TON = 4,
                       AUD_GROUP_PATH = 5, AUD_GROUP_MODE = 6, AUD_GROUP_G7 = 7;
constexpr unsigned AUD_GROUPS = 8;
constexpr unsigned AUD_ATTRIBUTES = 34;

// Positions in the current-attribute table (group start + index).
enum AudAttribute : std::uint8_t {
    MIC_LEV = 0, MIC_GAIN = 1,
    VOL_LEV = 2, VOL_GAIN = 3,
    DTMF_ON = 4, DTMF_DIGIT = 5, DTMF_LEV = 6,
    TON_ON1 = 7, TON_FREQ1 = 8, TON_LEV1 = 9, TON_ON2 = 10, TON_FREQ2 = 11, TON_LEV2 = 12,
    TON_ON3 = 13, TON_FREQ3 = 14, TON_LEV3 = 15, TON_ON4 = 16, TON_FREQ4 = 17, TON_LEV4 = 18, TON_MODE = 19,
    PATH_UL = 20, MIC_INPUT = 21, MIC_ON = 22, PATH_MIC_FORCED = 23, TON_PATH = 24, TON_ROUTE = 25,
    PATH_DL = 26, PATH_TONE_FORCED = 27, EAR_ON = 28, EAR_OUTPUT = 29,
    GAIN_TABLE = 30, AUD_MODE = 31,
    G7_LEV = 32, G7_GAIN = 33,
};
constexpr std::uint8_t kAudGroupStart[AUD_GROUPS] = {0, 2, 2, 4, 7, 20, 30, 32};
constexpr std::uint8_t kAudGroupCount[AUD_GROUPS] = {2, 2, 0, 3, 13, 10, 2, 2};

// Client types 1 to 10; 10 is the shared volume-control layer.
constexpr std::uint8_t AUD_CLIENT_VOLUME = 10;
constexpr std::uint8_t AUD_LAYER_IDS = 32;

// Audio modes 0 to 27; the defined ones have per-mode records.
constexpr std::uint8_t AUD_MODES = 28;
constexpr std::uint8_t AUD_MODE_NOT_DEFINED = 0xFF;
constexpr unsigned AUD_DEFINED_MODES = 12;

// The test-loop bits.
constexpr std::uint8_t AUD_LOOP_TONE = 0x10, AUD_LOOP_HF = 0x20, AUD_LOOP_ANALOGUE = 0x08,
                       AUD_LOOP_DIGITAL = 0x04, AUD_LOOP_ACC_DIRECT = 0x02, AUD_LOOP_ACC = 0x01,
                       AUD_LOOP_ACC_PLAIN = 0x40, AUD_LOOP_ALL = 0x7F;

// Messages the server sends to others.
constexpr std::uint8_t AUD_ACC_RESOURCE = 0x1C;
constexpr std::uint8_t AUD_ENERGY_RESOURCE = 0x17;
constexpr std::uint8_t AUD_PHONE_STATE_RESOURCE = 0x15;
constexpr std::uint8_t AUD_ENERGY_HANDSFREE_REQ = 0x19;

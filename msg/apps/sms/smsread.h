// smsreadApplication: the message reader of the messaging applications.
//
// It shows one text message, or a list of message details the starter has
// prepared, and tells its owner which way the user left it. Four start
// events choose four modes, each with its own argument record (the
// starter's, read when the event arrives) and its own result event whose
// record becomes the owner's (freed with the free function beside it):
//
//   0x8841 a received message in an SMS server sub-block -> 0x8846
//   0x8842 a message stored in the SMS memory            -> 0x8847
//   0x8843 a prepared item list                          -> 0x8848
//   0x8844 a message the starter holds                   -> 0x8849
//
// 0x8840 from the owner closes the reader without a result (at once while
// the message is shown, once loading is done while it loads). One instance
// at a time: the create function gives null while one lives. UI task only.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

struct SmsMessage;
struct ItemList;

// ---- Events ----
constexpr std::uint16_t SMSREAD_CLOSE = 0x8840;            // owner: close without a result
constexpr std::uint16_t SMSREAD_START_SUBBLOCK = 0x8841;   // SmsreadSubblockParams*
constexpr std::uint16_t SMSREAD_START_STORED = 0x8842;     // SmsreadStoredParams*
constexpr std::uint16_t SMSREAD_START_LIST = 0x8843;       // SmsreadListParams*
constexpr std::uint16_t SMSREAD_START_MESSAGE = 0x8844;    // SmsreadMessageParams*
constexpr std::uint16_t SMSREAD_ITEM_CHANGED = 0x8845;     // to the owner: the new item index
constexpr std::uint16_t SMSREAD_ANSWER_SUBBLOCK = 0x8846;  // SmsreadSubblockResult*
constexpr std::uint16_t SMSREAD_ANSWER_STORED = 0x8847;    // SmsreadResult*
constexpr std::uint16_t SMSREAD_ANSWER_LIST = 0x8848;      // SmsreadOutcome*
constexpr std::uint16_t SMSREAD_ANSWER_MESSAGE = 0x8849;   // SmsreadOutcome*
constexpr std::uint16_t SMSREAD_END = 0x8460;              // ends a reader without a result

// ---- Answers (the first byte of every result record) ----
constexpr std::uint8_t SMSREAD_EXIT_A = 1;       // label A
constexpr std::uint8_t SMSREAD_EXIT_B = 2;       // label B
constexpr std::uint8_t SMSREAD_EXIT_BACK = 3;    // back, or the wait note ended
constexpr std::uint8_t SMSREAD_EXIT_NOTIFY = 4;  // the end key, where allowed
constexpr std::uint8_t SMSREAD_EXIT_C = 5;       // label C
constexpr std::uint8_t SMSREAD_EXIT_CLOSED = 255;  // closed by the owner: never reported

// Label texts are text references: a text id or a UCS-2 string pointer;
// 0 means "no such exit".

// ---- Start records ----

// 0x8841: a received message. `subblock` holds one SMS server sub-block of
// `length` bytes (the reader reads no byte past it).
struct SmsreadSubblockParams {
    const std::uint8_t* subblock;
    std::uint16_t length;
    std::uint16_t text_size;  // 0: message setting 7
    OocWord label_c;
};

// 0x8842: a stored message, by memory and location.
struct SmsreadStoredParams {
    std::uint16_t location;
    std::uint8_t memory;
    std::uint8_t layout;      // 1 to 6
    std::uint16_t text_size;  // 0: message setting 7
    std::uint8_t given_first;  // non-zero: the given name is the header whatever else is known
    std::uint8_t no_end_key;   // zero: the end key leaves with answer 4
    std::uint8_t hand_over;    // 1: the result hands the message read to the owner
    OocWord label_a;
    OocWord label_b;
    OocWord label_c;
    OocWord given_name;
};

// 0x8843: a prepared item list (stays the starter's).
struct SmsreadListParams {
    std::uint8_t no_wrap;       // non-zero: no wrap-around between the first and last item
    std::uint8_t report_items;  // non-zero: item changes reported with 0x8845
    std::uint8_t selection;     // non-zero: the selection variant of the panel
    std::uint8_t first_item;
    std::uint8_t end_key;       // 1: the end key leaves with answer 4
    const ItemList* items;
    OocWord label_a;
    OocWord label_b;
    OocWord label_c;
    OocWord header;
};

// 0x8844: a message the starter holds (copied at the start).
struct SmsreadMessageParams {
    std::uint8_t layout;       // 1 to 6
    std::uint8_t given_first;  // non-zero: the given name is the header
    std::uint8_t no_end_key;   // zero: the end key leaves with answer 4
    std::uint16_t text_size;   // 0: message setting 7
    OocWord label_a;
    OocWord label_c;
    const SmsMessage* message;
    OocWord given_name;
};

// ---- Result records (the owner's once received) ----

// 0x8846.
struct SmsreadSubblockResult {
    std::uint8_t answer;
    ucs2_char* header;  // a copy of the header shown, or null
};
void smsread_subblock_result_free(SmsreadSubblockResult* result);

// 0x8847.
struct SmsreadResult {
    std::uint8_t answer;
    ucs2_char* header;     // a copy of the header shown, or null
    SmsMessage* message;   // the message read when handed over, else null
};
// Frees the result with its header and message; nothing for null.
void smsread_result_free(SmsreadResult* result);

// 0x8848 and 0x8849.
struct SmsreadOutcome {
    std::uint8_t answer;
};
void smsread_outcome_free(SmsreadOutcome* result);

// The reader, owned by `owner` (object number `object`, 0 a free one);
// null while another reader lives.
void* smsreadApplication_create(OocWord object, void* owner);

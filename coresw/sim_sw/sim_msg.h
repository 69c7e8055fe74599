// The messages between the three SIM tasks: the SIM server task (46, the
// server and its services), the SIM upper layer (44, the card command
// sequences) and the SIM link layer (45, T=0 with the card).
//
// Four kinds travel between them:
//  1. requests to the upper layer: memory blocks whose first 16-bit word is
//     a message id from 0x1195 up, one record per id below, built by the
//     send functions here on behalf of the services;
//  2. simple events from the upper layer to the server task (a few to the UI
//     task): CM_SimpleEvent blocks that the receiving task frees and
//     delivers to the objects subscribed to the id;
//  3. link-layer records: the card commands and control requests of the
//     upper layer to the link layer, with the exchange that waits for their
//     answers (sim_l2_cmd.h);
//  4. a few constant 2-byte messages (id only).
//
// In-process records carry pointers, so every field that holds one is
// pointer-sized; byte fields keep their positions relative to each other.
// Ownership: the upper layer frees every request after handling it, and the
// copies the sender made for it (number and alpha copies of 0x11AE and
// 0x11B2, the record of 0x11B9 with its two copies); answer buffers stay the
// sender's; constant messages are handed to the OS free, which ignores them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SimTypes.h"
#include "cm_taskloop.h"
#include "sim_cause.h"
#include "upl_atk_envelope.h"

// ---- Tasks ----

constexpr std::uint8_t SIM_UPL_TASK = 44;
constexpr std::uint8_t SIM_L2_TASK = 45;
constexpr std::uint8_t SIM_SERVER_TASK = 46;
constexpr std::uint8_t SIM_UI_TASK = 28;

// OS timers of the SIM tasks.
constexpr std::uint16_t SIM_CONTACT_LOST_TIMER = 150;
constexpr std::uint16_t SIM_ALIVE_TIMER = 151;
constexpr std::uint16_t SIM_LWL_TIMER = 152;
constexpr std::uint16_t SIM_TIMER = 153;

// The semaphore a synchronous request holds its sender on.
constexpr std::uint8_t SIM_SYNC_SEMAPHORE = 77;

// ---- Message ids on the upper layer's queues ----

enum sim_upl_msg_id : std::uint16_t {
    SIM_MSG_CARD_LOST = 0x001F,         // link layer -> upper layer, fast queue, constant
    SIM_MSG_PRESENCE_POLL = 42,         // upper layer's own fast queue
    SIM_UPL_PIN_VERIFY = 0x1195,        // sim_upl_code_req
    SIM_UPL_PIN_CHANGE = 0x1196,        // sim_upl_code_change_req
    SIM_UPL_PIN_DISABLE = 0x1197,       // sim_upl_code_req
    SIM_UPL_PIN_ENABLE = 0x1198,        // sim_upl_code_req
    SIM_UPL_PIN_UNBLOCK = 0x1199,       // sim_upl_code_change_req
    SIM_UPL_START = 0x119A,             // constant
    SIM_UPL_STOP = 0x119B,              // constant
    SIM_UPL_LOCATION_WRITE_BACK = 0x119C,  // sim_upl_byte_req (0 cache, 1 CommonGSM)
    SIM_UPL_GSM_AUTH = 0x119D,          // sim_upl_challenge_req
    SIM_UPL_SMS_STORAGE = 0x119F,       // sim_upl_byte_req
    SIM_UPL_SMS_STATUS_READ = 0x11A1,   // sim_upl_byte_req
    SIM_UPL_SMS_STATUS_SET = 0x11A2,    // sim_upl_byte_req
    SIM_UPL_PIN2_VERIFY = 0x11A6,       // sim_upl_code_req
    SIM_UPL_PIN2_CHANGE = 0x11A7,       // sim_upl_code_change_req
    SIM_UPL_PIN2_UNBLOCK = 0x11A8,      // sim_upl_code_change_req
    SIM_UPL_ACM_INCREASE = 0x11A9,      // sim_upl_value_req
    SIM_UPL_ACM_SET = 0x11AA,           // sim_upl_value_req
    SIM_UPL_ACM_MAX_SET = 0x11AB,       // sim_upl_value_req
    SIM_UPL_PUCT_SET = 0x11AC,          // sim_upl_puct_req
    SIM_UPL_MSISDN_WRITE = 0x11AE,      // sim_upl_number_req
    SIM_UPL_MSISDN_READ = 0x11AF,       // sim_upl_number_req, synchronous
    SIM_UPL_SMSP_WRITE = 0x11B0,        // sim_upl_data_req<46>
    SIM_UPL_SMS_RECORD = 0x11B1,        // sim_upl_pointer_req
    SIM_UPL_MAILBOX_WRITE = 0x11B2,     // sim_upl_number_req
    SIM_UPL_MAILBOX_READ = 0x11B4,      // sim_upl_number_req
    SIM_UPL_FDN_WRITE = 0x11B9,         // sim_upl_record_req, synchronous
    SIM_UPL_FDN_READ = 0x11BA,          // sim_upl_fdn_read_req, synchronous
    SIM_UPL_FDN_ENABLE = 0x11BB,        // constant
    SIM_UPL_FDN_DISABLE = 0x11BE,       // constant
    SIM_UPL_SMS_WRITE = 0x11C0,         // sim_upl_data_req<255>
    SIM_UPL_SHORT_MSG_1 = 0x11E6,       // built elsewhere
    SIM_UPL_SHORT_MSG_2 = 0x11E8,       // built elsewhere
    SIM_UPL_NETWORK_VALUE = 0x11EA,     // sim_upl_value_byte_req
    SIM_UPL_ADN_WRITE = 0x11EF,         // sim_upl_record_req, synchronous
    SIM_UPL_ADN_READ = 0x11F0,          // sim_upl_adn_read_req, synchronous
    SIM_UPL_SHORT_MSG_3 = 0x11FB,       // built elsewhere
    SIM_UPL_INFO_NUM = 0x1201,          // sim_upl_info_num_req
    SIM_UPL_ZIZEZU = 0x120A,            // sim_upl_zizezu_req
    SIM_MSG_PROACTIVE_PENDING = 0x120C,  // link layer: one byte after the id, the length
    SIM_UPL_TOOLKIT = 0x120D,           // constant
    SIM_UPL_TOOLKIT_BYTE = 0x120E,      // sim_upl_byte_req (byte 3 = 0)
    SIM_UPL_SMS_PP = 0x120F,            // sim_upl_data_req<254>
    SIM_UPL_TOOLKIT_1B = 0x121B,        // sim_upl_byte_req
    SIM_UPL_SDN_READ = 0x121D,          // sim_upl_byte_req, synchronous
    SIM_UPL_CELL_ITEM_CHANGED = 0x121E,  // sim_upl_byte_req (type 1..4, index)
    SIM_UPL_PLMN = 0x1224,              // sim_upl_byte_req
    SIM_UPL_TR_5C = 0x125C,             // sim_upl_byte_req
    SIM_UPL_TR_5D = 0x125D,             // sim_upl_tr_pointer_req
    SIM_UPL_TR_5E = 0x125E,             // sim_upl_byte_req
    SIM_UPL_TR_5F = 0x125F,             // sim_upl_byte_req
    SIM_UPL_TR_60 = 0x1260,             // sim_upl_byte_req
    SIM_UPL_TR_61 = 0x1261,             // sim_upl_tr_pointer_req
    SIM_UPL_TR_62 = 0x1262,             // sim_upl_tr_pointer_req
    SIM_UPL_TR_63 = 0x1263,             // sim_upl_byte3_req
    SIM_UPL_TR_64 = 0x1264,             // sim_upl_byte_req
    SIM_UPL_TR_65 = 0x1265,             // sim_upl_byte_req
    SIM_UPL_TR_66 = 0x1266,             // sim_upl_sms_tr_req
    SIM_UPL_TR_67 = 0x1267,             // sim_upl_tr_two_pointer_req
    SIM_UPL_APDU = 0x1269,              // sim_upl_apdu_req
    SIM_UPL_READ_BY_PATH = 0x126A,      // built by the card read service
    SIM_UPL_TR_6C = 0x126C,             // sim_upl_tr_two_pointer_req
    SIM_UPL_CALL_CONTROL = 0x126D,      // sim_upl_call_control_req
    SIM_UPL_TR_6F = 0x126F,             // sim_upl_byte_req (16-bit value)
    SIM_UPL_GSM_AUTH_2 = 0x127E,        // sim_upl_challenge_req
    SIM_MSG_PROACTIVE_FETCH = 4620,     // = 0x120C
};

// ---- Records of the requests to the upper layer ----

// The head of every request: its message id, host order.
struct sim_upl_msg {
    std::uint16_t id;
};

// The longest code (PIN, PUK) and its field: the digits and a terminator.
constexpr std::size_t SIM_CODE_DIGITS = 8;
constexpr std::size_t SIM_CODE_FIELD = 9;

// 0x1195, 0x1197, 0x1198, 0x11A6: one code, zero-terminated.
struct sim_upl_code_req {
    std::uint16_t id;
    char code[10];
};
static_assert(sizeof(sim_upl_code_req) == 12 && offsetof(sim_upl_code_req, code) == 2);

// 0x1196, 0x1199, 0x11A7, 0x11A8: the old (or unblocking) code and the new one.
struct sim_upl_code_change_req {
    std::uint16_t id;
    char old_code[SIM_CODE_FIELD];
    char new_code[SIM_CODE_FIELD];
};
static_assert(sizeof(sim_upl_code_change_req) == 20 && offsetof(sim_upl_code_change_req, new_code) == 11);

// Requests of up to two bytes after the id (0x119C, 0x119F, 0x11A1, 0x11A2,
// 0x120E, 0x121B, 0x121D, 0x121E, 0x1224, 0x125C, 0x125E to 0x1260, 0x1264,
// 0x1265) and of a 16-bit value (0x126F: `value` over both bytes).
struct sim_upl_byte_req {
    std::uint16_t id;
    union {
        std::uint8_t bytes[2];
        std::uint16_t value;
    };
};
static_assert(sizeof(sim_upl_byte_req) == 4);

// 0x1263: three bytes.
struct sim_upl_byte3_req {
    std::uint16_t id;
    std::uint8_t bytes[3];
};

// 0x11EA: a 16-bit value and a byte.
struct sim_upl_value_byte_req {
    std::uint16_t id;
    std::uint16_t value;
    std::uint8_t byte;
};

// 0x119D, 0x127E: the 16-byte authentication challenge.
struct sim_upl_challenge_req {
    std::uint16_t id;
    std::uint8_t rand[16];
};
static_assert(sizeof(sim_upl_challenge_req) == 18);

// 0x11A9, 0x11AA (kind 0 first call meter, 1 second), 0x11AB: a 32-bit value.
struct sim_upl_value_req {
    std::uint16_t id;
    std::uint8_t kind;
    std::uint32_t value;
};
static_assert(sizeof(sim_upl_value_req) == 8 && offsetof(sim_upl_value_req, value) == 4);

// 0x11AC: the price per unit record (currency text of 3 characters and a
// terminator, 16-bit price value, exponent byte).
struct sim_upl_puct_req {
    std::uint16_t id;
    std::uint8_t puct[8];
};

// 0x11AE, 0x11AF (MSISDN), 0x11B2, 0x11B4 (mailbox): a record index and a
// number and an alpha (or name) text. For the writes the two are copies
// that the upper layer frees; for the reads they are the sender's buffers.
struct sim_upl_number_req {
    std::uint16_t id;
    std::uint16_t index;
    std::uint8_t* number;
    std::uint8_t* alpha;
};

// The number record of 0x11B9 and 0x11EF: an index and two copies.
struct sim_number_record {
    std::uint16_t index;
    std::uint8_t* number;
    std::uint8_t* alpha;
};

// 0x11B9 (FDN write), 0x11EF (ADN write), synchronous: the record and the
// result byte's place.
struct sim_upl_record_req {
    std::uint16_t id;
    sim_number_record* record;
    std::uint8_t* result;
};

// 0x11BA (FDN read), synchronous: index, the two buffers, a byte, the result.
struct sim_upl_fdn_read_req {
    std::uint16_t id;
    std::uint16_t index;
    std::uint8_t* number;
    std::uint8_t* alpha;
    std::uint8_t value;
    std::uint8_t* result;
};

// 0x11F0 (ADN read), synchronous: as 0x11BA with the result before the byte.
struct sim_upl_adn_read_req {
    std::uint16_t id;
    std::uint16_t index;
    std::uint8_t* number;
    std::uint8_t* alpha;
    std::uint8_t* result;
    std::uint8_t value;
};

// 0x11B1: a pointer to the short-message record.
struct sim_upl_pointer_req {
    std::uint16_t id;
    void* pointer;
};

// 0x11B0 (46 bytes), 0x11C0 (255), 0x120F (254): bytes after the id.
template <std::size_t N>
struct sim_upl_data_req {
    std::uint16_t id;
    std::uint8_t data[N];
};
static_assert(offsetof(sim_upl_data_req<46>, data) == 2);

// 0x1201: the information-number request; the 16-bit value and four
// pointers taken from the service's source record.
struct sim_upl_info_num_req {
    std::uint16_t id;
    std::uint16_t value;
    void* pointers[4];
};

// 0x120A: a 16-bit value and two pointers into the source record.
struct sim_upl_zizezu_req {
    std::uint16_t id;
    std::uint16_t value;
    std::uint8_t* first;
    std::uint8_t* second;
};

// 0x125D, 0x1261, 0x1262: up to four bytes and a pointer taken over.
struct sim_upl_tr_pointer_req {
    std::uint16_t id;
    std::uint8_t reserved[2];
    std::uint8_t bytes[4];
    void* pointer;
};

// 0x1267, 0x126C: bytes, a pointer, bytes, a pointer (both taken over).
struct sim_upl_tr_two_pointer_req {
    std::uint16_t id;
    std::uint8_t reserved[2];
    std::uint8_t bytes[3];
    void* first;
    std::uint8_t more[2];
    void* second;
};

// 0x1266: source bytes 0 to 5 and 6 to 87.
struct sim_upl_sms_tr_req {
    std::uint16_t id;
    std::uint8_t head[6];
    std::uint8_t body[82];
};
static_assert(sizeof(sim_upl_sms_tr_req) == 90);

// 0x1269: 8 bytes of the raw APDU request.
struct sim_upl_apdu_req {
    std::uint16_t id;
    std::uint8_t reserved[2];
    std::uint8_t data[8];
};

// The record the events 0x127D (raw APDU) and 0x127F (read by path) carry:
// the data's length and a new block (os_block_dealloc) holding the data,
// null when there is none. The receiver frees the data and the record.
struct sim_upl_data_record {
    std::uint16_t length;
    std::uint8_t* data;
};

// 0x1269 as the APDU service sends it: the command record (pointer-sized),
// whose bytes are a new block that the upper layer frees.
struct sim_upl_apdu_cmd {
    std::uint16_t id;
    std::uint8_t reserved[2];
    sim_upl_data_record command;
};

// 0x126A: a path of up to four 16-bit file ids (big-endian; 0 or 0xFFFF
// ends it), the offset's high byte or record number, its low byte or the
// offset within the record, and the length wanted (host order).
struct sim_upl_path_req {
    std::uint16_t id;
    std::uint8_t path[8];
    std::uint8_t offset_high;
    std::uint8_t offset_low;
    std::uint16_t length;
};
static_assert(sizeof(sim_upl_path_req) == 14);
static_assert(sizeof(sim_upl_apdu_req) == 12 && offsetof(sim_upl_apdu_req, data) == 4);

// 0x126D: the call-control request record (upl_atk_envelope.h; it carries
// pointers, so it is larger than 32 bytes on a 64-bit host).
struct sim_upl_call_control_req {
    std::uint16_t id;
    std::uint8_t reserved[2];
    UplCallControlRequest request;
};

// ---- Flags shared by the link layer, the upper layer and the senders ----
//
// Phone tasks run one at a time, so plain reads and writes of these fields
// need no lock.
struct sim_layer_flags {
    std::uint8_t card_active;     // link layer and upper layer
    std::uint8_t card_reachable;  // link layer and upper layer
    std::uint8_t card_ready;      // upper layer: the card start-up completed
    std::uint8_t never_repeat;    // the next command is not repeated on answer 30
    std::uint8_t command_class;   // of the last command: SIM_CMD_CLASS_*
    std::uint8_t direct_apdu;     // the raw APDU path for this exchange
    std::uint8_t last_ins;        // instruction of the last command sent
    std::uint8_t status_length;   // the STATUS length the upper layer keeps
    std::uint16_t expected_length;       // answer length the last command expects
    std::uint16_t get_response_length;   // SW2 of the last 9F XX / 9E XX
    std::uint16_t current_df;     // the last DF selected (0 none)
    std::uint16_t current_ef;     // the last EF selected (0 none)
    std::uint8_t location_sent;   // 0x119C sent since the flag was cleared
};
extern sim_layer_flags sim_flags;

// Classes of the last command, for the link layer's GET RESPONSE answer.
enum : std::uint8_t {
    SIM_CMD_CLASS_NONE = 0,
    SIM_CMD_CLASS_SELECT_DF = 1,
    SIM_CMD_CLASS_SELECT_EF = 2,
    SIM_CMD_CLASS_GSM_ALGORITHM = 3,
    SIM_CMD_CLASS_INCREASE = 4,
    SIM_CMD_CLASS_SMS_PP = 5,
};

// ---- Sending to the upper layer ----

// Traces the message id (component 0x25) and sends the block to the upper
// layer, waiting while its normal queue is full. The block becomes the
// upper layer's.
void sim_upl_send(void* block);
// A zeroed request block of `size` bytes with the id set; null when no
// memory can be had.
void* sim_upl_alloc(std::uint16_t id, std::size_t size);
// The link layer's card-lost report: traces 0x001F and puts the constant
// message into the upper layer's fast queue.
void sim_upl_card_lost_send();
// The constant 2-byte messages (0x119A, 0x119B, 0x11BB, 0x11BE, 0x120D).
const sim_upl_msg* sim_upl_const_msg(std::uint16_t id);

// The requests of the services. Codes are zero-terminated digit texts of at
// most 8 digits (longer ones are cut); a request that cannot be allocated
// is not sent. Each returns 1 when sent.
int sim_upl_code_send(std::uint16_t id, const char* code);                                 // 0x1195 0x1197 0x1198 0x11A6
int sim_upl_code_change_send(std::uint16_t id, const char* old_code, const char* new_code);  // 0x1196 0x1199 0x11A7 0x11A8
int sim_upl_bytes_send(std::uint16_t id, std::uint8_t b0, std::uint8_t b1);               // two bytes after the id
int sim_upl_value16_send(std::uint16_t id, std::uint16_t value);                          // 0x126F
int sim_upl_challenge_send(std::uint16_t id, const std::uint8_t* rand16);                  // 0x119D 0x127E
int sim_upl_puct_send(const std::uint8_t* puct8);                                           // 0x11AC
int sim_upl_acm_set_send(std::uint8_t kind, const std::uint8_t* value4);                   // 0x11AA
int sim_upl_acm_max_send(std::uint32_t value);                                              // 0x11AB
int sim_upl_number_send(std::uint16_t id, std::uint16_t index, std::uint8_t* number, std::uint8_t* alpha);  // 0x11AE 0x11B2 0x11B4
int sim_upl_network_value_send(std::uint16_t value, std::uint8_t byte);                    // 0x11EA
int sim_upl_data_send(std::uint16_t id, const std::uint8_t* data, std::size_t length);     // 0x11B0 0x11C0 0x120F 0x1269 0x126D
int sim_upl_pointer_send(void* pointer);                                                    // 0x11B1
int sim_upl_info_num_send(std::uint16_t value, void* p0, void* p1, void* p2, void* p3);    // 0x1201
int sim_upl_zizezu_send(std::uint16_t value, std::uint8_t* first, std::uint8_t* second);   // 0x120A

// 0x11A9: the increase of call meter `kind` (0 first, 1 second). Whether the
// data cache holds that meter comes from `meter_held` (the cache's test,
// given by the caller). Not sent: event 0x0722 with 0x6A (meter not held,
// other kind) or 0x81 (increase 0) is posted instead. Returns 1 when sent.
int sim_upl_acm_increase_send(std::uint8_t kind, std::uint32_t increment, int (*meter_held)(std::uint8_t kind));

// 0x119C, the location data written back, is sent by the data cache
// (sim_cache_changed, sim_cache_writeback_request), which keeps its flag.

// ---- Synchronous requests (0x11AF, 0x11B9, 0x11BA, 0x11EF, 0x11F0, 0x121D) ----
//
// While the card is not active nothing is sent: the fallback is returned at
// once (0x11AF and 0x121D post their event with cause 0x80 instead). Else
// the sender takes semaphore 77, sends, and waits on it until the upper
// layer has written the result and called sim_sync_release; it returns the
// result byte (the fallback when the upper layer wrote none).
std::uint8_t sim_sync_msisdn_read(std::uint16_t index, std::uint8_t* number, std::uint8_t* alpha);  // 0x11AF
std::uint8_t sim_sync_fdn_write(sim_number_record* record);                                         // 0x11B9
std::uint8_t sim_sync_fdn_read(std::uint16_t index, std::uint8_t* number, std::uint8_t* alpha, std::uint8_t value);  // 0x11BA
std::uint8_t sim_sync_adn_write(sim_number_record* record);                                         // 0x11EF
std::uint8_t sim_sync_adn_read(std::uint16_t index, std::uint8_t* number, std::uint8_t* alpha, std::uint8_t value);  // 0x11F0
std::uint8_t sim_sync_sdn_read(std::uint8_t record);                                                // 0x121D
// The upper layer, after writing the result: lets the sender go on.
void sim_sync_release();

// ---- Simple events ----

// Event word: the argument count (0 to 3) in bits 15 and 14, the id in 12..0.
constexpr std::uint16_t sim_event_word(std::uint16_t id, unsigned args) {
    return static_cast<std::uint16_t>(((args & 3u) << 14) | (id & 0x1FFFu));
}
// True for the ids that go to the UI task (0x076C, 0x0770, 0x0771, 0x0772,
// 0x0775, 0x077A, 0x077B); the others go to the SIM server task.
bool sim_event_to_ui(std::uint16_t id);
// Allocates a simple event block, fills it and sends it without waiting;
// a full queue loses the event (the block is freed). Returns 1 when queued.
int sim_event_post(std::uint16_t word, SimWord a1 = 0, SimWord a2 = 0, SimWord a3 = 0);

// Simple event ids.
enum sim_event_id : std::uint16_t {
    SIM_EV_PIN_VERIFY = 0x0708,
    SIM_EV_PIN_CHANGE = 0x0709,
    SIM_EV_PIN_DISABLE = 0x070A,
    SIM_EV_PIN_ENABLE = 0x070B,
    SIM_EV_PIN_UNBLOCK = 0x070C,
    SIM_EV_INIT = 0x070D,
    SIM_EV_DISCONNECTED = 0x070E,
    SIM_EV_ERROR = 0x070F,
    SIM_EV_INFO_INIT = 0x0710,
    SIM_EV_SCM_INIT = 0x0711,
    SIM_EV_PIN2_VERIFY = 0x0712,
    SIM_EV_PIN2_CHANGE = 0x0713,
    SIM_EV_PIN2_UNBLOCK = 0x0714,
    SIM_EV_MAILBOX_WRITE = 0x0715,
    SIM_EV_MAILBOX_READ = 0x0716,
    SIM_EV_ACM_SET = 0x0717,
    SIM_EV_ACM_MAX_SET = 0x0718,
    SIM_EV_PUCT_SET = 0x071A,
    SIM_EV_FDN_ENABLE = 0x071B,
    SIM_EV_FDN_DISABLE = 0x071C,
    SIM_EV_FDN_INIT = 0x071D,
    SIM_EV_MSISDN_READ = 0x0720,
    SIM_EV_MSISDN_WRITE = 0x0721,
    SIM_EV_ACM_INCREASE = 0x0722,
    SIM_EV_STATUS_26 = 0x0726,
    SIM_EV_ZIZEZU = 0x0727,
    SIM_EV_INFO_NUM_28 = 0x0728,
    SIM_EV_INFO_NUM_29 = 0x0729,
    SIM_EV_STATUS_2A = 0x072A,
    SIM_EV_STATUS_2D = 0x072D,
    SIM_EV_SMS_6C = 0x076C,
    SIM_EV_SMS_STORAGE = 0x0770,
    SIM_EV_SMS_WRITE = 0x0771,
    SIM_EV_SMS_STATUS = 0x0772,
    SIM_EV_SMS_RECORD = 0x0773,
    SIM_EV_SMSP_WRITE = 0x0774,
    SIM_EV_SMS_75 = 0x0775,
    SIM_EV_SMS_7A = 0x077A,
    SIM_EV_SMS_7B = 0x077B,
    SIM_EV_GSM_AUTH = 0x127A,
    SIM_EV_CARD = 0x127B,
    SIM_EV_LOCATION_WRITTEN = 0x127C,
    SIM_EV_APDU = 0x127D,
    SIM_EV_CARD_READ = 0x127F,
    SIM_EV_ICCID_KNOWN = 0x1281,
    SIM_EV_STOPPED = 0x1290,
    SIM_EV_CALL_CONTROL = 0x1291,
    SIM_EV_PLMN = 0x1292,
    SIM_EV_SDN_READ_OK = 0x14E6,
    SIM_EV_SDN_READ_FAIL = 0x14E7,
    SIM_EV_CACHE_STATE = 0x14E8,
    SIM_EV_PROACTIVE_SESSION_END = 0x1778,
};

// The card events (0x127B with one argument; the word 0x527B): the session
// causes of the SIM cause table.
enum : std::uint8_t {
    SIM_CARD_REACHABLE = 182,  // the retry timer marked the card reachable again
    SIM_CARD_SESSION_DOWN = 183,
    SIM_CARD_CONNECTED = SIMUPL_SIM_CONNECTED_INDICATION,
    SIM_CARD_REMOVED = SIMUPL_REMOVED_INDICATION,
    SIM_CARD_SECOND_REMOVED = SIMUPL_SECOND_SIM_REMOVED,
    SIM_CARD_SECOND_CONNECTED = SIMUPL_SECOND_SIM_CONNECTED,
    SIM_CARD_STARTUP_OK = SIMUPL_INIT_STATUS_OK,
    SIM_CARD_STARTUP_FAILED = SIMUPL_INIT_STATUS_FAIL,
    SIM_CARD_PIN_RIGHTS_LOST = SIMUPL_PIN_RIGHTS_LOST_I,
    SIM_CARD_PIN_RIGHTS_GRANTED = SIMUPL_PIN_RIGHTS_GRANTED_I,
};

// The posters that trace first (component 0x28), one argument, the cause.
void ui_sim_pin_verify_status(std::uint8_t cause);     // 0x0708
void ui_sim_pin_change_status(std::uint8_t cause);     // 0x0709
void ui_sim_pin_disable_status(std::uint8_t cause);    // 0x070A
void ui_sim_pin_enable_status(std::uint8_t cause);     // 0x070B
void ui_sim_unblock_status(std::uint8_t cause);        // 0x070C
void ui_sim_init_status(std::uint8_t cause);           // 0x070D
void ui_sim_error(std::uint8_t cause);                 // 0x070F
void ui_sim_info_init_status(std::uint8_t cause);      // 0x0710, then 0x1281
void ui_sim_scm_init_status(std::uint8_t cause);       // 0x0711
void ui_sim_pin2_verify_status(std::uint8_t cause);    // 0x0712
void ui_sim_pin2_change_status(std::uint8_t cause);    // 0x0713
void ui_sim_pin2_unblock_status(std::uint8_t cause);   // 0x0714
void ui_sim_acm_set_status(std::uint8_t cause);        // 0x0717
void ui_sim_acm_max_set_status(std::uint8_t cause);    // 0x0718
void ui_sim_puct_set_status(std::uint8_t cause);       // 0x071A
void ui_sim_fdn_enable_status(std::uint8_t cause);     // 0x071B
void ui_sim_fdn_disable_status(std::uint8_t cause);    // 0x071C
void ui_sim_fdn_init_status(std::uint8_t cause);       // 0x071D
void ui_sim_acm_increase_status(std::uint8_t cause);   // 0x0722
// 0x070E: the card is gone; the first call after start also counts the
// product item 0x6D (mon_ppc_increment).
void ui_sim_disconnected();
void ui_sim_status_2a();                               // 0x072A, no argument
// The SMS storage events to the UI task (traced first).
void ui_sim_sms_event(std::uint16_t id, SimWord a1, SimWord a2 = 0);  // 0x076C 0x0770..0x0775 0x077A
// The trace-only function (0x280011).
void ui_sim_trace_only();

// The card events of 0x127B, one small function each.
void sim_card_connected();
void sim_card_removed();
void sim_card_startup_status(std::uint8_t ok);  // 1 gives 0xBA, else 0xBB
void sim_card_second_removed();
void sim_card_second_connected();
void sim_card_pin_rights_lost();
void sim_card_pin_rights_granted();

// The card-removed notice: posts the removal (0xB7) once until the card
// start-up completes again and clears the notified flag.
void sim_card_removed_notice();
void sim_card_removed_notice_reset();

// Forget that the first disconnection was reported (a new phone start).
void sim_disconnect_first_reset();

// The upper layer's records to the link layer (card commands and control
// requests), the card exchange that waits for their answers, the answer
// records of the link layer, and the hooks of the character driver to the
// simulated card.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Link-layer record (upper layer -> link layer, task 45) ----

constexpr std::size_t SIM_L2_RECORD_SIZE = 280;
constexpr std::size_t SIM_APDU_HEADER = 5;            // CLA INS P1 P2 P3
constexpr std::size_t SIM_APDU_DATA_MAX = 255;

enum : std::uint8_t {
    SIM_L2_ACTIVATE = 1,
    SIM_L2_DEACTIVATE = 2,
    SIM_L2_COMMAND = 3,
    SIM_L2_CARD_LOST = 13,
    SIM_L2_VOLTAGE_CHECK = 55,
    SIM_L2_SWITCH_3V = 56,
};

// 16-bit id 0, 16-bit length (for a command 5 plus the data length), kind;
// for a command the APDU from byte 5: CLA, INS, P1, P2, P3, data.
struct sim_l2_record {
    std::uint16_t id;
    std::uint16_t length;
    std::uint8_t kind;
    std::uint8_t apdu[SIM_L2_RECORD_SIZE - 5];
};
static_assert(sizeof(sim_l2_record) == SIM_L2_RECORD_SIZE && offsetof(sim_l2_record, apdu) == 5);

constexpr std::uint8_t SIM_CLA_GSM = 0xA0;

// Instructions.
enum : std::uint8_t {
    SIM_INS_SELECT = 0xA4,
    SIM_INS_STATUS = 0xF2,
    SIM_INS_READ_BINARY = 0xB0,
    SIM_INS_UPDATE_BINARY = 0xD6,
    SIM_INS_READ_RECORD = 0xB2,
    SIM_INS_UPDATE_RECORD = 0xDC,
    SIM_INS_SEEK = 0xA2,
    SIM_INS_INCREASE = 0x32,
    SIM_INS_VERIFY_CHV = 0x20,
    SIM_INS_CHANGE_CHV = 0x24,
    SIM_INS_DISABLE_CHV = 0x26,
    SIM_INS_ENABLE_CHV = 0x28,
    SIM_INS_UNBLOCK_CHV = 0x2C,
    SIM_INS_INVALIDATE = 0x04,
    SIM_INS_REHABILITATE = 0x44,
    SIM_INS_RUN_GSM_ALGORITHM = 0x88,
    SIM_INS_GET_RESPONSE = 0xC0,
    SIM_INS_TERMINAL_PROFILE = 0x10,
    SIM_INS_ENVELOPE = 0xC2,
    SIM_INS_FETCH = 0x12,
    SIM_INS_TERMINAL_RESPONSE = 0x14,
};

// True for the card holder verification instructions (their data are codes).
constexpr bool sim_ins_is_chv(std::uint8_t ins) {
    return ins == SIM_INS_VERIFY_CHV || ins == SIM_INS_CHANGE_CHV || ins == SIM_INS_DISABLE_CHV ||
           ins == SIM_INS_ENABLE_CHV || ins == SIM_INS_UNBLOCK_CHV;
}

// The files whose contents are ciphering keys.
constexpr std::uint16_t SIM_EF_KC = 0x6F20;
constexpr std::uint16_t SIM_EF_KC_GPRS = 0x6F52;

// ---- Answers of the link layer (task 45 -> task 44, fast queue) ----
//
// Every answer block starts with its 16-bit code.
enum : std::uint16_t {
    SIM_ANS_OK = 2,
    SIM_ANS_NO_EF = 10,
    SIM_ANS_NOT_FOUND = 11,
    SIM_ANS_OUT_OF_RANGE = 12,
    SIM_ANS_INCONSISTENT = 13,
    SIM_ANS_NO_CHV = 20,
    SIM_ANS_ACCESS = 21,
    SIM_ANS_CHV_CONTRADICTION = 22,
    SIM_ANS_CHV_BLOCKED = 23,
    SIM_ANS_INVALIDATION = 24,
    SIM_ANS_ERROR = 30,
    SIM_ANS_NO_CARD = 31,
    SIM_ANS_TECHNICAL = 40,
    SIM_ANS_DIRECT_ERROR = 41,
    SIM_ANS_DIRECT_TIMEOUT = 42,
    SIM_ANS_MAX_REACHED = 50,
    SIM_ANS_TOOLKIT_BUSY = 53,
    SIM_ANS_WRONG_LENGTH = 61,
    SIM_ANS_MEMORY = 99,
    SIM_ANS_READ_BINARY = 100,
    SIM_ANS_READ_RECORD = 101,
    SIM_ANS_GSM_ALGORITHM = 102,
    SIM_ANS_STATUS = 103,
    SIM_ANS_SELECT_EF = 104,
    SIM_ANS_INCREASE = 105,
    SIM_ANS_FETCH = 106,
    SIM_ANS_ENVELOPE_DATA = 107,
    SIM_ANS_ENVELOPE_WAITING = 108,
    SIM_ANS_DOWNLOAD_ERROR = 114,
    SIM_ANS_CALL_CONTROL_91 = 115,
    SIM_ANS_ENVELOPE_DATA_91 = 116,
    SIM_ANS_TERMINAL_RESPONSE_OK = 199,
    SIM_ANS_PROACTIVE = 4620,
};

struct sim_l2_answer {
    std::uint16_t code;
};

// 100, 101: READ BINARY / READ RECORD data; `data` points at `bytes`.
struct sim_l2_answer_data {
    std::uint16_t code;
    std::uint8_t length;
    const std::uint8_t* data;
    std::uint8_t bytes[256];
};

// 102: RUN GSM ALGORITHM.
struct sim_l2_answer_gsm {
    std::uint16_t code;
    std::uint8_t sres[4];
    std::uint8_t kc[8];
};

// 103: STATUS or SELECT of the MF or a DF; 104: SELECT of an EF; 105:
// INCREASE; the bytes from offset 2 (28, 15 and 6 of them).
struct sim_l2_answer_bytes {
    std::uint16_t code;
    std::uint8_t bytes[28];
};

// 106: FETCH, the proactive command.
struct sim_l2_answer_fetch {
    std::uint16_t code;
    std::uint16_t count;
    std::uint8_t bytes[256];
};

// 107, 116: response data of an ENVELOPE.
struct sim_l2_answer_envelope {
    std::uint16_t code;
    std::uint8_t length;
    std::uint8_t bytes[256];
};

// The raw APDU path's answer (codes 2 and 103): the received record's copy.
struct sim_l2_answer_direct {
    std::uint16_t code;
    std::uint16_t reserved;
    std::uint16_t length;
    std::uint8_t* data;
};

// ---- The card exchange (runs in the upper layer task) ----
//
// Sends a command record to the link layer, repeats it once on answer 30
// unless it is one that is never repeated, and puts the answer into the
// upper layer's own fast queue; returns the answer code. The record becomes
// the exchange's.
std::uint16_t sim_l2_exchange(sim_l2_record* record);
// Takes the answer the exchange queued: its code alone (the block freed), or
// the whole block (the caller frees it with os_block_dealloc).
std::uint16_t sim_l2_answer_code();
void* sim_l2_answer_block();

// The upper layer's hooks the exchange calls; null ones are skipped.
struct sim_l2_exchange_hooks {
    // The card is neither active nor reachable, or answered 30 again: the
    // upper layer's card-ready flag is cleared by the exchange itself; this
    // is told afterwards.
    void (*card_not_ready)();
    // Arms the link layer's proactive notice (before a TERMINAL RESPONSE).
    void (*proactive_arm)();
};
void sim_l2_exchange_hooks_set(const sim_l2_exchange_hooks& hooks);

// The command builders. Each returns the answer code (the "code" builders)
// or the whole answer block ("block" builders, returned through `answer`,
// which the caller frees); 0 when no memory could be had.
std::uint16_t sim_cmd_select_df(std::uint16_t file_id);
std::uint16_t sim_cmd_select_ef(std::uint16_t file_id);
// n is the CHV number: 2 selects CHV2 (for unblock: 17 selects CHV2).
std::uint16_t sim_cmd_verify_chv(const char* code, std::uint8_t n);
std::uint16_t sim_cmd_change_chv(const char* old_code, const char* new_code, std::uint8_t n);
std::uint16_t sim_cmd_disable_chv1(const char* code);
std::uint16_t sim_cmd_enable_chv1(const char* code);
std::uint16_t sim_cmd_unblock_chv(const char* unblock_code, const char* new_code, std::uint8_t n);
std::uint16_t sim_cmd_run_gsm_algorithm(const std::uint8_t* rand16);
std::uint16_t sim_cmd_read_binary(std::uint16_t offset, std::uint8_t length, void** answer);
std::uint16_t sim_cmd_read_record(std::uint8_t record, std::uint8_t mode, std::uint8_t length, void** answer);
std::uint16_t sim_cmd_get_response(void** answer);
std::uint16_t sim_cmd_update_binary(std::uint16_t offset, std::uint8_t length, const std::uint8_t* data);
std::uint16_t sim_cmd_update_record(std::uint8_t record, std::uint8_t mode, std::uint8_t length,
                                    const std::uint8_t* data);
std::uint16_t sim_cmd_status(void** answer);
std::uint16_t sim_cmd_rehabilitate();
std::uint16_t sim_cmd_invalidate();
std::uint16_t sim_cmd_increase(std::uint32_t value24);
// The profile record: its first byte is the length, then the profile bytes.
std::uint16_t sim_cmd_terminal_profile(const std::uint8_t* profile);
std::uint16_t sim_cmd_fetch(std::uint8_t length, void** answer);
std::uint16_t sim_cmd_terminal_response(const std::uint8_t* data, std::uint8_t length);
std::uint16_t sim_cmd_envelope(const std::uint8_t* data, std::uint8_t length);

// The short message record of the SMS-PP download envelope.
struct sim_sms_pp_record {
    std::uint8_t sca_length;       // bytes of the service centre address (type first), 0 none
    std::uint8_t sca[12];
    std::uint8_t first_octet;      // TP-MTI in bits 0 and 1 (0: SMS-DELIVER)
    std::uint8_t oa_digits;        // originating address: digit count
    std::uint8_t oa_type;
    std::uint8_t oa[10];           // digits in semi-octets
    std::uint8_t pid;
    std::uint8_t dcs;
    std::uint8_t scts[7];
    std::uint8_t udl;              // octets, or septets for the default alphabet
    std::uint8_t ud[140];
};
// Builds the envelope into `out` (at least 255 bytes); returns its length,
// or 0 when the record is unusable.
std::size_t sim_sms_pp_envelope_build(const sim_sms_pp_record& record, std::uint8_t* out);
// The envelope sent; 0x34 at once (nothing sent) when the record is unusable.
std::uint16_t sim_cmd_envelope_sms_pp(const sim_sms_pp_record& record);
constexpr std::uint16_t SIM_SMS_PP_UNUSABLE = 0x34;

// The raw APDU path: the caller's header (CLA INS P1 P2 P3), P3 taken when
// `with_length` or a data length is given (else 0), the data; the direct-
// APDU flag is set for the exchange.
std::uint16_t sim_cmd_raw_apdu(const std::uint8_t* header, bool with_length, const std::uint8_t* data,
                               std::uint8_t data_length, void** answer);
std::uint16_t sim_cmd_get_response_cla(std::uint8_t cla, std::uint8_t length, void** answer);

// The control records, sent to the link layer directly (not through the
// exchange). Activation and the voltage requests take their answer code;
// activation also sets the never-repeat mark.
std::uint16_t sim_cmd_activate();
void sim_cmd_deactivate();
std::uint16_t sim_cmd_voltage_check();
std::uint16_t sim_cmd_switch_3v();

// ---- Hooks of the character driver to the simulated card ----

// A transmit record {16-bit count, kind, bytes} of `length` bytes: kind 1
// hands bytes 3.. (length - 3 of them) to the card; kind 3 with byte 3 = 1
// resets the card; others are ignored.
void sim_card_transmit(const std::uint8_t* record, std::uint32_t length);
// The last received block and its length (the driver's record).
const std::uint8_t* sim_card_rx_get(std::uint16_t* length);
// Stores the last received block for sim_card_rx_get (the driver's receive).
void sim_card_rx_set(const std::uint8_t* block, std::uint16_t length);
// The driver's further hook: returns 0 and sets its output to 0.
int sim_card_aux_get(std::uint32_t* out);

// ---- Test view: the card's traffic ----
// Sees every record sim_card_transmit is handed (direction 1, to the card:
// the record's kind and bytes) and every block of card bytes sim_drv_receive
// takes (direction 0, to the phone: kind 1 and the bytes taken), on the task
// that moves them; null (the default): nobody.
using sim_card_capture_fn = void (*)(std::uint8_t direction, std::uint8_t kind, const std::uint8_t* bytes,
                                     std::uint32_t count);
void sim_card_capture_use(sim_card_capture_fn fn);
// Hands the bytes to the capture when one is set (the two hooks' call).
void sim_card_captured(std::uint8_t direction, std::uint8_t kind, const std::uint8_t* bytes, std::uint32_t count);

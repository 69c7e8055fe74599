// The SIM link layer, the phone task SIM_L2_TASK (45): it activates the
// card, chooses its supply voltage (1.8 V first, 3 V as fallback), checks
// the answer to reset, negotiates the speed with a PPS exchange, carries
// the upper layer's commands to the card with T=0 (procedure bytes, status
// words), stops the card's clock between commands and restarts the card
// after errors. Every exchange becomes an answer message to the upper layer
// (task 44), classified by the card's status words (sim_l2_cmd.h).
//
// Bytes go through the character driver (sim_drv.h). What the link layer
// shares with the upper layer lives in sim_flags (sim_msg.h); the upper
// layer's own state that the link layer reads or tears down is reached
// through sim_l2_upper_hooks.
#pragma once

#include <cstddef>
#include <cstdint>

// Kinds of the messages the link layer receives (byte 4), besides the
// upper layer's control kinds of sim_l2_cmd.h (1, 2, 3, 13, 55, 56).
enum : std::uint8_t {
    SIM_L2_KIND_ATR = 5,
    SIM_L2_KIND_NO_ANSWER = 6,  // produced by nothing; taken as a time-out
    SIM_L2_KIND_SENT = 7,
    SIM_L2_KIND_RAW = 9,
    SIM_L2_KIND_STATUS = 10,
    SIM_L2_KIND_PROCEDURE = 11,
    SIM_L2_KIND_RETRY = 12,          // SIM_TIMER expired
    SIM_L2_KIND_STATUS_ALIAS = 15,   // produced by nothing; taken as kind 10
    SIM_L2_KIND_TIMEOUT = 17,        // SIM_LWL_TIMER expired
    SIM_L2_KIND_FAILED = 21,         // an exchange that went wrong: answer 30
    SIM_L2_KIND_COMPLETE = 22,       // activation complete: answer 2
    SIM_L2_KIND_NO_CARD = 31,
};

// Trace record kinds of the link layer (through sim_trace_cmd).
enum : std::uint16_t {
    SIM_L2_TRACE_ATR = 51,
    SIM_L2_TRACE_VOLTAGE_OTHER = 110,
    SIM_L2_TRACE_VOLTAGE_3V = 111,
    SIM_L2_TRACE_PPS_DONE = 112,
};

// Monitor trace ids of the link layer's own records.
constexpr std::uint32_t SIM_L2_TRACE_RECEIVED = 0x210000;  // 6 bytes: length, kind, CLA INS P1 of a command
constexpr std::uint32_t SIM_L2_TRACE_DATA_OUT = 0x220000;  // bytes to the card
constexpr std::uint32_t SIM_L2_TRACE_DATA_IN = 0x220001;   // bytes from the card

// Voltage states.
enum : std::uint8_t {
    SIM_L2_VOLT_1V8 = 1,
    SIM_L2_VOLT_3V = 2,
    SIM_L2_VOLT_1V8_CONFIRMED = 3,
};

// PPS states.
enum : std::uint8_t {
    SIM_L2_PPS_NONE = 0,
    SIM_L2_PPS_DEFAULT = 1,
    SIM_L2_PPS_64 = 2,
    SIM_L2_PPS_32 = 3,
};

// Ticks.
constexpr std::uint16_t SIM_L2_PAUSE_TICKS = 4;
constexpr std::uint16_t SIM_L2_PPS_TICKS = 300;
constexpr std::uint16_t SIM_L2_RETRY_TICKS = 600;
constexpr std::uint16_t SIM_L2_POLL_TICKS = 5000;
constexpr std::uint16_t SIM_L2_POLL_LOST_TICKS = 1000;

// The card status record (12 bytes), shared with the SIM server, which
// copies it under the interrupt lock.
struct sim_card_status {
    std::uint16_t zero;
    std::uint8_t unanswered;     // unanswered activation attempts of the last activation
    std::uint8_t clock_stop;     // 1 low only, 2 low preferred, 3 high only, 4 high preferred, 0 none
    std::uint8_t speed;          // 1 default, 2 64 clocks per etu, 3 32 clocks per etu
    std::uint8_t voltage;        // 1 1.8 V technology card, 3 other card or at 3 V, 0 before STATUS
    std::uint8_t valid;          // bit 0 CHV1, 1 UNBLOCK CHV1, 2 CHV2, 3 UNBLOCK CHV2
    std::uint8_t attempts[4];    // CHV1, UNBLOCK CHV1, CHV2, UNBLOCK CHV2
    std::uint8_t reserved;
};
static_assert(sizeof(sim_card_status) == 12);

// Answer 103: the STATUS (or MF / DF SELECT) response decoded. d1 to dn
// are the data bytes after the procedure byte, GSM 11.11 numbering; bytes
// the card did not send read as 0.
struct sim_l2_status_counter {
    std::uint8_t initialised;  // bit 8 of the counter byte
    std::uint8_t attempts;     // its low nibble
};
struct sim_l2_answer_status {
    std::uint16_t code;             // 103
    std::uint8_t rfu[2];            // d1, d2
    std::uint16_t free_memory;      // d3 d4, big-endian on the card
    std::uint8_t file[9];           // d5 to d13: file id, type, reserved, length of the following data
    std::uint8_t clock_stop;        // d14 AND 0x0D
    std::uint8_t auth_clock;        // bit 2 of d14
    std::uint8_t chv1_disabled;     // bit 8 of d14
    std::uint8_t five_volt_only;    // bits 5 and 6 of d14 both 0
    std::uint8_t characteristics[4];  // d15 to d18
    sim_l2_status_counter chv[4];   // d19 to d22: CHV1, UNBLOCK CHV1, CHV2, UNBLOCK CHV2 (d21, d22 only
                                    // when the length of the following data exceeds 8)
};

// Answer 104: the GET RESPONSE of an EF SELECT.
struct sim_l2_answer_ef {
    std::uint16_t code;       // 104
    std::uint8_t rfu[2];      // d1, d2
    std::uint16_t file_size;  // d3 d4, big-endian on the card, host order here
    std::uint8_t bytes[11];   // d5 to d15: file id, type, increase flag, access conditions, status,
                              // length of following data, structure, record length
};
// Indexes into sim_l2_answer_ef::bytes (dN is bytes[N - 5]).
constexpr std::size_t SIM_L2_EF_STRUCTURE = 14 - 5, SIM_L2_EF_RECORD_LENGTH = 15 - 5;

// Message 4620 to the upper layer: a proactive command is pending.
struct sim_l2_proactive_msg {
    std::uint16_t id;      // 4620
    std::uint8_t length;   // SW2 of the 91 XX status
};

// The upper layer's side of what the link layer reads and tears down. A
// null hook reads as its default.
struct sim_l2_upper_hooks {
    // The card session is torn down: the upper layer's card status byte
    // becomes 0xFF and its was-active flag `was_active`; when the card was
    // active, also its CHV progress is cleared, its start-up needed set and
    // its extension-record usage tables freed.
    void (*session_reset)(bool was_active) = nullptr;
    // The presence-poll period B, set before each answer.
    void (*poll_period_set)(std::uint16_t ticks) = nullptr;
    // 1 until the first card start-up completes (default 1).
    bool (*startup_pending)() = nullptr;
    // The upper layer's card-lost flag (default 0).
    bool (*card_lost)() = nullptr;
    // The card's phase, 0 for a phase 1 card (default 0).
    std::uint8_t (*card_phase)() = nullptr;
    // Bit 0x4000 of validity word A of the data cache: the service data
    // were read (default 0).
    bool (*service_data_read)() = nullptr;
};
void sim_l2_upper_hooks_set(const sim_l2_upper_hooks& hooks);

// The task: runs forever.
[[noreturn]] void sim_l2_task();
// The entry of SIM_L2_TASK: names the character driver's receive
// (sim_drv_receive) as the card simulator's receiver, waits until the SIM
// interface's start flag is set (the card has registered its link), then
// runs sim_l2_task; a start flag other than 1 ends the task at once.
[[noreturn]] void SIM_L2_TASK_entry();
// The next proactive status 91 XX sends message 4620 (once).
void sim_l2_proactive_arm();

// Copies of what the link layer keeps for the rest of the SIM server, taken
// under the interrupt lock. The link layer holds the only copy; the data
// cache's getters of the card status record and the ATR read these.
void sim_l2_card_status_get(sim_card_status* out);
// The last accepted answer to reset: its length (at most 33) with the bytes.
std::uint8_t sim_l2_atr_get(std::uint8_t* out);
// The prefix of the ATR from T0 on, as long as the interface bytes the ATR
// announces (at most 15): its length with the bytes.
std::uint8_t sim_l2_atr_prefix_get(std::uint8_t* out);

// ---- The task's steps (its thread only) ----

// Evaluates the answer to reset in the received data: 1 good, 6 too short,
// 30 invalid. Sets the PPS state and request and the waiting value.
std::uint8_t sim_l2_atr_parse();
// Builds the answer to the instruction `ins` from the final kind and the
// received data record {16-bit length, bytes}, and sends it (or runs the
// error restart in its place). Returns the answer's code (30 when the
// error restart ran).
std::uint16_t sim_l2_answer(std::uint8_t ins, std::uint8_t kind, const std::uint8_t* record);
// The next message: its kind (aliases mapped), its data in the received
// record.
std::uint8_t sim_l2_receive();
// Sends `count` bytes through the driver; the kind of the message that
// follows (7 when the driver handed the bytes on).
std::uint8_t sim_l2_transmit(std::uint8_t count, const std::uint8_t* bytes, std::uint16_t expected,
                             std::uint8_t mode);

// ---- Test view ----
struct sim_l2_view {
    std::uint8_t voltage;
    std::uint8_t card_class;
    std::uint8_t speed_level;
    std::uint8_t pps_state;
    std::uint8_t pps_length;
    std::uint8_t pps_request[4];
    std::uint8_t pps_attempts;
    std::uint8_t atr_accepted;
    std::uint8_t no_answer;
    std::uint8_t bad_atr;
    std::uint16_t waiting_value;
    std::uint8_t clock_stop_mode;
    std::uint8_t clock_stopped;
    std::uint8_t sleep_hold;
    std::uint8_t sw1, sw2;
    std::uint8_t proactive_armed;
    // Counts since the task's start.
    std::uint16_t clock_stops, clock_starts, sleep_releases;
};
sim_l2_view sim_l2_view_get();
// Where the answers (to the upper layer's fast queue) and message 4620 (its
// normal queue) go; null restores the queues. The sink owns the block.
using sim_l2_answer_fn = void (*)(void* block, bool fast);
void sim_l2_answer_sink_use(sim_l2_answer_fn fn);
// The received data record as the task holds it, for the steps above:
// {16-bit length, bytes}.
void sim_l2_received_set(const std::uint8_t* bytes, std::uint16_t length);
// The command record (280 bytes) the answer building reads, as the task
// took it from the upper layer.
void sim_l2_command_set(const std::uint8_t* record);
// The speed level the next ATR evaluation reads.
void sim_l2_speed_level_set(std::uint8_t level);

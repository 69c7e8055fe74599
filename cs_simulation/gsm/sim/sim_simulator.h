// The simulated SIM card: the GSM 11.11 command set over T=0 (command
// header, procedure byte, data, status words) with the toolkit instructions
// TERMINAL PROFILE, ENVELOPE, FETCH and TERMINAL RESPONSE. Its files, codes
// and toolkit commands are held in one process-wide card, read from
// sim_file.txt and sim_data.txt at start and touched only by the simulator
// task "SimSimulatorTask", one frame at a time.
//
// A link frame is a 16-bit length in host byte order (the bytes after the
// 3-byte head), a type byte and the bytes. The card reads types 1 (command
// bytes), 3 (card control), 4 (card data control) and 5 (toolkit data); its
// answers are type 2.
#pragma once

#include <cstdint>
#include <vector>

// ---- Link frames ----
constexpr std::uint8_t SIM_FRAME_COMMAND = 1;
constexpr std::uint8_t SIM_FRAME_ANSWER = 2;
constexpr std::uint8_t SIM_FRAME_CONTROL = 3;
constexpr std::uint8_t SIM_FRAME_DATA_CONTROL = 4;
constexpr std::uint8_t SIM_FRAME_TOOLKIT = 5;
constexpr unsigned SIM_FRAME_HEAD = 3;
// The longest answer: procedure byte, 256 data bytes, status word.
constexpr unsigned SIM_ANSWER_MAX = 259;

std::uint16_t sim_link_frame_length(const std::uint8_t* frame);
inline std::uint8_t sim_link_frame_type(const std::uint8_t* frame) { return frame[2]; }
inline const std::uint8_t* sim_link_frame_bytes(const std::uint8_t* frame) { return frame + SIM_FRAME_HEAD; }
// A frame of `type` holding `bytes`, head included.
std::vector<std::uint8_t> sim_link_frame_make(std::uint8_t type, const std::vector<std::uint8_t>& bytes);

constexpr const char* SIM_LINK_NAME = "link_simulation_2";

// ---- The card's records ----
constexpr unsigned SIM_MAX_FILES = 212;
constexpr unsigned SIM_MAX_EFS = 200;
constexpr unsigned SIM_ATR_RECORDS = 8;
constexpr unsigned SIM_ATR_MAX = 13;
constexpr unsigned SIM_QUEUE_SLOTS = 8;
constexpr unsigned SIM_COMMAND_MAX = 256;
constexpr unsigned SIM_CALL_CONTROL_MAX = 251;
constexpr unsigned SIM_RESPONSE_MAX = 255;
constexpr unsigned SIM_INSTRUCTIONS = 22;
// The longest record the card serves: READ RECORD's P3 is one byte.
constexpr unsigned SIM_RECORD_LENGTH_MAX = 255;
constexpr std::uint8_t SIM_NONE = 0xFF;  // no current DF or EF

// Type-of-file codes.
constexpr std::uint8_t SIM_TYPE_MF = 1;
constexpr std::uint8_t SIM_TYPE_DF = 2;
constexpr std::uint8_t SIM_TYPE_EF = 4;
// EF structures.
constexpr std::uint8_t SIM_EF_TRANSPARENT = 0;
constexpr std::uint8_t SIM_EF_LINEAR_FIXED = 1;
constexpr std::uint8_t SIM_EF_CYCLIC = 3;
// Secret codes, in this order.
constexpr unsigned SIM_CHV1 = 0;
constexpr unsigned SIM_CHV2 = 1;
constexpr unsigned SIM_UNBLOCK_CHV1 = 2;
constexpr unsigned SIM_UNBLOCK_CHV2 = 3;
constexpr std::uint8_t SIM_CODE_INITIALISED = 0x80;
// File characteristics bit: CHV1 disabled.
constexpr std::uint8_t SIM_CHV1_DISABLED = 0x80;

struct SimFileEntry {
    std::uint8_t type;
    std::uint8_t datafield;  // EF: its datafield index
    std::uint16_t id;
    std::uint8_t error_mode;  // 0 none, 1 once, 2 always
    std::uint8_t error_sw1;
    std::uint8_t error_sw2;
};

struct SimDatafield {
    std::uint16_t parent;  // file id of the DF or MF that holds the EF
    std::uint8_t structure;
    std::uint16_t size;  // transparent: file size; record EF: record length
    std::uint8_t records;
    std::uint8_t increase;  // 0x80 when INCREASE is allowed
    std::uint8_t access[3];
    std::uint8_t status;   // 1 valid, 0 invalidated
    std::uint8_t current;  // current record, 0 for none
    std::uint8_t newest;   // cyclic: the physical record that is record 1
    std::vector<std::uint8_t> data;
};

struct SimSecretCode {
    std::uint8_t verified;
    std::uint8_t status;  // bit 7 initialised, bits 3-0 attempts left
    std::uint8_t value[8];
};

struct SimAtrRecord {
    std::uint8_t length;
    std::uint8_t bytes[SIM_ATR_MAX];
};

struct AtkCommandEntry {
    std::uint8_t valid;
    std::uint8_t sw1;  // 0 means 0x91
    std::uint8_t armed;
    std::uint8_t trigger;
    std::uint8_t reserved;
    std::uint8_t countdown;
    std::uint8_t length[2];
    std::uint8_t data[SIM_COMMAND_MAX];
    std::uint8_t announced;
    std::uint8_t fetched;
    std::uint8_t number;
    std::uint8_t type;
    std::uint8_t qualifier;
};

struct SimCard {
    std::uint8_t command_header_flag;  // COMMAND_HEADER_FLAG
    std::uint8_t connected;
    std::uint8_t instructions[SIM_INSTRUCTIONS];
    std::uint8_t current_instruction;
    std::vector<SimFileEntry> files;  // at most SIM_MAX_FILES
    std::vector<SimDatafield> datafields;  // at most SIM_MAX_EFS, in EF order
    std::uint8_t mf;  // file table index of the MF, SIM_NONE before one
    std::uint8_t current_df;
    std::uint8_t current_ef;
    std::uint8_t response_available;
    std::uint8_t response_length;
    std::uint8_t response[SIM_RESPONSE_MAX];
    std::uint8_t file_characteristics;
    SimSecretCode codes[4];
    std::uint8_t key[12];
    SimAtrRecord atr[SIM_ATR_RECORDS];
    std::uint8_t atr_record;  // the ATR record number of the reading
    AtkCommandEntry queue[SIM_QUEUE_SLOTS + 1];  // slots 1 to 8
    std::uint8_t queue_count;
    std::uint8_t queue_active;
    std::uint8_t pending_slot;   // announced, not fetched; 0 for none
    std::uint8_t fetched_slot;   // fetched, waiting for its response
    std::uint8_t selected_slot;  // of the last announcement
    std::uint8_t call_control_available;
    std::uint8_t call_control_length;
    std::uint8_t call_control[SIM_CALL_CONTROL_MAX];
    // Kept between a command's header and its data phase.
    std::uint16_t record;
    std::uint16_t offset;
    std::uint16_t length;
    std::uint8_t pattern_length;
    std::uint8_t code_index;
    std::uint8_t attempts;
};

// The card. Only the simulator task (and tests, which stand in for it)
// touch it.
SimCard& sim_card();
// Keeps the card's address where the runtime's data view finds it.
void sim_simulator_data_locate();
SimCard* sim_simulator_data();

// The simulator task's start: resets the card, reads the run folder's
// sim_file.txt and sim_data.txt, registers the message function and runs the
// link's receive loop (never returns).
void sim_simulator_init();
// The same start without the loop, reading the two files from `folder`
// (ends in '/'; empty for the current folder); tests and fuzzers.
void sim_simulator_reset(const char* folder);
// The link's message function: one frame in, at most one answer out.
void sim_simulator_handle_message(const std::uint8_t* frame);
// The first file table entry with `id`: true and its index.
bool search_datafield(std::uint16_t id, unsigned* index);

// Answers go to `sink` instead of the link (null: the link again): tests and
// fuzzers, without a phone to deliver to. The frame is the answer's, head
// included.
using SimAnswerSink = void (*)(const std::uint8_t* frame, unsigned size);
void sim_simulator_answer_sink_set(SimAnswerSink sink);
// The data of the last ENVELOPE of a menu selection (D3) the card took,
// empty before the first; and how many it has taken (any thread).
std::vector<std::uint8_t> sim_simulator_last_menu_selection();
unsigned sim_simulator_menu_selections();

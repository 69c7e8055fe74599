// The tune player: object 0xD0 of the audio task (class SRVTONE_TunePlayer,
// source srvtone_tuneplayer). It plays one note sequence at a time for one
// client, the note sequence tone object of the tone server, through the
// audio server's tone and DTMF generators and the PC's tone player.
//
// The client's messages travel under resource byte 0xE1 between objects of
// this device only: their fields are in host order and some carry pointers
// to memory blocks (os_block_alloc) whose ownership travels with the
// message. Byte 0 of every payload is the transaction id, byte 1 the id.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SimTypes.h"
#include "cm_connlayer.h"
#include "cm_source.h"

constexpr std::uint8_t SRVTONE_TP_RESOURCE = 0xE1;
constexpr std::uint16_t SRVTONE_TP_OBJECT = 0xD0;

// ---- Message ids ----
constexpr std::uint8_t SRVTONE_TP_PLAY_REQ = 0x01;
constexpr std::uint8_t SRVTONE_TP_PLAY_RESP = 0x02;
constexpr std::uint8_t SRVTONE_TP_SAVE_REQ = 0x03;
constexpr std::uint8_t SRVTONE_TP_SAVE_RESP = 0x04;
constexpr std::uint8_t SRVTONE_TP_RESTORE_REQ = 0x05;
constexpr std::uint8_t SRVTONE_TP_RESTORE_RESP = 0x06;
constexpr std::uint8_t SRVTONE_TP_STOP_REQ = 0x07;
constexpr std::uint8_t SRVTONE_TP_STOP_RESP = 0x08;
constexpr std::uint8_t SRVTONE_TP_END_IND = 0x09;
constexpr std::uint8_t SRVTONE_TP_VOLUME_REQ = 0x0A;

// ---- SRVTONE_TP_PLAY_REQ (28 bytes) ----
// [2] start volume, [3] target volume, [4] note value (the substitute note
// of a new tune; to a busy player from its client 0xFF continues, any other
// value is queued), [5] transposition, [6] scale row, [7] repeat (255
// endless), [8] introduction flag, [9] vibra enable, [10..11] routing value,
// [12..13] option value (16 bits, host order), [14] tone type, [15] not
// read, [16..23] the sequence (pointer to a memory block the player owns
// from now on), [24..27] the sequence's length in bytes (host order): the
// player reads no element past it.
constexpr std::size_t SRVTONE_TP_PLAY_REQ_SIZE = 28;
constexpr std::size_t SRVTONE_TP_PLAY_START_VOLUME = 2;
constexpr std::size_t SRVTONE_TP_PLAY_TARGET_VOLUME = 3;
constexpr std::size_t SRVTONE_TP_PLAY_NOTE_VALUE = 4;
constexpr std::size_t SRVTONE_TP_PLAY_TRANSPOSITION = 5;
constexpr std::size_t SRVTONE_TP_PLAY_SCALE_ROW = 6;
constexpr std::size_t SRVTONE_TP_PLAY_REPEAT = 7;
constexpr std::size_t SRVTONE_TP_PLAY_INTRO = 8;
constexpr std::size_t SRVTONE_TP_PLAY_VIBRA = 9;
constexpr std::size_t SRVTONE_TP_PLAY_ROUTING = 10;
constexpr std::size_t SRVTONE_TP_PLAY_OPTION = 12;
constexpr std::size_t SRVTONE_TP_PLAY_TONE_TYPE = 14;
constexpr std::size_t SRVTONE_TP_PLAY_SEQUENCE = 16;
constexpr std::size_t SRVTONE_TP_PLAY_LENGTH = 24;

// ---- SRVTONE_TP_PLAY_RESP (4 bytes): [2] status ----
constexpr std::uint8_t SRVTONE_TP_STATUS_OK = 0;
constexpr std::uint8_t SRVTONE_TP_STATUS_BUSY = 18;       // another client's tune, or the note queue is full
constexpr std::uint8_t SRVTONE_TP_STATUS_CONTINUE = 19;   // a continue is already granted
constexpr std::size_t SRVTONE_TP_PLAY_RESP_SIZE = 4;
// SRVTONE_TP_END_IND (4 bytes): [0] the tune's client transaction id.
constexpr std::size_t SRVTONE_TP_END_IND_SIZE = 4;
// SRVTONE_TP_VOLUME_REQ (8 bytes): [2] volume or 0xFF, [3] ceiling or 0xFF,
// [4] vibra: 0 off, 1 on, other no change.
constexpr std::size_t SRVTONE_TP_VOLUME_REQ_SIZE = 8;
// SRVTONE_TP_SAVE_REQ, _RESTORE_RESP, _STOP_REQ, _STOP_RESP: 2 bytes.
constexpr std::size_t SRVTONE_TP_SHORT_SIZE = 2;

// ---- SRVTONE_TP_SAVE_RESP / SRVTONE_TP_RESTORE_REQ ----
// The payload of both is this record; the restore request is the saved
// record sent back with id 0x05. The custom table, the note-value queue and
// the sequence belong to the message while it exists.
struct SrvtoneTpSavedState {
    std::uint8_t tid;
    std::uint8_t id;
    std::uint8_t unused1[6];
    double tempo_factor;
    std::uint16_t phase_ticks;  // left on the phase timer, 0 when it did not run
    std::uint16_t ramp_ticks;   // left on the ramp timer, 0 when it did not run
    std::uint8_t unused2[4];
    std::uint16_t* custom_table;  // 16 frequencies in Hz, or null
    std::uint8_t* note_queue;     // count byte and up to 32 note values, or null
    std::uint8_t* sequence;
    const std::uint8_t* current;
    const std::uint8_t* loop_start;
    std::uint32_t length;  // of the sequence
    std::uint16_t routing;
    std::uint16_t option;
    std::uint32_t vibra_state;
    std::uint8_t client_tid;
    std::uint8_t volume;
    std::uint8_t loop_counter;
    std::uint8_t repeat_counter;
    std::uint8_t substitute_note;
    std::uint8_t transposition;
    std::uint8_t scale_row;
    std::uint8_t continue_token;
    std::uint8_t target_volume;
    std::uint8_t phase;
    std::uint8_t unused3[2];
};

static_assert(sizeof(SrvtoneTpSavedState) == 88);
constexpr std::size_t SRVTONE_TP_SAVED_STATE_SIZE = sizeof(SrvtoneTpSavedState);

// PLAY_RESP status of a play request shorter than its layout.
constexpr std::uint8_t SRVTONE_TP_STATUS_SHORT = 6;

extern const OocClass SRVTONE_TunePlayer_Class;

// The player's states.
constexpr std::uint32_t SRVTONE_TP_STATE_INACTIVE = 0;
constexpr std::uint32_t SRVTONE_TP_STATE_READY = 1;
constexpr std::uint32_t SRVTONE_TP_STATE_REGISTERING = 2;
constexpr std::uint32_t SRVTONE_TP_STATE_PLAYING = 3;
// Framework timers by user byte.
constexpr std::uint8_t SRVTONE_TP_TIMER_NOTE = 1, SRVTONE_TP_TIMER_PHASE = 2, SRVTONE_TP_TIMER_RAMP = 3,
                       SRVTONE_TP_TIMER_SOFT_START = 4;
// The sequence name the player registers with the link layer's name service.
constexpr std::uint32_t SRVTONE_TP_NAME = 0x4FFE1;

// The audio task's OS messages that are neither framework timer expiries
// nor inter-server messages (TONE_TIMER, ASCENDING_RINGING_VOLUME_TIMER and
// LRS_TIMER values, simple blocks): a block is freed, anything else kept.
void srvtone_tuneplayer_os_msg(SimWord message);

// The built-in frequency of a note index (0 to 77; 0 for any other).
std::uint16_t srvtone_tp_builtin_frequency(std::uint8_t index);
// The PC's frequency of a DTMF character (0 for character 0).
int srvtone_tp_dtmf_frequency(std::uint8_t character);

// ---- Test view ----
struct SrvtoneTpView {
    bool exists;
    std::uint32_t state, vibra_state;
    std::uint8_t layer, client_tid, volume, target_volume, loop_counter, repeat_counter;
    std::uint8_t note_generator, dtmf_generator, substitute_note, transposition, continue_token;
    std::uint8_t phase, sounding, hold, queued;
    std::int16_t note_ticks;
    double tempo_factor;
    std::uint32_t current, length;       // offset of the current element, the sequence's length
    std::uint32_t timers[5];             // framework handles by user byte (0 unused)
    bool custom_table;
    std::uint32_t refused_sets;  // attribute sets the audio server refused, since the construct
};
// Plays `sequence` (copied into a memory block) as the play request
// `request` (28 bytes; its sequence and length fields are not read) asks,
// without the phone: nothing is sent, each attribute-set answer and each
// timer comes at once, a wait gets continues and note values. Returns the
// events it took, at most `budget`; the player's memory is freed.
unsigned srvtone_tuneplayer_walk_offline(const std::uint8_t* request, const std::uint8_t* sequence,
                                         std::uint32_t length, unsigned budget);

// The player last constructed (on any task).
SrvtoneTpView srvtone_tuneplayer_view();
// Called on the player's task after every command to the PC's tone player
// (volume, frequency in Hz), and with (-1, 0) after the output's close.
using SrvtoneTpPlayHook = void (*)(int volume, int frequency);
void srvtone_tuneplayer_play_hook_set(SrvtoneTpPlayHook hook);

// ---- Sequence check and duration ----
// Flag 0: 1 when length is not 0 and the first byte is a header (0 or 12),
// else 0. Flag 1: the playing time of one pass in milliseconds, 0 for an
// invalid sequence or one without timed elements.
std::uint32_t srvtone_seq_duration(const std::uint8_t* data, std::uint32_t length, int flag);
// The same on the first fragment of a source, which is peeked, not
// consumed; 0 when the source is at its end or has no fragment.
std::uint32_t srvtone_seq_source_duration(CM_Source* source, int flag);

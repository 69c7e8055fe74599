// The MIDI server's message log: the last 64 messages it received and sent,
// with marker entries for timer expiries and test requests, written to the
// monitor trace and saved into up to five files "RxMLog1".."RxMLog5" of the
// gallery folder (0x10002). Runs in MIDI_TASK, inside the server's handlers.
#pragma once

#include <cstdint>
#include <vector>

#include "fs.h"

// One entry, also the record of the log files (16 bytes, the phone's byte
// order: little-endian words).
struct MidiLogEntry {
    std::uint32_t word;   // the proxy (its low 32 bits) or a marker
    std::uint16_t key;    // the message key; resource << 8 | id when sent
    std::uint16_t state;  // the server's state at the time
    std::uint8_t receiver;  // link header's receiver object byte; 0xAA when sent
    std::uint8_t sender;    // link header's sender object byte; the resource when sent
    std::uint8_t data[6];   // payload bytes 2..7, or the marker's letters
};
static_assert(sizeof(MidiLogEntry) == 16);

constexpr unsigned MIDI_LOG_ENTRIES = 64;
constexpr unsigned MIDI_LOG_FILES = 5;
constexpr std::uint32_t MIDI_LOG_FILE_BYTES = MIDI_LOG_ENTRIES * sizeof(MidiLogEntry);  // 1024
constexpr fs_id MIDI_LOG_FOLDER = FS_GALLERY;
constexpr std::uint32_t MIDI_LOG_MARK_TEST3 = 0xFEFEFEFE, MIDI_LOG_MARK_TEST5 = 0xFBFBFBFB,
                        MIDI_LOG_MARK_TEST6 = 0xFCFCFCFC, MIDI_LOG_MARK_WATCHDOG = 0xFAFAFAFA,
                        MIDI_LOG_MARK_TONE = 0xF0F0F0F0;
constexpr std::uint32_t MIDI_LOG_LIST_BYTES = 1284;  // the sub-function 1 reply: 4 + 64 records of 20

// The low 32 bits of an address, as an entry keeps it.
std::uint32_t midi_log_word(const void* p);

// Empties the ring, logging on, no files counted (a new run of the server).
void midi_log_clear();
// The server's start: the files present are traced and counted; with all
// five present logging stays off, else it goes on with a cleared ring.
void midi_log_start();
// A received message (not 0xE120), while logging is on. `word` the client's
// proxy (or the new client's).
void midi_log_received(std::uint32_t word, std::uint16_t key, std::uint16_t state, std::uint8_t receiver,
                       std::uint8_t sender, const std::uint8_t* payload, std::uint32_t n);
// Sets the word of the entry just written (the client taken after logging).
void midi_log_last_word_set(std::uint32_t word);
// A sent message: traced, and logged while logging is on.
void midi_log_sent(const void* receiver, const void* client, std::uint8_t resource, std::uint16_t state,
                   const std::uint8_t* payload, std::uint32_t n);
// The watchdog's expiry (`marker` 5000 or 60000).
void midi_log_watchdog(std::uint16_t state, std::uint32_t marker);
// The reset: the entry before the write index loses its word.
void midi_log_reset_mark();
// The trigger check run for busy-rejected messages.
void midi_log_trigger_check(bool abort_running, std::uint16_t key);
// The key and state of the message being handled (ToneSrv_TriggerRTLog's
// marker carries them).
void midi_log_context_set(std::uint16_t key, std::uint16_t state);
// The test request 0xE120: the reply to send (empty for none).
std::vector<std::uint8_t> midi_log_test_request(const std::uint8_t* payload, std::uint32_t n, std::uint16_t state,
                                                std::uint8_t receiver, std::uint8_t sender,
                                                bool abort_running);

// Traces the ring and (argument 1) saves it into the next file.
void SyTriggerTraceLog(int argument);
// The ids of the log files present, "RxMLog1" on, up to the first missing.
std::vector<fs_id> SyTraceSearchLog();
// Saves the ring (and the extra block) into the file `name`; FS_OK or the
// failure code (no partial file is left).
std::uint8_t SyTraceLog2FMan(unsigned digit, fs_id* id_out);

// Offered to the tone server.
void* ToneSrv_RTLogParameters(void* block, std::uint32_t length);
int ToneSrv_TriggerRTLog();

// ---- Test view ----
struct MidiLogView {
    std::vector<MidiLogEntry> ring;  // index order
    std::uint16_t write_index;
    bool logging;
    std::uint32_t file_count;
};
MidiLogView midi_log_view();
// The entry before the write index.
MidiLogEntry midi_log_last();

// The MIDI server of MIDI_TASK (object 0x30, class "MIDI Server"): plays one
// MIDI or RMF song at a time for one client, in practice the tone server's
// MIDI tone object. It talks to the simulated synthesizer (resource 0xE9),
// the audio server (a client layer of client type 8, tone generator 1 of
// group 4), the accessory server (vibra) and energy management (load
// reports), one state machine ordering every exchange.
//
// The core below runs on ports: the framework object (midi_server_create)
// gives it the phone's, tests give it recording ones.
#pragma once

#include <cstdint>
#include <vector>

// ---- The MIDI server's client messages (resource byte 0xE1) ----
// Byte 0 the transaction id, byte 1 the id; each reply carries the
// request's id + 1.
constexpr std::uint8_t MIDI_CLIENT_RESOURCE = 0xE1;
constexpr std::uint16_t MIDI_SERVER_OBJECT = 0x30;
// The server's name in the link layer's name service (low byte 0xE1).
constexpr std::uint32_t MIDI_SERVER_NAME = 0x00FF03E1;
constexpr std::uint8_t MIDI_PLAY_REQ = 0x00;
constexpr std::uint8_t MIDI_PLAY_RESP = 0x01;  // [2] song (255 on failure), [3] vibra code, [4] status
constexpr std::uint8_t MIDI_STOP_REQ = 0x02;   // [2] song
constexpr std::uint8_t MIDI_STOP_RESP = 0x03;  // [2] song, [3] status; also the end of a song
constexpr std::uint8_t MIDI_PAUSE_REQ = 0x04;
constexpr std::uint8_t MIDI_PAUSE_RESP = 0x05;
constexpr std::uint8_t MIDI_RESUME_REQ = 0x06;
constexpr std::uint8_t MIDI_RESUME_RESP = 0x07;
constexpr std::uint8_t MIDI_VOLUME_REQ = 0x0A;   // [2] volume 0..9
constexpr std::uint8_t MIDI_VOLUME_RESP = 0x0B;  // [2] 0, [3] status
constexpr std::uint8_t MIDI_STEP_VOLUME_REQ = 0x0C;  // [3] step, [4] level
constexpr std::uint8_t MIDI_STEP_VOLUME_RESP = 0x0D;
constexpr std::uint8_t MIDI_ABORT_REQ = 0x0E;
constexpr std::uint8_t MIDI_ABORT_RESP = 0x0F;
constexpr std::uint8_t MIDI_TEST_FUNC_REQ = 0x20;   // [2] sub-function 1..6, [3] record number
constexpr std::uint8_t MIDI_TEST_FUNC_RESP = 0x21;  // [2] 1 done / 0 failed, [3] count
constexpr std::uint8_t MIDI_COMMON_MESSAGE = 0xF0;
// MIDI_PLAY_REQ: 20 bytes. [2] format, [3] repeat count (255 for ever),
// [4..5] source category, [8..11] source number (big-endian) or "TEST",
// [12] volume, [13] ramp step, [14] transposition, [15] instrument bank,
// [16] vibra flag (1 with the vibra, 2 without), from [18] the test song.
constexpr std::uint32_t MIDI_PLAY_REQ_SIZE = 20;
constexpr std::uint32_t MIDI_PLAY_TEST_DATA = 18;
// MIDI_PLAY_RESP's vibra codes.
constexpr std::uint8_t MIDI_VIBRA_BY_SONG = 3;
constexpr std::uint8_t MIDI_VIBRA_WANTED = 4;
constexpr std::uint8_t MIDI_VIBRA_NONE = 5;
// Reply statuses: 1 done, 44 busy; every other value names the failed step.
constexpr std::uint8_t MIDI_STATUS_DONE = 1;
constexpr std::uint8_t MIDI_STATUS_BUSY = 44;

// ---- Synthesizer messages (resource 0xE9; byte 0 is 0) ----
constexpr std::uint8_t MIDI_SYNTH_RESOURCE = 0xE9;
constexpr std::uint8_t MIDI_SYNTH_OPEN = 0x00, MIDI_SYNTH_START = 0x04, MIDI_SYNTH_PREPARE = 0x06,
                       MIDI_SYNTH_STOP = 0x08, MIDI_SYNTH_PAUSE = 0x0A, MIDI_SYNTH_RESUME = 0x0C,
                       MIDI_SYNTH_VOLUME = 0x0E, MIDI_SYNTH_CLOSE = 0x12, MIDI_SYNTH_SONG_END = 0x14,
                       MIDI_SYNTH_VOLUME_COMMIT = 0x15, MIDI_SYNTH_VOLUME_COMMITTED = 0x16,
                       MIDI_SYNTH_VIBRA_EVENT = 0x17;
// The synthesizer's link device on the phone; nothing answers there here.
constexpr std::uint8_t MIDI_SYNTH_DEVICE = 124;

// Other partners.
constexpr std::uint8_t MIDI_AUDIO_RESOURCE = 0x0B;
constexpr std::uint8_t MIDI_AUDIO_CLIENT_TYPE = 8;
constexpr std::uint8_t MIDI_AUDIO_GROUP = 4;  // tone generator 1
constexpr std::uint8_t MIDI_TON_ON1 = 0, MIDI_TON_FREQ1 = 1, MIDI_TON_LEV1 = 2;
constexpr std::uint8_t MIDI_ACC_RESOURCE = 0x1C;
constexpr std::uint8_t MIDI_ENERGY_RESOURCE = 0x17;
constexpr std::uint8_t MIDI_ENERGY_CONSUMER = 13;

// Timer users: the ramp (repeating, every 400 ticks) and the watchdog.
constexpr std::uint8_t MIDI_TIMER_RAMP = 1;
constexpr std::uint8_t MIDI_TIMER_WATCHDOG = 2;
constexpr std::uint32_t MIDI_RAMP_TICKS = 400;
constexpr std::uint32_t MIDI_WATCHDOG_START_TICKS = 1000;  // 5 s
constexpr std::uint32_t MIDI_WATCHDOG_PLAY_TICKS = 12000;  // 60 s

// ---- Ports ----
struct MidiServerPorts {
    // A message from the server's object with resource 0xE1 to `to` (the
    // client, or the sender of a busy-rejected or test request).
    void (*to_client)(void* to, const std::uint8_t* b, std::uint32_t n);
    // An indication to the subscribers of resource 0xE1.
    void (*indicate)(const std::uint8_t* b, std::uint32_t n);
    // A request to the audio server, the accessory server or energy
    // management; the proxy it went to (the log records it), or null.
    void* (*to_server)(std::uint8_t resource, const std::uint8_t* b, std::uint32_t n);
    // A request to the synthesizer.
    void (*to_synth)(const std::uint8_t* b, std::uint32_t n);
    // A new reference to a sender's proxy, and its release.
    void* (*keep)(void* sender);
    void (*release)(void* client);
    // Timers of the two users: start (the ramp timer is made on its first
    // start) and stop (the ramp timer is deleted).
    void (*timer_start)(std::uint8_t user, std::uint32_t ticks);
    void (*timer_stop)(std::uint8_t user);
    // The player layer.
    void (*player_init)();
    std::uint32_t (*player_open)(std::uint16_t song, const std::uint8_t* data, std::uint32_t length,
                                 std::uint8_t format, std::uint8_t song_index, std::uint8_t start,
                                 std::uint8_t mix_level, std::uint8_t voices, std::uint8_t rate);
    std::uint32_t (*player_release_current)();
    std::uint32_t (*player_set_volume)(std::uint16_t song, std::uint8_t level);
    // The bytes of the data source {index, category}; false when it cannot
    // be made, its length is unknown or it gives fewer bytes than that.
    bool (*source_read)(std::uint32_t category, std::uint32_t index, std::vector<std::uint8_t>* out);
};
void midi_server_ports_set(const MidiServerPorts* ports);

// ---- The core ----
// Construction: the player layer's init, then the reset to idle (state 22).
void midi_server_core_construct();
// The start: the message log is prepared (its files looked up).
void midi_server_core_start();
// Handles one received message (the payload, `n` bytes; the caller keeps
// and frees it). `sender` is the sender's proxy or object; `receiver_object`
// and `sender_object` the link header's object bytes (the log keeps them).
void midi_server_core_message(void* sender, std::uint16_t key, const std::uint8_t* payload, std::uint32_t n,
                              std::uint8_t receiver_object = 0, std::uint8_t sender_object = 0);
void midi_server_core_timer(std::uint8_t user);
// Forgets the client and the test buffer (the object's finalise).
void midi_server_core_finalise();

// ---- Test view ----
struct MidiServerView {
    std::uint16_t state;
    void* client;
    std::uint8_t song_id, previous_song_id, reported_song, audio_layer;
    bool synth_open, ramp_running, stop_pending, abort;
    std::uint16_t pause_pending, end_pending;  // their songs, 0xFFFF when none
    std::uint8_t repeat_count;
    bool repeating;
    std::uint16_t ramp_level;
    std::uint8_t last_level;  // the last TON_LEV1 set
    std::uint32_t watchdog_marker;
    bool test_buffer;
    std::vector<std::uint8_t> test_data;
};
MidiServerView midi_server_view();

// ---- The framework object ----
// The start-table entry of MIDI_TASK: constructs the server as `object`.
void midi_server_create(std::uint16_t object);
// The registered object, or null.
void* midi_server_object();

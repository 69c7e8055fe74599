// The MIDI server's core on recording ports. The partners answer as the
// phone's do, through a queue the test pumps: the synthesizer as the
// simulated one (every request but the volume commit), the audio server
// (layer granted, attribute lists taken), the accessory server (vibra).
// The message log runs on the file services of a fresh data folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "midi_log.h"
#include "midi_server.h"
#include "pmm_test_folder.h"

namespace midi_test {

using Bytes = std::vector<std::uint8_t>;

inline void* const kClient = reinterpret_cast<void*>(0x12345678abcdULL);
inline void* const kOther = reinterpret_cast<void*>(0x2000);

struct Queued {
    std::uint16_t key;
    Bytes payload;
};

struct Log {
    std::vector<Bytes> client;      // every message to a client or sender
    std::vector<void*> client_to;
    std::vector<Bytes> indications;
    std::vector<Bytes> audio, acc, energy, synth;
    std::vector<std::string> order;  // "C03", "A14", "V", "E100", "S08" in order
    std::map<std::uint8_t, std::uint32_t> timers;  // running: user -> ticks
    std::vector<int> levels;         // midi_player_set_volume's levels
    std::vector<std::string> player; // "open 1 12", "release", "init"
    std::deque<Queued> queue;        // the partners' answers not yet delivered
    std::set<std::uint8_t> hold_synth;  // synthesizer requests left unanswered
    bool fail_set = false, refuse_layer = false, source_ok = true;
    std::uint32_t open_result = 0;
    Bytes source = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    Bytes opened;                    // the bytes of the last open
    int kept = 0, released = 0;
};
Log& log();

class MidiCore : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Fresh server on fresh ports (the ring, the files and the folder stay).
    void Construct();
    void In(std::uint16_t key, const Bytes& b, void* sender = kClient);
    void Client(const Bytes& b, void* sender = kClient) {
        In(static_cast<std::uint16_t>(0xE100 | b.at(1)), b, sender);
    }
    // Delivers the partners' answers until none is left.
    void Pump();
    void Fire(std::uint8_t user);
    void SongEnd() { In(0xE914, {0, 0x14, 0, 8, 0, midi_server_view().song_id}); }
    // A play request of a parked source (or "TEST" with `test` after byte 18).
    static Bytes PlayReq(std::uint8_t repeat = 0, std::uint8_t volume = 7, std::uint8_t ramp = 0,
                         std::uint8_t vibra = 2, const Bytes* test = nullptr);
    // A play from idle answered and playing (state 11).
    void PlayToPlaying(const Bytes& req);
    std::uint16_t State() { return midi_server_view().state; }
    // The client messages of this id, in order.
    std::vector<Bytes> ClientMsgs(std::uint8_t id);
    // The synthesizer request ids in order.
    std::vector<int> SynthIds();
    // The TON_LEV1 values of the attribute lists sent.
    std::vector<int> Lev1();
    void Clear();
    std::unique_ptr<PmmTestFolder> folder;
};

}  // namespace midi_test

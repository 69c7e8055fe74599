// The tune player on the running phone: the audio task from the phone's own
// start table (the audio server 0x33 and the player 0xD0), a client task
// with two client objects that speak resource 0xE1 to the player, the
// energy server's place (the audio server asks for it) and the accessory
// server's place (0x1F: vibra requests are recorded). What the player sends
// the audio server is seen through the server's tap, what it gives the PC's
// tone player through the player's play hook. The client task is less
// urgent than the audio task: when it runs, the audio task has handled
// everything it was sent. Timers are brought forward with the framework's
// test hook.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "SimTypes.h"
#include "srvtone_tuneplayer.h"

namespace tph {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kClientA = 0x124, kClientB = 0x125;

struct Got {
    std::uint16_t key;
    std::uint16_t to;  // receiving object
    Bytes payload;
};

struct PlayOptions {
    std::uint8_t start = 5, target = 5, note = 30, transposition = 0, scale = 0, repeat = 1, intro = 0, vibra = 0;
    std::uint16_t routing = 0xFF, option = 0;
    std::uint8_t type = 8;
};

// Runs `scenario` on the client task of a freshly booted phone; the
// result of kt::run_phone.
int RunPhone(void (*scenario)());

// A memory block holding `bytes` (for the player to own).
std::uint8_t* Block(const Bytes& bytes);
// The play request (28 bytes) for `sequence` of `length` bytes.
Bytes PlayRequest(std::uint8_t tid, const std::uint8_t* sequence, std::uint32_t length, const PlayOptions& o);
// Sends `payload` under resource 0xE1 from `from` to the player.
void ToPlayer(const Bytes& payload, std::uint16_t from = kClientA);
// Sends a play request for `sequence` and waits for its answer.
Bytes Play(std::uint8_t tid, const Bytes& sequence, const PlayOptions& o = {}, std::uint16_t from = kClientA);
// The next message of resource 0xE1 with id `id` to object `to` (handles
// what arrives meanwhile).
Bytes Next(std::uint8_t id, std::uint16_t to = kClientA);
// Whether one such message arrived and was not taken yet.
bool Pending(std::uint8_t id, std::uint16_t to = kClientA);
// Every message the client objects got, in order.
const std::vector<Got>& Received();
// Lets `ticks` of phone time pass, handling what arrives.
void Wait(std::uint16_t ticks);
// Brings the player's timer of `user` forward (it expires no other way)
// and lets it be handled;
// false when it did not run.
bool Fire(std::uint8_t user);
// The ticks the player's timer of `user` was started with (0: not running),
// checked against the ticks it has left.
std::uint32_t Started(std::uint8_t user);

// Messages the audio server took, in order (key, payload), and the
// attribute-set requests among them; clearing both.
const std::vector<Got>& AudioTaken();
std::vector<Bytes> AttributeSets();
void AudioClear();
// The PC tone player's commands (volume, frequency; -1 for the close).
struct Pc {
    int volume, frequency;
    bool operator==(const Pc&) const = default;
};
const std::vector<Pc>& PcCommands();
void PcClear();
// Vibra requests the accessory server's place got (payload byte 2), after
// two ticks for those on their way.
const std::vector<int>& Vibra();
// Sends `payload` to the audio server from client B (its answers are
// recorded with their keys).
void ToAudio(const Bytes& payload);
// The audio server's hardware status indication (1 busy, 0 ready), handed
// to the player as the server's indication reaches it; handled on return.
void HwStatus(std::uint8_t busy);
// The next message of `key` to object `to`.
Bytes NextKey(std::uint16_t key, std::uint16_t to);

// The driver deactivates the audio task's group (the audio server and the
// player); its result on return.
int DeactivateGroup();

// The player in READY again (a stop when a tune plays) and every message
// taken.
void Idle();

}  // namespace tph

// The MIDI synthesizer engine: standard MIDI files (formats 0 and 1) played
// on simple oscillators (sine, square, saw, triangle, noise) with an envelope
// per program from an instrument bank of our own, mixed at 11025 Hz, 16-bit
// mono, saturating, in buffers of 1024 frames on the engine's own thread into
// the PC's sound output.
//
// The calls mirror what the MIDI player layer needs of an engine: the output
// set-up; a mixer that is created, opened, given an instrument bank from
// memory (its banks unloaded first), its output engaged or disengaged, and
// deleted; songs created on the mixer, loaded from memory, started, stopped
// without fade, paused and resumed, given a volume (16.16), a transposition
// and a loop count, and deleted; and an end-of-song call-back. Every call
// answers kDone (0) for success and another value for failure.
//
// The end-of-song call-back runs once for each play of a song: on the
// engine's thread (or the caller of Mixer::render) when the song has played
// to its end (its last track ended, no loop left, every voice released), and
// on the caller's thread, before stop() returns, when a playing or paused
// song is stopped.
//
// Thread use: the calls come from one task (the player layer's); the engine's
// thread renders under the mixer's lock. A call-back must not call back into
// the engine's mixer or its songs on the engine's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/sound_output.h"

namespace midisynth {

using Result = int;
constexpr Result kDone = 0;
constexpr Result kFailed = 1;

constexpr unsigned kRate = 11025;           // frames per second, mono
constexpr unsigned kBufferFrames = 1024;    // one buffer of the engine's thread
constexpr unsigned kMinVoices = 16;         // voices of a song at least
constexpr unsigned kMaxVoices = 64;
constexpr std::int32_t kFullVolume = 0x10000;  // 1.0 in 16.16

// ---- Instrument bank ----
// A versioned table of ours, big-endian:
//   0  "MSBK"
//   4  version (16-bit, 1)
//   6  program count (16-bit, 128)
//   8  first drum note (8-bit, 35), drum note count (8-bit, 47)
//   10 reserved (16-bit, 0)
//   12 128 programs of 10 bytes: waveform (8-bit, Waveform), octave (signed
//      8-bit, -4..4), attack, decay (16-bit ms each), sustain level (8-bit,
//      0..255 of full), reserved (8-bit), release (16-bit ms)
//   1292 47 drum notes of 6 bytes: kind (8-bit, DrumKind), reserved (8-bit),
//      pitch (16-bit Hz, 20..8000), decay (16-bit ms, 1 or more)
// Bytes after the table are ignored.
enum class Waveform : std::uint8_t { Sine = 0, Square = 1, Saw = 2, Triangle = 3, Noise = 4 };
enum class DrumKind : std::uint8_t { Noise = 0, Tone = 1 };

constexpr std::uint16_t kBankVersion = 1;
constexpr unsigned kPrograms = 128;
constexpr unsigned kFirstDrum = 35;
constexpr unsigned kDrums = 47;  // notes 35 to 81
constexpr std::size_t kBankHeaderBytes = 12;
constexpr std::size_t kProgramBytes = 10;
constexpr std::size_t kDrumBytes = 6;
constexpr std::size_t kBankBytes = kBankHeaderBytes + kPrograms * kProgramBytes + kDrums * kDrumBytes;

struct Program {
    Waveform waveform = Waveform::Sine;
    std::int8_t octave = 0;
    std::uint16_t attack_ms = 0;
    std::uint16_t decay_ms = 0;
    std::uint8_t sustain = 255;
    std::uint16_t release_ms = 0;
};

struct Drum {
    DrumKind kind = DrumKind::Noise;
    std::uint16_t pitch_hz = 100;
    std::uint16_t decay_ms = 100;
};

struct Bank {
    Program programs[kPrograms];
    Drum drums[kDrums];
};

// The bank in the table's bytes, or nothing when they are malformed (too
// short, another magic or version or counts, a value out of its range).
std::optional<Bank> bank_parse(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> bank_bytes(const Bank& bank);
// The engine's own bank.
Bank default_bank();

// ---- Standard MIDI file reader ----
// A song read from a file: its events in play order with their frame (from
// the song's start, at kRate), and the frame of its end (the last track's end).
struct SmfEvent {
    std::uint64_t frame = 0;
    std::uint8_t status = 0;  // a channel message's status byte
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

struct SmfSong {
    unsigned format = 0;
    unsigned tracks = 0;          // tracks read
    unsigned tracks_cut = 0;      // tracks that ended at malformed or missing data
    std::vector<SmfEvent> events;
    std::uint64_t end_frame = 0;
};

// Reads formats 0 and 1: delta times, running status, tempo (meta 0x51;
// 500,000 us a quarter note until the first), end of track (meta 0x2F);
// channel messages kept, SysEx and other meta events skipped. A length field
// past the data, or malformed data, ends that track where it stands. Nothing
// when the header is not one of a file of format 0 or 1 with at least one
// track. Frames stop growing at kMaxSongFrames.
constexpr std::uint64_t kMaxSongFrames = std::uint64_t{1} << 40;
std::optional<SmfSong> smf_read(const std::uint8_t* data, std::size_t size);

// ---- Output set-up ----
struct OutputConfig {
    host::SoundKind kind = host::SoundKind::Auto;
    std::string wav_path;                // the WAV kind's file
    std::string alsa_device = "default";
};
// Takes the kind the simulation runtime is configured with ([Sound] Output);
// the WAV kind (and Auto without a sound card) writes "midi.wav" in the logs
// folder. Mixers opened later use it.
Result output_setup();
void output_setup(const OutputConfig& config);
OutputConfig output_config();

// ---- Mixer and songs ----
class Mixer;

class Song {
public:
    using EndCallback = void (*)(Song* song, void* reference);

    // Loads a standard MIDI file from memory (the bytes are not kept). 1 when
    // the data is not such a file, when the mixer has no bank, or while the
    // song plays. Programs the bank lacks would be ignored with the flag;
    // ours has all 128, and drum notes outside 35..81 are silent either way.
    Result load_smf(const void* data, std::size_t size, bool ignore_bad_instruments);
    // RMF songs are not read: always 1.
    Result load_rmf(const void* data, std::size_t size, int song_index, bool ignore_bad_instruments);
    // Plays from the start (again when playing); the priority is kept only.
    // 1 for a song not loaded, or while the mixer has no bank.
    Result start(int priority);
    // Stops a playing or paused song at once and runs the end call-back
    // before returning; 1 for a song that is neither.
    Result stop_without_fade();
    Result pause();   // 1 unless playing
    Result resume();  // 1 unless paused
    // 16.16 fraction of full volume, 0 to 4.0; 1 outside.
    Result set_volume(std::int32_t volume);
    // Semitones added to the notes of every channel but 10; values outside
    // -127..127 are ignored (answer 0, nothing changes).
    Result set_transpose(int semitones);
    // Plays repeated `loops` more times after the first; 1 when negative.
    Result set_loops(int loops);
    // The call-back of the song's ends (null for none).
    Result set_end_callback(EndCallback callback, void* reference);

    bool loaded() const;
    bool playing() const;
    bool paused() const;
    std::int32_t volume() const;
    int transpose() const;
    int loops() const;
    // Test view: the mixer's frame count at the song's last end (0 before).
    std::uint64_t end_frame() const;

    struct State;
    explicit Song(Mixer& mixer);
    ~Song();

private:
    friend class Mixer;
    Mixer& mixer_;
    std::unique_ptr<State> state_;
};

struct MixerOptions {
    int rate_code = 3;        // kept only: the engine runs at kRate
    int interpolation = 2;    // kept only
    int output_modifier = 1;  // kept only: 16-bit output
    int song_voices = 24;     // voices of each song (at least kMinVoices)
    int sound_voices = 2;     // kept only
    int mix_level = 24;       // kept only
    bool engage_audio = true;
    // No thread and no output: the caller renders (Mixer::render), as the
    // tests do.
    bool offline = false;
};

class Mixer {
public:
    static std::unique_ptr<Mixer> create();
    ~Mixer();  // the delete: stops the thread, closes the output, drops the songs

    // Opens the configured output (output_setup) and starts the engine's
    // thread; an output that cannot be opened leaves the thread rendering at
    // the clock's pace into nothing (traced). 1 when open already, for voice
    // counts below 1, or when the thread cannot start.
    Result open(const MixerOptions& options);
    // Songs that play stop (without a call-back) and start again only once
    // a bank is added.
    Result unload_banks();
    // 1 for a malformed bank (the mixer keeps none then).
    Result add_bank_from_memory(const void* data, std::size_t size);
    bool has_bank() const;
    // Songs go on playing (and ending) while the output is disengaged; only
    // silence reaches the output.
    Result engage_output();
    Result disengage_output();
    bool output_engaged() const;

    // A song of the mixer; null before the open. The mixer owns it until
    // song_delete (which stops it without a call-back) or its own delete.
    Song* song_create();
    Result song_delete(Song* song);

    // Offline mixers only: renders `frames` frames into `out`; end call-backs
    // run on the caller's thread. 0 frames for a mixer with a thread.
    std::size_t render(std::int16_t* out, std::size_t frames);
    std::uint64_t frames_rendered() const;

    // Test view: the output when it is of the memory kind, else null.
    host::MemorySoundOutput* memory_output() const;

    struct Impl;

private:
    friend class Song;
    Mixer();
    std::unique_ptr<Impl> impl_;
};

}  // namespace midisynth

// The engine's instrument bank as bytes, for the language pack's "MIDI"
// section (chunk 1).
std::vector<std::uint8_t> midisynth_default_bank();

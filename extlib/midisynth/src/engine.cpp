// The mixer, its songs and their voices; the engine's thread and its output.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "SimTonePlayer.h"
#include "SimTrace.h"
#include "host/settings.h"
#include "host/thread.h"
#include "midisynth/midisynth.h"

namespace midisynth {
namespace {

constexpr unsigned kChannels = 16;
constexpr unsigned kDrumChannel = 9;  // channel 10
constexpr double kVoicePeak = 9000.0;  // a voice at velocity and channel volume 127
// 4096 entries; Oscillate indexes them with the top 12 bits of the phase.
constexpr unsigned kSineTableBits = 12;

const double kPi = 4 * std::atan(1.0);

const float* SineTable() {
    // Built once, on first use, and shared by all voices; it is never freed, so the pointer stays
    // good for the life of the process.
    static const auto* table = [] {
        auto* t = new float[1u << kSineTableBits];
        for (unsigned i = 0; i < (1u << kSineTableBits); ++i)
            t[i] = static_cast<float>(std::sin(2 * kPi * i / (1u << kSineTableBits)));
        return t;
    }();
    return table;
}

// Phase step per frame, where the full 32-bit range is one period. A tone at a quarter of kRate
// gives 0.25 * 2^32 = 1073741824, so its phase wraps every four frames.
std::uint32_t Increment(double hz) {
    const double inc = hz / kRate * 4294967296.0;
    if (inc <= 0) return 0;
    if (inc >= 2147483648.0) return 0x7FFFFFFF;  // at most half the rate
    return static_cast<std::uint32_t>(inc);
}

// Milliseconds to whole frames, fractions dropped. The product is made in 64 bits, and the result
// is at least 1 because the callers divide by it.
std::uint32_t Frames(unsigned ms) { return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::uint64_t{ms} * kRate / 1000)); }

// What a MIDI channel remembers between events. Song::start resets it, but a loop does not:
// program, volume, bend and pedal carry over into the next pass.
struct Channel {
    std::uint8_t program = 0;
    std::uint8_t volume = 100;
    bool sustain = false;
    // 14-bit wheel position; 8192 is the centre, no bend.
    int bend = 8192;
};

// One sounding note. NoteOn copies what it needs from the bank, so a voice plays on unchanged if
// the bank is replaced. Its output is oscillator times level times amp: level is the envelope,
// from 0 to 1, and amp comes from velocity and channel volume.
struct Voice {
    bool active = false;
    bool drum = false;
    // Let go: no later note-off or pedal change acts on the voice, and NoteOn takes such voices
    // first when it runs out of slots.
    bool released = false;
    bool held = false;  // its note-off came while the sustain pedal was down
    std::uint8_t channel = 0;
    // Note-offs are matched against this and not the transposed note, so they still find their
    // voice when the transposition changes while it sounds.
    std::uint8_t key = 0;   // as the note-on gave it
    std::uint8_t note = 0;  // transposed
    std::uint8_t velocity = 0;
    std::int8_t octave = 0;
    Waveform wave = Waveform::Sine;
    // Taken from the song's voice_count at the note-on; the lower, the older.
    std::uint64_t age = 0;
    std::uint32_t phase = 0;
    std::uint32_t inc = 0;
    std::uint32_t noise = 1;
    float noise_value = 0;
    float amp = 0;
    enum Stage : std::uint8_t { Attack, Decay, Sustain, Release } stage = Attack;
    float level = 0;
    float attack_step = 1;
    float decay_step = 0;
    float sustain = 0;
    // Kept as a length, because the step depends on the level at which the release begins.
    std::uint32_t release_frames = 1;
    float release_step = 0;
};

// A xorshift generator giving values from about -1 to 1. A state of 0 would stay 0 for good, so
// the seed must not be 0.
float NextNoise(std::uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<float>(static_cast<std::int32_t>(s)) / 2147483648.0f;
}

// Returns the sample for the phase before the step, so a new voice starts at phase 0. The unsigned
// phase wraps by itself at the end of a period.
float Oscillate(Voice& v) {
    const std::uint32_t before = v.phase;
    v.phase += v.inc;
    switch (v.wave) {
        case Waveform::Sine:
            // The shift leaves the top 12 bits: phase 0x40000000, a quarter period, gives entry
            // 1024, where the sine is 1.
            return SineTable()[before >> (32 - kSineTableBits)];
        case Waveform::Square:
            return before < 0x80000000u ? 0.6f : -0.6f;
        case Waveform::Saw:
            // Rises from -0.8 at phase 0 through 0 at half a period to about 0.8, then drops back.
            return 0.8f * (static_cast<float>(before) / 2147483648.0f - 1.0f);
        case Waveform::Triangle: {
            const float x = static_cast<float>(before) / 1073741824.0f;  // 0..4
            // Starts at 0 like the sine: x = 1 gives 1, x = 2 gives 0, x = 3 gives -1, and x near
            // 4 comes back to 0.
            return x < 1 ? x : (x < 3 ? 2 - x : x - 4);
        }
        case Waveform::Noise:
            // The new phase is below the old one just when it has wrapped, so the pitch sets how
            // often the noise changes. With no step it would never wrap, and a value is drawn each
            // frame instead.
            if (v.phase < before || v.inc == 0) v.noise_value = NextNoise(v.noise);  // a new value each period
            return 0.7f * v.noise_value;
    }
    return 0;
}

// One step of the envelope; false when the voice has ended.
bool Envelope(Voice& v) {
    switch (v.stage) {
        case Voice::Attack:
            v.level += v.attack_step;
            if (v.level >= 1) {
                v.level = 1;
                v.stage = Voice::Decay;
            }
            break;
        case Voice::Decay:
            v.level -= v.decay_step;
            if (v.level <= v.sustain) {
                v.level = v.sustain;
                v.stage = Voice::Sustain;
                // With nothing to sustain the voice ends here, without waiting for a note-off.
                // Drums end this way, as do programs with a sustain of 0.
                if (v.sustain <= 0) return false;
            }
            break;
        case Voice::Sustain:
            break;
        case Voice::Release:
            v.level -= v.release_step;
            if (v.level <= 0) return false;
            break;
    }
    return true;
}

// Starts the fade-out, once: a second call would work out a new step from the lower level and
// stretch the fade.
void Release(Voice& v) {
    if (!v.active || v.released) return;
    v.released = true;
    v.held = false;
    // The drum is still marked released, which makes its slot one of the first to be reused.
    if (v.drum) return;  // a drum decays on its own
    v.stage = Voice::Release;
    // The fade takes release_frames from any level: from 0.5 over 400 frames the step is 0.00125.
    // The floor keeps the step above 0, so a voice let go at level 0 ends on its next envelope
    // step.
    v.release_step = std::max(v.level, 1e-6f) / static_cast<float>(v.release_frames);
}

// Shared by all mixers of the process. Like ConfigSet, it is to be touched only with ConfigLock
// held.
OutputConfig& Config() {
    static OutputConfig config;
    return config;
}
bool& ConfigSet() {
    static bool set = false;
    return set;
}
std::mutex& ConfigLock() {
    static std::mutex lock;
    return lock;
}

// The mixer whose output switch the runtime holds.
std::mutex& SwitchLock() {
    static std::mutex lock;
    return lock;
}
Mixer::Impl*& Switched() {
    static Mixer::Impl* mixer = nullptr;
    return mixer;
}

}  // namespace

// A song's data and playback position, guarded by the mixer's lock. The volume, transposition,
// loop count and call-back outlast a stop; start resets what belongs to one playback.
struct Song::State {
    std::optional<SmfSong> smf;
    enum Play { Idle, Playing, Paused } play = Idle;
    std::size_t next = 0;
    std::uint64_t position = 0;  // frames into the current pass
    bool tracks_done = false;
    int loops = 0;
    // Copied from loops at the start and counted down at the end of each pass.
    int loops_left = 0;
    int priority = 0;
    std::int32_t volume = kFullVolume;
    int transpose = 0;
    EndCallback callback = nullptr;
    void* reference = nullptr;
    std::vector<Voice> voices;
    Channel channels[kChannels];
    // Note-ons since the start; gives each voice its age.
    std::uint64_t voice_count = 0;
    // The mixer's frame count when the song last ended or was stopped, not a position within the
    // song.
    std::uint64_t end_frame = 0;
};

// What the mixer's methods share with the engine's thread. Where both are needed, callback_lock is
// taken before lock. RenderAndCall lets go of lock before it takes callback_lock, so an end
// call-back can use song methods that take lock.
struct Mixer::Impl {
    mutable std::mutex lock;  // the songs and their state, the bank
    // song_delete waits for this lock, so an end call-back run by RenderAndCall must not call it:
    // the mutex is not recursive.
    std::mutex callback_lock;  // held while the thread runs end call-backs
    std::vector<std::unique_ptr<Song>> songs;
    std::optional<Bank> bank;
    MixerOptions options;
    bool opened = false;
    // Atomic, so that output can be switched without waiting for a buffer to be mixed.
    std::atomic<bool> engaged{true};
    // Frames rendered since the mixer was made, silent ones included.
    std::uint64_t frames = 0;

    // The engine's thread and its output.
    host::Thread thread;
    std::atomic<bool> running{false};
    std::unique_ptr<host::SoundOutput> output;
    host::MemorySoundOutput* memory = nullptr;
    std::mutex done_lock;
    std::condition_variable done_cv;
    // Buffers the output has finished with, oldest first, under done_lock; ThreadBody refills
    // them.
    std::deque<void*> done;
    std::int16_t buffers[2][kBufferFrames]{};

    // A copy taken under the lock, because the song's state may not be read once the lock is
    // released.
    struct Ended {
        Song* song;
        Song::EndCallback callback;
        void* reference;
    };

    void Dispatch(Song::State& s, const SmfEvent& e);
    void NoteOn(Song::State& s, unsigned channel, unsigned key, unsigned velocity);
    void SetPitch(Song::State& s, Voice& v);
    // Renders `frames` frames of every playing song into `out` (mixed,
    // saturating); songs that end are added to `ended`.
    void RenderLocked(std::int16_t* out, std::size_t frames, std::vector<Ended>& ended);
    std::size_t RenderAndCall(std::int16_t* out, std::size_t frames);
    void ThreadBody();
};

// ---- Output set-up ----

Result output_setup() {
    OutputConfig config;
    config.kind = SimSoundOutputKind();
    // The remaining kinds get a WAV path, so the folder is made before the output is opened.
    if (config.kind != host::SoundKind::Memory && config.kind != host::SoundKind::Alsa &&
        config.kind != host::SoundKind::None) {
        host::make_dirs(SimLogFolder());
        config.wav_path = SimLogFolder() + "/midi.wav";
    }
    output_setup(config);
    return kDone;
}

void output_setup(const OutputConfig& config) {
    std::lock_guard<std::mutex> lock(ConfigLock());
    Config() = config;
    ConfigSet() = true;
}

OutputConfig output_config() {
    {
        std::lock_guard<std::mutex> lock(ConfigLock());
        // Returns from the inner scope or leaves it, so that ConfigLock is free again when
        // output_setup takes it.
        if (ConfigSet()) return Config();
    }
    output_setup();
    std::lock_guard<std::mutex> lock(ConfigLock());
    return Config();
}

// ---- Voices and events ----

void Mixer::Impl::SetPitch(Song::State& s, Voice& v) {
    // The wheel spans two semitones either way: 0 gives -2, 8192 gives 0 and 12288 gives +1.
    const double bend = (s.channels[v.channel].bend - 8192) / 8192.0 * 2.0;
    // Note 69 is 440 Hz and twelve semitones double it; an octave of -1 on note 69 gives 220 Hz.
    const double hz = 440.0 * std::pow(2.0, (v.note - 69 + bend) / 12.0 + v.octave);
    v.inc = Increment(hz);
}

// Finds a slot and sets up the voice from the bank. The caller holds the lock, the bank must be
// loaded, and the song must have at least one voice slot, or there would be nothing to steal.
void Mixer::Impl::NoteOn(Song::State& s, unsigned channel, unsigned key, unsigned velocity) {
    const bool drum = channel == kDrumChannel;
    if (drum && (key < kFirstDrum || key >= kFirstDrum + kDrums)) return;  // no such drum
    // The same key sounding on the channel is let go first.
    for (Voice& v : s.voices) {
        // This takes in voices held by the pedal, so striking a key again and again does not pile
        // up full voices.
        if (v.active && v.channel == channel && v.key == key && !v.released) Release(v);
    }
    Voice* slot = nullptr;
    for (Voice& v : s.voices) {
        if (!v.active) {
            slot = &v;
            break;
        }
    }
    if (!slot) {  // the oldest released voice, else the oldest
        for (Voice& v : s.voices) {
            if (v.released && (!slot || v.age < slot->age)) slot = &v;
        }
    }
    if (!slot) {
        for (Voice& v : s.voices) {
            if (!slot || v.age < slot->age) slot = &v;
        }
    }
    Voice& v = *slot;
    // Clears everything the slot's last note left behind, the phase and release state included. A
    // stolen voice is cut off at once.
    v = Voice{};
    v.active = true;
    v.drum = drum;
    v.channel = static_cast<std::uint8_t>(channel);
    v.key = static_cast<std::uint8_t>(key);
    v.velocity = static_cast<std::uint8_t>(velocity);
    v.age = ++s.voice_count;
    // Mixing in the age gives successive notes different noise.
    v.noise = 0x9E3779B9u ^ static_cast<std::uint32_t>(v.age * 2654435761u);
    if (v.noise == 0) v.noise = 1;
    // At velocity 127 and the default channel volume of 100 this is 9000 * 100 / 127, about 7087.
    v.amp = static_cast<float>(kVoicePeak * velocity / 127.0 * s.channels[channel].volume / 127.0);
    if (drum) {
        const Drum& d = bank->drums[key - kFirstDrum];
        v.wave = d.kind == DrumKind::Noise ? Waveform::Noise : Waveform::Sine;
        v.inc = Increment(d.pitch_hz);
        // A drum has no attack: it starts at full level and falls in a straight line to 0 over its
        // decay time. Transposition, bend and octave do not touch it.
        v.stage = Voice::Decay;
        v.level = 1;
        v.sustain = 0;
        v.decay_step = 1.0f / static_cast<float>(Frames(d.decay_ms));
        return;
    }
    // A key moved past either end sticks there: key 120 with a transposition of 12 plays as 127.
    const int note = std::clamp(static_cast<int>(key) + s.transpose, 0, 127);
    const Program& p = bank->programs[s.channels[channel].program];
    v.note = static_cast<std::uint8_t>(note);
    v.wave = p.waveform;
    v.octave = p.octave;
    v.sustain = p.sustain / 255.0f;
    v.attack_step = 1.0f / static_cast<float>(Frames(p.attack_ms));
    // The decay time is the time from full level to the sustain level, not to silence, so a higher
    // sustain gives a gentler slope.
    v.decay_step = (1.0f - v.sustain) / static_cast<float>(Frames(p.decay_ms));
    v.release_frames = Frames(p.release_ms);
    if (p.attack_ms == 0) {
        v.level = 1;
        v.stage = Voice::Decay;
    }
    SetPitch(s, v);
}

// Applies one channel event to the song's channel and to the voices already sounding on it. Called
// with the lock held.
void Mixer::Impl::Dispatch(Song::State& s, const SmfEvent& e) {
    const unsigned channel = e.status & 0x0F;
    Channel& c = s.channels[channel];
    switch (e.status & 0xF0) {
        case 0x90:
            if (e.data2 > 0) {
                NoteOn(s, channel, e.data1, e.data2);
                break;
            }
            [[fallthrough]];  // velocity 0: a note-off
        case 0x80:
            for (Voice& v : s.voices) {
                // Drums ignore note-offs and ring out.
                if (v.active && v.channel == channel && v.key == e.data1 && !v.released && !v.drum) {
                    if (c.sustain) {
                        v.held = true;
                    } else {
                        Release(v);
                    }
                }
            }
            break;
        case 0xB0:
            switch (e.data1) {
                case 7:
                    c.volume = e.data2;
                    for (Voice& v : s.voices) {
                        // Recomputed from the stored velocity, so a volume event is heard on
                        // sounding notes, drums too, and repeated events do not add up.
                        if (v.active && v.channel == channel)
                            v.amp = static_cast<float>(kVoicePeak * v.velocity / 127.0 * c.volume / 127.0);
                    }
                    break;
                case 64:
                case 121:
                    // Resetting the controllers centres the bend, then shares the pedal code
                    // below, where a data1 of 121 always counts as pedal up. Volume and program
                    // are left alone.
                    if (e.data1 == 121) {
                        c.bend = 8192;
                        for (Voice& v : s.voices) {
                            if (v.active && v.channel == channel && !v.drum) SetPitch(s, v);
                        }
                    }
                    // Values of 64 and up are pedal down. Notes whose keys were let go meanwhile
                    // are released when it comes up; keys still down have no held mark and play
                    // on.
                    c.sustain = e.data1 == 64 && e.data2 >= 64;
                    if (!c.sustain) {
                        for (Voice& v : s.voices) {
                            if (v.active && v.channel == channel && v.held) Release(v);
                        }
                    }
                    break;
                case 123:
                    for (Voice& v : s.voices) {
                        if (v.active && v.channel == channel && !v.released && !v.drum) {
                            // All notes off obeys the pedal, just as single note-offs do.
                            if (c.sustain) {
                                v.held = true;
                            } else {
                                Release(v);
                            }
                        }
                    }
                    break;
                default:
                    break;
            }
            break;
        case 0xC0:
            // Read by NoteOn, so sounding notes keep their old program.
            c.program = e.data1;
            break;
        case 0xE0:
            // data1 holds the low seven bits: 0 and 64 give 64 << 7 = 8192, the centre.
            c.bend = e.data1 | (e.data2 << 7);
            for (Voice& v : s.voices) {
                if (v.active && v.channel == channel && !v.drum) SetPitch(s, v);
            }
            break;
        default:
            break;  // aftertouch
    }
}

// Works frame by frame, so an event takes effect on its exact frame and not at the next buffer.
// Songs are summed in 32 bits and clipped once at the end. The caller holds the lock.
void Mixer::Impl::RenderLocked(std::int16_t* out, std::size_t frames, std::vector<Ended>& ended) {
    std::vector<std::int32_t> mix(frames, 0);
    for (const auto& song : songs) {
        Song::State& s = *song->state_;
        if (s.play != Song::State::Playing || !s.smf) continue;
        const std::vector<SmfEvent>& events = s.smf->events;
        // 65536 is unity, so a volume of 32768 halves the song.
        const double gain = s.volume / 65536.0;
        for (std::size_t i = 0; i < frames; ++i) {
            if (!s.tracks_done) {
                while (s.next < events.size() && events[s.next].frame <= s.position) Dispatch(s, events[s.next++]);
                // Both conditions matter: a song whose last event comes before its end frame keeps
                // its closing silence.
                if (s.next >= events.size() && s.position >= s.smf->end_frame) {
                    // Notes left on by the tracks are let go here, or the song could never fall
                    // silent. On a loop their tails sound into the next pass.
                    for (Voice& v : s.voices) Release(v);
                    // A loop count of 2 gives three passes. The rewind takes place before this
                    // frame is mixed, and the events at frame 0 are sent at once, so no frame is
                    // lost between passes.
                    if (s.loops_left > 0) {
                        --s.loops_left;
                        s.next = 0;
                        s.position = 0;
                        while (s.next < events.size() && events[s.next].frame == 0) Dispatch(s, events[s.next++]);
                    } else {
                        s.tracks_done = true;
                    }
                }
            }
            float sum = 0;
            bool sounding = false;
            for (Voice& v : s.voices) {
                if (!v.active) continue;
                const float x = Oscillate(v) * v.level * v.amp;
                sum += x;
                if (!Envelope(v)) {
                    v.active = false;
                } else {
                    sounding = true;
                }
            }
            mix[i] += static_cast<std::int32_t>(std::lrint(sum * gain));
            ++s.position;
            // The song ends when its last voice has died away, not at its last event. The rest of
            // the buffer gets nothing from it.
            if (s.tracks_done && !sounding) {
                s.play = Song::State::Idle;
                // frames is still the count at the start of this buffer: with 4096 rendered and i
                // = 99, the end is 4196.
                s.end_frame = this->frames + i + 1;
                ended.push_back({song.get(), s.callback, s.reference});
                break;
            }
        }
    }
    const bool on = engaged.load();
    for (std::size_t i = 0; i < frames; ++i) {
        // The limits are the same on both sides, so clipping is symmetric.
        const std::int32_t v = std::clamp<std::int32_t>(mix[i], -32767, 32767);
        // A disengaged mixer puts out silence, but its songs have moved on and can end as usual.
        out[i] = on ? static_cast<std::int16_t>(v) : 0;
    }
    this->frames += frames;
}

// Mixes under the lock, then runs the end call-backs without it, on the thread that asked for the
// frames. A song restarted by its call-back is first heard in the next buffer.
std::size_t Mixer::Impl::RenderAndCall(std::int16_t* out, std::size_t frames) {
    std::vector<Ended> ended;
    {
        std::lock_guard<std::mutex> guard(lock);
        RenderLocked(out, frames, ended);
    }
    if (!ended.empty()) {
        std::lock_guard<std::mutex> guard(callback_lock);
        for (const Ended& e : ended) {
            if (e.callback) e.callback(e.song, e.reference);
        }
    }
    return frames;
}

// Keeps two buffers in turn: the output plays one while the other waits or is filled. Each is
// queued with its own address as the tag, which comes back through done when it may be filled
// again.
void Mixer::Impl::ThreadBody() {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::microseconds(std::uint64_t{kBufferFrames} * 1000000 / kRate);
    auto next = Clock::now();
    unsigned slot = 0;
    if (output) {
        for (auto& buffer : buffers) {
            RenderAndCall(buffer, kBufferFrames);
            output->queue(buffer, kBufferFrames, buffer);
        }
    }
    while (running.load()) {
        std::int16_t* buffer = nullptr;
        {
            std::unique_lock<std::mutex> guard(done_lock);
            if (output) {
                // The predicate also looks at running, so the destructor can wake a thread that
                // has no buffer to wait for.
                done_cv.wait(guard, [this] { return !done.empty() || !running.load(); });
                if (!running.load()) break;
                buffer = static_cast<std::int16_t*>(done.front());
                done.pop_front();
            } else {
                // No output: the songs still advance, at the clock's pace.
                next += period;
                done_cv.wait_until(guard, next, [this] { return !running.load(); });
                if (!running.load()) break;
                buffer = buffers[slot];
                slot ^= 1;
            }
        }
        RenderAndCall(buffer, kBufferFrames);
        if (output) output->queue(buffer, kBufferFrames, buffer);
    }
}

// ---- Song ----

Song::Song(Mixer& mixer) : mixer_(mixer), state_(std::make_unique<State>()) {}
Song::~Song() = default;

// Replaces the song's data only when the new file has been read in full; a failed load leaves the
// earlier one in place. A playing or paused song is refused, since its position belongs to the old
// events.
Result Song::load_smf(const void* data, std::size_t size, bool /*ignore_bad_instruments*/) {
    std::lock_guard<std::mutex> guard(mixer_.impl_->lock);
    if (!mixer_.impl_->bank || state_->play != State::Idle) return kFailed;
    std::optional<SmfSong> smf = smf_read(static_cast<const std::uint8_t*>(data), size);
    if (!smf) {
        SimTraceWritef("midisynth: song of %zu bytes is no standard MIDI file of format 0 or 1", size);
        return kFailed;
    }
    state_->smf = std::move(smf);
    return kDone;
}

Result Song::load_rmf(const void*, std::size_t, int, bool) { return kFailed; }

// Always begins from the top, even when the song is playing or paused, and drops its voices
// without running the end call-back.
Result Song::start(int priority) {
    std::lock_guard<std::mutex> guard(mixer_.impl_->lock);
    State& s = *state_;
    if (!s.smf || !mixer_.impl_->bank) return kFailed;
    s.priority = priority;
    s.play = State::Playing;
    s.next = 0;
    s.position = 0;
    s.tracks_done = false;
    s.loops_left = s.loops;
    // Sized anew at each start. The lower limit matters because NoteOn needs a slot to steal.
    s.voices.assign(std::clamp<int>(mixer_.impl_->options.song_voices, kMinVoices, kMaxVoices), Voice{});
    for (Channel& c : s.channels) c = Channel{};
    s.voice_count = 0;
    return kDone;
}

// Silences the voices at once and runs the end call-back on the caller's thread. The call-back is
// copied and called after the lock is released, so it may start the song again. A paused song can
// be stopped; an idle one fails and calls nothing.
Result Song::stop_without_fade() {
    EndCallback callback = nullptr;
    void* reference = nullptr;
    {
        std::lock_guard<std::mutex> guard(mixer_.impl_->lock);
        State& s = *state_;
        if (s.play == State::Idle) return kFailed;
        s.play = State::Idle;
        for (Voice& v : s.voices) v.active = false;
        s.end_frame = mixer_.impl_->frames;
        callback = s.callback;
        reference = s.reference;
    }
    if (callback) callback(this, reference);
    return kDone;
}

Result Song::pause() {
    std::lock_guard<std::mutex> guard(mixer_.impl_->lock);
    if (state_->play != State::Playing) return kFailed;
    // Voices and position stay as they are, and RenderLocked passes the song over, so resume picks
    // up in the middle of a note.
    state_->play = State::Paused;
    return kDone;
}

Result Song::resume() {
    std::lock_guard<std::mutex> guard(mixer_.impl_->lock);
    if (state_->play != State::Paused) return kFailed;
    state_->play = State::Playing;
    return kDone;
}

Result Song::set_volume(std::int32_t volume) {
    if (volume < 0 || volume > 4 * kFullVolume) return kFailed;
    std::lock_guard<std::mutex> guard(mixer_.impl_->lock);
    state_->volume = volume;
    return kDone;
}

Result Song::set_transpose(int semitones) {
    if (semitones < -127 || semitones > 127) return kDone;
    std::lock_guard<std::mutex> guard(mixer_.impl_->lock);
    // Heard from the next note-on; voices already sounding keep the note they were given.
    state_->transpose = semitones;
    return kDone;
}

Result Song::set_loops(int loops) {
    if (loops < 0) return kFailed;
    std::lock_guard<std::mutex> guard(mixer_.impl_->lock);
    // Takes effect at the next start, which copies it to loops_left.
    state_->loops = loops;
    return kDone;
}

Result Song::set_end_callback(EndCallback callback, void* reference) {
    std::lock_guard<std::mutex> guard(mixer_.impl_->lock);
    state_->callback = callback;
    state_->reference = reference;
    return kDone;
}

bool Song::loaded() const {
    std::lock_guard<std::mutex> guard(mixer_.impl_->lock);
    return state_->smf.has_value();
}
bool Song::playing() const {
    std::lock_guard<std::mutex> guard(mixer_.impl_->lock);
    return state_->play == State::Playing;
}
bool Song::paused() const {
    std::lock_guard<std::mutex> guard(mixer_.impl_->lock);
    return state_->play == State::Paused;
}
std::int32_t Song::volume() const {
    std::lock_guard<std::mutex> guard(mixer_.impl_->lock);
    return state_->volume;
}
int Song::transpose() const {
    std::lock_guard<std::mutex> guard(mixer_.impl_->lock);
    return state_->transpose;
}
int Song::loops() const {
    std::lock_guard<std::mutex> guard(mixer_.impl_->lock);
    return state_->loops;
}
std::uint64_t Song::end_frame() const {
    std::lock_guard<std::mutex> guard(mixer_.impl_->lock);
    return state_->end_frame;
}

// ---- Mixer ----

Mixer::Mixer() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<Mixer> Mixer::create() { return std::unique_ptr<Mixer>(new Mixer()); }

namespace {
// Given to the runtime as its output switch. Holding SwitchLock keeps the mixer from being
// destroyed between the look-up and the store.
void OutputSwitch(bool on) {
    std::lock_guard<std::mutex> guard(SwitchLock());
    if (Mixer::Impl* mixer = Switched()) mixer->engaged.store(on);
}
}  // namespace

// The order matters: first the runtime's switch is detached, then the thread is stopped and
// joined, and only then is the output closed and the songs freed, as the thread uses both.
Mixer::~Mixer() {
    Impl& m = *impl_;
    {
        std::lock_guard<std::mutex> guard(SwitchLock());
        // A mixer opened later may have taken over the switch, which then stays with that one.
        if (Switched() == &m) {
            Switched() = nullptr;
            SimSoundEngineMixerSet(nullptr);
        }
    }
    if (m.running.exchange(false)) {
        {
            // Taking the lock for a moment makes sure the thread is not between testing running
            // and going to sleep; otherwise it could miss the wake-up and the join would never
            // return.
            std::lock_guard<std::mutex> guard(m.done_lock);
        }
        m.done_cv.notify_all();
        m.thread.join();
    }
    if (m.output) m.output->close();
    std::lock_guard<std::mutex> callbacks(m.callback_lock);
    std::lock_guard<std::mutex> guard(m.lock);
    m.songs.clear();
}

// Succeeds once per mixer. An offline mixer gets neither thread nor output and moves on only
// through render; any other gets a thread even when no output could be opened.
Result Mixer::open(const MixerOptions& options) {
    Impl& m = *impl_;
    if (m.opened || options.song_voices < 1) return kFailed;
    m.options = options;
    m.engaged.store(options.engage_audio);
    if (!options.offline) {
        const OutputConfig config = output_config();
        const auto done = [&m](void* tag) {
            {
                std::lock_guard<std::mutex> guard(m.done_lock);
                m.done.push_back(tag);
            }
            m.done_cv.notify_one();
        };
        if (config.kind == host::SoundKind::Memory) {
            auto memory = host::sound_output_open_memory(done);
            m.memory = memory.get();
            m.output = std::move(memory);
        } else if (config.kind != host::SoundKind::None) {
            host::SoundOptions sound;
            sound.kind = config.kind;
            sound.wav_path = config.wav_path;
            sound.alsa_device = config.alsa_device;
            m.output = host::sound_output_open(sound, done);
            if (!m.output) SimTraceWrite("midisynth: no sound output; songs play into nothing");
        }
        // Set before the thread starts, as ThreadBody leaves its loop when it finds this false.
        m.running.store(true);
        if (!m.thread.start("midisynth", [&m] { m.ThreadBody(); })) {
            // Puts everything back, with opened still false, so that open can be tried again.
            m.running.store(false);
            if (m.output) m.output->close();
            m.output.reset();
            m.memory = nullptr;
            return kFailed;
        }
        std::lock_guard<std::mutex> guard(SwitchLock());
        // The runtime has one switch, so the mixer opened last takes it over.
        Switched() = &m;
        SimSoundEngineMixerSet(OutputSwitch);
    }
    m.opened = true;
    return kDone;
}

Result Mixer::unload_banks() {
    std::lock_guard<std::mutex> guard(impl_->lock);
    // Stopping the songs under the same lock is what keeps NoteOn from reading a bank that is
    // gone. Their end call-backs are not run.
    impl_->bank.reset();
    for (const auto& song : impl_->songs) {  // nothing plays without a bank
        song->state_->play = Song::State::Idle;
        for (Voice& v : song->state_->voices) v.active = false;
    }
    return kDone;
}

Result Mixer::add_bank_from_memory(const void* data, std::size_t size) {
    // Parsed before the lock is taken, so the thread is not held up; a malformed bank leaves the
    // current one in use.
    std::optional<Bank> bank = bank_parse(static_cast<const std::uint8_t*>(data), size);
    std::lock_guard<std::mutex> guard(impl_->lock);
    if (!bank) {
        SimTraceWritef("midisynth: instrument bank of %zu bytes is malformed", size);
        return kFailed;
    }
    impl_->bank = *bank;
    return kDone;
}

bool Mixer::has_bank() const {
    std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->bank.has_value();
}

Result Mixer::engage_output() {
    impl_->engaged.store(true);
    return kDone;
}
Result Mixer::disengage_output() {
    impl_->engaged.store(false);
    return kDone;
}
bool Mixer::output_engaged() const { return impl_->engaged.load(); }

Song* Mixer::song_create() {
    std::lock_guard<std::mutex> guard(impl_->lock);
    if (!impl_->opened) return nullptr;
    impl_->songs.push_back(std::make_unique<Song>(*this));
    // The mixer owns the song. The pointer stays good as more songs are added, since the list
    // holds pointers, and ends with song_delete or the mixer.
    return impl_->songs.back().get();
}

Result Mixer::song_delete(Song* song) {
    // Waits for end call-backs in progress; the same order of locks as in the destructor.
    std::lock_guard<std::mutex> callbacks(impl_->callback_lock);
    std::lock_guard<std::mutex> guard(impl_->lock);
    auto& songs = impl_->songs;
    const auto it = std::find_if(songs.begin(), songs.end(), [song](const auto& s) { return s.get() == song; });
    if (it == songs.end()) return kFailed;
    songs.erase(it);
    return kDone;
}

// For offline mixers only; others return 0, as their thread does the rendering. Works in blocks of
// at most kBufferFrames, with end call-backs run after each block.
std::size_t Mixer::render(std::int16_t* out, std::size_t frames) {
    if (!impl_->opened || !impl_->options.offline) return 0;
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t n = std::min<std::size_t>(kBufferFrames, frames - done);
        impl_->RenderAndCall(out + done, n);
        done += n;
    }
    return done;
}

std::uint64_t Mixer::frames_rendered() const {
    std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->frames;
}

// Null unless open chose the memory output. It points into output, which keeps ownership.
host::MemorySoundOutput* Mixer::memory_output() const { return impl_->memory; }

}  // namespace midisynth

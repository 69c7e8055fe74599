// The engine on songs made for each case: velocity 0 as note-off, the
// transposition, the volume, the loop count, pause and resume, the sustain
// pedal, drums, the voices taken when all are busy, a song that needs a
// bank; and on the engine's thread with the memory output, where the end
// call-back of a natural end comes on that thread and that of a stop on the
// caller's before the stop returns.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "SimTonePlayer.h"
#include "SimTrace.h"
#include "midisynth/midisynth.h"
#include "smf_builder.h"

namespace engine_test {
namespace {

using midisynth::kDone;
using midisynth::kFailed;
using midisynth::kRate;
using midisynth_test::Bytes;
using midisynth_test::SmfFile;
using midisynth_test::TrackBuilder;
using Samples = std::vector<std::int16_t>;

constexpr std::uint32_t kSineRelease = 10;  // ms

// Program 0 a plain sine (no attack, full sustain, a short release), 1 the
// same with a long release.
midisynth::Bank TestBank() {
    midisynth::Bank bank = midisynth::default_bank();
    bank.programs[0] = {midisynth::Waveform::Sine, 0, 0, 0, 255, kSineRelease};
    bank.programs[1] = {midisynth::Waveform::Sine, 0, 0, 0, 255, 4000};
    return bank;
}

struct Offline {
    std::unique_ptr<midisynth::Mixer> mixer = midisynth::Mixer::create();
    midisynth::Song* song = nullptr;

    explicit Offline(const Bytes& file, int voices = 4) {
        midisynth::MixerOptions options;
        options.offline = true;
        options.song_voices = voices;
        EXPECT_EQ(mixer->open(options), kDone);
        const Bytes bank = midisynth::bank_bytes(TestBank());
        EXPECT_EQ(mixer->add_bank_from_memory(bank.data(), bank.size()), kDone);
        song = mixer->song_create();
        EXPECT_EQ(song->load_smf(file.data(), file.size(), true), kDone);
    }
    Samples Render(std::size_t frames) {
        Samples out(frames);
        mixer->render(out.data(), frames);
        return out;
    }
    // Renders until the song ends (at most a minute).
    Samples ToEnd() {
        Samples all;
        for (int i = 0; i < 700 && (song->playing() || song->paused()); ++i) {
            const Samples b = Render(midisynth::kBufferFrames);
            all.insert(all.end(), b.begin(), b.end());
        }
        EXPECT_FALSE(song->playing());
        return all;
    }
};

// One note of `ticks` at 96 ticks a quarter (0.5 s), on program `program`.
Bytes OneNote(unsigned key = 69, unsigned ticks = 96, unsigned end_after = 0, unsigned program = 0) {
    return SmfFile(0, 96, {TrackBuilder()
                               .Event(0, {0xC0, static_cast<std::uint8_t>(program)})
                               .Event(0, {0x90, static_cast<std::uint8_t>(key), 127})
                               .Event(ticks, {0x80, static_cast<std::uint8_t>(key), 0})
                               .End(end_after)
                               .bytes});
}

double Frequency(const Samples& s, std::size_t from, std::size_t to) {
    double first = -1, last = -1;
    int cycles = -1;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double at = static_cast<double>(i - 1) + static_cast<double>(-s[i - 1]) / (s[i] - s[i - 1]);
            if (first < 0) first = at;
            last = at;
            ++cycles;
        }
    }
    return cycles > 0 ? cycles * static_cast<double>(kRate) / (last - first) : 0;
}

int Peak(const Samples& s, std::size_t from, std::size_t to) {
    int peak = 0;
    for (std::size_t i = from; i < to && i < s.size(); ++i) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    return peak;
}

// Magnitude at `hz` over a Hann window of the samples [from, from + n).
double Goertzel(const Samples& s, std::size_t from, std::size_t n, double hz) {
    const double pi = 4 * std::atan(1.0);
    const double k = 2 * std::cos(2 * pi * hz / kRate);
    double s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * pi * static_cast<double>(i) / static_cast<double>(n));
        const double s0 = w * s[from + i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(s1 * s1 + s2 * s2 - k * s1 * s2) / static_cast<double>(n);
}

double KeyHz(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

TEST(MidiEngine, VelocityZeroIsANoteOff) {
    const Bytes off = OneNote();
    const Bytes zero = SmfFile(0, 96, {TrackBuilder().Event(0, {0xC0, 0}).Event(0, {0x90, 69, 127}).Event(96, {0x90, 69, 0}).End().bytes});
    Offline a(off), b(zero);
    a.song->start(0);
    b.song->start(0);
    const Samples sa = a.ToEnd(), sb = b.ToEnd();
    EXPECT_EQ(sa, sb);
    // Ends with the note's release, 10 ms after the note-off at 0.5 s.
    const std::uint64_t release = kSineRelease * kRate / 1000;
    EXPECT_NEAR(static_cast<double>(b.song->end_frame()), 5512.0 + release, 2.0);
    EXPECT_GT(Peak(sb, 5000, 5500), 5000);
    EXPECT_EQ(Peak(sb, 5512 + release + 2, sb.size()), 0);
}

TEST(MidiEngine, TranspositionMovesEveryChannelButTheDrums) {
    const struct {
        int semitones;
        double hz;  // 0: not measured
    } cases[] = {
        {0, 440}, {12, 880}, {-12, 220}, {7, 659.26}, {-69, 8.18 * 0}, {127, 0},
        {128, 440}, {-128, 440},  // outside -127..127: ignored
    };
    for (const auto& c : cases) {
        Offline o(OneNote());
        EXPECT_EQ(o.song->set_transpose(c.semitones), kDone) << c.semitones;
        o.song->start(0);
        const Samples s = o.ToEnd();
        if (c.hz > 0) EXPECT_NEAR(Frequency(s, 100, 5000), c.hz, c.hz * 0.005) << c.semitones;
    }
    // The drum channel keeps its pitch: the same samples with and without.
    const Bytes drum = SmfFile(0, 96, {TrackBuilder().Event(0, {0x99, 36, 127}).Event(96, {0x89, 36, 0}).End().bytes});
    Offline plain(drum), moved(drum);
    moved.song->set_transpose(12);
    plain.song->start(0);
    moved.song->start(0);
    EXPECT_EQ(plain.ToEnd(), moved.ToEnd());
}

TEST(MidiEngine, PitchBendAndChannelVolume) {
    // A bend of +-2 semitones over the 14-bit range, 8192 the centre; the
    // channel's volume (controller 7) scales the notes that sound.
    struct Case {
        unsigned bend;
        unsigned volume;
        double hz;
        int peak;
    };
    const Case cases[] = {
        {8192, 100, 440, 9000 * 100 / 127},
        {16383, 100, 440 * std::pow(2.0, 2.0 / 12 * 8191 / 8192), 9000 * 100 / 127},
        {0, 100, 440 * std::pow(2.0, -2.0 / 12), 9000 * 100 / 127},
        {12288, 127, 440 * std::pow(2.0, 1.0 / 12), 9000},
        {8192, 64, 440, 9000 * 64 / 127},
        {8192, 0, 440, 0},
    };
    for (const Case& c : cases) {
        const Bytes file = SmfFile(0, 96, {TrackBuilder()
                                               .Event(0, {0x90, 69, 127})
                                               .Event(0, {0xE0, static_cast<std::uint8_t>(c.bend & 0x7F),
                                                          static_cast<std::uint8_t>(c.bend >> 7)})
                                               .Event(0, {0xB0, 7, static_cast<std::uint8_t>(c.volume)})
                                               .Event(96, {0x80, 69, 0})
                                               .End()
                                               .bytes});
        Offline o(file);
        o.song->start(0);
        const Samples s = o.ToEnd();
        EXPECT_NEAR(Peak(s, 0, 5000), c.peak, 2) << c.bend << " " << c.volume;
        if (c.peak > 0) EXPECT_NEAR(Frequency(s, 100, 5000), c.hz, c.hz * 0.003) << c.bend;
    }
}

TEST(MidiEngine, VolumeIsA16Dot16Fraction) {
    Offline full(OneNote());
    full.song->start(0);
    const int peak = Peak(full.ToEnd(), 0, 5000);
    EXPECT_NEAR(peak, 9000 * 100 / 127, 2);  // velocity 127 at the default channel volume
    struct Case {
        std::int32_t volume;
        midisynth::Result answer;
        int peak;
    };
    const Case cases[] = {
        {0x10000, kDone, peak}, {0x8000, kDone, peak / 2}, {0x4000, kDone, peak / 4}, {0, kDone, 0},
        {0x1999, kDone, peak / 10}, {4 * 0x10000, kDone, 4 * peak}, {4 * 0x10000 + 1, kFailed, peak},
        {-1, kFailed, peak},
    };
    for (const Case& c : cases) {
        Offline o(OneNote());
        EXPECT_EQ(o.song->set_volume(c.volume), c.answer) << c.volume;
        o.song->start(0);
        EXPECT_NEAR(Peak(o.ToEnd(), 0, 5000), c.peak, 2) << c.volume;
    }
}

TEST(MidiEngine, LoopCountRepeatsTheWholeSong) {
    // A note of 0.5 s in a song of 1 s.
    const Bytes file = OneNote(69, 96, 96);
    for (int loops : {0, 1, 2}) {
        Offline o(file);
        EXPECT_EQ(o.song->set_loops(loops), kDone);
        o.song->start(0);
        const Samples s = o.ToEnd();
        EXPECT_EQ(o.song->end_frame(), static_cast<std::uint64_t>(loops + 1) * kRate + 1) << loops;
        for (int pass = 0; pass <= loops; ++pass) {
            EXPECT_GT(Peak(s, pass * kRate + 1000, pass * kRate + 5000), 5000) << loops << " " << pass;
            EXPECT_EQ(Peak(s, pass * kRate + 6000, pass * kRate + 11000), 0) << loops << " " << pass;
        }
    }
    Offline o(file);
    EXPECT_EQ(o.song->set_loops(-1), kFailed);
    EXPECT_EQ(o.song->loops(), 0);
}

TEST(MidiEngine, PauseHoldsTheSongWhereItIs) {
    const Bytes file = OneNote(69, 96, 96);
    Offline plain(file);
    plain.song->start(0);
    const Samples whole = plain.ToEnd();

    Offline o(file);
    EXPECT_EQ(o.song->pause(), kFailed);  // not playing
    o.song->start(0);
    EXPECT_EQ(o.song->resume(), kFailed);  // not paused
    Samples s = o.Render(2000);
    EXPECT_EQ(o.song->pause(), kDone);
    EXPECT_TRUE(o.song->paused());
    EXPECT_EQ(o.song->pause(), kFailed);
    const Samples held = o.Render(3000);
    EXPECT_EQ(Peak(held, 0, held.size()), 0);
    EXPECT_EQ(o.song->resume(), kDone);
    const Samples rest = o.ToEnd();
    s.insert(s.end(), rest.begin(), rest.end());
    s.resize(whole.size());
    EXPECT_EQ(s, whole);
    EXPECT_EQ(o.song->end_frame(), plain.song->end_frame() + 3000);
}

TEST(MidiEngine, SustainPedalHoldsReleasedNotes) {
    // Pedal down at 0, note-off at 0.5 s, pedal up at 1 s.
    const Bytes file = SmfFile(0, 96, {TrackBuilder()
                                           .Event(0, {0xB0, 64, 127})
                                           .Event(0, {0x90, 69, 127})
                                           .Event(96, {0x80, 69, 0})
                                           .Event(96, {0xB0, 64, 0})
                                           .End()
                                           .bytes});
    Offline o(file);
    o.song->start(0);
    const Samples s = o.ToEnd();
    EXPECT_GT(Peak(s, 8000, 11000), 5000);
    EXPECT_NEAR(static_cast<double>(o.song->end_frame()), 11025.0 + kSineRelease * kRate / 1000, 2.0);
    // Controller 121 lifts the pedal too; 123 lets every note of the
    // channel go.
    const Bytes reset = SmfFile(0, 96, {TrackBuilder()
                                            .Event(0, {0xB0, 64, 127})
                                            .Event(0, {0x90, 69, 127})
                                            .Event(0, {0x90, 76, 127})
                                            .Event(96, {0x80, 69, 0})
                                            .Event(0, {0xB0, 121, 0})
                                            .Event(48, {0xB0, 123, 0})
                                            .End(96)
                                            .bytes});
    Offline r(reset);
    r.song->start(0);
    const Samples sr = r.ToEnd();
    EXPECT_LT(Goertzel(sr, 6000, 2048, 440), 50);    // 69 let go at 0.5 s
    EXPECT_GT(Goertzel(sr, 6000, 2048, 659.26), 500);  // 76 still on
    EXPECT_EQ(Peak(sr, 8400, sr.size()), 0);           // 123 at 0.75 s
}

TEST(MidiEngine, ChannelTenPlaysTheBanksDrums) {
    struct Case {
        unsigned note;
        bool sounds;
    };
    const Case cases[] = {{34, false}, {35, true}, {36, true}, {42, true}, {81, true}, {82, false}};
    for (const Case& c : cases) {
        const Bytes file = SmfFile(0, 96, {TrackBuilder().Event(0, {0x99, static_cast<std::uint8_t>(c.note), 127}).End(96).bytes});
        Offline o(file);
        o.song->start(0);
        EXPECT_EQ(Peak(o.ToEnd(), 0, 2000) > 1000, c.sounds) << c.note;
    }
    // A drum decays on its own (the bass drum's 180 ms); its note-off is
    // not needed.
    const Bytes kick = SmfFile(0, 96, {TrackBuilder().Event(0, {0x99, 36, 127}).End(1).bytes});
    Offline k(kick);
    k.song->start(0);
    k.ToEnd();
    EXPECT_NEAR(static_cast<double>(k.song->end_frame()), 180.0 * kRate / 1000, 3.0);
}

TEST(MidiEngine, AllVoicesBusyTakeTheOldestReleasedFirst) {
    // 16 notes (the fewest voices a song gets) on program 1 (a release of
    // 4 s): key 52 let go at tick 10, then two more notes: the first takes
    // the released 52, the second the oldest, 48.
    TrackBuilder t;
    t.Event(0, {0xC0, 1});
    for (int i = 0; i < 16; ++i) t.Event(0, {0x90, static_cast<std::uint8_t>(48 + 2 * i), 40});
    t.Event(10, {0x80, 52, 0});
    t.Event(10, {0x90, 90, 40});
    t.Event(10, {0x90, 92, 40});
    t.Event(200, {0xB0, 123, 0});
    const Bytes file = SmfFile(0, 96, {t.End().bytes});
    Offline o(file, 4);
    o.song->start(0);
    const Samples s = o.Render(kRate * 2);
    const std::size_t at = kRate / 2;
    for (int key : {50, 54, 56, 78, 90, 92}) EXPECT_GT(Goertzel(s, at, 4096, KeyHz(key)), 300) << key;
    for (int key : {48, 52}) EXPECT_LT(Goertzel(s, at, 4096, KeyHz(key)), 30) << key;
}

TEST(MidiEngine, SongsNeedABankAndStandardMidiData) {
    auto mixer = midisynth::Mixer::create();
    EXPECT_EQ(mixer->song_create(), nullptr);  // before the open
    midisynth::MixerOptions options;
    options.offline = true;
    ASSERT_EQ(mixer->open(options), kDone);
    midisynth::Song* song = mixer->song_create();
    ASSERT_NE(song, nullptr);
    const Bytes file = OneNote();
    EXPECT_EQ(song->load_smf(file.data(), file.size(), true), kFailed);  // no bank
    const Bytes bank = midisynth_default_bank();
    ASSERT_EQ(mixer->add_bank_from_memory(bank.data(), bank.size()), kDone);
    EXPECT_EQ(song->start(0), kFailed);  // nothing loaded
    const Bytes rmf = {'I', 'R', 'E', 'Z', 0, 0, 0, 1};
    EXPECT_EQ(song->load_rmf(rmf.data(), rmf.size(), 0, true), kFailed);
    EXPECT_EQ(song->load_smf(rmf.data(), rmf.size(), true), kFailed);
    EXPECT_EQ(song->load_smf(file.data(), file.size(), true), kDone);
    EXPECT_EQ(song->start(0), kDone);
    EXPECT_EQ(song->load_smf(file.data(), file.size(), true), kFailed);  // while it plays
    // Without a bank a loaded song stops and does not start again.
    EXPECT_EQ(mixer->unload_banks(), kDone);
    EXPECT_FALSE(song->playing());
    EXPECT_EQ(song->start(0), kFailed);
    std::vector<std::int16_t> out(100);
    EXPECT_EQ(mixer->render(out.data(), out.size()), 100u);
    ASSERT_EQ(mixer->add_bank_from_memory(bank.data(), bank.size()), kDone);
    EXPECT_EQ(song->start(0), kDone);
    EXPECT_EQ(mixer->song_delete(song), kDone);
    EXPECT_EQ(mixer->song_delete(song), kFailed);
}

TEST(MidiEngine, ADisengagedOutputIsSilentAndTheSongStillEnds) {
    Offline on(OneNote()), off(OneNote());
    EXPECT_EQ(off.mixer->disengage_output(), kDone);
    on.song->start(0);
    off.song->start(0);
    const Samples s_on = on.ToEnd(), s_off = off.ToEnd();
    EXPECT_GT(Peak(s_on, 0, s_on.size()), 5000);
    EXPECT_EQ(Peak(s_off, 0, s_off.size()), 0);
    EXPECT_EQ(on.song->end_frame(), off.song->end_frame());
    EXPECT_EQ(off.mixer->engage_output(), kDone);
    EXPECT_TRUE(off.mixer->output_engaged());
}

TEST(MidiEngine, NotesLeftOnEndWithTheLastTrack) {
    const Bytes file = SmfFile(0, 96, {TrackBuilder().Event(0, {0x90, 69, 127}).End(96).bytes});
    Offline o(file);
    o.song->start(0);
    o.ToEnd();
    EXPECT_NEAR(static_cast<double>(o.song->end_frame()), 5512.0 + kSineRelease * kRate / 1000, 2.0);
}

// ---- On the engine's thread ----

struct Ends {
    std::mutex lock;
    std::condition_variable cv;
    int count = 0;
    std::thread::id thread;
    midisynth::Song* song = nullptr;
};

void OnEnd(midisynth::Song* song, void* reference) {
    auto* ends = static_cast<Ends*>(reference);
    {
        std::lock_guard<std::mutex> guard(ends->lock);
        ++ends->count;
        ends->thread = std::this_thread::get_id();
        ends->song = song;
    }
    ends->cv.notify_all();
}

bool WaitQueued(host::MemorySoundOutput* out, std::size_t n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (out->queued() < n) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(MidiEngineThread, EndCallbacksOnTheEnginesThreadAndOnTheStoppersThread) {
    midisynth::output_setup(midisynth::OutputConfig{host::SoundKind::Memory, "", "default"});
    Ends ends;  // outlives the mixer, whose thread calls back into it
    auto mixer = midisynth::Mixer::create();
    ASSERT_EQ(mixer->open(midisynth::MixerOptions{}), kDone);
    host::MemorySoundOutput* out = mixer->memory_output();
    ASSERT_NE(out, nullptr);
    const Bytes bank = midisynth_default_bank();
    ASSERT_EQ(mixer->add_bank_from_memory(bank.data(), bank.size()), kDone);
    midisynth::Song* song = mixer->song_create();
    const Bytes file = OneNote(69, 24);  // 0.125 s
    ASSERT_EQ(song->load_smf(file.data(), file.size(), true), kDone);
    song->set_end_callback(OnEnd, &ends);
    ASSERT_EQ(song->start(0), kDone);
    // The output is played buffer by buffer until the song has ended.
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
        ASSERT_TRUE(WaitQueued(out, 2));
        EXPECT_EQ(out->advance(midisynth::kBufferFrames), midisynth::kBufferFrames);
        std::lock_guard<std::mutex> guard(ends.lock);
        ended = ends.count > 0;
    }
    {
        std::unique_lock<std::mutex> guard(ends.lock);
        ASSERT_TRUE(ends.cv.wait_for(guard, std::chrono::seconds(30), [&] { return ends.count == 1; }));
        EXPECT_NE(ends.thread, std::this_thread::get_id());
        EXPECT_EQ(ends.song, song);
    }
    // The end is reported when it is rendered, while the output still holds
    // the engine's two buffers: the song's sound may not have been played
    // yet. Play them before looking at the sound.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(WaitQueued(out, 2));
        EXPECT_EQ(out->advance(midisynth::kBufferFrames), midisynth::kBufferFrames);
    }
    EXPECT_FALSE(song->playing());
    EXPECT_GT(Peak(out->played(), 0, out->played().size()), 1000);
    EXPECT_EQ(song->stop_without_fade(), kFailed);  // ended already: no second call-back

    // A stop: the call-back has run on this thread when the stop returns.
    ASSERT_EQ(song->start(0), kDone);
    EXPECT_EQ(song->stop_without_fade(), kDone);
    {
        std::lock_guard<std::mutex> guard(ends.lock);
        EXPECT_EQ(ends.count, 2);
        EXPECT_EQ(ends.thread, std::this_thread::get_id());
    }
    // Paused songs stop too.
    ASSERT_EQ(song->start(0), kDone);
    ASSERT_EQ(song->pause(), kDone);
    EXPECT_EQ(song->stop_without_fade(), kDone);
    {
        std::lock_guard<std::mutex> guard(ends.lock);
        EXPECT_EQ(ends.count, 3);
    }

    // The runtime's switch of the engine's output: the tone player mutes it.
    SimSoundEngineMute(0);
    EXPECT_FALSE(mixer->output_engaged());
    SimSoundEngineMute(1);
    EXPECT_TRUE(mixer->output_engaged());
    mixer.reset();
    SimSoundEngineMute(0);  // no mixer: nothing to switch
}

TEST(MidiEngineThread, WithoutAnOutputSongsStillEnd) {
    midisynth::output_setup(midisynth::OutputConfig{host::SoundKind::None, "", "default"});
    Ends ends;  // outlives the mixer, whose thread calls back into it
    auto mixer = midisynth::Mixer::create();
    ASSERT_EQ(mixer->open(midisynth::MixerOptions{}), kDone);
    EXPECT_EQ(mixer->memory_output(), nullptr);
    const Bytes bank = midisynth_default_bank();
    ASSERT_EQ(mixer->add_bank_from_memory(bank.data(), bank.size()), kDone);
    midisynth::Song* song = mixer->song_create();
    const Bytes file = OneNote(69, 12);
    ASSERT_EQ(song->load_smf(file.data(), file.size(), true), kDone);
    song->set_end_callback(OnEnd, &ends);
    ASSERT_EQ(song->start(0), kDone);
    std::unique_lock<std::mutex> guard(ends.lock);
    EXPECT_TRUE(ends.cv.wait_for(guard, std::chrono::seconds(60), [&] { return ends.count == 1; }));
}


TEST(MidiEngineThread, OutputSetUpFollowsTheRuntimesKind) {
    struct Case {
        host::SoundKind kind;
        bool wav;
    };
    const Case cases[] = {{host::SoundKind::WavFile, true}, {host::SoundKind::Auto, true},
                          {host::SoundKind::Memory, false}, {host::SoundKind::Alsa, false},
                          {host::SoundKind::None, false}};
    const host::SoundKind before = SimSoundOutputKind();
    for (const Case& c : cases) {
        SimSoundOutputKindSet(c.kind);
        EXPECT_EQ(midisynth::output_setup(), kDone);
        const midisynth::OutputConfig config = midisynth::output_config();
        EXPECT_EQ(config.kind, c.kind);
        EXPECT_EQ(config.wav_path, c.wav ? SimLogFolder() + "/midi.wav" : "") << static_cast<int>(c.kind);
    }
    SimSoundOutputKindSet(before);
}

TEST(MidiEngineThread, TheWavKindWritesTheSong) {
    char folder[] = "/tmp/midisynth-wav-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/midi.wav";
    midisynth::output_setup(midisynth::OutputConfig{host::SoundKind::WavFile, path, "default"});
    Ends ends;  // outlives the mixer, whose thread calls back into it
    auto mixer = midisynth::Mixer::create();
    ASSERT_EQ(mixer->open(midisynth::MixerOptions{}), kDone);
    const Bytes bank = midisynth_default_bank();
    ASSERT_EQ(mixer->add_bank_from_memory(bank.data(), bank.size()), kDone);
    midisynth::Song* song = mixer->song_create();
    const Bytes file = OneNote(69, 24);
    ASSERT_EQ(song->load_smf(file.data(), file.size(), true), kDone);
    song->set_end_callback(OnEnd, &ends);
    ASSERT_EQ(song->start(0), kDone);
    {
        std::unique_lock<std::mutex> guard(ends.lock);
        ASSERT_TRUE(ends.cv.wait_for(guard, std::chrono::seconds(60), [&] { return ends.count == 1; }));
    }
    // The thread renders a buffer once one has been written: three more
    // than the song's end, and the song's last buffer is in the file.
    const std::uint64_t written = song->end_frame() + 3 * midisynth::kBufferFrames;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (mixer->frames_rendered() < written && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_GE(mixer->frames_rendered(), written);
    mixer.reset();
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(bytes.size(), 44u + 2 * 1000);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    int peak = 0;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
        const auto v = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) | (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    EXPECT_GT(peak, 1000);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace engine_test

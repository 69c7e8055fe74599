// The MIDI player layer on the synthesizer engine with the memory output:
// the results of open and of every operation by slot state, the slots'
// snapshots, the volume levels, songs that play to their end or are stopped
// through the runtime's table (their end call-backs), sound switched off in
// the host properties, and the instrument bank from the language pack (the
// run directory's pack, and packs of our own without a sound bank).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "SimConfig.h"
#include "SimMidi.h"
#include "SimTonePlayer.h"
#include "language_pack.h"
#include "midi_bank.h"
#include "midi_player.h"
#include "midisynth/midisynth.h"
#include "pack_file.h"
#include "../../../../extlib/midisynth/tests/smf_builder.h"

namespace {

using midisynth_test::Bytes;
using midisynth_test::SmfFile;
using midisynth_test::TrackBuilder;

// One note of `ticks` at 96 ticks a quarter note (0.5 s).
Bytes OneNote(unsigned ticks = 24) {
    return SmfFile(0, 96, {TrackBuilder().Event(0, {0x90, 69, 127}).Event(ticks, {0x80, 69, 0}).End().bytes});
}
const Bytes kSong = OneNote();
const Bytes kOneSecond = OneNote(96 * 2);  // longer than the buffers the engine renders ahead

// The end call-backs the runtime would have registered.
struct Ends {
    std::mutex lock;
    std::condition_variable cv;
    std::vector<std::uint16_t> songs;
    std::thread::id thread;
};
Ends g_ends;

void OnEnd(std::uint16_t song) {
    {
        std::lock_guard<std::mutex> guard(g_ends.lock);
        g_ends.songs.push_back(song);
        g_ends.thread = std::this_thread::get_id();
    }
    g_ends.cv.notify_all();
}

std::size_t EndCount() {
    std::lock_guard<std::mutex> guard(g_ends.lock);
    return g_ends.songs.size();
}

class MidiPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        SimSoundOutputKindSet(host::SoundKind::Memory);
        SimConfigSetProperty("PhoneIsSoundEnabled", "true");
        pack_test::PackFile::UseRunDirectoryPack();
        {
            std::lock_guard<std::mutex> guard(g_ends.lock);
            g_ends.songs.clear();
        }
        midi_player_init();
    }
    void TearDown() override {
        midi_player_reset_for_test();
        SimConfigSetProperty("PhoneIsSoundEnabled", "true");
        pack_test::PackFile::UseRunDirectoryPack();
    }

    static std::uint32_t Open(std::uint16_t id, const Bytes& data, std::uint8_t format = MIDI_FORMAT_UNKNOWN) {
        return midi_player_open(id, data.data(), static_cast<std::uint32_t>(data.size()), format, 0, 0, 4, 4, 3);
    }
    static std::uint32_t State(std::uint8_t slot) { return midi_player_slot_get_at(slot).state; }
    static bool BothFree() { return State(0) == MIDI_SLOT_FREE && State(1) == MIDI_SLOT_FREE; }

    // Plays the memory output buffer by buffer until `count` songs have
    // ended (the engine's thread renders ahead of it).
    static bool PlayUntilEnds(std::size_t count) {
        host::MemorySoundOutput* out = midi_player_mixer_for_test()->memory_output();
        if (!out) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (EndCount() < count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (out->queued() > 0)
                out->advance(midisynth::kBufferFrames);
            else
                std::this_thread::yield();
        }
        return true;
    }
    static int Peak() {
        const std::vector<std::int16_t> played = midi_player_mixer_for_test()->memory_output()->played();
        int peak = 0;
        for (const std::int16_t s : played) peak = std::max(peak, std::abs(static_cast<int>(s)));
        return peak;
    }
};

TEST_F(MidiPlayer, OpenResultsAndTheSlotsTheyLeave) {
    const Bytes riff{'R', 'I', 'F', 'F', 0, 0, 0, 0};
    const Bytes rmf{'I', 'R', 'E', 'Z', 0, 0, 0, 1};
    const Bytes header_only = SmfFile(0, 96, {});
    const struct {
        const char* what;
        Bytes data;
        std::uint8_t format;
        std::uint32_t result;
    } failures[] = {
        {"length 0", {}, MIDI_FORMAT_UNKNOWN, MIDI_PLAYER_EMPTY},
        {"neither MThd nor IREZ", riff, MIDI_FORMAT_UNKNOWN, MIDI_PLAYER_BAD_DATA},
        {"three bytes of MThd", {'M', 'T', 'h'}, MIDI_FORMAT_UNKNOWN, MIDI_PLAYER_BAD_DATA},
        {"a format the layer does not know", kSong, 7, MIDI_PLAYER_BAD_DATA},
        {"RMF", rmf, MIDI_FORMAT_UNKNOWN, MIDI_PLAYER_ENGINE_FAILED},
        {"RMF asked for", kSong, MIDI_FORMAT_RMF, MIDI_PLAYER_ENGINE_FAILED},
        {"MThd without a track", header_only, MIDI_FORMAT_UNKNOWN, MIDI_PLAYER_ENGINE_FAILED},
        {"not a MIDI file asked for as one", riff, MIDI_FORMAT_SMF, MIDI_PLAYER_ENGINE_FAILED},
    };
    for (const auto& f : failures) {
        EXPECT_EQ(Open(1, f.data, f.format), f.result) << f.what;
        EXPECT_TRUE(BothFree()) << f.what;
    }
    EXPECT_EQ(midi_player_open(1, nullptr, 10, MIDI_FORMAT_UNKNOWN, 0, 0, 4, 4, 3), MIDI_PLAYER_BAD_DATA);
    EXPECT_EQ(midi_player_open(1, nullptr, 0, MIDI_FORMAT_UNKNOWN, 0, 0, 4, 4, 3), MIDI_PLAYER_EMPTY);
    EXPECT_TRUE(midi_player_is_idle());
    // An open registers the layer with the runtime, started or not.
    SimMidiPlayerCallsSet(nullptr);
    EXPECT_EQ(Open(1, riff), MIDI_PLAYER_BAD_DATA);
    EXPECT_NE(SimMidiPlayerCallsGet(), nullptr);

    // Two songs take both slots; each keeps a copy of its bytes.
    ASSERT_EQ(Open(11, kSong), MIDI_PLAYER_DONE);
    EXPECT_EQ(midi_player_current_slot_for_test(), 0);
    ASSERT_EQ(Open(12, kSong, MIDI_FORMAT_SMF), MIDI_PLAYER_DONE);
    EXPECT_EQ(midi_player_current_slot_for_test(), 1);
    for (const std::uint8_t slot : {0, 1}) {
        const MidiSlotSnapshot s = midi_player_slot_get_at(slot);
        EXPECT_EQ(s.song_id, 11 + slot);
        EXPECT_EQ(s.state, MIDI_SLOT_LOADED);
        ASSERT_NE(s.data, nullptr);
        EXPECT_NE(s.data, kSong.data());
        EXPECT_TRUE(std::equal(kSong.begin(), kSong.end(), s.data));
        EXPECT_EQ(midi_player_slot_find(11 + slot), slot);
    }
    EXPECT_FALSE(midi_player_is_idle());
    // The third open finds no slot, whatever its data.
    EXPECT_EQ(Open(13, kSong), MIDI_PLAYER_NO_FREE_SLOT);
    EXPECT_EQ(Open(13, riff), MIDI_PLAYER_NO_FREE_SLOT);
    EXPECT_EQ(midi_player_slot_find(13), MIDI_PLAYER_NO_SLOT);
    EXPECT_EQ(midi_player_current_slot_for_test(), 1);
    EXPECT_EQ(midi_player_slot_get_at(0).song_id, 11);
    EXPECT_EQ(midi_player_slot_get_at(1).song_id, 12);
    // A song opened to start is still only loaded: the start answers 5.
    EXPECT_EQ(midi_player_release_current(), 1u);  // slot 1, the last opened
    EXPECT_EQ(State(1), MIDI_SLOT_FREE);
    EXPECT_EQ(midi_player_open_midi(14, kSong.data(), static_cast<std::uint32_t>(kSong.size()), 1),
              MIDI_PLAYER_NO_SONG);
    EXPECT_EQ(State(1), MIDI_SLOT_LOADED);
}

TEST_F(MidiPlayer, OperationsByState) {
    ASSERT_EQ(Open(7, kSong), MIDI_PLAYER_DONE);
    midisynth::Song* song = midi_player_engine_song_for_test(0);
    ASSERT_NE(song, nullptr);
    using Op = std::uint32_t (*)(std::uint16_t);
    auto transpose = [](std::uint16_t id) { return midi_player_set_transpose(id, 2); };
    auto loops = [](std::uint16_t id) { return midi_player_set_loops(id, 1); };
    const struct {
        const char* what;
        Op op;
        std::uint32_t result;
        std::uint32_t state;  // afterwards
    } steps[] = {
        {"start while loaded", midi_player_start, MIDI_PLAYER_NO_SONG, MIDI_SLOT_LOADED},
        {"transpose while loaded", transpose, MIDI_PLAYER_NO_SONG, MIDI_SLOT_LOADED},
        {"song done", midi_player_song_done, MIDI_PLAYER_DONE, MIDI_SLOT_READY},
        {"song done when ready", midi_player_song_done, MIDI_PLAYER_DONE, MIDI_SLOT_READY},
        {"transpose when ready", transpose, MIDI_PLAYER_DONE, MIDI_SLOT_READY},
        {"loops when ready", loops, MIDI_PLAYER_DONE, MIDI_SLOT_READY},
        {"pause when ready", midi_player_pause, MIDI_PLAYER_NOT_PLAYING, MIDI_SLOT_READY},
        {"resume when ready", midi_player_resume, MIDI_PLAYER_NOT_PAUSED, MIDI_SLOT_READY},
        {"stop when ready", midi_player_stop, MIDI_PLAYER_DONE, MIDI_SLOT_READY},
        {"start", midi_player_start, MIDI_PLAYER_DONE, MIDI_SLOT_PLAYING},
        {"resume when playing", midi_player_resume, MIDI_PLAYER_NOT_PAUSED, MIDI_SLOT_PLAYING},
        {"transpose when playing", transpose, MIDI_PLAYER_NO_SONG, MIDI_SLOT_PLAYING},
        {"loops when playing", loops, MIDI_PLAYER_NO_SONG, MIDI_SLOT_PLAYING},
        {"close when playing", midi_player_close, MIDI_PLAYER_NOT_CLOSABLE, MIDI_SLOT_PLAYING},
        {"pause", midi_player_pause, MIDI_PLAYER_DONE, MIDI_SLOT_PAUSED},
        {"pause when paused", midi_player_pause, MIDI_PLAYER_NOT_PLAYING, MIDI_SLOT_PAUSED},
        {"close when paused", midi_player_close, MIDI_PLAYER_NOT_CLOSABLE, MIDI_SLOT_PAUSED},
        {"resume", midi_player_resume, MIDI_PLAYER_DONE, MIDI_SLOT_PLAYING},
        {"stop", midi_player_stop, MIDI_PLAYER_DONE, MIDI_SLOT_READY},
        {"start again", midi_player_start, MIDI_PLAYER_DONE, MIDI_SLOT_PLAYING},
        {"song ended", midi_player_song_ended, MIDI_PLAYER_DONE, MIDI_SLOT_READY},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(s.op(7), s.result) << s.what;
        EXPECT_EQ(State(0), s.state) << s.what;
    }
    EXPECT_EQ(song->transpose(), 2);
    EXPECT_EQ(song->loops(), 1);
    EXPECT_TRUE(song->playing());  // song_ended only sets the state

    // Levels 0..10, above 10 counted as 10.
    const struct {
        std::uint8_t level;
        std::int32_t volume;
    } levels[] = {{0, 0}, {1, 6553}, {5, 32768}, {9, 58982}, {10, 65536}, {11, 65536}, {15, 65536}, {255, 65536}};
    for (const auto& l : levels) {
        EXPECT_EQ(midi_player_set_volume(7, l.level), MIDI_PLAYER_DONE) << int(l.level);
        EXPECT_EQ(song->volume(), l.volume) << int(l.level);
    }

    // A song id no slot holds changes nothing.
    const Op unknown[] = {midi_player_start, midi_player_stop, midi_player_pause, midi_player_resume,
                          midi_player_close, midi_player_song_done, midi_player_song_ended};
    for (const Op op : unknown) EXPECT_EQ(op(99), MIDI_PLAYER_NO_SONG);
    EXPECT_EQ(midi_player_set_volume(99, 5), MIDI_PLAYER_NO_SONG);
    EXPECT_EQ(midi_player_set_transpose(99, 1), MIDI_PLAYER_NO_SONG);
    EXPECT_EQ(midi_player_set_loops(99, 1), MIDI_PLAYER_NO_SONG);
    EXPECT_EQ(State(0), MIDI_SLOT_READY);
    for (const MidiSlotSnapshot s : {midi_player_slot_get(99), midi_player_slot_get_at(2), midi_player_slot_get_at(255)}) {
        EXPECT_EQ(s.song_id, 0);
        EXPECT_EQ(s.data, nullptr);
        EXPECT_EQ(s.state, MIDI_SLOT_NOT_FOUND);
    }
    // A free slot's id 0 is no song's.
    EXPECT_EQ(midi_player_slot_find(0), MIDI_PLAYER_NO_SLOT);
    EXPECT_EQ(midi_player_start(0), MIDI_PLAYER_NO_SONG);
    EXPECT_EQ(midi_player_slot_get(7).state, MIDI_SLOT_READY);
    // A close frees the slot and leaves the copy of the song to its caller
    // (the release frees it).
    const std::uint8_t* copy = midi_player_slot_get(7).data;
    EXPECT_EQ(midi_player_close(7), MIDI_PLAYER_DONE);
    EXPECT_TRUE(BothFree());
    EXPECT_EQ(midi_player_slot_get_at(0).data, nullptr);
    delete[] copy;
}

// The runtime finds a slot by its song id: the song of slot 1 is made ready
// in slot 1, and slot 0 stays as it was.
TEST_F(MidiPlayer, SongDoneTakesTheSlotHoldingTheSong) {
    ASSERT_EQ(Open(1, kSong), MIDI_PLAYER_DONE);
    ASSERT_EQ(Open(2, kSong), MIDI_PLAYER_DONE);
    EXPECT_EQ(midi_player_song_done(2), MIDI_PLAYER_DONE);
    EXPECT_EQ(State(0), MIDI_SLOT_LOADED);
    EXPECT_EQ(State(1), MIDI_SLOT_READY);
    EXPECT_EQ(midi_player_start(2), MIDI_PLAYER_DONE);
    EXPECT_EQ(midi_player_song_ended(2), MIDI_PLAYER_DONE);
    EXPECT_EQ(State(0), MIDI_SLOT_LOADED);
    EXPECT_EQ(State(1), MIDI_SLOT_READY);
    EXPECT_TRUE(SimMidiSlotMatches(0, 1));
    EXPECT_FALSE(SimMidiSlotMatches(0, 2));
    EXPECT_TRUE(SimMidiSlotMatches(1, 2));
}

// Through the table the layer registers: a song plays to its end on the
// engine's thread, is released, and the slots serve the next songs.
TEST_F(MidiPlayer, SongsPlayToTheirEndThroughTheRuntimesTable) {
    const SimMidiPlayerCalls* calls = SimMidiPlayerCallsGet();
    ASSERT_NE(calls, nullptr);
    for (std::uint16_t id = 0x100; id < 0x103; ++id) {
        ASSERT_EQ(Open(id, kOneSecond), MIDI_PLAYER_DONE);
        EXPECT_EQ(calls->song_done(id), MIDI_PLAYER_DONE);
        ASSERT_EQ(calls->slot_find(id), 0);
        calls->song_end_callback_set(id, OnEnd);
        EXPECT_EQ(calls->start(id), MIDI_PLAYER_DONE);
        EXPECT_EQ(State(0), MIDI_SLOT_PLAYING);
        ASSERT_TRUE(PlayUntilEnds(id - 0x100 + 1));
        {
            std::lock_guard<std::mutex> guard(g_ends.lock);
            EXPECT_EQ(g_ends.songs.back(), id);
            EXPECT_NE(g_ends.thread, std::this_thread::get_id());
        }
        // Ended by itself: released all the same, the slot free again.
        EXPECT_EQ(midi_player_release_current(), 1u);
        EXPECT_TRUE(BothFree());
        EXPECT_TRUE(midi_player_is_idle());
    }
    EXPECT_GT(Peak(), 1000);
    EXPECT_EQ(EndCount(), 3u);
}

// A stop runs the end call-back on the stopper's thread before it returns,
// for a playing and for a paused song; the release stops a playing song.
TEST_F(MidiPlayer, StopsEndTheSongBeforeTheyReturn) {
    const SimMidiPlayerCalls* calls = SimMidiPlayerCallsGet();
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(midi_player_release_current(), 0u);  // nothing opened yet
    const Bytes long_song = OneNote(96 * 20);       // 10 s
    ASSERT_EQ(Open(5, long_song), MIDI_PLAYER_DONE);
    calls->song_done(5);
    calls->song_end_callback_set(5, OnEnd);
    const struct {
        bool pause;
    } cases[] = {{false}, {true}};
    std::size_t ends = 0;
    for (const auto& c : cases) {
        ASSERT_EQ(calls->start(5), MIDI_PLAYER_DONE);
        if (c.pause) ASSERT_EQ(calls->pause(5), MIDI_PLAYER_DONE);
        EXPECT_EQ(calls->stop(5), MIDI_PLAYER_DONE);
        ++ends;
        EXPECT_EQ(EndCount(), ends) << c.pause;
        {
            std::lock_guard<std::mutex> guard(g_ends.lock);
            EXPECT_EQ(g_ends.thread, std::this_thread::get_id());
        }
        EXPECT_EQ(State(0), MIDI_SLOT_READY);
    }
    ASSERT_EQ(calls->start(5), MIDI_PLAYER_DONE);
    EXPECT_EQ(midi_player_release_current(), 1u);
    EXPECT_EQ(EndCount(), ends + 1);
    EXPECT_TRUE(BothFree());
    EXPECT_EQ(midi_player_release_current(), 0u);
    // A callback set for a song in no slot goes nowhere.
    calls->song_end_callback_set(5, OnEnd);
    EXPECT_EQ(EndCount(), ends + 1);
}

TEST_F(MidiPlayer, SoundSwitchedOffPlaysSilentlyAndStillEnds) {
    SimConfigSetProperty("PhoneIsSoundEnabled", "false");
    ASSERT_EQ(Open(3, kOneSecond), MIDI_PLAYER_DONE);
    ASSERT_NE(midi_player_mixer_for_test(), nullptr);
    EXPECT_FALSE(midi_player_mixer_for_test()->output_engaged());
    midi_player_song_done(3);
    midi_engine_song_end_callback_set(3, OnEnd);
    ASSERT_EQ(midi_player_start(3), MIDI_PLAYER_DONE);
    ASSERT_TRUE(PlayUntilEnds(1));
    EXPECT_EQ(Peak(), 0);
    EXPECT_GE(midi_player_mixer_for_test()->memory_output()->played().size(), midisynth::kRate / 2);
    EXPECT_EQ(midi_player_release_current(), 1u);
}

TEST_F(MidiPlayer, SoundOnPlaysAloud) {
    ASSERT_EQ(Open(3, kSong), MIDI_PLAYER_DONE);
    EXPECT_TRUE(midi_player_mixer_for_test()->output_engaged());
}

// Packs of our own: an instrument bank that is missing or malformed makes
// every open answer 1, and leaves no mixer, until a pack has one.
class MidiPlayerOwnPack : public MidiPlayer {
protected:
    void UsePack(const std::vector<std::pair<std::uint32_t, Bytes>>& chunks, bool section = true) {
        ppmgen::PackWriter writer("midi test", "US");
        writer.begin_section(ppmgen::fourcc('T', 'E', 'X', 'T'), "TEXTS");
        if (section) {
            writer.begin_section(ppmgen::kMidiSection, "MIDI");
            for (const auto& [tag, data] : chunks) writer.add_chunk(tag, data);
        }
        file_.Use(writer.finish());
    }
    pack_test::PackFile file_;
};

TEST_F(MidiPlayerOwnPack, AMissingOrMalformedBankAnswersOneUntilABankIsThere) {
    const Bytes bank = midisynth_default_bank();
    Bytes bad_magic = bank;
    bad_magic[0] = 'X';
    const Bytes short_bank(bank.begin(), bank.end() - 1);
    const struct {
        const char* what;
        bool section;
        std::vector<std::pair<std::uint32_t, Bytes>> chunks;
    } missing[] = {
        {"no MIDI section", false, {}},
        {"an empty MIDI section", true, {}},
        {"only chunk 2", true, {{2, ppmgen::midi_bank_chunk_data(bank)}}},
        {"chunk 1 of its 16 bytes only", true, {{1, Bytes(8, 0)}}},
        {"a bank of another magic", true, {{1, ppmgen::midi_bank_chunk_data(bad_magic)}}},
        {"a bank one byte short", true, {{1, ppmgen::midi_bank_chunk_data(short_bank)}}},
    };
    for (const auto& m : missing) {
        UsePack(m.chunks, m.section);
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(Open(1, kSong), MIDI_PLAYER_ENGINE_FAILED) << m.what;
            EXPECT_EQ(midi_player_mixer_for_test(), nullptr) << m.what;
            EXPECT_TRUE(BothFree()) << m.what;
            EXPECT_FALSE(midi_player_is_idle()) << m.what;  // no mixer
        }
    }
    // The bank number picks the chunk: bank 1 is chunk 2.
    UsePack({{2, ppmgen::midi_bank_chunk_data(bank)}});
    midi_player_bank_set(1);
    EXPECT_EQ(Open(1, kSong), MIDI_PLAYER_DONE);
    midi_player_reset_for_test();
    UsePack({{1, ppmgen::midi_bank_chunk_data(bank)}});
    EXPECT_EQ(Open(1, kSong), MIDI_PLAYER_DONE);
    ASSERT_NE(midi_player_mixer_for_test(), nullptr);
    EXPECT_TRUE(midi_player_mixer_for_test()->has_bank());
    // Once set up, the mixer stays: a pack without a bank no longer matters.
    UsePack({}, false);
    EXPECT_EQ(Open(2, kSong), MIDI_PLAYER_DONE);
}

TEST(MidiPlayerRunPack, CarriesABankTheEngineAccepts) {
    pack_test::PackFile::UseRunDirectoryPack();
    PPM_CURSOR cursor{};
    const std::uint8_t* section = nullptr;
    const std::uint8_t* chunk = ppm_find_chunk(&cursor, &section, ppmgen::kMidiSection, nullptr, 1, 0);
    ASSERT_NE(chunk, nullptr);
    const std::uint32_t length = ppm_chunk_length(chunk);
    ASSERT_GT(length, MIDI_PLAYER_BANK_OFFSET);
    const Bytes bank(chunk + MIDI_PLAYER_BANK_OFFSET, chunk + length);
    EXPECT_EQ(bank, midisynth_default_bank());
    EXPECT_TRUE(midisynth::bank_parse(bank.data(), bank.size()).has_value());
    auto mixer = midisynth::Mixer::create();
    midisynth::MixerOptions options;
    options.offline = true;
    ASSERT_EQ(mixer->open(options), midisynth::kDone);
    EXPECT_EQ(mixer->add_bank_from_memory(bank.data(), bank.size()), midisynth::kDone);
    EXPECT_EQ(ppm_verify(), 0);
}

TEST(MidiPlayerHelpers, DetectFormatAndSwapPairs) {
    const struct {
        Bytes data;
        std::uint8_t format;
    } formats[] = {
        {{'M', 'T', 'h', 'd'}, MIDI_FORMAT_SMF}, {{'I', 'R', 'E', 'Z', 0}, MIDI_FORMAT_RMF},
        {{'M', 'T', 'h', 'D'}, MIDI_FORMAT_UNKNOWN}, {{'M', 'T', 'h'}, MIDI_FORMAT_UNKNOWN},
        {{}, MIDI_FORMAT_UNKNOWN},
    };
    for (const auto& f : formats)
        EXPECT_EQ(midi_player_detect_format(f.data.data(), static_cast<std::uint32_t>(f.data.size())), f.format);
    EXPECT_EQ(midi_player_detect_format(nullptr, 4), MIDI_FORMAT_UNKNOWN);

    const struct {
        std::vector<std::uint16_t> in;
        std::uint32_t count;
        std::vector<std::uint16_t> out;
    } swaps[] = {
        {{1, 2, 3, 4}, 4, {2, 1, 4, 3}},
        {{1, 2, 3, 4, 5}, 5, {2, 1, 4, 3, 5}},
        {{1, 2, 3, 4}, 3, {2, 1, 3, 4}},
        {{1, 2}, 0, {1, 2}},
    };
    for (const auto& s : swaps) {
        std::vector<std::uint16_t> v = s.in;
        midi_swap_pairs(v.data(), s.count);
        EXPECT_EQ(v, s.out) << s.count;
    }
}

}  // namespace

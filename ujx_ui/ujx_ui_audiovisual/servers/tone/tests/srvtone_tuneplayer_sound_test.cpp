// What the PC hears of a tune: the player on its task with the PC's tone
// player on the memory output. After every command to the tone player the
// test plays the armed note's ticks of samples (11025 a second, 200 ticks a
// second) and brings the note timer forward; a rest plays as silence. The
// samples go into a WAV file for the Python check of tone_wav_check.h.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "SimConfig.h"
#include "SimTonePlayer.h"
#include "host/sound_output.h"
#include "srvtone_testsound.h"
#include "tone_wav_check.h"
#include "tuneplayer_harness.h"

namespace {

using namespace tph;

const std::string& Dir() { return tone_wav::Dir(); }

bool WaitQueued() { return tone_wav::MemoryOutputQueued(); }

// Plays `sequence` to its end and writes what was heard to `file`.
void Record(const Bytes& sequence, const char* file) {
    std::vector<std::int16_t> heard;
    ASSERT_EQ(Play(1, sequence)[2], 0);
    for (int guard = 0; guard < 32; ++guard) {
        const std::vector<Pc> pc = PcCommands();
        ASSERT_FALSE(pc.empty());
        if (pc.back().volume < 0) break;
        const std::uint32_t ticks = Started(SRVTONE_TP_TIMER_NOTE);
        ASSERT_GT(ticks, 0u);
        const std::size_t n = ticks * host::kSoundRate / 200;
        if (pc.back().volume > 0) {
            ASSERT_TRUE(WaitQueued());
            host::MemorySoundOutput* out = SimTonePlayerMemoryOutput();
            const std::size_t before = out->played().size();
            EXPECT_EQ(out->advance(n), n);
            const std::vector<std::int16_t> all = out->played();
            heard.insert(heard.end(), all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        } else {
            EXPECT_TRUE(SimTonePlayerMemoryOutput()->paused());
            heard.insert(heard.end(), n, 0);
        }
        ASSERT_TRUE(Fire(SRVTONE_TP_TIMER_NOTE));
        if (Pending(SRVTONE_TP_END_IND)) {
            Next(SRVTONE_TP_END_IND);
            Wait(2);
        }
    }
    EXPECT_EQ(PcCommands().back().volume, -1) << "closed";
    EXPECT_EQ(SimTonePlayerMemoryOutput(), nullptr);
    tone_wav::Write(heard, Dir() + file);
}

void Notes() { Record({0, 94, 25, 64, 10, 97, 25, 11}, "tp_notes.wav"); }
void Dtmf() { Record({0, 4, '5', 25, 64, 10, 4, '#', 25, 11}, "tp_dtmf.wav"); }

int Check(const char* file, const char* expected) { return tone_wav::Check(Dir() + file, expected); }

class TunePlayerSound : public ::testing::Test {
protected:
    void SetUp() override {
        SimSoundOutputKindSet(host::SoundKind::Memory);
        SimConfigSetProperty("PhoneIsSoundEnabled", "true");
    }
    void TearDown() override { SimSoundOutputKindSet(host::SoundKind::Auto); }
};

TEST_F(TunePlayerSound, ANoteARestAndANote) {
    ASSERT_EQ(RunPhone(Notes), 0);
    // 50 ticks of A4, 20 of silence, 50 of C5.
    EXPECT_EQ(Check("tp_notes.wav", "[[440, 2756], [0, 1102], [523, 2756]]"), 0);
}

TEST_F(TunePlayerSound, DtmfFiveAndHash) {
    ASSERT_EQ(RunPhone(Dtmf), 0);
    EXPECT_EQ(Check("tp_dtmf.wav", "[[900, 2756], [0, 1102], [1150, 2756]]"), 0);
}

// The test sound: level 1 traces every command and the close; level 2
// plays a second output of the configured kind.
void TestSoundTrace() {
    srvtone_testsound_lines_clear();
    EXPECT_EQ(Play(1, {0, 94, 25, 4, '5', 10, 11})[2], 0);
    ASSERT_TRUE(Fire(SRVTONE_TP_TIMER_NOTE));
    ASSERT_TRUE(Fire(SRVTONE_TP_TIMER_NOTE));
    Next(SRVTONE_TP_END_IND);
    Wait(2);
    EXPECT_EQ(srvtone_testsound_lines(),
              (std::vector<std::string>{"testsound(volume=5,frequency=440)\n", "testsound(volume=0,frequency=0)\n",
                                        "testsound(volume=5,frequency=3053)\n", "testsound(off)\n"}));
}

void TestSoundPlays() {
    EXPECT_EQ(Play(1, {0, 94, 0, 11})[2], 0);
    host::MemorySoundOutput* out = srvtone_testsound_memory();
    ASSERT_NE(out, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (out->queued() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_EQ(out->queued(), 2u);
    EXPECT_EQ(out->advance(SRVTONE_TESTSOUND_BUFFER_SAMPLES / 2), SRVTONE_TESTSOUND_BUFFER_SAMPLES / 2);
    int peak = 0;
    for (std::int16_t v : out->played()) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_NEAR(peak, 5 * SRVTONE_TESTSOUND_AMPLITUDE_STEP, 2);
    ToPlayer({2, SRVTONE_TP_STOP_REQ});
    Next(SRVTONE_TP_STOP_RESP);
    Wait(2);
    EXPECT_EQ(srvtone_testsound_memory(), nullptr) << "closed with the layer";
}

TEST_F(TunePlayerSound, TheTestSoundsLevels) {
    SimTestSoundLevelSet(1);
    EXPECT_EQ(RunPhone(TestSoundTrace), 0);
    SimTestSoundLevelSet(2);
    EXPECT_EQ(RunPhone(TestSoundPlays), 0);
    SimTestSoundLevelSet(0);
}

}  // namespace

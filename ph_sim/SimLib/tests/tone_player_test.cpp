// The tone player on the memory output, played on the test's clock: the
// note's frequency and peak, saturation, rests, the sound switch with the
// engine's mixer, the open without an output, a close racing the feeder; and
// on the WAV output a file that Python's wave module reads back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "SimConfig.h"
#include "SimTonePlayer.h"
#include "SimTrace.h"

namespace {

constexpr std::size_t kBuffer = SIM_TONE_BUFFER_SAMPLES;

// Waits (bounded) until the feeder has filled `n` buffers since the open and
// both are queued.
bool WaitFed(unsigned n) {
    // The feed count alone is not enough: both buffers must also be queued, or a following advance
    // could run short. Without a memory output only the count is checked. The limit turns a stuck
    // feeder into a failed check instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    host::MemorySoundOutput* out = SimTonePlayerMemoryOutput();
    while (SimTonePlayerFeeds() < n || (out && out->queued() < 2)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// Plays `buffers` whole buffers, waiting for each refill.
std::vector<std::int16_t> Play(unsigned buffers) {
    // Remembers how much was played before, so the result holds only the samples played by this
    // call.
    host::MemorySoundOutput* out = SimTonePlayerMemoryOutput();
    const std::size_t before = out->played().size();
    for (unsigned i = 0; i < buffers; ++i) {
        // The count is read before the advance because the feeder may refill the buffer before
        // advance returns. Read afterwards, it could already include that refill, and the wait
        // would be for one that never comes.
        const unsigned fed = SimTonePlayerFeeds();
        EXPECT_EQ(out->advance(kBuffer), kBuffer);
        EXPECT_TRUE(WaitFed(fed + 1));
    }
    const std::vector<std::int16_t> all = out->played();
    return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
}

// Frequency from the first and last rising zero crossings (interpolated).
double Frequency(const std::vector<std::int16_t>& s) {
    // Counting starts at -1 because n crossings enclose n - 1 cycles. With samples -100 and 300
    // the crossing lies 100 / 400 = 0.25 of a step after the first. With fewer than two crossings
    // the result is 0, which also avoids a division by zero.
    double first = -1, last = -1;
    int cycles = -1;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double at = static_cast<double>(i - 1) + static_cast<double>(-s[i - 1]) / (s[i] - s[i - 1]);
            if (first < 0) first = at;
            last = at;
            ++cycles;
        }
    }
    return cycles > 0 ? cycles * 11025.0 / (last - first) : 0;
}

int Peak(const std::vector<std::int16_t>& s) {
    int peak = 0;
    // Widened to int first, since the magnitude of -32768 does not fit in 16 bits.
    for (std::int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
    return peak;
}

std::vector<bool> g_mixer;  // the engine's switch calls, in order
void Mixer(bool on) { g_mixer.push_back(on); }

class TonePlayer : public ::testing::Test {
protected:
    // The output kind, the sound switch and the mixer hook have to be in place before the open,
    // which already calls the mixer. Each test then starts with two buffers fed and queued.
    void SetUp() override {
        SimSoundOutputKindSet(host::SoundKind::Memory);
        SimConfigSetProperty("PhoneIsSoundEnabled", "true");
        g_mixer.clear();
        SimSoundEngineMixerSet(Mixer);
        ASSERT_EQ(SimTonePlayerOpen(), 0);
        ASSERT_NE(SimTonePlayerMemoryOutput(), nullptr);
        ASSERT_TRUE(WaitFed(2));
    }
    // Also runs after tests that have closed the player themselves, so a second close must do
    // nothing harmful. The mixer hook goes last because the close may still call it.
    void TearDown() override {
        SimTonePlayerClose();
        SimSoundEngineMixerSet(nullptr);
    }
};

TEST_F(TonePlayer, OpensSilentAndPlaysANoteAtItsFrequencyAndAmplitude) {
    host::MemorySoundOutput* out = SimTonePlayerMemoryOutput();
    EXPECT_TRUE(out->paused());
    // A paused output plays nothing, so the silent buffers queued by the open stay where they are.
    EXPECT_EQ(out->advance(kBuffer), 0u);
    EXPECT_EQ(g_mixer, std::vector<bool>{false});
    SimTonePlayerPlay(2, 440);
    // The open accounts for the first two feeds and the note for two more, so at four the silent
    // buffers have been replaced and the first sample played belongs to the note.
    ASSERT_TRUE(WaitFed(4));  // both buffers came back and were refilled
    const std::vector<std::int16_t> s = Play(3);
    EXPECT_NEAR(Frequency(s), 440.0, 1.0);
    // Volume counts in steps of 1500: volume 2 peaks at 3000, volume 1 at 1500.
    EXPECT_NEAR(Peak(s), 3000, 1);
    // The note starts at sin(w) and runs on across buffers.
    const double w = 2 * std::acos(-1.0) * 440 / 11025;
    // The samples checked are the first and last of one buffer, the first of the next and one
    // inside the third, so a phase jump at a buffer edge shows up. The tolerance covers the
    // fraction lost when a sample is cut to an integer.
    for (std::size_t n : {std::size_t{0}, kBuffer - 1, kBuffer, 2 * kBuffer + 5})
        EXPECT_NEAR(s[n], 3000 * std::sin(w * static_cast<double>(n + 1)), 1.01) << n;
}

TEST_F(TonePlayer, VolumeAboveTwentyOneSaturates) {
    // 30 * 1500 = 45000 is beyond the 16-bit range, while 21 * 1500 = 31500 still fits and 22 *
    // 1500 = 33000 does not.
    SimTonePlayerPlay(30, 300);
    ASSERT_TRUE(WaitFed(4));
    const std::vector<std::int16_t> s = Play(1);
    EXPECT_EQ(Peak(s), 32767);
    std::size_t clipped = 0;
    // Clipping is symmetric: the lower limit is -32767, not -32768. At volume 30 the sine lies
    // beyond 32767 / 45000 = 0.73 of its height for nearly half of each cycle, so a clipped tone
    // easily passes 100 samples.
    for (std::int16_t v : s) clipped += (v == 32767 || v == -32767) ? 1 : 0;
    EXPECT_GT(clipped, 100u);
    for (std::int16_t v : s) ASSERT_GE(v, -32767);
    EXPECT_NEAR(Frequency(s), 300.0, 1.0);
}

TEST_F(TonePlayer, ARestPausesAndTheNextNoteStartsAfreshFromAReset) {
    host::MemorySoundOutput* out = SimTonePlayerMemoryOutput();
    SimTonePlayerPlay(4, 1000);
    ASSERT_TRUE(WaitFed(4));
    // 1000 samples at 1000 Hz are about 90.7 cycles, so the rest cuts the note in mid-cycle. A
    // phase carried over into the next note would fail the check of its first sample.
    EXPECT_EQ(out->advance(1000), 1000u);
    // Volume 0 is a rest, whatever the frequency: the output pauses and the note's remaining
    // samples are not played.
    SimTonePlayerPlay(0, 1000);
    EXPECT_TRUE(out->paused());
    EXPECT_EQ(out->advance(kBuffer), 0u);
    // Taken before the new note, since both buffers are filled anew for it and the feeder may be
    // done before the next line runs.
    const unsigned fed = SimTonePlayerFeeds();
    SimTonePlayerPlay(1, 500);
    ASSERT_TRUE(WaitFed(fed + 2));
    EXPECT_FALSE(out->paused());
    const std::vector<std::int16_t> s = Play(1);
    const double w = 2 * std::acos(-1.0) * 500 / 11025;
    // Compared exactly: 1500 * sin(0.285) is about 421.7, which truncates to 421.
    EXPECT_EQ(s[0], static_cast<std::int16_t>(std::trunc(1500 * std::sin(w))));
    // One buffer holds fewer cycles than the three used for the 440 Hz note, so the tolerance is
    // wider.
    EXPECT_NEAR(Frequency(s), 500.0, 2.0);
    EXPECT_NEAR(Peak(s), 1500, 1);
}

TEST_F(TonePlayer, WithSoundOffEveryNoteIsSilentAndTheEngineStaysOff) {
    // The player is already open here, so this shows that the switch is read when a note is played
    // and not only at the open.
    SimConfigSetProperty("PhoneIsSoundEnabled", "false");
    host::MemorySoundOutput* out = SimTonePlayerMemoryOutput();
    SimTonePlayerPlay(5, 440);
    EXPECT_TRUE(out->paused());
    EXPECT_EQ(out->advance(kBuffer), 0u);
    SimTonePlayerClose();
    // The single entry comes from the open in SetUp; a close with the sound off leaves the
    // engine's mixer alone.
    EXPECT_EQ(g_mixer, std::vector<bool>{false});
    // With the sound on, a close switches the engine back on.
    SimConfigSetProperty("PhoneIsSoundEnabled", "TRUE");
    ASSERT_EQ(SimTonePlayerOpen(), 0);
    SimTonePlayerClose();
    // The entries are the open in SetUp, the second open and its close. The value "TRUE" also
    // shows that letter case does not matter in the setting.
    EXPECT_EQ(g_mixer, (std::vector<bool>{false, false, true}));
}

TEST_F(TonePlayer, CloseWhileTheFeederRefillsEndsCleanly) {
    for (int round = 0; round < 20; ++round) {
        SimTonePlayerPlay(3, 200 + round * 10);
        // Playing a full buffer hands it back to the feeder, so the close that follows can meet a
        // refill at work. The extra 0 to 19 samples shift the moment a little in each round.
        SimTonePlayerMemoryOutput()->advance(kBuffer + static_cast<std::size_t>(round));
        SimTonePlayerClose();
        // The memory output goes away with the close, so a pointer to it must be fetched again
        // after each open. The feed count also starts anew, which is why the wait below is for 2
        // each time.
        EXPECT_EQ(SimTonePlayerMemoryOutput(), nullptr);
        ASSERT_EQ(SimTonePlayerOpen(), 0);
        ASSERT_TRUE(WaitFed(2));
    }
}

// The open reports success although there is no output, so callers need no special case; a note
// and a rest then have nothing to play on.
TEST(TonePlayerNoOutput, OpenReturnsZeroAndNotesDoNoHarm) {
    SimSoundOutputKindSet(host::SoundKind::None);
    EXPECT_EQ(SimTonePlayerOpen(), 0);
    EXPECT_EQ(SimTonePlayerMemoryOutput(), nullptr);
    SimTonePlayerPlay(5, 440);
    SimTonePlayerPlay(0, 0);
    SimTonePlayerClose();
}

TEST(TonePlayerWav, TheFileReadsBackWithPythonsWaveModule) {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the X
    // characters.
    char folder[] = "/tmp/r740_tones_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // The directory has to change before SimLogFolderInit, which picks the log folder by the
    // current directory.
    ASSERT_EQ(chdir(folder), 0);
    SimLogFolderInit();  // the logs folder under the temporary one
    SimConfigSetProperty("PhoneIsSoundEnabled", "true");
    SimSoundOutputKindSet(host::SoundKind::WavFile);
    ASSERT_EQ(SimTonePlayerOpen(), 0);
    SimTonePlayerPlay(2, 440);
    // The file grows at the clock's pace: wait (bounded) for a second of it.
    const std::string path = SimLogFolder() + "/tones.wav";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    long size = 0;
    // The target is a 44-byte header and 11025 samples of 2 bytes, 22094 bytes in all, which is
    // one second of mono sound.
    while (size < 44 + 2 * 11025) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        // The file may not exist yet; a failed open just means another round.
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            std::fseek(f, 0, SEEK_END);
            size = std::ftell(f);
            std::fclose(f);
        }
        std::this_thread::yield();
    }
    // Closed before the script runs, so the file is no longer growing while it is read.
    SimTonePlayerClose();
    // A failed assert in the script makes Python exit with an error, which std::system reports.
    // The peak value goes through a file because std::system returns only the exit status.
    const std::string script = std::string(R740_DEBIAN_PYTHON) +
                               " -c \"import wave,sys,array\n"
                               "w=wave.open(sys.argv[1])\n"
                               "assert (w.getnchannels(),w.getsampwidth(),w.getframerate())==(1,2,11025)\n"
                               "a=array.array('h',w.readframes(w.getnframes()))\n"
                               "assert w.getnframes()>=11025\n"
                               "print(max(abs(x) for x in a))\" " +
                               path + " > " + folder + "/peak.txt";
    ASSERT_EQ(std::system(script.c_str()), 0);
    std::FILE* f = std::fopen((std::string(folder) + "/peak.txt").c_str(), "r");
    ASSERT_NE(f, nullptr);
    int peak = 0;
    ASSERT_EQ(std::fscanf(f, "%d", &peak), 1);
    std::fclose(f);
    EXPECT_NEAR(peak, 3000, 1);
}

}  // namespace

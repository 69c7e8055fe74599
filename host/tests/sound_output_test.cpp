// The sound output: the memory kind on the test's clock (order of finished
// buffers, pause, reset, close), the WAV file written at the steady clock's
// pace, ALSA's "null" device, and the kinds chosen by name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "host/sound_output.h"

namespace {

// Finished buffers, in order, with a bounded wait.
struct Finished {
    // Guards tags, so finishes may be recorded from another thread while the test reads them.
    std::mutex lock;
    std::condition_variable cv;
    std::vector<void*> tags;
    // The callback keeps a pointer to this object, which must therefore outlive the output. The
    // tests declare it before the output, so it is destroyed after it.
    host::SoundOutput::Done done() {
        return [this](void* tag) {
            std::lock_guard<std::mutex> l(lock);
            tags.push_back(tag);
            cv.notify_all();
        };
    }
    bool wait(std::size_t n) {
        // The predicate is tested before sleeping too, so buffers that finished before the call
        // are not missed. After 30 seconds without n tags the result is false.
        std::unique_lock<std::mutex> l(lock);
        return cv.wait_for(l, std::chrono::seconds(30), [&] { return tags.size() >= n; });
    }
    std::vector<void*> get() {
        // Returns a copy taken under the lock, so the caller can compare it while more buffers
        // finish.
        std::lock_guard<std::mutex> l(lock);
        return tags;
    }
};

// A small number in a pointer's shape, to be compared and never dereferenced.
void* Tag(int n) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(n)); }

// Neighbouring samples differ by one, so a lost, repeated or swapped sample shows in a comparison.
std::vector<std::int16_t> Ramp(std::size_t n, std::int16_t from) {
    std::vector<std::int16_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::int16_t>(from + static_cast<std::int16_t>(i));
    return v;
}

TEST(SoundMemory, PlaysBuffersInOrderAndSignalsEachOnce) {
    Finished f;
    auto out = host::sound_output_open_memory(f.done());
    const std::vector<std::int16_t> a = Ramp(100, 0), b = Ramp(50, 1000);
    ASSERT_TRUE(out->queue(a.data(), a.size(), Tag(1)));
    ASSERT_TRUE(out->queue(b.data(), b.size(), Tag(2)));
    EXPECT_EQ(out->queued(), 2u);
    // 150 samples are queued. The second step reaches 120, past the end of the first buffer at
    // 100, so tag 1 is back; the third finds only 30 left and returns tag 2; the fourth plays
    // nothing and signals nothing again.
    const struct {
        std::size_t advance, played;
        std::vector<void*> finished;
    } steps[] = {{60, 60, {}}, {60, 60, {Tag(1)}}, {60, 30, {Tag(1), Tag(2)}}, {10, 0, {Tag(1), Tag(2)}}};
    for (const auto& s : steps) {
        EXPECT_EQ(out->advance(s.advance), s.played);
        // Read without waiting: the memory kind signals finished buffers before advance() returns.
        EXPECT_EQ(f.get(), s.finished);
    }
    std::vector<std::int16_t> both = a;
    both.insert(both.end(), b.begin(), b.end());
    EXPECT_EQ(out->played(), both);
}

TEST(SoundMemory, PauseHoldsResetHandsBackRestartGoesOn) {
    Finished f;
    auto out = host::sound_output_open_memory(f.done());
    const std::vector<std::int16_t> a = Ramp(100, 0), b = Ramp(100, 200), c = Ramp(10, 500);
    out->queue(a.data(), a.size(), Tag(1));
    out->queue(b.data(), b.size(), Tag(2));
    EXPECT_EQ(out->advance(40), 40u);
    out->pause();
    EXPECT_TRUE(out->paused());
    // While paused the clock moves nothing, though 60 samples of the first buffer are still to
    // play.
    EXPECT_EQ(out->advance(40), 0u);
    out->reset();  // both buffers back, in order; still paused
    // The first buffer was 40 samples in and the second untouched; both are signalled all the
    // same, so their owner gets each one back.
    EXPECT_EQ(f.get(), (std::vector<void*>{Tag(1), Tag(2)}));
    EXPECT_EQ(out->queued(), 0u);
    out->queue(c.data(), c.size(), Tag(3));
    // The pause outlasts the reset, so the new buffer waits for restart().
    EXPECT_EQ(out->advance(10), 0u);
    out->restart();
    // Asked for 20, but the buffer holds only 10.
    EXPECT_EQ(out->advance(20), 10u);
    EXPECT_EQ(f.get(), (std::vector<void*>{Tag(1), Tag(2), Tag(3)}));
    out->close();
    EXPECT_FALSE(out->queue(c.data(), c.size(), Tag(4)));
}

TEST(SoundKinds, NamesAndTheNoneKind) {
    const struct {
        const char* text;
        host::SoundKind kind;
    } cases[] = {{"memory", host::SoundKind::Memory}, {"ALSA", host::SoundKind::Alsa},
                 {"Wav", host::SoundKind::WavFile},   {"none", host::SoundKind::None},
                 {"auto", host::SoundKind::Auto},     {"speaker", host::SoundKind::Auto}};
    // Names match in any case, and an unknown one such as "speaker" means Auto.
    for (const auto& c : cases) EXPECT_EQ(host::sound_kind_from_text(c.text), c.kind) << c.text;
    host::SoundOptions none;
    none.kind = host::SoundKind::None;
    // Null is the answer both for the None kind and for a device that cannot be opened, so a
    // caller must test the result before using it.
    EXPECT_EQ(host::sound_output_open(none, nullptr), nullptr);
    host::SoundOptions missing;
    missing.kind = host::SoundKind::Alsa;
    missing.alsa_device = "no_such_device_r740";
    EXPECT_EQ(host::sound_output_open(missing, nullptr), nullptr);
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SoundWav, WritesTheSamplesAtTheClocksPaceWithSilenceAround) {
    char folder[] = "/tmp/r740_sound_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/tones.wav";
    Finished f;
    host::SoundOptions o;
    o.kind = host::SoundKind::Auto;  // no display in tests: the file
    o.wav_path = path;
    // Must come before the open: with both variables gone, Auto chooses the WAV file.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    auto out = host::sound_output_open(o, f.done());
    ASSERT_NE(out, nullptr);
    // Starts at 1 so that the tone holds no zero sample, which lets the search below tell it from
    // silence.
    const std::vector<std::int16_t> tone = Ramp(2000, 1);
    out->queue(tone.data(), tone.size(), Tag(1));
    ASSERT_TRUE(f.wait(1));
    // The file is read only after close(), when its header must state the final length.
    out->close();
    const std::vector<std::uint8_t> file = ReadAll(path);
    // 44 bytes of header and 2000 samples of two bytes each; silence may make it longer.
    ASSERT_GE(file.size(), 44u + 4000u);
    // The data length is little-endian at offset 40: 4000 would be A0 0F 00 00. The top byte is
    // cast first so that its shift is done unsigned and cannot reach an int's sign bit.
    const std::uint32_t data = file[40] | file[41] << 8 | file[42] << 16 | static_cast<std::uint32_t>(file[43]) << 24;
    EXPECT_EQ(data, file.size() - 44);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 44), host::wav_header(data));
    std::vector<std::int16_t> samples;
    for (std::size_t i = 44; i + 1 < file.size(); i += 2)
        samples.push_back(static_cast<std::int16_t>(file[i] | file[i + 1] << 8));
    // The buffer lies whole in the file, after nothing but silence.
    std::size_t first = 0;
    while (first < samples.size() && samples[first] == 0) ++first;
    // The first sample that is not zero starts the tone. This check keeps the iterators below
    // inside the vector if the tone was cut short.
    ASSERT_LE(first + tone.size(), samples.size());
    EXPECT_EQ(std::vector<std::int16_t>(samples.begin() + static_cast<std::ptrdiff_t>(first),
                                        samples.begin() + static_cast<std::ptrdiff_t>(first + tone.size())),
              tone);
    // A new open rewrites the file.
    auto again = host::sound_output_open(o, nullptr);
    ASSERT_NE(again, nullptr);
    again->close();
    // Nothing was queued this time, so a rewritten file is shorter; an appended one could not be.
    EXPECT_LT(ReadAll(path).size(), file.size());
    std::remove(path.c_str());
    // rmdir takes only an empty folder, so the file goes first.
    rmdir(folder);
}

TEST(SoundAlsa, TheNullDeviceTakesBuffersWithoutACard) {
    Finished f;
    host::SoundOptions o;
    o.kind = host::SoundKind::Alsa;
    o.alsa_device = "null";
    auto out = host::sound_output_open(o, f.done());
    // Whether the device opens depends on the machine's ALSA setup, so a null result skips the
    // case instead of failing it.
    if (!out) GTEST_SKIP() << "ALSA's null device is not configured here";
    // Both buffers hold the same samples; only the tags tell which finished first.
    const std::vector<std::int16_t> a = Ramp(512, 0), b = Ramp(512, 0);
    out->queue(a.data(), a.size(), Tag(1));
    out->queue(b.data(), b.size(), Tag(2));
    ASSERT_TRUE(f.wait(2));
    EXPECT_EQ(f.get(), (std::vector<void*>{Tag(1), Tag(2)}));
    out->close();
}

}  // namespace

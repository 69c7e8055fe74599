// The engine against fluidsynth with the TimGM6mb soundfont: songs written
// by python3-mido at test time (two notes, a chord, a format-1 file with a
// tempo change, drums on channel 10, running status), rendered by both; a
// Python script compares each note's onset and fundamental and the engine's
// song end. Every render of the engine is sample-identical.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/sound_output.h"
#include "midisynth/midisynth.h"

namespace oracle_test {
namespace {

// Filled by SetUpTestSuite and shared by all songs of the suite; empty means there is no folder to
// use.
std::string g_folder;

// Runs the command through popen with its error output merged into the text, and gives its exit
// status, or -1 when the pipe cannot be opened or the shell does not exit normally.
int Shell(const std::string& command, std::string* output = nullptr) {
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    // The pipe has been read to its end by now, so a command with much output cannot block on a
    // full pipe while pclose waits for it.
    const int status = ::pclose(pipe);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty vector, which the test checks for.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The samples come in whole mixer buffers, so their count is a multiple of kBufferFrames and does
// not mark the song's end; end_frame does.
struct Render {
    std::vector<std::int16_t> samples;
    std::uint64_t end_frame = 0;
};

// Plays the song on an offline mixer with the engine's own bank to its end
// (at most 30 s).
Render Play(const std::vector<std::uint8_t>& file) {
    Render r;
    auto mixer = midisynth::Mixer::create();
    midisynth::MixerOptions options;
    options.offline = true;
    EXPECT_EQ(mixer->open(options), midisynth::kDone);
    const std::vector<std::uint8_t> bank = midisynth_default_bank();
    EXPECT_EQ(mixer->add_bank_from_memory(bank.data(), bank.size()), midisynth::kDone);
    midisynth::Song* song = mixer->song_create();
    EXPECT_EQ(song->load_smf(file.data(), file.size(), true), midisynth::kDone);
    EXPECT_EQ(song->start(0), midisynth::kDone);
    std::vector<std::int16_t> buffer(midisynth::kBufferFrames);
    // The limit counts buffers, not frames, so a song that never stops fails the check below
    // instead of hanging the test.
    for (unsigned i = 0; i < 30 * midisynth::kRate / midisynth::kBufferFrames && song->playing(); ++i) {
        mixer->render(buffer.data(), buffer.size());
        r.samples.insert(r.samples.end(), buffer.begin(), buffer.end());
    }
    EXPECT_FALSE(song->playing());
    r.end_frame = song->end_frame();
    return r;
}

void WriteWav(const std::string& path, const std::vector<std::int16_t>& samples) {
    // The header takes the data size in bytes, two for each sample: 1000 samples give 2000.
    std::vector<std::uint8_t> bytes = host::wav_header(static_cast<std::uint32_t>(samples.size() * 2));
    for (std::int16_t s : samples) {
        // WAV samples are little-endian: -2 is 0xFFFE and is written as FE, FF.
        bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
    }
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // compare script opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

class MidiOracle : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() {
        char folder[] = "/tmp/midisynth-oracle-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        // Set before the script runs, so that TearDownTestSuite still removes the folder when the
        // script fails.
        g_folder = folder;
        std::string out;
        ASSERT_EQ(Shell(std::string(R740_DEBIAN_PYTHON) + " " + R740_MIDISYNTH_TESTS "/smf_fixtures.py " + g_folder, &out), 0)
            << out;
    }
    static void TearDownTestSuite() {
        // MIDISYNTH_ORACLE_KEEP keeps the songs and renders for a look.
        std::error_code ignored;
        if (std::getenv("MIDISYNTH_ORACLE_KEEP")) {
            std::printf("renders kept in %s\n", g_folder.c_str());
        } else if (!g_folder.empty()) {
            // The error_code overload keeps a failed removal from throwing.
            std::filesystem::remove_all(g_folder, ignored);
        }
        g_folder.clear();
    }
};

TEST_P(MidiOracle, OnsetsFundamentalsAndTheEndAgreeWithFluidsynth) {
    // Without a folder the paths below would start at the file system's root.
    ASSERT_FALSE(g_folder.empty());
    const std::string name = GetParam();
    const std::string mid = g_folder + "/" + name + ".mid";
    const std::vector<std::uint8_t> file = ReadFile(mid);
    ASSERT_FALSE(file.empty());
    const Render first = Play(file);
    const Render second = Play(file);
    // Each Play builds its own mixer and song, so a difference here means the output depends on
    // more than the file and the bank.
    EXPECT_EQ(first.samples, second.samples);
    EXPECT_EQ(first.end_frame, second.end_frame);
    const std::string engine_wav = g_folder + "/" + name + "-engine.wav";
    const std::string fluid_wav = g_folder + "/" + name + "-fluid.wav";
    WriteWav(engine_wav, first.samples);
    std::string out;
    // 11025 is the engine's rate too: the reader test finds 0.5 s at frame 5512. -n and -i turn
    // off MIDI input and the interactive shell, so fluidsynth renders and exits.
    ASSERT_EQ(Shell(std::string(R740_FLUIDSYNTH) + " -ni -r 11025 -F " + fluid_wav + " -T wav " R740_SOUNDFONT " " + mid, &out), 0)
        << out;
    // The exit status is kept and checked last, so the script's measurements are printed for
    // passing songs as well.
    const int rc = Shell(std::string(R740_DEBIAN_PYTHON) + " " R740_MIDISYNTH_TESTS "/oracle_compare.py " + g_folder +
                           "/manifest.json " + name + " " + engine_wav + " " + fluid_wav + " " +
                           std::to_string(first.end_frame),
                       &out);
    std::printf("%s", out.c_str());
    EXPECT_EQ(rc, 0) << out;
}

// Each name must match a .mid file that smf_fixtures.py writes; one without a file stops at the
// empty-file check.
INSTANTIATE_TEST_SUITE_P(Songs, MidiOracle,
                         ::testing::Values("two_notes", "chord", "format1_tempo", "drums", "running_status"));

}  // namespace
}  // namespace oracle_test

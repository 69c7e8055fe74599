// Rendering a MIDI song with our engine: a song of 16 voices (a chord of 16
// notes on 16 programs struck every quarter note at 120 beats a minute) of
// 60 s (2 s in the smoke run) rendered by an offline mixer into memory, at
// 11025 frames a second. Beside it, in the same run and over the same number
// of samples: a bare loop of 16 sine oscillators mixed into 16 bits, and
// FluidSynth rendering the same file with the TimGM6mb sound font to a WAV
// file at the same rate (`fluidsynth -ni -r 11025 -F out.wav -T wav`, the
// process's whole run). The iteration time is the engine's; the counters give
// each time in milliseconds and the ratios engine / sine loop and engine /
// FluidSynth.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "midisynth/midisynth.h"

#include "../extlib/midisynth/tests/smf_builder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr unsigned kVoices = 16;
int g_seconds = 60;  // 2 in the smoke run

// Format 0, 96 ticks a quarter note at 500,000 us a quarter note: one
// quarter note a half second. Channels 0 to 8 and 10 to 15 and a second
// note on channel 0 (channel 9 is the drums), each with a program of its
// own; every note is held just under a quarter note, so that at most 16
// voices sound at once.
std::vector<std::uint8_t> SixteenVoiceSong(int seconds) {
    constexpr std::uint32_t kQuarter = 96;
    midisynth_test::TrackBuilder track;
    const std::uint8_t channels[kVoices] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 0};
    for (unsigned v = 0; v + 1 < kVoices; ++v)  // channel 0's program once
        track.Event(0, {static_cast<std::uint8_t>(0xC0 | channels[v]), static_cast<std::uint8_t>(v * 8 % 120)});
    const int beats = seconds * 2;
    for (int beat = 0; beat < beats; ++beat) {
        for (unsigned v = 0; v < kVoices; ++v)
            track.Event(0, {static_cast<std::uint8_t>(0x90 | channels[v]),
                            static_cast<std::uint8_t>(48 + (v * 5 + beat) % 36), 90});
        for (unsigned v = 0; v < kVoices; ++v)
            track.Event(v == 0 ? kQuarter - 4 : 0, {static_cast<std::uint8_t>(0x80 | channels[v]),
                                                    static_cast<std::uint8_t>(48 + (v * 5 + beat) % 36), 0});
        track.Event(4, {0xFF, 0x01, 0x00});  // an empty text: the rest of the beat
    }
    return midisynth_test::SmfFile(0, kQuarter, {track.End().bytes});
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The engine's render of the whole song (until its end call-back), in
// buffers of the engine's size; the frames rendered.
std::uint64_t EngineRender(const std::vector<std::uint8_t>& smf, const std::vector<std::uint8_t>& bank,
                           std::vector<std::int16_t>& out) {
    std::unique_ptr<midisynth::Mixer> mixer = midisynth::Mixer::create();
    midisynth::MixerOptions options;
    options.offline = true;
    if (mixer->open(options) != midisynth::kDone) return 0;
    if (mixer->add_bank_from_memory(bank.data(), bank.size()) != midisynth::kDone) return 0;
    midisynth::Song* song = mixer->song_create();
    bool ended = false;
    song->set_end_callback([](midisynth::Song*, void* r) { *static_cast<bool*>(r) = true; }, &ended);
    if (song->load_smf(smf.data(), smf.size(), true) != midisynth::kDone || song->start(0) != midisynth::kDone)
        return 0;
    std::uint64_t frames = 0;
    const std::uint64_t limit = std::uint64_t{midisynth::kRate} * (g_seconds + 10);
    while (!ended && frames < limit) {
        frames += mixer->render(out.data(), midisynth::kBufferFrames);
        benchmark::DoNotOptimize(out.data());
    }
    return ended ? frames : 0;
}

// 16 sine oscillators at the song's pitches, mixed into 16 bits, saturating.
void SineLoop(std::uint64_t frames, std::vector<std::int16_t>& out) {
    double phase[kVoices] = {}, step[kVoices];
    for (unsigned v = 0; v < kVoices; ++v)
        step[v] = 2 * M_PI * 440.0 * std::pow(2.0, (static_cast<int>(48 + v * 5 % 36) - 69) / 12.0) / midisynth::kRate;
    std::uint64_t done = 0;
    while (done < frames) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames - done, out.size()));
        for (std::size_t i = 0; i < n; ++i) {
            double sum = 0;
            for (unsigned v = 0; v < kVoices; ++v) {
                sum += std::sin(phase[v]);
                phase[v] += step[v];
                if (phase[v] > 2 * M_PI) phase[v] -= 2 * M_PI;
            }
            const double s = sum * 2000.0;
            out[i] = static_cast<std::int16_t>(s > 32767 ? 32767 : s < -32768 ? -32768 : s);
        }
        benchmark::DoNotOptimize(out.data());
        done += n;
    }
}

void BM_MidiRender(benchmark::State& state) {
    if (!std::filesystem::exists(kSoundFont) || std::system("command -v fluidsynth >/dev/null 2>&1") != 0) {
        state.SkipWithError("fluidsynth or the TimGM6mb sound font is not installed");
        return;
    }
    const std::vector<std::uint8_t> smf = SixteenVoiceSong(g_seconds);
    const std::vector<std::uint8_t> bank = midisynth_default_bank();
    char pattern[] = "/tmp/r740-midibench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        state.SkipWithError("no folder for the song");
        return;
    }
    const std::string dir = pattern;
    const std::string mid = dir + "/song.mid", wav = dir + "/out.wav";
    std::ofstream(mid, std::ios::binary).write(reinterpret_cast<const char*>(smf.data()),
                                               static_cast<std::streamsize>(smf.size()));
    const std::string command = "fluidsynth -ni -q -r 11025 -F '" + wav + "' -T wav '" + kSoundFont + "' '" + mid +
                                "' >/dev/null 2>&1";
    std::vector<std::int16_t> out(midisynth::kBufferFrames);
    double engine_ms = 0, sine_ms = 0, fluid_ms = 0;
    std::uint64_t frames = 0;
    for (auto _ : state) {
        const Clock::time_point a = Clock::now();
        frames = EngineRender(smf, bank, out);
        const Clock::time_point b = Clock::now();
        if (frames == 0) {
            state.SkipWithError("the engine did not play the song to its end");
            break;
        }
        SineLoop(frames, out);
        const Clock::time_point c = Clock::now();
        const int status = std::system(command.c_str());
        const Clock::time_point d = Clock::now();
        if (status != 0 || !std::filesystem::exists(wav)) {
            state.SkipWithError("fluidsynth did not render the song");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(b - a).count());
        engine_ms += Ms(b - a), sine_ms += Ms(c - b), fluid_ms += Ms(d - c);
    }
    std::error_code e;
    std::filesystem::remove_all(dir, e);
    const double n = static_cast<double>(state.iterations() ? state.iterations() : 1);
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["engine_ms"] = engine_ms / n;
    state.counters["sine16_ms"] = sine_ms / n;
    state.counters["fluidsynth_ms"] = fluid_ms / n;
    state.counters["engine_per_sine16"] = sine_ms > 0 ? engine_ms / sine_ms : 0;
    state.counters["engine_per_fluidsynth"] = fluid_ms > 0 ? engine_ms / fluid_ms : 0;
    state.counters["realtime_x"] = engine_ms > 0 ? (frames * 1000.0 / midisynth::kRate) / (engine_ms / n) : 0;
}
BENCHMARK(BM_MidiRender)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    const char flag[] = "--benchmark_min_time=";
    bool smoke = false;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag, sizeof flag - 1) == 0 && std::atof(argv[i] + sizeof flag - 1) < 0.1) smoke = true;
    if (smoke) g_seconds = 2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

// The instrument bank's table: the engine's own bank read back, and every
// kind of malformed table refused (at the limits of its ranges).
#include <gtest/gtest.h>

#include <functional>

#include "midisynth/midisynth.h"

namespace bank_test {
namespace {

using midisynth::bank_parse;

// Parses the built-in table and writes it out again, which must give the same bytes.
TEST(MidiBank, TheDefaultBankReadsBack) {
    const std::vector<std::uint8_t> bytes = midisynth_default_bank();
    ASSERT_EQ(bytes.size(), midisynth::kBankBytes);
    const auto bank = bank_parse(bytes.data(), bytes.size());
    // An assertion that stops the test, because the lines below dereference `bank`.
    ASSERT_TRUE(bank);
    EXPECT_EQ(midisynth::bank_bytes(*bank), bytes);
    const midisynth::Bank d = midisynth::default_bank();
    // A reader and a writer that mixed up two fields in the same way would still pass the byte
    // comparison, so parsed fields are also compared with the bank built in code.
    for (unsigned i = 0; i < midisynth::kPrograms; ++i) {
        EXPECT_EQ(bank->programs[i].waveform, d.programs[i].waveform) << i;
        EXPECT_EQ(bank->programs[i].release_ms, d.programs[i].release_ms) << i;
    }
    // Drums are stored from kFirstDrum on, so a note number becomes an index by subtracting it.
    EXPECT_EQ(bank->drums[36 - midisynth::kFirstDrum].kind, midisynth::DrumKind::Tone);
    EXPECT_EQ(bank->drums[42 - midisynth::kFirstDrum].kind, midisynth::DrumKind::Noise);
}

// Each case alters a fresh copy of a good table, so a refusal can only come from that one change.
TEST(MidiBank, MalformedTablesAreRefused) {
    const std::vector<std::uint8_t> good = midisynth_default_bank();
    const std::size_t program0 = midisynth::kBankHeaderBytes;
    // The drum records start right after the last program record.
    const std::size_t drum0 = midisynth::kBankHeaderBytes + midisynth::kPrograms * midisynth::kProgramBytes;
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> change;
        // Whether the changed table must still parse.
        bool read;
    };
    // Ranges are tested in pairs, the last value accepted and the first refused. Octaves are
    // signed bytes, so 0xFC is -4 and 0xFB is -5. Drum pitch and decay are two bytes, high byte
    // first: 0x1F 0x40 is 31 * 256 + 64 = 8000. A table that is too short is refused, but a
    // trailing extra byte is accepted. The last drum's case shows that the checks reach the end of
    // the table.
    const Case cases[] = {
        {"as written", [](auto&) {}, true},
        {"one byte short", [](auto& b) { b.pop_back(); }, false},
        {"a byte more", [](auto& b) { b.push_back(0); }, true},
        {"magic", [](auto& b) { b[0] = 'X'; }, false},
        {"version 2", [](auto& b) { b[5] = 2; }, false},
        {"127 programs", [](auto& b) { b[7] = 127; }, false},
        {"first drum 36", [](auto& b) { b[8] = 36; }, false},
        {"46 drums", [](auto& b) { b[9] = 46; }, false},
        {"waveform 4 (noise)", [&](auto& b) { b[program0] = 4; }, true},
        {"waveform 5", [&](auto& b) { b[program0] = 5; }, false},
        {"octave 4", [&](auto& b) { b[program0 + 1] = 4; }, true},
        {"octave 5", [&](auto& b) { b[program0 + 1] = 5; }, false},
        {"octave -4", [&](auto& b) { b[program0 + 1] = 0xFC; }, true},
        {"octave -5", [&](auto& b) { b[program0 + 1] = 0xFB; }, false},
        {"drum kind 2", [&](auto& b) { b[drum0] = 2; }, false},
        {"drum pitch 20", [&](auto& b) { b[drum0 + 2] = 0; b[drum0 + 3] = 20; }, true},
        {"drum pitch 19", [&](auto& b) { b[drum0 + 2] = 0; b[drum0 + 3] = 19; }, false},
        {"drum pitch 8000", [&](auto& b) { b[drum0 + 2] = 0x1F; b[drum0 + 3] = 0x40; }, true},
        {"drum pitch 8001", [&](auto& b) { b[drum0 + 2] = 0x1F; b[drum0 + 3] = 0x41; }, false},
        {"drum decay 1", [&](auto& b) { b[drum0 + 4] = 0; b[drum0 + 5] = 1; }, true},
        {"drum decay 0", [&](auto& b) { b[drum0 + 4] = 0; b[drum0 + 5] = 0; }, false},
        {"last drum's decay 0",
         [&](auto& b) { b[midisynth::kBankBytes - 2] = 0; b[midisynth::kBankBytes - 1] = 0; }, false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> b = good;
        c.change(b);
        EXPECT_EQ(bank_parse(b.data(), b.size()).has_value(), c.read) << c.name;
    }
    // No data at all must give an empty result too.
    EXPECT_FALSE(bank_parse(nullptr, 0).has_value());
}

// Follows one mixer through a refused bank, a good one and an unload, checking has_bank after each
// step.
TEST(MidiBank, AMalformedBankLeavesTheMixerWithoutOne) {
    auto mixer = midisynth::Mixer::create();
    midisynth::MixerOptions options;
    options.offline = true;
    ASSERT_EQ(mixer->open(options), midisynth::kDone);
    EXPECT_EQ(mixer->open(options), midisynth::kFailed);  // open once
    std::vector<std::uint8_t> bank = midisynth_default_bank();
    // One byte short, so the table is refused and the mixer must keep nothing of it.
    EXPECT_EQ(mixer->add_bank_from_memory(bank.data(), bank.size() - 1), midisynth::kFailed);
    EXPECT_FALSE(mixer->has_bank());
    // The same bytes at full length: the failed attempt must not stop a later one from succeeding.
    EXPECT_EQ(mixer->add_bank_from_memory(bank.data(), bank.size()), midisynth::kDone);
    EXPECT_TRUE(mixer->has_bank());
    EXPECT_EQ(mixer->unload_banks(), midisynth::kDone);
    EXPECT_FALSE(mixer->has_bank());
}

}  // namespace
}  // namespace bank_test

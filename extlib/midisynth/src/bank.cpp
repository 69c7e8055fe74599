// The instrument bank: its table's bytes, read and written, and the engine's
// own bank (the General MIDI families on simple waveforms).
#include <cstring>

#include "midisynth/midisynth.h"

namespace midisynth {
namespace {

// The table keeps its 16-bit values high byte first, whatever the host's own order: bytes 0x01
// 0x90 read as 0x0190, or 400.
std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

}  // namespace

// Reads the fixed layout front to back and gives up at the first value out of range, so a caller
// gets a whole bank or none. The loops below have no bounds checks of their own: kBankBytes must
// cover the header and every record. Bytes past kBankBytes are ignored.
std::optional<Bank> bank_parse(const std::uint8_t* data, std::size_t size) {
    if (!data || size < kBankBytes || std::memcmp(data, "MSBK", 4) != 0) return std::nullopt;
    // The counts must match exactly, since the loops below fill the bank's own arrays from as many
    // records; a table of another shape is refused, not converted.
    if (Be16(data + 4) != kBankVersion || Be16(data + 6) != kPrograms || data[8] != kFirstDrum || data[9] != kDrums)
        return std::nullopt;
    Bank bank;
    const std::uint8_t* p = data + kBankHeaderBytes;
    for (Program& program : bank.programs) {
        // Checked while still a plain byte, so no undefined enumerator reaches the mixer. The test
        // relies on Noise being the highest Waveform value.
        if (p[0] > static_cast<std::uint8_t>(Waveform::Noise)) return std::nullopt;
        // The octave is a signed byte: 0xFF reads as -1, one octave down.
        const auto octave = static_cast<std::int8_t>(p[1]);
        if (octave < -4 || octave > 4) return std::nullopt;
        program.waveform = static_cast<Waveform>(p[0]);
        program.octave = octave;
        program.attack_ms = Be16(p + 2);
        program.decay_ms = Be16(p + 4);
        // Kept as 0 to 255; NoteOn divides by 255 to get the level. Byte 7 of the record is not
        // read.
        program.sustain = p[6];
        program.release_ms = Be16(p + 8);
        p += kProgramBytes;
    }
    for (Drum& drum : bank.drums) {
        if (p[0] > static_cast<std::uint8_t>(DrumKind::Tone)) return std::nullopt;
        drum.kind = static_cast<DrumKind>(p[0]);
        drum.pitch_hz = Be16(p + 2);
        drum.decay_ms = Be16(p + 4);
        // Drums have a stated range for pitch and must decay. A program may give zero times, which
        // Frames raises to one frame.
        if (drum.pitch_hz < 20 || drum.pitch_hz > 8000 || drum.decay_ms == 0) return std::nullopt;
        p += kDrumBytes;
    }
    return bank;
}

// The inverse of bank_parse, field for field and at the same offsets; a change to one layout needs
// the same change in the other. Ranges are not checked here, so a bank with an octave of 5 would
// be written but not read back.
std::vector<std::uint8_t> bank_bytes(const Bank& bank) {
    // Zero-filled, so the bytes of a record that no field uses are 0 and equal banks give equal
    // bytes.
    std::vector<std::uint8_t> out(kBankBytes, 0);
    std::memcpy(out.data(), "MSBK", 4);
    Put16(&out[4], kBankVersion);
    Put16(&out[6], kPrograms);
    out[8] = kFirstDrum;
    out[9] = kDrums;
    std::uint8_t* p = out.data() + kBankHeaderBytes;
    for (const Program& program : bank.programs) {
        p[0] = static_cast<std::uint8_t>(program.waveform);
        p[1] = static_cast<std::uint8_t>(program.octave);
        Put16(p + 2, program.attack_ms);
        Put16(p + 4, program.decay_ms);
        p[6] = program.sustain;
        Put16(p + 8, program.release_ms);
        p += kProgramBytes;
    }
    for (const Drum& drum : bank.drums) {
        p[0] = static_cast<std::uint8_t>(drum.kind);
        Put16(p + 2, drum.pitch_hz);
        Put16(p + 4, drum.decay_ms);
        p += kDrumBytes;
    }
    return out;
}

Bank default_bank() {
    // One entry for each family of eight programs: waveform, octave, attack,
    // decay, sustain, release. Releases stay short, so that a song ends soon
    // after its last note.
    struct Family {
        Waveform waveform;
        std::int8_t octave;
        std::uint16_t attack, decay;
        std::uint8_t sustain;
        std::uint16_t release;
    };
    static const Family kFamilies[16] = {
        {Waveform::Triangle, 0, 3, 400, 150, 40},  // pianos
        {Waveform::Sine, 0, 2, 300, 60, 40},       // chromatic percussion
        {Waveform::Square, 0, 8, 50, 200, 40},     // organs
        {Waveform::Triangle, 0, 3, 500, 100, 40},  // guitars
        {Waveform::Triangle, -1, 5, 200, 180, 40}, // basses
        {Waveform::Saw, 0, 30, 100, 200, 45},      // strings
        {Waveform::Saw, 0, 40, 100, 200, 45},      // ensembles
        {Waveform::Square, 0, 15, 80, 200, 40},    // brass
        {Waveform::Square, 0, 12, 80, 190, 40},    // reeds
        {Waveform::Sine, 0, 10, 60, 220, 40},      // pipes
        {Waveform::Square, 0, 5, 100, 200, 40},    // synth leads
        {Waveform::Saw, 0, 60, 200, 190, 45},      // synth pads
        {Waveform::Saw, 0, 20, 300, 150, 45},      // synth effects
        {Waveform::Triangle, 0, 3, 400, 120, 40},  // ethnic
        {Waveform::Sine, 0, 1, 150, 0, 30},        // percussive
        {Waveform::Noise, 0, 10, 300, 120, 40},    // sound effects
    };
    Bank bank;
    for (unsigned i = 0; i < kPrograms; ++i) {
        // Eight programs in a row share a family: program 33 gives 33 / 8 = 4, the basses. Sixteen
        // rows cover 128 programs.
        const Family& f = kFamilies[i / 8];
        bank.programs[i] = {f.waveform, f.octave, f.attack, f.decay, f.sustain, f.release};
    }
    // Drum notes 35 to 81: kicks, toms and agogos as tones, the rest noise.
    for (unsigned i = 0; i < kDrums; ++i) {
        const unsigned note = kFirstDrum + i;
        // What a note gets when no case below names it: note 54, for one, stays a 120 ms noise.
        Drum d{DrumKind::Noise, 1000, 120};
        switch (note) {
            case 35: case 36: d = {DrumKind::Tone, 60, 180}; break;              // bass drums
            case 41: case 43: d = {DrumKind::Tone, 90, 200}; break;              // low toms
            case 45: case 47: d = {DrumKind::Tone, 130, 180}; break;             // mid toms
            case 48: case 50: d = {DrumKind::Tone, 180, 160}; break;             // high toms
            case 56: d = {DrumKind::Tone, 800, 80}; break;                       // cowbell
            case 60: case 61: case 62: case 63: case 64:
                // Falls 40 Hz with each note: 60 gives 400 Hz, 62 gives 320 Hz and 64 gives 240
                // Hz.
                d = {DrumKind::Tone, static_cast<std::uint16_t>(400 - (note - 60) * 40), 120}; break;  // bongos, congas
            case 67: case 68: d = {DrumKind::Tone, static_cast<std::uint16_t>(note == 67 ? 900 : 700), 100}; break;
            case 76: case 77: d = {DrumKind::Tone, static_cast<std::uint16_t>(note == 76 ? 1200 : 1000), 60}; break;
            case 42: case 44: d = {DrumKind::Noise, 6000, 50}; break;            // closed hi-hats
            case 46: d = {DrumKind::Noise, 6000, 250}; break;                    // open hi-hat
            case 49: case 52: case 55: case 57: d = {DrumKind::Noise, 5000, 600}; break;  // crashes
            case 51: case 53: case 59: d = {DrumKind::Noise, 7000, 400}; break;  // rides
            case 38: case 40: d = {DrumKind::Noise, 2500, 150}; break;           // snares
            case 37: case 39: d = {DrumKind::Noise, 3000, 60}; break;            // stick, clap
            default: break;
        }
        bank.drums[i] = d;
    }
    return bank;
}

}  // namespace midisynth

// Hands the bank out as table bytes, so that it can be loaded through add_bank_from_memory and
// pass the same checks as one from elsewhere.
std::vector<std::uint8_t> midisynth_default_bank() { return midisynth::bank_bytes(midisynth::default_bank()); }

// The built-in tones of our language pack: short note sequences of our own
// (header 0, notes, end code 11), the key tone of the idle editor, and the
// default ringing tone, a standard MIDI file of our own.
#include "tones.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace ppmgen {

namespace {

constexpr std::uint8_t kSeqEnd = 11;
constexpr std::uint8_t kNoteBase = 64;  // note code = 64 + frequency index
// The player's built-in frequency table: index 0 a rest, index 18 220 Hz
// (A3) and one semitone a step up to index 77.
constexpr int kIndexA3 = 18;
constexpr int kIndexLast = 77;

// A melody in a small notation: "C5:8 E5:8 R:4 G#5:16", a note name with an
// optional sharp and its octave (or R, a rest) and a duration (10 ms steps
// at the player's default tempo). `transpose` moves every note by semitones.
Bytes melody(const std::string& text, int transpose = 0) {
    static const int kSemitone[7] = {0, 2, 3, 5, 7, 8, 10};  // A B C D E F G from A
    Bytes out{0};
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        if (at >= text.size()) break;
        const std::size_t colon = text.find(':', at);
        const std::size_t end = std::min(text.find(' ', at), text.size());
        if (colon == std::string::npos || colon > end) throw std::runtime_error("bad melody: " + text);
        const std::string note = text.substr(at, colon - at);
        const int duration = std::stoi(text.substr(colon + 1, end - colon - 1));
        int index = 0;
        if (note != "R") {
            const char letter = note[0];
            if (letter < 'A' || letter > 'G') throw std::runtime_error("bad note: " + note);
            std::size_t p = 1;
            int semitone = kSemitone[letter - 'A'];
            if (p < note.size() && note[p] == '#') {
                ++semitone;
                ++p;
            }
            const int octave = std::stoi(note.substr(p));
            // Octaves count from C: A3 is the table's first pitch.
            const int above_a3 = (octave - 3) * 12 + semitone - (letter <= 'B' ? 0 : 12);
            index = kIndexA3 + above_a3 + transpose;
            if (index < kIndexA3 || index > kIndexLast) throw std::runtime_error("note out of range: " + note);
        }
        if (duration < 1 || duration > 255) throw std::runtime_error("bad duration in " + text);
        out.push_back(static_cast<std::uint8_t>(kNoteBase + index));
        out.push_back(static_cast<std::uint8_t>(duration));
        at = end;
    }
    out.push_back(kSeqEnd);
    return out;
}

struct Melody {
    const char* name;
    const char* notes;
};

void put_be16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
void put_be32(Bytes& out, std::uint32_t v) {
    put_be16(out, static_cast<std::uint16_t>(v >> 16));
    put_be16(out, static_cast<std::uint16_t>(v));
}
// A MIDI file's variable-length quantity.
void put_vlq(Bytes& out, std::uint32_t v) {
    std::uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<std::uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    while (n > 1) out.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

}  // namespace

Bytes ringing_song_smf() {
    // Format 0, one track, 96 ticks a quarter note at the default tempo
    // (500,000 us a quarter note, stated once more in the track): every note
    // an eighth (0.25 s) followed by an eighth's rest, so that each sounds
    // alone and the song's notes are heard one after the other.
    constexpr std::uint16_t kDivision = 96;
    constexpr std::uint32_t kEighth = kDivision / 2;
    Bytes track;
    put_vlq(track, 0);
    track.insert(track.end(), {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
    put_vlq(track, 0);
    track.insert(track.end(), {0xC0, kRingingSongProgram});
    std::uint32_t rest = 0;
    for (const std::uint8_t note : kRingingSongNotes) {
        put_vlq(track, rest);
        track.insert(track.end(), {0x90, note, 100});
        put_vlq(track, kEighth);
        track.insert(track.end(), {0x80, note, 0});
        rest = kEighth;
    }
    put_vlq(track, 2 * kEighth);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});

    Bytes smf{'M', 'T', 'h', 'd'};
    put_be32(smf, 6);
    put_be16(smf, 0);  // format 0
    put_be16(smf, 1);  // one track
    put_be16(smf, kDivision);
    smf.insert(smf.end(), {'M', 'T', 'r', 'k'});
    put_be32(smf, static_cast<std::uint32_t>(track.size()));
    smf.insert(smf.end(), track.begin(), track.end());
    return smf;
}

namespace {

// The ringing tunes; the later chunks play them transposed.
const Melody kRingingTunes[] = {
    {"Morning", "C5:12 E5:12 G5:12 C6:24 R:12 G5:12 C6:30 R:40"},
    {"Brook", "E5:8 D5:8 C5:8 D5:8 E5:8 E5:8 E5:16 R:30"},
    {"Lantern", "G5:10 A5:10 B5:10 D6:20 B5:10 G5:20 R:30"},
    {"Harbour", "C5:20 G4:10 A4:10 E4:20 F4:10 G4:30 R:30"},
    {"Swift", "A5:5 C6:5 E6:5 A6:10 R:5 A5:5 C6:5 E6:5 A6:10 R:30"},
    {"Meadow", "F5:15 A5:15 C6:15 A5:15 F5:30 R:30"},
    {"Cobble", "D5:8 D5:8 F5:8 A5:16 G5:8 F5:8 E5:16 D5:24 R:30"},
    {"Orbit", "C6:6 G5:6 E5:6 C5:6 E5:6 G5:6 C6:12 R:30"},
    {"Tidal", "E4:20 G4:20 B4:20 E5:40 D5:10 B4:30 R:30"},
    {"Sparrow", "B5:4 G5:4 B5:4 G5:4 D6:16 R:8 B5:4 G5:4 D6:16 R:30"},
    {"Ember", "A4:15 C5:15 D5:15 E5:15 G5:15 E5:30 R:30"},
    {"Compass", "G4:10 C5:10 E5:10 G5:10 E5:10 C5:10 G4:20 R:30"},
};

// Tones that other parts of the phone play by number, with their types.
struct NamedTone {
    std::uint16_t chunk;
    std::uint8_t type;
    const char* name;
    const char* notes;  // null: the data is given apart
};
const NamedTone kNamedTones[] = {
    {8, 24, "Key tone", nullptr},
    {12, 6, "Error", "A3:12 R:4 A3:12"},
    {13, 8, "Card tone", "E5:10 R:10 E5:10"},
    {16, 8, "Call alert", "A5:10 R:10 A5:10"},
    {18, 8, "Charger", "C6:6 G6:6"},
    {19, 8, "Power on", "C5:8 E5:8 G5:8 C6:16"},
    {20, 8, "Speaker", "G5:6 C6:6"},
    {21, 25, "Tick", "E6:3"},
    {39, 3, "Chime", "E6:10 C6:20"},
    {40, 3, "Ding", "A6:20"},
    {41, 3, "Bells", "C6:8 E6:8 G6:8 C7:16"},
    {42, 3, "Beep beep", "D6:6 R:6 D6:6"},
    {43, 3, "Rising", "C5:8 E5:8 G5:8 C6:8 E6:8 G6:16"},
    {44, 3, "Bulletin", "G5:10 G5:10 G5:10 R:10 G5:10 G5:10 G5:10"},
    {63, 8, "Signal", "E6:20 R:20 E6:20"},
    {146, 28, "Click", "C7:2"},       // public id 65
    {153, 28, "Ring beep", "A5:16"},  // public id 72
    {154, 28, "Beep", "E6:8"},        // public id 73
};

// The idle editor's key tone: it waits for note values (header 12), sounds
// the note value as a DTMF character (255: the request's note value) for at
// least its duration and on until the release asks it to go on, and ends.
// The duration is not 0: the sequence check takes nothing but the end after
// an endless element, so a wait there would make the tone unplayable.
const Bytes kKeyTone = {12, 4, 255, 10, 13, kSeqEnd};

// The tone type table: 30 entries {type, volume, priority, repeat, flags
// (16-bit), option, routing}. Entry 0 (type 0, volume 0) reads as no tone.
struct TypeDefaults {
    std::uint8_t volume, priority, repeat;
};
TypeDefaults type_defaults(std::uint8_t type) {
    switch (type) {
    case 0: case 29: return {0, 0, 0};
    case 1: return {7, 2, 0xFF};   // ringing
    case 3: return {6, 4, 1};      // message alerts
    case 6: return {5, 6, 1};      // errors
    case 8: return {5, 3, 1};
    case 24: return {4, 9, 1};     // key tones
    case 25: return {4, 8, 1};
    case 28: return {5, 7, 1};     // beeps
    default: return {5, 5, 1};
    }
}

void put_name(Bytes& out, const std::string& name) {
    for (const char c : name) put_u16(out, static_cast<std::uint8_t>(c));
}

Bytes chunk_head(std::uint32_t number, const char name[5]) {
    Bytes data;
    put_u32(data, number);
    put_u32(data, 0);
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(name[i]));
    put_u32(data, 0);
    return data;
}

}  // namespace

std::vector<BuiltinTone> builtin_tones() {
    std::vector<BuiltinTone> tones;
    std::size_t next_tune = 0;
    for (std::uint16_t chunk = 1; chunk <= kToneCount; ++chunk) {
        const NamedTone* named = nullptr;
        for (const NamedTone& n : kNamedTones)
            if (n.chunk == chunk) named = &n;
        if (named) {
            tones.push_back({chunk, named->type, named->name, named->notes ? melody(named->notes) : kKeyTone});
            continue;
        }
        // Ringing tunes: the first round as written, later rounds a few
        // semitones up or down with a number after the name.
        if (chunk == kRingingSongChunk) {
            // In the first tune's place: the tunes after it keep their chunks.
            tones.push_back({chunk, 1, "Carillon", ringing_song_smf()});
            ++next_tune;
            continue;
        }
        const std::size_t count = std::size(kRingingTunes);
        const Melody& m = kRingingTunes[next_tune % count];
        const std::size_t round = next_tune / count;
        ++next_tune;
        static const int kShift[] = {0, 2, -3, 4, -5, 5, -2, 3, -4, 1, -1, 6, -6, 7};
        const int shift = kShift[round % std::size(kShift)];
        std::string name = m.name;
        if (round > 0) name += " " + std::to_string(round + 1);
        tones.push_back({chunk, 1, name, melody(m.notes, shift)});
    }
    return tones;
}

Bytes tone_chunk_data(const BuiltinTone& tone) {
    Bytes data = chunk_head(tone.chunk, "TONE");
    if (tone.name.size() + 1 > 255 || tone.data.size() > 0xFFFF) throw std::runtime_error("tone too long");
    // {type, N = name units + 1, L, name, one more unit, data}
    data.push_back(tone.type);
    data.push_back(static_cast<std::uint8_t>(tone.name.size() + 1));
    put_u16(data, static_cast<std::uint16_t>(tone.data.size()));
    put_name(data, tone.name);
    put_u16(data, 0);
    data.insert(data.end(), tone.data.begin(), tone.data.end());
    return data;
}

void add_tones(PackWriter& pack) {
    pack.begin_section(kToneSection, "TONES");
    const std::vector<BuiltinTone> tones = builtin_tones();
    for (const BuiltinTone& tone : tones) pack.add_chunk(kToneChunk, tone_chunk_data(tone));

    Bytes table = chunk_head(kToneTypeTableChunk, "TTYP");
    for (std::uint8_t type = 0; type < kToneTypeCount; ++type) {
        const TypeDefaults d = type_defaults(type);
        table.push_back(type);
        table.push_back(d.volume);
        table.push_back(d.priority);
        table.push_back(d.repeat);
        put_u16(table, 0);  // flags
        table.push_back(0);  // option
        table.push_back(0);  // routing
    }
    pack.add_chunk(kToneChunk, table);

    // The groups (ringing tones, message tones) after the table: the
    // catalogue's 157 chunks end before them. A group's record {0, 0 (no
    // tone), count (16-bit), the chunk numbers} reads as no tone.
    std::uint32_t group_number = 201;
    for (const std::uint8_t type : {1, 3}) {
        Bytes group = chunk_head(group_number++, "TGRP");
        std::vector<std::uint16_t> members;
        for (const BuiltinTone& tone : tones)
            if (tone.type == type) members.push_back(tone.chunk);
        group.push_back(0);
        group.push_back(0);
        put_u16(group, static_cast<std::uint16_t>(members.size()));
        for (const std::uint16_t m : members) put_u16(group, m);
        pack.add_chunk(kToneChunk, group);
    }
    pack.add_chunk(kToneChunk, chunk_head(kToneTypeTableChunk + 1, "_END"));
}

}  // namespace ppmgen

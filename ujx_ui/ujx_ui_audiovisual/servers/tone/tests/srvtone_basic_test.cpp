// The built-in tones: the tone id table, the run directory's pack (its
// tones, types, key tone and tone type table) and the lookups' bounds on
// packs of our own (a record one byte inside and one byte outside its
// chunk, the end marker, the catalogue's limit, the group marker).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "pack_file.h"
#include "srvtone.h"
#include "srvtone_tunecontrol_basic.h"
#include "tones.h"

namespace {

using ppmgen::Bytes;

// The pairs are public id, then chunk number. The mapping shuffles some ids (65 gives 146, while
// 99 gives 65) and passes an id it does not remap through unchanged, even 0 or 0x7FFF, so the
// result alone does not prove that a tone exists.
TEST(SrvToneIndex, PublicIdsToChunkNumbers) {
    const std::map<std::uint16_t, std::uint16_t> cases = {
        {100, 145}, {65, 146}, {98, 98}, {404, 404}, {408, 408}, {1, 1}, {64, 64}, {99, 65},
        {110, 75}, {229, 144}, {75, 156}, {111, 111}, {403, 403}, {0, 0}, {0x7FFF, 0x7FFF}};
    for (const auto& [id, chunk] : cases) EXPECT_EQ(srvtone_tone_index(id), chunk) << "id " << id;
}

// Checks the inverse: chunk to public id and back must return the same chunk, which also rules out
// two chunks sharing an id. Chunk numbers outside the tones, here 0 and 157, have the public id 0.
TEST(SrvToneIndex, EveryChunkNumberRoundTrips) {
    std::set<std::uint16_t> ids;
    for (std::uint16_t chunk = 1; chunk <= SRVTONE_CHUNK_LAST_TONE; ++chunk) {
        const std::uint16_t id = srvtone_tone_public_id(chunk);
        EXPECT_GE(id, 1) << "chunk " << chunk;
        EXPECT_LE(id, SRVTONE_TONE_BUILTIN_LAST) << "chunk " << chunk;
        EXPECT_EQ(srvtone_tone_index(id), chunk) << "chunk " << chunk << " id " << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), SRVTONE_CHUNK_LAST_TONE) << "each public id once";
    EXPECT_EQ(srvtone_tone_public_id(0), 0);
    EXPECT_EQ(srvtone_tone_public_id(157), 0);
}

// The note sequence walk from byte 0 to code 11 stays inside the data.
bool SequenceSound(const std::uint8_t* data, std::size_t length) {
    // The end code must be the last byte, and the walk must not meet it sooner. For {0, 94, 10,
    // 11} the length is 4 and the walk has to finish at offset 3. The walk tests element starts,
    // so a duration byte that happens to be 11 does not end it.
    if (length == 0 || data[length - 1] != SRVTONE_SEQ_END) return false;
    if (data[0] != SRVTONE_SEQ_HEADER && data[0] != SRVTONE_SEQ_HEADER_WAIT) return false;
    const ToneSequence s{data, static_cast<std::uint32_t>(length)};
    std::uint32_t at = 0;
    while (data[at] != SRVTONE_SEQ_END) {
        // The step gets the length along with the data and answers with a negative value when it
        // cannot advance, which makes the sequence unsound.
        const long next = srvtone_seq_next_in(s, at);
        if (next < 0) return false;
        at = static_cast<std::uint32_t>(next);
    }
    return at == length - 1;
}

// A standard MIDI file of format 0 or 1: the header chunk of 6 bytes and
// "MTrk" chunks that end exactly at the data's end, as many as the header
// counts.
bool MidiSong(const std::uint8_t* data, std::size_t length) {
    // MIDI numbers are big-endian. The braces widen each byte to 32 bits before the shift, so a
    // high byte of 0x80 or more does not reach an int's sign bit. There is no bounds check here:
    // the caller must know that four bytes follow the offset.
    auto be32 = [&](std::size_t at) {
        return std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 | std::uint32_t{data[at + 2]} << 8 |
               data[at + 3];
    };
    // The length test comes first because the comparisons after it read up to byte 7, and the
    // format and track count below up to byte 11.
    if (length < 14 || std::memcmp(data, "MThd", 4) != 0 || be32(4) != 6) return false;
    if (data[8] != 0 || data[9] > 1) return false;
    const unsigned tracks = unsigned{data[10]} << 8 | data[11];
    std::size_t at = 14;
    unsigned seen = 0;
    // The order matters: once at + 8 <= length holds, the chunk header can be read and length - at
    // - 8 cannot wrap. With 26 bytes and one track at 14, the track may claim at most 26 - 14 - 8
    // = 4 bytes, and at then becomes 26.
    while (at + 8 <= length && std::memcmp(data + at, "MTrk", 4) == 0 && be32(at + 4) <= length - at - 8) {
        at += 8 + be32(at + 4);
        ++seen;
    }
    // A damaged or overlong track stops the loop early and leaves at below length, so the loop
    // needs no failure exit of its own.
    return at == length && seen == tracks && tracks > 0;
}

// The pack in use is shared by the tests of the process, so each test of this fixture selects the
// run directory's pack again.
class SrvToneRunPack : public ::testing::Test {
protected:
    void SetUp() override { pack_test::PackFile::UseRunDirectoryPack(); }
};

TEST_F(SrvToneRunPack, EveryToneHasASoundRecord) {
    for (std::uint16_t chunk = 1; chunk <= SRVTONE_CHUNK_LAST_TONE; ++chunk) {
        const std::uint8_t* record = srvtone_tone_get_builtin(chunk);
        ASSERT_NE(record, nullptr) << "chunk " << chunk;
        EXPECT_NE(srvtone_record_type(record), 0) << "chunk " << chunk;
        std::uint16_t name[64];
        const std::size_t units = srvtone_tone_name(name, 64, record);
        // The record's name area counts the terminator, the returned length does not, hence the +
        // 1. A name that does not fit the 64 units would return 0 and fail here.
        EXPECT_EQ(units + 1, srvtone_record_name_area(record)) << "chunk " << chunk;
        EXPECT_GT(units, 0u) << "chunk " << chunk;
        for (std::size_t i = 0; i < units; ++i) EXPECT_TRUE(name[i] >= 0x20 && name[i] < 0x7F) << "chunk " << chunk;
        std::uint8_t data[1024];
        const std::size_t length = srvtone_tone_data(data, sizeof data, record);
        // The copy returns 0 when the buffer is too small, so a tone of more than 1024 bytes stops
        // the test here instead of being checked on unset data.
        ASSERT_EQ(length, srvtone_record_data_length(record)) << "chunk " << chunk;
        // The default ringing tone (chunk 1) is a MIDI song, the others
        // note sequences.
        if (chunk == ppmgen::kRingingSongChunk)
            EXPECT_TRUE(MidiSong(data, length)) << "chunk " << chunk;
        else
            EXPECT_TRUE(SequenceSound(data, length)) << "chunk " << chunk;
    }
    EXPECT_EQ(srvtone_tone_get_builtin(0), nullptr);
    EXPECT_EQ(srvtone_tone_get_builtin(SRVTONE_CHUNK_TYPE_TABLE), nullptr) << "the table's first entry reads as no tone";
    EXPECT_EQ(srvtone_tone_get_builtin(404), nullptr);
}

TEST_F(SrvToneRunPack, NamedTonesHaveTheirTypes) {
    const std::map<std::uint16_t, std::uint8_t> cases = {
        {8, 24}, {12, 6}, {16, 8}, {18, 8}, {39, 3}, {40, 3}, {41, 3}, {42, 3},
        {43, 3}, {63, 8}, {65, 28}, {72, 28}, {73, 28}};
    for (const auto& [id, type] : cases) EXPECT_EQ(srvtone_builtin_tone_type(id), type) << "tone " << id;
    EXPECT_EQ(srvtone_builtin_tone_type(0), 0);
    // Ids outside the table are no tone, though chunks 98 and 111 exist.
    EXPECT_EQ(srvtone_builtin_tone_type(98), 0) << "no such id";
    // The id mapping passes 98 and 111 through to existing chunks, so the built-in lookups need
    // their own range check on the id. Chunk 98 is reached through public id 156 instead.
    EXPECT_EQ(srvtone_builtin_tone_type(111), 0) << "no such id";
    EXPECT_EQ(srvtone_builtin_chunk(98), 0);
    EXPECT_EQ(srvtone_builtin_chunk(156), 98);
    EXPECT_EQ(srvtone_builtin_tone_type(156), srvtone_record_type(srvtone_tone_get_builtin(98)));
    EXPECT_EQ(srvtone_builtin_tone_type(404), 0) << "stored tunes are not built in";
}

TEST_F(SrvToneRunPack, KeyToneSoundsTheNoteValueUntilContinued) {
    const std::uint8_t* record = srvtone_tone_get_builtin(srvtone_tone_index(8));
    ASSERT_NE(record, nullptr);
    const std::uint8_t* data = srvtone_record_data(record);
    // Copying exactly the record's data length lets the comparison below catch a missing or an
    // extra byte as well as a changed one.
    const std::vector<std::uint8_t> bytes(data, data + srvtone_record_data_length(record));
    // The DTMF lasts 10 before the wait (duration 0 would be an endless
    // element, after which the sequence check takes nothing but the end).
    const std::vector<std::uint8_t> expected = {SRVTONE_SEQ_HEADER_WAIT, SRVTONE_SEQ_DTMF, SRVTONE_NOTE_CONTINUE, 10,
                                                SRVTONE_SEQ_WAIT_NOTE, SRVTONE_SEQ_END};
    EXPECT_EQ(bytes, expected);
}

TEST_F(SrvToneRunPack, TypeTableAndEachTypesDefaultTone) {
    ASSERT_NE(srvtone_tone_type_table(), nullptr);
    // Type to public tone id. A type not listed must have no default, which reads as 0. The ids
    // are public ones: type 28 gives id 65, whose chunk is 146.
    const std::map<std::uint8_t, std::uint16_t> defaults = {{1, 1}, {3, 39}, {6, 12}, {8, 13},
                                                            {24, 8}, {25, 21}, {28, 65}};
    for (std::size_t i = 0; i < SRVTONE_TYPE_TABLE_ENTRIES; ++i) {
        SrvToneTypeEntry e{};
        ASSERT_TRUE(srvtone_tone_type_entry_at(i, &e));
        // Each entry sits at the index equal to its type, so the lookup by index and the one by
        // type must agree.
        EXPECT_EQ(e.type, i);
        EXPECT_LE(e.volume, SRVTONE_VOLUME_MAX);
        SrvToneTypeEntry by_type{};
        ASSERT_TRUE(srvtone_tone_type_entry(e.type, &by_type));
        EXPECT_EQ(by_type.volume, e.volume);
        const auto it = defaults.find(e.type);
        const std::uint16_t tone = srvtone_default_tone(e.type);
        EXPECT_EQ(tone, it == defaults.end() ? 0 : it->second) << "type " << int(e.type);
        if (tone != 0) EXPECT_EQ(srvtone_builtin_tone_type(tone), e.type);
    }
    SrvToneTypeEntry e{};
    ASSERT_TRUE(srvtone_tone_type_entry_at(0, &e));
    EXPECT_EQ(e.volume, 0) << "entry 0 reads as no tone";
    EXPECT_FALSE(srvtone_tone_type_entry_at(SRVTONE_TYPE_TABLE_ENTRIES, &e));
    // Types run from 0 to 29, so 30 is the first one past the table.
    EXPECT_FALSE(srvtone_tone_type_entry(30, &e));
}

TEST_F(SrvToneRunPack, CatalogueHoldsChunksOneTo157) {
    std::uint16_t list[200];
    const std::size_t count = srvtone_catalogue_chunks(list, 200);
    ASSERT_EQ(count, SRVTONE_CATALOGUE_MAX);
    // The list holds chunk numbers in pack order, the type table's chunk 157 included. The room of
    // 200 is larger than the limit, so it does not cause the count of 157.
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(list[i], i + 1);
}

// Packs of our own: a "TONE" section of the chunks given.
class SrvToneOwnPack : public ::testing::Test {
protected:
    // Builds a 16-byte chunk header (number, zero, four name characters, zero) followed by the
    // record. The array has five characters for the literal's terminator, which is not written.
    static Bytes Chunk(std::uint32_t number, const char name[5], const Bytes& record = {}) {
        Bytes data;
        ppmgen::put_u32(data, number);
        ppmgen::put_u32(data, 0);
        for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(name[i]));
        ppmgen::put_u32(data, 0);
        data.insert(data.end(), record.begin(), record.end());
        return data;
    }
    // The smallest sound tone: header 0, note 94 for a duration of 10, then the end code.
    static Bytes Tone(std::uint16_t chunk, std::uint8_t type) {
        return ppmgen::tone_chunk_data({chunk, type, "T", {0, 64 + 30, 10, SRVTONE_SEQ_END}});
    }
    // Puts a text section before the tones, so the lookups have to find their section rather than
    // take the first. A test may call this repeatedly; each call replaces the pack in use.
    void Use(const std::vector<Bytes>& chunks) {
        ppmgen::PackWriter writer("tone test", "US");
        writer.begin_section(ppmgen::fourcc('T', 'E', 'X', 'T'), "TEXTS");
        writer.begin_section(ppmgen::kToneSection, "TONES");
        for (const Bytes& c : chunks) writer.add_chunk(ppmgen::kToneChunk, c);
        file_.Use(writer.finish());
    }
    // Puts the run directory's pack back so that a later test does not inherit the small one.
    void TearDown() override { pack_test::PackFile::UseRunDirectoryPack(); }
    pack_test::PackFile file_;
};

TEST_F(SrvToneOwnPack, RecordMustFitItsChunk) {
    // Record {type 1, N 2, L}: 4 + 4 + L bytes. L = 3 fills the chunk's 7
    // bytes after the header and name exactly; the chunk padded to 4 bytes
    // must not count.
    const Bytes fits = Chunk(1, "TONE", {1, 2, 3, 0, 'A', 0, 0, 0, 0, 0x5E, SRVTONE_SEQ_END});
    // The same 11 record bytes, but L = 4 asks for 12. With its header the chunk is 27 bytes,
    // padded to 28, so the twelfth byte is there in the file as padding and must still be refused.
    Bytes over = Chunk(2, "TONE", {1, 2, 4, 0, 'A', 0, 0, 0, 0, 0x5E, SRVTONE_SEQ_END});
    Bytes no_name = Chunk(3, "TONE", {1, 0, 0, 0});
    Bytes short_header = Chunk(4, "TONE", {1, 2, 0});
    // Chunk 5 is a header without a record, and the last chunk is too short even for its number
    // and name; lookups have to pass over both without reading beyond them.
    Use({fits, over, no_name, short_header, Chunk(5, "TONE"), Bytes(8, 0)});
    const std::uint8_t* record = srvtone_tone_get_builtin(1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(srvtone_record_data_length(record), 3);
    std::uint8_t data[3];
    EXPECT_EQ(srvtone_tone_data(data, 3, record), 3u);
    EXPECT_EQ(srvtone_tone_data(data, 2, record), 0u) << "no room: nothing copied";
    std::uint16_t name[2];
    EXPECT_EQ(srvtone_tone_name(name, 2, record), 1u);
    EXPECT_EQ(name[0], 'A');
    EXPECT_EQ(name[1], 0);
    EXPECT_EQ(srvtone_tone_name(name, 1, record), 0u) << "only the terminator fits";
    EXPECT_EQ(srvtone_tone_get_builtin(2), nullptr) << "data one byte past the chunk";
    EXPECT_EQ(srvtone_tone_get_builtin(3), nullptr) << "N = 0: no tone";
    EXPECT_EQ(srvtone_tone_get_builtin(4), nullptr) << "header cut";
    EXPECT_EQ(srvtone_tone_get_builtin(5), nullptr) << "no record";
    EXPECT_EQ(srvtone_tone_get_builtin(6), nullptr) << "no such chunk";
    EXPECT_EQ(srvtone_tone_type_table(), nullptr);
    EXPECT_EQ(srvtone_default_tone(1), 1) << "the short chunk is skipped";
}

TEST_F(SrvToneOwnPack, CatalogueStopsAtTheEndMarkerOrAt157) {
    // Tone 3 stands behind the end marker and must not be counted.
    Use({Tone(1, 1), Tone(2, 3), Chunk(158, "_END"), Tone(3, 1)});
    std::uint16_t list[200];
    ASSERT_EQ(srvtone_catalogue_chunks(list, 200), 2u);
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list[1], 2);
    EXPECT_EQ(srvtone_catalogue_chunks(list, 1), 1u) << "the caller's room";
    // A chunk too short for its number and name is no catalogue entry.
    Use({Tone(1, 1), Bytes(15, 0), Chunk(158, "_END")});
    ASSERT_EQ(srvtone_catalogue_chunks(list, 200), 1u);

    std::vector<Bytes> many;
    for (std::uint16_t n = 1; n <= 158; ++n) many.push_back(Tone(n, 1));
    Use(many);
    EXPECT_EQ(srvtone_catalogue_chunks(list, 200), SRVTONE_CATALOGUE_MAX) << "158 chunks, no end marker";
    // Leaves 156 tones, so the marker takes the last place within the limit and must not be
    // counted as an entry itself.
    many.resize(SRVTONE_CATALOGUE_MAX - 1);
    many.push_back(Chunk(157, "_END"));
    Use(many);
    EXPECT_EQ(srvtone_catalogue_chunks(list, 200), SRVTONE_CATALOGUE_MAX - 1) << "the marker as the 157th chunk";
}

TEST_F(SrvToneOwnPack, DefaultToneWalkEndsAtTheFirstGroup) {
    // Chunk 1 comes second: the walk starts there.
    Use({Tone(9, 4), Tone(1, 1), Tone(2, 3), Chunk(201, "TGRP", {0, 0, 0, 0}), Tone(3, 5), Tone(4, 3)});
    EXPECT_EQ(srvtone_default_tone(1), 1);
    EXPECT_EQ(srvtone_default_tone(3), 2);
    EXPECT_EQ(srvtone_default_tone(5), 0) << "after the group marker";
    EXPECT_EQ(srvtone_default_tone(4), 0) << "before chunk 1";
    EXPECT_EQ(srvtone_builtin_tone_type(3), 5) << "a lookup by number still finds it";
}

TEST_F(SrvToneOwnPack, ShortTypeTableIsNone) {
    Bytes table(SRVTONE_TYPE_TABLE_ENTRIES * SRVTONE_TYPE_ENTRY_SIZE, 0);
    // Sets just the type byte of each entry, enough for the lookup by type to find 29.
    for (std::size_t i = 0; i < SRVTONE_TYPE_TABLE_ENTRIES; ++i) table[i * SRVTONE_TYPE_ENTRY_SIZE] = static_cast<std::uint8_t>(i);
    Use({Chunk(157, "TTYP", table)});
    SrvToneTypeEntry e{};
    EXPECT_TRUE(srvtone_tone_type_entry(29, &e));
    table.pop_back();
    // The size check covers the table as a whole: with the last byte gone, even entry 0, whose own
    // bytes are complete, is not found.
    Use({Chunk(157, "TTYP", table)});
    EXPECT_EQ(srvtone_tone_type_table(), nullptr) << "one byte short";
    EXPECT_FALSE(srvtone_tone_type_entry(0, &e));
}

}  // namespace

// The loader's persistent storage on the real permanent memory in a fresh
// data folder per test: formatting, streams across block records, erasing,
// uses, the slot table's limits, reclaiming lost blocks and damaged groups.
// A restart stops the storage and the permanent memory and starts them again
// on the same folder.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include "http_ps.h"
#include "http_store_fixture.h"
#include "http_str.h"
#include "pmm.h"

namespace ps_test {

namespace {

using Bytes = std::vector<std::uint8_t>;
// Drives the storage through its stream calls and then looks beneath it, at the raw records of the
// permanent memory. Records 0 to 255 are the slot table, 16 bytes each; an entry's data lies in
// later records of 128 bytes, chained by links. Put and Get write and read a whole entry, while
// Record, Link and OnlyEntry follow its chain. Tests call Restart before checking where the result
// must come from the stored records and not from state kept in memory.
constexpr std::uint8_t kGroup = HTTP_PS_GROUP;

// The helpers are static and work on the storage the fixture has started. An ASSERT that fails
// inside one ends just that helper, and the calling test goes on.
class HttpPsTest : public HttpStoreTest {
protected:

    // The bytes step by 7 modulo 256 and repeat after 256, not after a block's 126, so swapped or
    // repeated neighbouring blocks show up. Seed 1 gives 1, 8, 15.
    static Bytes Pattern(std::size_t n, std::uint8_t seed = 1) {
        Bytes b(n);
        for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
        return b;
    }
    // A new entry with the data.
    static void Put(const char* key, const Bytes& data, std::uint16_t type = 0) {
        HTTP_PS_Stream* s = nullptr;
        ASSERT_EQ(HTTP_PS_OpenStream(type, key, HTTP_PS_MODE_WRITE, &s), 1u);
        ASSERT_EQ(HTTP_PS_Stream_Write(s, data.data(), static_cast<std::uint32_t>(data.size())), 1u);
        ASSERT_EQ(HTTP_PS_CloseStream(s), 1u);
    }
    // The entry's data area, or the open's failure in *status.
    static Bytes Get(const char* key, std::uint32_t* status, std::uint16_t type = 0) {
        HTTP_PS_Stream* s = nullptr;
        *status = HTTP_PS_OpenStream(type, key, HTTP_PS_MODE_READ, &s);
        if (*status != 1) return {};
        // Ten bytes more than the recorded length are asked for, so an area that yields too much
        // is noticed as well.
        Bytes out(s->entry->dataLength + 10);
        std::uint32_t n = static_cast<std::uint32_t>(out.size());
        const std::uint32_t r = HTTP_PS_Stream_Read(s, out.data(), &n);
        out.resize(n);
        // Running into the end is the normal outcome here and leaves *status at 1; another failure
        // of the read replaces it.
        if (r != HTTP_PS_STAT_END && !(r == 1 && n == 0)) *status = r;
        HTTP_PS_CloseStream(s);
        return out;
    }
    // A record that can't be sized comes back empty, so callers tell a missing record by its size.
    static Bytes Record(std::uint16_t record) {
        std::uint32_t size = 0;
        if (pmm_record_size_get(kGroup, record, &size) != PMM_OK) return {};
        Bytes b(size);
        pmm_record_read(kGroup, record, 0, -1, b.data());
        return b;
    }
    // Changes a record behind the storage's back. The callers restart afterwards, so that the
    // storage takes up the changed record.
    static void SetRecord(std::uint16_t record, Bytes bytes) {
        ASSERT_EQ(pmm_record_write(kGroup, record, bytes.data(), static_cast<std::int32_t>(bytes.size())), PMM_OK);
    }
    static std::uint16_t Count() {
        std::uint16_t n = 0;
        pmm_group_record_count_get(kGroup, &n);
        return n;
    }
    // The last two bytes of a block, low byte first. With the top bit clear they are the record
    // index of the next block; with it set the block is the last one and the low 15 bits count the
    // bytes it holds. 0x807E is thus a full last block of 126. A record that is no block gives
    // 0xFFFF.
    static std::uint16_t Link(const Bytes& block) {
        return block.size() == 128 ? static_cast<std::uint16_t>(block[126] | block[127] << 8) : 0xFFFF;
    }
    // The slot of the only live entry and its first block.
    static void OnlyEntry(std::uint16_t* slot, std::uint16_t* first) {
        for (std::uint16_t i = 0; i < HTTP_PS_SLOTS; ++i) {
            const Bytes r = Record(i);
            // The top bit of byte 3 marks a free slot; the other 15 bits of bytes 2 and 3 are the
            // first block's index. With several live entries the lowest slot wins.
            if (r.size() == 16 && !(r[3] & 0x80)) {
                *slot = i;
                *first = static_cast<std::uint16_t>(r[2] | (r[3] & 0x7F) << 8);
                return;
            }
        }
        *slot = 0xFFFF;
    }
};

TEST_F(HttpPsTest, FormatsOnFirstUseOnly) {
    // Starting up doesn't format: the 256 slot records appear with the first call that needs the
    // storage, even a mere lookup.
    EXPECT_EQ(Count(), 0);
    EXPECT_FALSE(HTTP_PS_EntryExists(0, "http://a/"));
    EXPECT_EQ(Count(), 256);
    EXPECT_EQ(Record(0), (Bytes{0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Record(255), Record(0));
    // A mark in a free record survives the next start: no second formatting.
    SetRecord(7, {0, 0, 0, 0x80, 9, 9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0});
    Restart();
    EXPECT_FALSE(HTTP_PS_EntryExists(0, "http://a/"));
    // A second formatting would have put 0 back here.
    EXPECT_EQ(Record(7)[4], 9);
}

TEST_F(HttpPsTest, StreamsAcrossBlocksAndRestarts) {
    // The key "k" takes 6 bytes of the stream: 4 + "k" + NUL.
    const struct {
        std::size_t data;
        std::uint16_t blocks;
        // Key and data share the stream, cut every 126 bytes. 121 + 6 = 127 spills one byte into a
        // second block, hence 0x8001. 246 + 6 = 252 fills two blocks exactly and adds no empty
        // third. 1000 + 6 = 7 * 126 + 124 needs eight.
        std::uint16_t lastLink;
    } cases[] = {
        {0, 1, 0x8006}, {1, 1, 0x8007}, {120, 1, 0x807E}, {121, 2, 0x8001}, {246, 2, 0x807E}, {1000, 8, 0x8000 | 124},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        const Bytes data = Pattern(c.data, static_cast<std::uint8_t>(c.data));
        Put("k", data);
        Restart();
        std::uint32_t status = 0;
        EXPECT_EQ(Get("k", &status), data);
        EXPECT_EQ(status, 1u);
        EXPECT_EQ(Count(), 256 + c.blocks);
        std::uint16_t slot = 0, first = 0;
        OnlyEntry(&slot, &first);
        // Each round gets slot 0 again, because the delete at its end frees it.
        ASSERT_EQ(slot, 0);
        std::uint16_t index = first;
        // One step fewer than there are blocks leads from the first to the last.
        for (int i = 1; i < c.blocks; ++i) index = Link(Record(index));
        EXPECT_EQ(Link(Record(index)), c.lastLink);
        EXPECT_EQ(HTTP_PS_DeleteEntry(0, "k"), 1u);
        // Deleting removes the block records, but the slot record stays and is merely free again.
        EXPECT_EQ(Count(), 256);
    }
}

TEST_F(HttpPsTest, AppendingBehindAFullLastBlock) {
    const Bytes data = Pattern(246);  // with the key: two full blocks
    Put("k", data);
    HTTP_PS_Stream* s = nullptr;
    ASSERT_EQ(HTTP_PS_OpenStream(0, "k", HTTP_PS_MODE_WRITE, &s), 1u);
    // Advancing by exactly the data's length already reports the end, yet the stream stands there
    // and can be extended.
    EXPECT_EQ(HTTP_PS_Stream_Advance(s, 246), HTTP_PS_STAT_END);
    const Bytes more = Pattern(10, 99);
    EXPECT_EQ(HTTP_PS_Stream_Write(s, more.data(), 10), 1u);
    ASSERT_EQ(HTTP_PS_CloseStream(s), 1u);
    Restart();
    Bytes all = data;
    all.insert(all.end(), more.begin(), more.end());
    std::uint32_t status = 0;
    EXPECT_EQ(Get("k", &status), all);
    std::uint16_t slot = 0, first = 0;
    OnlyEntry(&slot, &first);
    const std::uint16_t second = Link(Record(first));
    // This block was the last one, with link 0x807E. Its link must now be an index, or the ten new
    // bytes in the third block couldn't be reached.
    EXPECT_EQ(Link(Record(second)) & 0x8000, 0);
    EXPECT_EQ(Link(Record(Link(Record(second)))), 0x800A);
}

// Other data has taken the group's bytes while records are left: the room
// reported is what the bytes hold, a write beyond it is refused before any
// byte is stored, and one within it is stored whole.
TEST_F(HttpPsTest, TheGroupsBytesBoundTheRoom) {
    Put("k", Pattern(50));
    // Each block takes 140 bytes of the group to carry 126 bytes of stream, so this leaves room
    // for five.
    ASSERT_TRUE(FillGroupBytes(5 * 140));
    std::uint32_t free = 0;
    ASSERT_EQ(HTTP_PS_GetFreeSpace(&free), 1u);
    EXPECT_EQ(free, 5u * 126u);
    EXPECT_LT(Count(), 300u);  // of 1024 records: plenty
    HTTP_PS_Stream* s = nullptr;
    ASSERT_EQ(HTTP_PS_OpenStream(0, "k", HTTP_PS_MODE_WRITE, &s), 1u);
    std::uint32_t n = 100;
    Bytes buffer(100);
    // Reading beyond the 50 bytes puts the stream at the end, so the writes below append.
    ASSERT_EQ(HTTP_PS_Stream_Read(s, buffer.data(), &n), HTTP_PS_STAT_END);
    const std::uint32_t total = s->total;
    const Bytes tooMuch = Pattern(7 * 126, 3);
    EXPECT_EQ(HTTP_PS_Stream_Write(s, tooMuch.data(), static_cast<std::uint32_t>(tooMuch.size())), HTTP_PS_STAT_FULL);
    EXPECT_EQ(s->total, total);
    // The last block holds 56 bytes with the key and takes 70 more. The other 434 of these 504
    // need four new blocks, within the five left.
    const Bytes fits = Pattern(4 * 126, 5);
    EXPECT_EQ(HTTP_PS_Stream_Write(s, fits.data(), static_cast<std::uint32_t>(fits.size())), 1u);
    ASSERT_EQ(HTTP_PS_CloseStream(s), 1u);
    Bytes all = Pattern(50);
    all.insert(all.end(), fits.begin(), fits.end());
    std::uint32_t status = 0;
    EXPECT_EQ(Get("k", &status), all);
}

TEST_F(HttpPsTest, ReadsAndWritesAtTheLimits) {
    Put("k", Pattern(50));
    HTTP_PS_Stream* s = nullptr;
    ASSERT_EQ(HTTP_PS_OpenStream(0, "k", HTTP_PS_MODE_WRITE, &s), 1u);
    Bytes buffer(100);
    std::uint32_t n = 100;
    EXPECT_EQ(HTTP_PS_Stream_Read(s, buffer.data(), &n), HTTP_PS_STAT_END);
    EXPECT_EQ(n, 50u);
    n = 5;
    // At the end a read reports it again and sets the count to 0, so the caller can't mistake old
    // buffer contents for data.
    EXPECT_EQ(HTTP_PS_Stream_Read(s, buffer.data(), &n), HTTP_PS_STAT_END);
    EXPECT_EQ(n, 0u);
    // Beyond the free bytes plus the slack of the last block: nothing written.
    std::uint32_t free = 0;
    ASSERT_EQ(HTTP_PS_GetFreeSpace(&free), 1u);
    std::uint32_t freeBytes = 0;
    ASSERT_EQ(pmm_group_free_get(HTTP_PS_GROUP, &freeBytes), PMM_OK);
    // The scarcer of free records and free bytes decides. The division comes first, so that bytes
    // too few for a whole block don't count.
    EXPECT_EQ(free, std::min((1024u - Count()) * 126u, freeBytes / 140u * 126u));
    const std::uint32_t slack = 126 - 50;  // of the data area's own length
    const std::uint32_t total = s->total, position = s->position;
    Bytes huge(free + slack + 1);
    EXPECT_EQ(HTTP_PS_Stream_Write(s, huge.data(), static_cast<std::uint32_t>(huge.size())), HTTP_PS_STAT_FULL);
    // A refused write must move neither value, or the stream would claim bytes that were never
    // stored.
    EXPECT_EQ(s->total, total);
    EXPECT_EQ(s->position, position);
    ASSERT_EQ(HTTP_PS_CloseStream(s), 1u);
    // A read stream cannot write.
    ASSERT_EQ(HTTP_PS_OpenStream(0, "k", HTTP_PS_MODE_READ, &s), 1u);
    EXPECT_EQ(HTTP_PS_Stream_Write(s, huge.data(), 1), HTTP_PS_STAT_NOT_WRITABLE);
    EXPECT_EQ(HTTP_PS_Stream_Erase(s, 0, 1), HTTP_PS_STAT_NOT_WRITABLE);
    ASSERT_EQ(HTTP_PS_CloseStream(s), 1u);
    std::uint32_t status = 0;
    EXPECT_EQ(Get("k", &status), Pattern(50));
    // The bytes alone can't tell a missing entry from an empty one; the status does.
    EXPECT_EQ(Get("missing", &status), Bytes{});
    EXPECT_EQ(status, HTTP_PS_STAT_NOT_FOUND);
}

TEST_F(HttpPsTest, Erasing) {
    const struct {
        const char* name;
        // A count that reaches past the end is cut: offset 390 with 50 removes 10 bytes. An offset
        // at the end itself removes nothing and reports the end.
        std::uint32_t offset, count, result;
        std::size_t from, to;  // the bytes removed
        // The blocks left after the erase, with 6 bytes of key in the stream. 400 + 6 needs four;
        // "middle" leaves 206 and needs two; "everything" leaves the key alone in one.
        std::uint16_t blocks;
    } cases[] = {
        {"tail", 300, 100, 1, 300, 400, 3},
        {"middle", 10, 200, 1, 10, 210, 2},
        {"head", 0, 126, 1, 0, 126, 3},
        {"past the end", 390, 50, 1, 390, 400, 4},
        {"at the end", 400, 1, HTTP_PS_STAT_END, 0, 0, 4},
        {"everything", 0, 400, 1, 0, 400, 1},
        // The block holding the new end stays, empty, as the chain's last.
        {"to a block boundary", 120, 280, 1, 120, 400, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes data = Pattern(400);
        Put("k", data);
        HTTP_PS_Stream* s = nullptr;
        ASSERT_EQ(HTTP_PS_OpenStream(0, "k", HTTP_PS_MODE_WRITE, &s), 1u);
        EXPECT_EQ(HTTP_PS_Stream_Erase(s, c.offset, c.count), c.result);
        ASSERT_EQ(HTTP_PS_CloseStream(s), 1u);
        Restart();
        Bytes expected = data;
        // The same removal on a plain vector gives the bytes to expect.
        expected.erase(expected.begin() + static_cast<long>(c.from), expected.begin() + static_cast<long>(c.to));
        std::uint32_t status = 0;
        EXPECT_EQ(Get("k", &status), expected);
        EXPECT_EQ(status, 1u);
        EXPECT_EQ(Count(), 256 + c.blocks);
        ASSERT_EQ(HTTP_PS_DeleteEntry(0, "k"), 1u);
        EXPECT_EQ(Count(), 256);
    }
}

TEST_F(HttpPsTest, OneWriterOrManyReaders) {
    Put("k", Pattern(10));
    HTTP_PS_Stream *w = nullptr, *other = nullptr, *r1 = nullptr, *r2 = nullptr;
    ASSERT_EQ(HTTP_PS_OpenStream(0, "k", HTTP_PS_MODE_WRITE, &w), 1u);
    EXPECT_EQ(HTTP_PS_OpenStream(0, "k", HTTP_PS_MODE_WRITE, &other), HTTP_PS_STAT_BUSY);
    EXPECT_EQ(HTTP_PS_OpenStream(0, "k", HTTP_PS_MODE_READ, &other), HTTP_PS_STAT_BUSY);
    // Deleting needs the entry for itself, just like writing.
    EXPECT_EQ(HTTP_PS_DeleteEntry(0, "k"), HTTP_PS_STAT_BUSY);
    // A new entry does not take the slot of one being written.
    HTTP_PS_Stream* fresh = nullptr;
    ASSERT_EQ(HTTP_PS_OpenStream(0, "new", HTTP_PS_MODE_WRITE, &fresh), 1u);
    HTTP_PS_Stream* fresh2 = nullptr;
    ASSERT_EQ(HTTP_PS_OpenStream(0, "new2", HTTP_PS_MODE_WRITE, &fresh2), 1u);
    // Both new entries are still open here, so a slot must count as taken from the open on and not
    // just after the close.
    EXPECT_NE(fresh->entry->slot, fresh2->entry->slot);
    ASSERT_EQ(HTTP_PS_CloseStream(fresh), 1u);
    ASSERT_EQ(HTTP_PS_CloseStream(fresh2), 1u);
    ASSERT_EQ(HTTP_PS_CloseStream(w), 1u);
    ASSERT_EQ(HTTP_PS_OpenStream(0, "k", HTTP_PS_MODE_READ, &r1), 1u);
    ASSERT_EQ(HTTP_PS_OpenStream(0, "k", HTTP_PS_MODE_READ, &r2), 1u);
    EXPECT_EQ(HTTP_PS_OpenStream(0, "k", HTTP_PS_MODE_WRITE, &other), HTTP_PS_STAT_BUSY);
    ASSERT_EQ(HTTP_PS_CloseStream(r1), 1u);
    ASSERT_EQ(HTTP_PS_CloseStream(r2), 1u);
    // This works once both readers have closed, so each close must give back its own use of the
    // entry.
    EXPECT_EQ(HTTP_PS_DeleteEntry(0, "k"), 1u);
}

TEST_F(HttpPsTest, TypesIteratorsAndDeleteAll) {
    Put("a", Pattern(3), 0);
    Put("b", Pattern(3), 1);
    Put("c", Pattern(3), 1);
    EXPECT_TRUE(HTTP_PS_EntryExists(1, "b"));
    // Type and key together name an entry; the same key under another type isn't found.
    EXPECT_FALSE(HTTP_PS_EntryExists(0, "b"));
    HTTP_PS_Iterator* it = nullptr;
    ASSERT_EQ(HTTP_PS_CreateIterator(1, &it), 1u);
    std::vector<std::string> keys;
    void* key = nullptr;
    while (HTTP_PS_Iterator_Next(it, &key) == 1) {
        keys.emplace_back(static_cast<char*>(key));
        // The iterator hands out each key as a block of its own, which the caller frees.
        HTTP_Mem_Free(&key);
    }
    EXPECT_EQ(HTTP_PS_DestroyIterator(it), 1u);
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(HTTP_PS_DeleteAll(1), 1u);
    EXPECT_FALSE(HTTP_PS_EntryExists(1, "c"));
    EXPECT_TRUE(HTTP_PS_EntryExists(0, "a"));
}

// Keys whose hash is 0, through a table of key operations of the test's own.
std::uint32_t ZeroHash(const void*) { return 0; }

TEST_F(HttpPsTest, AKeyHashingToZeroKeepsItsSlot) {
    // A copy of the string operations with just the hash replaced, so storing and comparing the
    // key work as usual.
    HTTP_PS_KeyOps ops = HTTP_PS_StringKeyOps;
    ops.hash = &ZeroHash;
    HTTP_PS_Stream* s = nullptr;
    ASSERT_EQ(HTTP_PS_OpenStreamEx(0, &ops, "zero", HTTP_PS_MODE_WRITE, &s), 1u);
    ASSERT_EQ(HTTP_PS_Stream_WriteU32(s, 0xA1B2C3D4), 1u);
    ASSERT_EQ(HTTP_PS_CloseStream(s), 1u);
    Restart();
    // A formatted free slot is all zeros but for its flag. An entry with hash 0 must be told from
    // it by that flag, or this new entry could take its slot after the restart.
    Put("other", Pattern(2));
    ASSERT_EQ(HTTP_PS_OpenStreamEx(0, &ops, "zero", HTTP_PS_MODE_READ, &s), 1u);
    std::uint32_t value = 0;
    EXPECT_EQ(HTTP_PS_Stream_ReadU32(s, &value), 1u);
    EXPECT_EQ(value, 0xA1B2C3D4u);
    EXPECT_EQ(s->entry->slot, 0);  // the second entry took another slot
    ASSERT_EQ(HTTP_PS_CloseStream(s), 1u);
}

TEST_F(HttpPsTest, AllSlotsLive) {
    EXPECT_FALSE(HTTP_PS_EntryExists(0, "x"));  // formats
    // Live cache entries without blocks in every slot.
    for (std::uint16_t slot = 0; slot < HTTP_PS_SLOTS; ++slot) {
        // 0x7F in byte 3 leaves the free bit clear, so the slot is live, and its first block reads
        // 0x7FFF, which stands for none.
        SetRecord(slot, {0, 0, 0xFF, 0x7F, static_cast<std::uint8_t>(slot + 1), 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    }
    Restart();
    HTTP_PS_Stream* s = nullptr;
    // Live entries aren't pushed out for a new one: the open fails and hands out no stream.
    EXPECT_EQ(HTTP_PS_OpenStream(0, "x", HTTP_PS_MODE_WRITE, &s), HTTP_PS_STAT_NO_SLOT);
    EXPECT_EQ(s, nullptr);
}

TEST_F(HttpPsTest, BlocksOfAnInterruptedRunAreReclaimed) {
    Put("kept", Pattern(300));
    const std::uint16_t before = Count();
    // Blocks no entry reaches, as a run that ended while writing leaves them.
    Bytes block(128, 0x55);
    // The link 0x8010 makes a well-formed last block of 16 bytes, so nothing but the missing path
    // from an entry tells that it is lost.
    block[126] = 0x10;
    block[127] = 0x80;
    SetRecord(600, block);
    SetRecord(601, block);
    Restart();
    std::uint32_t status = 0;
    EXPECT_EQ(Get("kept", &status), Pattern(300));
    // Checked after Get, because the storage starts with the first call after a restart and drops
    // the lost blocks then.
    EXPECT_EQ(Count(), before);
    EXPECT_EQ(Record(600), Bytes{});
}

TEST_F(HttpPsTest, ADamagedGroupLosesTheEntryNotTheProcess) {
    const struct {
        const char* name;
        int block;           // which block of three to change (0 first)
        // The 306 bytes of "k" with its key fill three blocks. Index 200 is a slot record, 1500
        // lies beyond the 1024 records, and 0x8000 | 127 claims more than a block's 126 bytes. -2
        // stands for the block's own index.
        int link;            // new link, or -1 to change the entry's data length instead
    } cases[] = {
        {"link below the block records", 0, 200}, {"link 0xFFFF", 1, 0xFFFF}, {"link loop", 1, -2},
        {"last block too long", 2, 0x8000 | 127}, {"length mismatch", 0, -1}, {"link past the group", 0, 1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put("k", Pattern(300));
        // A second entry shows that the damage stays with the first.
        Put("fine", Pattern(5));
        std::uint16_t slot = 0xFFFF, first = 0;
        for (std::uint16_t i = 0; i < HTTP_PS_SLOTS && slot == 0xFFFF; ++i) {
            const Bytes r = Record(i);
            // Two entries are live, so the slot is found by its data length in bytes 12 and 13 and
            // not through OnlyEntry.
            const std::uint32_t dataLength = r[12] | r[13] << 8;
            if (!(r[3] & 0x80) && dataLength == 300) {
                slot = i;
                first = static_cast<std::uint16_t>(r[2] | (r[3] & 0x7F) << 8);
            }
        }
        ASSERT_NE(slot, 0xFFFF);
        std::uint16_t index = first;
        // Follows the links while they are still intact, so the change lands on the chosen block.
        for (int i = 0; i < c.block; ++i) index = Link(Record(index));
        if (c.link == -1) {
            Bytes r = Record(slot);
            r[12] = 44;  // 300 -> 300 - 256 + 44
            // 300 is 0x012C: without its high byte the entry claims 44 bytes, while the chain
            // still holds 306.
            r[13] = 0;
            SetRecord(slot, r);
        } else {
            Bytes b = Record(index);
            const int link = c.link == -2 ? index : c.link;
            b[126] = static_cast<std::uint8_t>(link);
            b[127] = static_cast<std::uint8_t>(link >> 8);
            SetRecord(index, b);
        }
        Restart();
        std::uint32_t status = 0;
        // Not even the bytes ahead of the damaged place are handed out.
        EXPECT_EQ(Get("k", &status), Bytes{});
        EXPECT_EQ(status, HTTP_PS_STAT_CORRUPT);
        // The entry goes; its damaged chain reports 80 where freeing it stops.
        const std::uint32_t deleted = HTTP_PS_DeleteEntry(0, "k");
        EXPECT_TRUE(deleted == 1 || deleted == HTTP_PS_STAT_CORRUPT) << deleted;
        EXPECT_FALSE(HTTP_PS_EntryExists(0, "k"));
        EXPECT_EQ(Get("fine", &status), Pattern(5));
        ASSERT_EQ(HTTP_PS_DeleteEntry(0, "fine"), 1u);
        // What the damaged chain still held goes at the next start.
        Restart();
        EXPECT_FALSE(HTTP_PS_EntryExists(0, "k"));
        // The entry is gone, so its leftover blocks belong to nobody and are dropped as lost; just
        // the slot table remains.
        EXPECT_EQ(Count(), 256);
    }
}

TEST_F(HttpPsTest, ValuesAndDamagedLengths) {
    HTTP_PS_Stream* s = nullptr;
    ASSERT_EQ(HTTP_PS_OpenStream(1, ".example.com", HTTP_PS_MODE_WRITE, &s), 1u);
    char bytes[] = "xyz";
    HTTP_Buffer buffer{reinterpret_cast<std::uint8_t*>(bytes), 3, 0};
    EXPECT_EQ(HTTP_PS_Stream_WriteU8(s, 0xAA), 1u);
    EXPECT_EQ(HTTP_PS_Stream_WriteU16(s, 0x1234), 1u);
    EXPECT_EQ(HTTP_PS_Stream_WriteString(s, "path"), 1u);
    EXPECT_EQ(HTTP_PS_Stream_WriteBuffer(s, &buffer), 1u);
    EXPECT_EQ(HTTP_PS_Stream_WriteU32(s, 1000000), 1u);  // a length far past the area
    ASSERT_EQ(HTTP_PS_CloseStream(s), 1u);
    // The values are read back in the order they were written, since each read takes up where the
    // one before it stopped.
    ASSERT_EQ(HTTP_PS_OpenStream(1, ".example.com", HTTP_PS_MODE_READ, &s), 1u);
    std::uint8_t u8 = 0;
    std::uint16_t u16 = 0;
    char* text = nullptr;
    HTTP_Buffer* read = nullptr;
    EXPECT_EQ(HTTP_PS_Stream_ReadU8(s, &u8), 1u);
    EXPECT_EQ(HTTP_PS_Stream_ReadU16(s, &u16), 1u);
    EXPECT_EQ(HTTP_PS_Stream_ReadString(s, &text), 1u);
    EXPECT_EQ(HTTP_PS_Stream_ReadBuffer(s, &read), 1u);
    EXPECT_EQ(u8, 0xAA);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_STREQ(text, "path");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(read->data), read->length), "xyz");
    // The string and the buffer read belong to the caller, who frees them.
    HTTP_Str_Free(&text);
    HTTP_Buffer_Delete(read);
    // Takes the stored 1000000 as the string's length. Nothing near that many bytes follow, so the
    // read must fail and leave no string to free.
    EXPECT_EQ(HTTP_PS_Stream_ReadString(s, &text), HTTP_PS_STAT_CORRUPT);
    EXPECT_EQ(text, nullptr);
    ASSERT_EQ(HTTP_PS_CloseStream(s), 1u);
}

}  // namespace

}  // namespace ps_test

// The UI layout data: the built-in set, a set of the test's own, the zone
// iterators, zone attributes, and the animation tables of the pack.
#include <gtest/gtest.h>

#include <vector>

#include "anim_format.h"
#include "pack_file.h"
#include "pixmap_data.h"
#include "uilayout.h"

namespace {

using namespace pack_test;

// Flattens a zone record so that one comparison covers every field. The order follows the struct,
// with height before width and the used mark last.
std::vector<int> Rec(const UILAYOUT_ZONE_REC& r) { return {r.id, r.flags, r.x, r.y, r.height, r.width, r.used}; }

TEST(UiLayout, BuiltInSetAndLayoutCheck) {
    // The current set is global, so a set installed by an earlier test would otherwise still
    // answer here.
    uilayout_set_install(nullptr);
    for (std::uint16_t id : {1, 2, 3, 4, 7, 9, 12, 19, 21, 24, 0x104, 312, 313, 314, 315}) EXPECT_TRUE(uilayout_exists(id)) << id;
    for (std::uint16_t id : {0, 5, 311, 316, 0xFFFF}) EXPECT_FALSE(uilayout_exists(id)) << id;
    // The layouts are sorted and every zone lies on the screen.
    const UILAYOUT_SET& set = uilayout_builtin_set;
    for (std::size_t i = 0; i < set.layout_count; ++i) {
        const UILAYOUT_RECORD& l = set.layouts[i];
        // Strict order is what the lookup's binary search relies on; equal ids would leave one of
        // the two layouts out of reach.
        if (i) {
            EXPECT_LT(set.layouts[i - 1].id, l.id);
        }
        for (std::uint8_t z = 0; z < l.zone_count; ++z) {
            // Zone positions are relative to the layout's origin. The bytes are added as int, so a
            // large sum cannot wrap below 128; a zone may end exactly at 128, because that edge is
            // exclusive.
            EXPECT_LE(l.origin_x + l.zones[z].x + l.zones[z].width, 128) << l.id;
            EXPECT_LE(l.origin_y + l.zones[z].y + l.zones[z].height, 128) << l.id;
        }
    }
    // Zone attributes: the layout's own entry, else the wildcard, else none.
    const UILAYOUT_WORD* list = uilayout_zone_attributes(0x02, 19);
    ASSERT_NE(list, nullptr);
    // Word 0 counts itself, so list + list[0] is one past the last word: a count of 2 means the
    // count and one short attribute.
    EXPECT_EQ((std::vector<UILAYOUT_WORD>(list, list + list[0])), (std::vector<UILAYOUT_WORD>{2, 0xC0310001u}));
    list = uilayout_zone_attributes(0x02, 21);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[1], 0xC0310003u);
    list = uilayout_zone_attributes(0x03, 1);
    ASSERT_NE(list, nullptr);
    // Four words in use: the count, a short attribute with value 3, then a long attribute's head
    // (low half 2) and its value 0 in a word of its own.
    EXPECT_EQ((std::vector<UILAYOUT_WORD>(list, list + list[0])),
              (std::vector<UILAYOUT_WORD>{4, 0xC0310003u, 0x302D0002u, 0}));
    // The zone code has an entry for layout 1, but none for layout 2 and no wildcard.
    EXPECT_EQ(uilayout_zone_attributes(0x03, 2), nullptr);
    EXPECT_EQ(uilayout_zone_attributes(0x77, 19), nullptr);
}

TEST(UiLayout, IteratorsOpenWalkAndMarkZones) {
    // The id 0x10 stands twice so that the search by id has to choose the first. Layout 9 pairs a
    // count of 0 with a null zone pointer, which must never be followed.
    const UILAYOUT_ZONE zones[] = {{0x10, 1, 4, 5, 6, 7}, {0x20, 0, 8, 9, 10, 11}, {0x10, 2, 0, 0, 1, 1}};
    const UILAYOUT_RECORD layouts[] = {{5, 0, 0, 3, zones}, {9, 0, 0, 0, nullptr}};
    const UILAYOUT_WORD list[] = {3, 0x30010002u, 0x1234};
    const UILAYOUT_ATTRIBUTES attributes[] = {{0x20, 9, list}};
    // The installer keeps only the pointer to this local set, so the built-in set has to be put
    // back before the test returns.
    const UILAYOUT_SET set{layouts, 2, attributes, 1};
    uilayout_set_install(&set);

    UILAYOUT_ITER* shared = uilayout_iter_new(0);
    EXPECT_EQ(uilayout_iter_new(0), shared);
    UILAYOUT_ITER* it = uilayout_iter_new(1);
    ASSERT_NE(it, nullptr);
    EXPECT_NE(it, shared);
    EXPECT_EQ(uilayout_layout_id(it), 0);
    EXPECT_EQ(uilayout_is_open(it), 0);
    EXPECT_EQ(uilayout_zone_count(it), 0);
    // With no record open the zone count is 0, so the call answers before it touches the record or
    // the null output.
    EXPECT_EQ(uilayout_get_zone(it, 0, nullptr), 0);

    EXPECT_EQ(uilayout_open(it, 7), 0);  // not in the set: no record, the id is kept
    EXPECT_EQ(uilayout_layout_id(it), 7);
    EXPECT_EQ(uilayout_is_open(it), 0);
    EXPECT_EQ(uilayout_open(it, 0), 0);
    EXPECT_EQ(uilayout_layout_id(it), 0);
    ASSERT_EQ(uilayout_open(it, 5), 1);
    EXPECT_EQ(uilayout_is_open(it), 1);
    EXPECT_EQ(uilayout_zone_count(it), 3);
    // The grid is read from the first zone's position: x 4 gives the rows, y 5 the columns.
    EXPECT_EQ(uilayout_grid_rows(it), 4);
    EXPECT_EQ(uilayout_grid_columns(it), 5);

    UILAYOUT_ZONE_REC rec{};
    // Each answer is the next call's n: 0 gives 1, 1 gives 2, 2 gives 3, and 3 gives 0, which ends
    // a walk.
    EXPECT_EQ(uilayout_get_zone(it, 0, &rec), 1);
    EXPECT_EQ(Rec(rec), (std::vector<int>{0x10, 1, 4, 5, 6, 7, 0}));
    EXPECT_EQ(uilayout_get_zone(it, 1, &rec), 2);
    EXPECT_EQ(uilayout_get_zone(it, 2, &rec), 3);
    EXPECT_EQ(uilayout_get_zone(it, 3, &rec), 0);
    // The first zone with the id, counted from 1.
    EXPECT_EQ(uilayout_find_zone(it, 0x10, &rec), 1);
    EXPECT_EQ(uilayout_find_zone(it, 0x20, &rec), 2);
    EXPECT_EQ(Rec(rec), (std::vector<int>{0x20, 0, 8, 9, 10, 11, 0}));
    EXPECT_EQ(uilayout_find_zone(it, 0x30, &rec), 0);

    // Counts and marks.
    uilayout_set_owner(it, 3);
    // The free count was just set to 3. Marking zone 2 lowers it to 2 and leaves the saved count
    // at 3.
    uilayout_set_saved_count(it, 3);
    uilayout_mark_zone_used(it, 2);
    EXPECT_EQ(uilayout_free_count(it), 2);
    EXPECT_EQ(uilayout_saved_count(it), 3);
    uilayout_find_zone(it, 0x20, &rec);
    EXPECT_EQ(rec.used, 1);
    uilayout_get_zone(it, 0, &rec);
    EXPECT_EQ(rec.used, 0);
    uilayout_set_used_mask(it, 0);
    uilayout_find_zone(it, 0x20, &rec);
    EXPECT_EQ(rec.used, 0);
    uilayout_set_owner(it, 0);
    // A free count of 0 stays 0 when a zone is marked; it does not wrap to 255.
    uilayout_mark_zone_used(it, 1);
    EXPECT_EQ(uilayout_free_count(it), 0);

    // A layout without zones opens; attributes of the test's set.
    EXPECT_EQ(uilayout_open(it, 9), 1);
    EXPECT_EQ(uilayout_zone_count(it), 0);
    EXPECT_EQ(uilayout_grid_rows(it), 0);
    // The same pointer comes back, since lists are handed out without copying.
    EXPECT_EQ(uilayout_zone_attributes(0x20, 9), list);
    EXPECT_EQ(uilayout_zone_attributes(0x20, 5), nullptr);
    uilayout_iter_free(it);
    uilayout_iter_free(shared);  // the shared iterator stays
    EXPECT_EQ(uilayout_iter_new(0), shared);
    uilayout_set_install(nullptr);
}

class Animations : public ::testing::Test {
protected:
    void SetUp() override { PackFile::UseRunDirectoryPack(); }
    void TearDown() override {
        PackFile::UseRunDirectoryPack();
        // The loaded tables are global pointers into pack data, so they are loaded again once the
        // usual pack is back; otherwise the next test would start with whatever the last load
        // left.
        uilayout_animations_load(1);
    }
};

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

TEST_F(Animations, TablesOfTheGeneratedPack) {
    // An answer of 1 means that just one of the three possible tables was there and sound.
    EXPECT_EQ(uilayout_animations_load(1), 1);
    const std::uint8_t* records = nullptr;
    // 9 is no table index (they run from 0 to 2), so the check below proves that the call wrote
    // it.
    std::uint8_t table = 9;
    ASSERT_EQ(uilayout_find_animation(&records, 0x8000001A, &table), 1);
    EXPECT_EQ(table, 0);
    // A single picture with its mask.
    EXPECT_EQ(U16(records), anim_format::kOpEnd);
    // Picture offsets count from the record that holds them, not from the start of the table.
    const std::uint8_t* picture = records + U16(records + 2);
    EXPECT_TRUE(pixmap_data_sound(picture, 1000));
    EXPECT_EQ(picture[7], 3 | PIXMAP_DATA_USE_PALETTE);
    EXPECT_NE(U16(records + 4), anim_format::kNone);
    // The busy animation: a loop of frames, then its end record.
    ASSERT_EQ(uilayout_find_animation(&records, 0x80000062, &table), 1);
    std::vector<int> ops;
    // The limit of 20 ends the walk if the end record is missing.
    for (const std::uint8_t* r = records; ops.size() < 20; r += 8) {
        ops.push_back(U16(r));
        if (U16(r) == anim_format::kOpEnd) break;
    }
    EXPECT_EQ(ops, (std::vector<int>{1, 3, 3, 3, 3, 1, 2}));
    for (std::uint32_t id : {0x8000006Cu, 0x8000006Du}) EXPECT_EQ(uilayout_find_animation(&records, id, &table), 1);
    EXPECT_EQ(uilayout_find_animation(&records, 0x8000006B, &table), 0);
    EXPECT_EQ(uilayout_find_animation(&records, 0, &table), 0);
}

TEST_F(Animations, DamagedTableIsNotUsed) {
    Bytes pack = RunDirectoryPack();
    const std::size_t anim = SectionOffset(pack, anim_format::kSectionId);
    ASSERT_NE(anim, 0u);
    // The table is taken to be the section's first chunk. Its data starts with the count (4 bytes)
    // and the first entry's id (4 bytes), so that entry's record offset is at data + 8.
    const std::size_t data = anim + PPM_SECTION_HEADER_SIZE + PPM_CHUNK_HEADER_SIZE;
    // The first animation's record points past the chunk.
    const std::size_t first = data + U32(pack, data + 8);
    // The two bytes make the little-endian picture offset 0xFFF0, or 65520 bytes from the record.
    pack[first + 2] = 0xF0;
    pack[first + 3] = 0xFF;
    // With the checksum made right again the pack still verifies, so it is the animation table's
    // own check that has to refuse the damage.
    FixChecksum(pack, anim);
    PackFile file;
    file.Use(pack);
    ASSERT_EQ(ppm_verify(), 0);
    EXPECT_EQ(uilayout_animations_load(1), 0);
    const std::uint8_t* records = nullptr;
    // This is not the table's first animation, as 0x8000001A sorts before it; one bad animation
    // rules out the whole table.
    EXPECT_EQ(uilayout_find_animation(&records, 0x8000006C, nullptr), 0);
}

}  // namespace

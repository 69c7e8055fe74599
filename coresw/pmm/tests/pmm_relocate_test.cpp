// The clean-up's relocation step against a table of records, handles and
// headers on the simulated flash.
#include <gtest/gtest.h>

#include "pmm_flash.h"
#include "pmm_groups.h"

namespace {

constexpr std::uint8_t kRelocatedGroup = 13;  // category 1
constexpr std::uint16_t kRecord = 7;
// A record of type 2 holds this number in its place word instead of a page offset.
constexpr std::uint8_t kHandle = 4;

// Header state bytes: the state's bit cleared; `moving` also clears bit 5.
std::uint8_t state_byte(std::uint8_t state, bool moving) {
    // State 8 gives 0xF7, and 0xD7 with the moving mark.
    std::uint8_t b = static_cast<std::uint8_t>(0xFF & ~state);
    if (moving) b &= static_cast<std::uint8_t>(~0x20);
    return b;
}

void header_put(std::uint32_t address, std::uint8_t state_byte, std::uint8_t group, std::uint16_t record,
                std::uint8_t link) {
    // The group goes in as its number, not its index, since pmm_header_read does the translation.
    // The record is stored low byte first: 0x1234 becomes 0x34, 0x12.
    const std::uint8_t h[12] = {state_byte, group, static_cast<std::uint8_t>(record), static_cast<std::uint8_t>(record >> 8),
                                0xFF, link, 0, 0, 1, 0, 0, 0};
    // A failed ASSERT here returns from this helper only; the calling test runs on.
    ASSERT_TRUE(pmm_flash_program(address, h, sizeof h));
}

std::uint32_t area() { return pmm_flash_area_base(pmm_group_at(pmm_group_index(kRelocatedGroup))->category); }

// A record's location entry. The low three bits of `location` are the type and its high byte is
// the page; `place` is the offset in that page, or a handle number for type 2. Type 1 at page 5,
// offset 0x20 is {0x0501, 0x20}.
struct Words {
    std::uint16_t location;
    std::uint16_t place;
    bool operator==(const Words&) const = default;
};

Words words() {
    // Zeroed first, so a lookup that fills in nothing compares as {0, 0} and not as indeterminate
    // values.
    Words w{};
    pmm_location_words_get(pmm_group_index(kRelocatedGroup), kRecord, &w.location, &w.place);
    return w;
}

TEST(PmmRelocate, HeaderReadTranslatesTheGroupAndStatesAreTheHighestClearedBit) {
    pmm_flash_reset();
    const std::uint32_t at = area() + 0x40;
    header_put(at, state_byte(8, true), kRelocatedGroup, 0x1234, 9);
    std::uint8_t h[12];
    pmm_header_read(at, h);
    EXPECT_EQ(h[1], pmm_group_index(kRelocatedGroup));
    EXPECT_EQ(h[2] | h[3] << 8, 0x1234);
    // The byte is 0xD7, with bits 3 and 5 clear. The higher one wins, so a marked header reads as
    // 32 and its state 8 is hidden.
    EXPECT_EQ(pmm_header_state(h), 32);
    // Only byte 0 is 0xFF here; the other eleven are zero and must not affect the state.
    const std::uint8_t all_ones[12] = {0xFF};
    EXPECT_EQ(pmm_header_state(all_ones), 0);
    // The array is one byte long, so pmm_header_state may read nothing past byte 0.
    const std::uint8_t state4[1] = {0xFB};
    EXPECT_EQ(pmm_header_state(state4), 4);
    pmm_header_read(area() + 0x80, h);  // erased flash: group 255 stays
    EXPECT_EQ(h[1], 255);
}

TEST(PmmRelocate, TableOfCases) {
    // Old header at page 2 offset 0x10, new one at page 5 offset 0x20.
    const std::uint32_t old_address = area() + 2 * PMM_FLASH_PAGE_SIZE + 0x10;
    const std::uint32_t new_address = area() + 5 * PMM_FLASH_PAGE_SIZE + 0x20;
    const Words at_old{static_cast<std::uint16_t>(2 << 8), 0x10};
    const Words at_new{static_cast<std::uint16_t>(5 << 8), 0x20};
    // Same offset as the old copy but another page, so a match on the offset alone would wrongly
    // move the record.
    const Words elsewhere{static_cast<std::uint16_t>(3 << 8), 0x10};
    // The type is ORed in, so `w` must come with its low three bits clear: 0x0200 with type 5
    // gives 0x0205.
    auto typed = [](Words w, std::uint16_t type) { return Words{static_cast<std::uint16_t>(w.location | type), w.place}; };

    struct Case {
        const char* name;
        // Written into both headers. The location words set and checked are those of
        // kRelocatedGroup in every case, even when the headers name group 0.
        std::uint8_t group;
        std::uint8_t state;
        std::uint8_t old_link;
        std::uint8_t new_link;
        Words before;
        pmm_handle handle_before;
        Words after;
        pmm_handle handle_after;
    };
    // B and C both start at the old address, so the one that changes shows which field the state
    // selected.
    const pmm_handle h0{0x11, old_address, old_address};
    // For type 3, 0x02FB becomes 0x0503: new page, same type, bits 3-7 dropped. For type 5, 0x0205
    // becomes 0x0501 in state 8 or 0x0504 in state 4 when the links are 3 and 4, but 0x0505 when
    // they are equal or the old one is 255.
    const Case cases[] = {
        {"type 1 current copy moves, keeps type 1", kRelocatedGroup, 8, 255, 255, typed(at_old, 1), h0, typed(at_new, 1), h0},
        {"type 1 other copy current: unchanged", kRelocatedGroup, 8, 255, 255, typed(elsewhere, 1), h0, typed(elsewhere, 1), h0},
        {"type 0: unchanged", kRelocatedGroup, 8, 255, 255, Words{0, 0}, h0, Words{0, 0}, h0},
        {"type 3 bits 3-7 cleared", kRelocatedGroup, 8, 255, 255, Words{static_cast<std::uint16_t>(at_old.location | 0xF8 | 3), 0x10},
         h0, typed(at_new, 3), h0},
        {"internal group: unchanged", 0, 8, 255, 255, typed(at_old, 1), h0, typed(at_old, 1), h0},
        {"handle, state 16: only C", kRelocatedGroup, 16, 255, 255, Words{2, kHandle}, h0, Words{2, kHandle},
         {0x11, old_address, new_address}},
        {"handle, state 4: only B", kRelocatedGroup, 4, 255, 255, Words{2, kHandle}, h0, Words{2, kHandle},
         {0x11, new_address, old_address}},
        {"handle, state 8: unchanged", kRelocatedGroup, 8, 255, 255, Words{2, kHandle}, h0, Words{2, kHandle}, h0},
        {"handle, C not the old copy: unchanged", kRelocatedGroup, 16, 255, 255, Words{2, kHandle}, {0x11, 0, 0x99},
         Words{2, kHandle}, {0x11, 0, 0x99}},
        {"type 5, state 8, links differ: type 1", kRelocatedGroup, 8, 3, 4, typed(at_old, 5), h0, typed(at_new, 1), h0},
        {"type 5, state 4, links differ: type 4", kRelocatedGroup, 4, 3, 4, typed(at_old, 5), h0, typed(at_new, 4), h0},
        {"type 5, equal links: keeps type 5", kRelocatedGroup, 8, 3, 3, typed(at_old, 5), h0, typed(at_new, 5), h0},
        {"type 5, link 255: keeps type 5", kRelocatedGroup, 8, 255, 4, typed(at_old, 5), h0, typed(at_new, 5), h0},
        {"type 1, links differ: keeps type 1", kRelocatedGroup, 8, 3, 4, typed(at_old, 1), h0, typed(at_new, 1), h0},
    };
    const std::uint8_t gi = pmm_group_index(kRelocatedGroup);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case programs the same two addresses, so the headers of the case before must be
        // gone.
        pmm_flash_reset();
        // Only the old header carries the moving mark, the same picture pmm_cleanup_record_move
        // leaves after copying a marked record.
        header_put(old_address, state_byte(c.state, true), c.group, kRecord, c.old_link);
        header_put(new_address, state_byte(c.state, false), c.group, kRecord, c.new_link);
        ASSERT_TRUE(pmm_location_words_set(gi, kRecord, c.before.location, c.before.place));
        *pmm_handle_get(kHandle) = c.handle_before;

        // The call passes no group, record, state or link, so these have to come from the two
        // headers, which must be in flash by now.
        pmm_cleanup_relocate(1, old_address, new_address);

        EXPECT_EQ(words(), c.after);
        const pmm_handle h = *pmm_handle_get(kHandle);
        EXPECT_EQ(h.a, c.handle_after.a);
        EXPECT_EQ(h.b, c.handle_after.b);
        EXPECT_EQ(h.c, c.handle_after.c);
    }
}

TEST(PmmRelocate, LocationGetAndSetUseTheGroupsOwnArea) {
    pmm_flash_reset();
    const std::uint8_t gi = pmm_group_index(kRelocatedGroup);
    const std::uint32_t address = area() + 3 * PMM_FLASH_PAGE_SIZE + 0x44;
    // pmm_record_location_set takes no type, so the type 1 stored here is the one the reads below
    // return.
    ASSERT_TRUE(pmm_location_words_set(gi, kRecord, 1, 0));
    pmm_record_location_set(gi, kRecord, address);
    std::uint32_t got = 0;
    EXPECT_EQ(pmm_record_location_get(gi, kRecord, &got), 1);
    EXPECT_EQ(got, address);
    // An address in another category's area leaves the record unchanged.
    pmm_record_location_set(gi, kRecord, pmm_flash_area_base(0) + 0x100);
    EXPECT_EQ(pmm_record_location_get(gi, kRecord, &got), 1);
    EXPECT_EQ(got, address);
    // Types 6 and 7 give no address; type 2 gives A of its handle.
    ASSERT_TRUE(pmm_location_words_set(gi, kRecord, 6, 0));
    // `got` still holds the address from the last read, so the next check also shows that the call
    // overwrites it.
    EXPECT_EQ(pmm_record_location_get(gi, kRecord, &got), 6);
    EXPECT_EQ(got, PMM_ADDRESS_NONE);
    ASSERT_TRUE(pmm_location_words_set(gi, kRecord, 2, kHandle));
    pmm_handle_get(kHandle)->a = 0x1234;
    EXPECT_EQ(pmm_record_location_get(gi, kRecord, &got), 2);
    EXPECT_EQ(got, 0x1234u);
    // The internal group has no tables.
    std::uint16_t loc = 0;
    std::uint16_t place = 0;
    EXPECT_FALSE(pmm_location_words_get(pmm_group_index(0), 0, &loc, &place));
}

TEST(PmmRelocate, RecordMoveRelocatesOnlyMarkedHeaders) {
    pmm_flash_reset();
    const std::uint8_t gi = pmm_group_index(kRelocatedGroup);
    const std::uint32_t old_address = area() + 0x100;
    const std::uint32_t new_address = area() + PMM_FLASH_PAGE_SIZE;
    for (bool marked : {false, true}) {
        SCOPED_TRACE(marked);
        // Both passes use the same addresses; the reset clears the header and the copy left by the
        // unmarked pass.
        pmm_flash_reset();
        header_put(old_address, state_byte(8, marked), kRelocatedGroup, kRecord, 255);
        // Type 1, page 0, offset 0x100 is exactly old_address. If the words named another place,
        // the marked pass would leave them alone too, as the table's "other copy current" case
        // shows.
        pmm_location_words_set(gi, kRecord, 1, 0x100);
        pmm_cleanup_record_move(1, old_address, new_address);
        std::uint8_t copy[12];
        pmm_header_read(new_address, copy);
        EXPECT_EQ(pmm_header_state(copy), 8);  // the copy carries no moving mark
        std::uint32_t got = 0;
        pmm_record_location_get(gi, kRecord, &got);
        // The copy is made in both passes, but only the marked one moves the record to page 1,
        // offset 0.
        EXPECT_EQ(got, marked ? new_address : old_address);
    }
}

}  // namespace

// The real permanent memory in a fresh data folder for the tests of the
// loader's stores, with the test clock set back afterwards and a restart on
// the same folder (a new run of the phone).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "http_clock.h"
#include "http_mem.h"
#include "http_ps.h"
#include "pmm.h"
#include "pmm_test_folder.h"

class HttpStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        pmm_init();
        ASSERT_TRUE(pmm_started());
        HTTP_Time_SetOffsetForTest(0);
        HTTP_Time_FreezeForTest(true);
    }
    void TearDown() override {
        HTTP_Time_FreezeForTest(false);
        HTTP_Time_SetOffsetForTest(0);
        HTTP_PS_Shutdown();
        pmm_stop();
    }
    void Restart() {
        HTTP_PS_Shutdown();
        pmm_stop();
        pmm_init();
        ASSERT_TRUE(pmm_started());
    }
    static void Advance(std::int64_t seconds) { HTTP_Time_SetOffsetForTest(HTTP_Time_OffsetForTest() + seconds); }

    // The data area of a stored entry (empty when it is not there).
    static std::vector<std::uint8_t> Data(std::uint16_t type, const char* key) {
        HTTP_PS_Stream* s = nullptr;
        if (HTTP_PS_OpenStream(type, key, HTTP_PS_MODE_READ, &s) != 1) return {};
        std::vector<std::uint8_t> out(s->entry->dataLength);
        std::uint32_t n = static_cast<std::uint32_t>(out.size());
        if (n) HTTP_PS_Stream_Read(s, out.data(), &n);
        out.resize(n);
        HTTP_PS_CloseStream(s);
        return out;
    }
    // Overwrites bytes of a stored entry's data area.
    static void Poke(std::uint16_t type, const char* key, std::uint32_t offset, std::vector<std::uint8_t> bytes) {
        HTTP_PS_Stream* s = nullptr;
        ASSERT_EQ(HTTP_PS_OpenStream(type, key, HTTP_PS_MODE_WRITE, &s), 1u);
        if (offset) HTTP_PS_Stream_Advance(s, offset);
        EXPECT_EQ(HTTP_PS_Stream_Write(s, bytes.data(), static_cast<std::uint32_t>(bytes.size())), 1u);
        EXPECT_EQ(HTTP_PS_CloseStream(s), 1u);
    }
    static std::uint32_t U32(const std::vector<std::uint8_t>& d, std::size_t at) {
        return at + 4 <= d.size() ? d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24
                                  : 0xFFFFFFFFu;
    }
    static std::uint16_t U16(const std::vector<std::uint8_t>& d, std::size_t at) {
        return at + 2 <= d.size() ? static_cast<std::uint16_t>(d[at] | d[at + 1] << 8) : 0xFFFF;
    }

    PmmTestFolder folder;
};

// Fills the group with block records that belong to no entry, leaving room
// for `blocks` more; returns them.
inline std::vector<std::uint16_t> FillGroup(std::uint32_t blocks) {
    std::vector<std::uint16_t> records;
    std::uint16_t count = 0;
    pmm_group_record_count_get(HTTP_PS_GROUP, &count);
    for (std::uint32_t n = count; n + blocks < HTTP_PS_MAX_RECORDS; ++n) {
        auto* copy = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(1));  // the room left counts records
        *copy = 0;
        std::uint16_t index = 0;
        if (pmm_record_create(HTTP_PS_GROUP, copy, 1, &index) != PMM_OK) break;
        records.push_back(index);
    }
    return records;
}

// Fills the group with records of other data until at most `room` bytes
// are left, its records not used up; false when a record could not be made.
inline bool FillGroupBytes(std::uint32_t room) {
    for (std::uint32_t free = 0; pmm_group_free_get(HTTP_PS_GROUP, &free) == PMM_OK && free > room + PMM_HEADER_SIZE;) {
        const std::uint32_t n = free - room - PMM_HEADER_SIZE < 60000 ? free - room - PMM_HEADER_SIZE : 60000;
        auto* copy = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(n));
        std::memset(copy, 0, n);
        std::uint16_t index = 0;
        if (pmm_record_create(HTTP_PS_GROUP, copy, static_cast<std::int32_t>(n), &index) != PMM_OK) return false;
    }
    return true;
}

// What the settings and notification store tests share: the permanent
// memory on a fresh data folder for each case, and a slot storage in
// memory whose reads and writes can be made to fail.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine_test_support.h"
#include "mms_settings_store.h"
#include "pmm.h"
#include "pmm_test_folder.h"

namespace settings_test {

using Bytes = std::vector<std::uint8_t>;

class PmmCase : public engine_test::EngineHeapCase {
protected:
    void SetUp() override {
        EngineHeapCase::SetUp();
        pmm_test_folder_anew();
        ASSERT_TRUE(pmm_test_start());
    }
    void TearDown() override {
        pmm_stop();
        EngineHeapCase::TearDown();
    }
    // Record n of group 0xE4 as stored (empty when there is none).
    static Bytes Stored(std::uint16_t record) {
        std::uint32_t size = 0;
        if (pmm_record_size_get(MMS_SETTINGS_GROUP, record, &size) != PMM_OK) return {};
        Bytes bytes(size);
        EXPECT_EQ(pmm_record_read(MMS_SETTINGS_GROUP, record, 0, -1, bytes.data()), PMM_OK);
        return bytes;
    }
};

// Records by number, each as written; failing reads and writes on request.
class MemoryStore final : public SettingsStore {
public:
    int write(std::uint32_t record, const std::uint8_t* data, std::uint32_t length) override {
        ++writes;
        if (fail_writes) return 0;
        records[record].assign(data, data + length);
        return 1;
    }
    int read(std::uint32_t record, std::uint8_t* buffer, std::uint32_t length) override {
        if (fail_reads) return 0;
        auto at = records.find(record);
        if (at == records.end() || at->second.size() > length) return 0;
        std::copy(at->second.begin(), at->second.end(), buffer);
        return 1;
    }
    int remove(std::uint32_t record) override { return records.erase(record) ? 1 : 0; }

    std::map<std::uint32_t, Bytes> records;
    bool fail_reads = false;
    bool fail_writes = false;
    int writes = 0;
};

}  // namespace settings_test

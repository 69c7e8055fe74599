// The notification store's slot storage in memory, for the fuzz entries
// that run the store: records 1 to 30 of 364 bytes each (anything else
// aborts), writes that can be made to fail.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "mms_settings_store.h"
#include "notification_store.h"

class NotificationSlots final : public SettingsStore {
public:
    int write(std::uint32_t record, const std::uint8_t* data, std::uint32_t length) override {
        Check(record, length);
        if (fail_writes) return 0;
        records[record].assign(data, data + length);
        return 1;
    }
    int read(std::uint32_t record, std::uint8_t* buffer, std::uint32_t length) override {
        Check(record, length);
        auto at = records.find(record);
        if (at == records.end() || at->second.size() != length) return 0;
        std::memcpy(buffer, at->second.data(), length);
        return 1;
    }
    int remove(std::uint32_t record) override { return records.erase(record) ? 1 : 0; }

    std::map<std::uint32_t, std::vector<std::uint8_t>> records;
    bool fail_writes = false;

private:
    static void Check(std::uint32_t record, std::uint32_t length) {
        if (record < 1 || record > 30 || length != notification_record::kSize) std::abort();
    }
};

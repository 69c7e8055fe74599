// The settings objects the UI reaches through the engine's function
// interface: MmsSettingsRecord with the four one-byte settings of the MMS
// settings record (record 0 of group 0xE4), SharedMessageSetting with the
// one byte kept by the message settings library as its item 7.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "mms_settings_store.h"
#include "setting_values.h"

// A record of the store the settings objects read and write.
class SettingsRecord {
public:
    SettingsRecord(std::uint32_t record, SettingsStore* store) : record_(record), store_(store) {}
    int write(const std::uint8_t* data, std::uint32_t length) {
        return store_ ? store_->write(record_, data, length) : 0;
    }
    int read(std::uint8_t* buffer, std::uint32_t length) { return store_ ? store_->read(record_, buffer, length) : 0; }
    std::uint32_t record() const { return record_; }
    SettingsStore* store() const { return store_; }

private:
    std::uint32_t record_;
    SettingsStore* store_;
};

class MmsSettingsRecord final : public EngineObject, public SettingsRecord {
public:
    static constexpr std::uint8_t kDefaults[8] = {2, 1, 1, 0, 1, 0, 0, 0};

    // The defaults; nothing is read. store: not owned.
    explicit MmsSettingsRecord(SettingsStore* store);
    ~MmsSettingsRecord() override;

    ByteSetting* setting1() const { return setting1_; }
    ByteSetting* setting2() const { return setting2_; }
    FlagSetting* setting3() const { return setting3_; }
    FlagSetting* setting4() const { return setting4_; }
    ByteSetting* optional1() const { return optional1_; }
    ByteSetting* optional2() const { return optional2_; }

    // Reads record 0; on success setting `which` (1 to 4; any other value:
    // all four) takes its stored byte, changed cleared. The read's result.
    int load(std::uint32_t which);
    // The stored record with the changed settings' values written back;
    // 1 on success, else the write's result and nothing changes.
    int save();

    const std::uint8_t* current() const { return current_; }

private:
    ByteSetting* setting(std::uint32_t i) const;

    std::uint8_t defaults_[8];
    std::uint8_t current_[4];
    ByteSetting* setting1_;
    ByteSetting* setting2_;
    FlagSetting* setting3_;
    FlagSetting* setting4_;
    ByteSetting* optional1_ = nullptr;
    ByteSetting* optional2_ = nullptr;
};

class SharedMessageSetting final : public EngineObject, public SettingsRecord {
public:
    static constexpr std::uint8_t kItem = 7;

    // The item's default, then loaded. store: not owned, not used.
    explicit SharedMessageSetting(SettingsStore* store);
    ~SharedMessageSetting() override;

    // True when the item was read: the value takes it.
    bool load();
    // True when the value's byte was written.
    bool save();
    ByteSetting* value() const { return value_; }
    std::uint8_t stored() const { return stored_; }

private:
    std::uint8_t default_ = 0;
    std::uint8_t stored_ = 0;
    ByteSetting* value_ = nullptr;
};

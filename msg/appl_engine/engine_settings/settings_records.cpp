#include "settings_records.h"

#include <cstring>

#include "engine_trace.h"
#include "sms_ui_params.h"

namespace {
constexpr ByteRange kSetting1Range[] = {{0, 2}};
constexpr ByteRange kSetting2Range[] = {{0, 1}};
constexpr ByteRange kSharedRange[] = {{0, 3}};
}  // namespace

MmsSettingsRecord::MmsSettingsRecord(SettingsStore* store) : SettingsRecord(0, store) {
    std::memcpy(defaults_, kDefaults, sizeof defaults_);
    std::memcpy(current_, defaults_, sizeof current_);
    setting1_ = new ByteSetting(current_[0], defaults_[0], kSetting1Range, 1);
    setting2_ = new ByteSetting(current_[1], defaults_[1], kSetting2Range, 1);
    setting3_ = new FlagSetting(current_[2], defaults_[2]);
    setting4_ = new FlagSetting(current_[3], defaults_[3]);
}

MmsSettingsRecord::~MmsSettingsRecord() {
    delete setting1_;
    delete setting2_;
    delete setting3_;
    delete setting4_;
    delete optional1_;
    delete optional2_;
}

ByteSetting* MmsSettingsRecord::setting(std::uint32_t i) const {
    switch (i) {
        case 0:
            return setting1_;
        case 1:
            return setting2_;
        case 2:
            return setting3_;
        case 3:
            return setting4_;
        default:
            return nullptr;
    }
}

int MmsSettingsRecord::load(std::uint32_t which) {
    std::uint8_t record[MMS_SETTINGS_RECORD_SIZE];
    const int result = read(record, sizeof record);
    if (result != 1) return result;
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (which >= 1 && which <= 4 && i != which - 1) continue;
        current_[i] = record[i];
        if (ByteSetting* s = setting(i)) s->refresh(record[i]);
    }
    return result;
}

int MmsSettingsRecord::save() {
    std::uint8_t image[MMS_SETTINGS_RECORD_SIZE];
    if (read(image, sizeof image) != 1) {
        // Nothing readable: the current values, the rest as the defaults.
        std::memcpy(image, defaults_, sizeof image);
        std::memcpy(image, current_, sizeof current_);
    }
    for (std::uint32_t i = 0; i < 4; ++i)
        if (ByteSetting* s = setting(i); s && s->changed()) image[i] = s->value();
    const int result = write(image, sizeof image);
    if (result != 1) return result;
    for (std::uint32_t i = 0; i < 4; ++i) {
        current_[i] = image[i];
        if (ByteSetting* s = setting(i)) s->refresh(image[i]);
    }
    return 1;
}

SharedMessageSetting::SharedMessageSetting(SettingsStore* store) : SettingsRecord(0, store) {
    if (!msg_sett_default_get(kItem, &default_, 1))
        engine_debug_printf("SHARED MESSAGE SETTING : no default of item %u\n", unsigned(kItem));
    stored_ = default_;
    value_ = new ByteSetting(stored_, default_, kSharedRange, 1);
    load();
}

SharedMessageSetting::~SharedMessageSetting() { delete value_; }

bool SharedMessageSetting::load() {
    std::uint8_t byte = 0;
    if (!msg_sett_read(kItem, &byte, 1)) return false;
    stored_ = byte;
    if (value_) value_->refresh(byte);
    return true;
}

bool SharedMessageSetting::save() {
    if (!value_) return false;
    const std::uint8_t byte = value_->value();
    if (!msg_sett_write(kItem, &byte, 1)) return false;
    stored_ = byte;
    value_->refresh(byte);
    return true;
}

// The message engine's two settings objects as the settings applications
// reach them: settings object A, the shared message setting (message
// setting item 7, values 0 to 3), and settings object B, the MMS settings
// record (record 0 of the MMS settings: four one-byte settings). Both are
// published once by the UI side's engine start. A setting value (byte or
// flag) is read with msgeng_sett_item_value, changed with
// msgeng_sett_item_set and made permanent by its object's save; a load
// discards unsaved changes.
#pragma once

#include <cstdint>

class ByteSetting;
class MmsSettingsRecord;
class SharedMessageSetting;

void msgeng_sett_a_set(SharedMessageSetting* object);
void msgeng_sett_b_set(MmsSettingsRecord* object);
// None before the engine start.
SharedMessageSetting* msgeng_sett_a_get();
MmsSettingsRecord* msgeng_sett_b_get();

ByteSetting* msgeng_sett_a_item_get(SharedMessageSetting* object);
// 1 when item 7 was read (written), else 0.
int msgeng_sett_a_load(SharedMessageSetting* object);
int msgeng_sett_a_save(SharedMessageSetting* object);

// Setting 1 (0 to 2), setting 2 (0 to 1), settings 3 and 4 (flags).
ByteSetting* msgeng_sett_b_item1_get(MmsSettingsRecord* object);
ByteSetting* msgeng_sett_b_item2_get(MmsSettingsRecord* object);
ByteSetting* msgeng_sett_b_item3_get(MmsSettingsRecord* object);
ByteSetting* msgeng_sett_b_item4_get(MmsSettingsRecord* object);
// The two optional slots: none.
ByteSetting* msgeng_sett_b_item5_get(MmsSettingsRecord* object);
ByteSetting* msgeng_sett_b_item6_get(MmsSettingsRecord* object);
// All four settings read: the store's read result.
int msgeng_sett_b_load(MmsSettingsRecord* object);
// 1 on success, else the write's result.
int msgeng_sett_b_save(MmsSettingsRecord* object);

std::uint8_t msgeng_sett_item_value(ByteSetting* setting);
// 1 and the setting marked changed when the value lies in its ranges, else
// 0 and nothing changes.
int msgeng_sett_item_set(ByteSetting* setting, std::uint8_t value);
int msgeng_sett_item_allowed(ByteSetting* setting, std::uint8_t value);

/*
 * Free functions over the two settings objects, so that callers need only pointers and the class
 * names. The set and get pairs keep each object's pointer in the context returned by
 * ui_engine_published(), and nothing is stored in this file itself. The other functions work on
 * the object or setting passed in and don't consult that context, so a caller gets the object
 * first, then one of its settings, then reads or changes it.
 */
#include "msg_settings_interface.h"

#include "engine_contexts.h"
#include "settings_records.h"
#include "setting_values.h"

void msgeng_sett_a_set(SharedMessageSetting* object) { ui_engine_published().settings_a = object; }
void msgeng_sett_b_set(MmsSettingsRecord* object) { ui_engine_published().settings_b = object; }
SharedMessageSetting* msgeng_sett_a_get() { return ui_engine_published().settings_a; }
MmsSettingsRecord* msgeng_sett_b_get() { return ui_engine_published().settings_b; }

ByteSetting* msgeng_sett_a_item_get(SharedMessageSetting* object) { return object->value(); }
// Settings A reports a bool, turned into 1 or 0 here; settings B below hands its int through
// unchanged.
int msgeng_sett_a_load(SharedMessageSetting* object) { return object->load() ? 1 : 0; }
int msgeng_sett_a_save(SharedMessageSetting* object) { return object->save() ? 1 : 0; }

ByteSetting* msgeng_sett_b_item1_get(MmsSettingsRecord* object) { return object->setting1(); }
ByteSetting* msgeng_sett_b_item2_get(MmsSettingsRecord* object) { return object->setting2(); }
ByteSetting* msgeng_sett_b_item3_get(MmsSettingsRecord* object) { return object->setting3(); }
ByteSetting* msgeng_sett_b_item4_get(MmsSettingsRecord* object) { return object->setting4(); }
ByteSetting* msgeng_sett_b_item5_get(MmsSettingsRecord* object) { return object->optional1(); }
ByteSetting* msgeng_sett_b_item6_get(MmsSettingsRecord* object) { return object->optional2(); }
// Any number outside 1 to 4 loads all four.
int msgeng_sett_b_load(MmsSettingsRecord* object) { return object->load(0); }
// Compare with 1: a failed write's own result comes back as it is and need not be 0.
int msgeng_sett_b_save(MmsSettingsRecord* object) { return object->save(); }

// The setting is dereferenced without a check, here and in the two functions below, so an empty
// optional slot must be caught by the caller.
std::uint8_t msgeng_sett_item_value(ByteSetting* setting) { return setting->value(); }
int msgeng_sett_item_set(ByteSetting* setting, std::uint8_t value) { return setting->set(value); }
int msgeng_sett_item_allowed(ByteSetting* setting, std::uint8_t value) { return setting->is_allowed(value) ? 1 : 0; }

// Placeholder bodies until the layer is written.
#include "vcal_format.h"

std::uint16_t vcal_prop_index[VCAL_SLOTS]{};
void vcal_template_build(int slot) {}
int vcal_template_to_entry(int slot, VcalEntry* entry) { return {}; }
int vcal_datetime_parse(const char* text, VcalDateTime* dt, std::uint8_t* utc) { return {}; }
int vcal_datetime_format(const VcalDateTime* dt, char* out) { return {}; }
void vcal_datetime_to_local(VcalDateTime* dt) {}
void vcal_zone_set(std::int32_t quarter_hours) {}
std::int32_t vcal_zone_get() { return {}; }
std::int16_t vcal_rrule_parse(const char* value) { return {}; }
std::uint32_t vcal_icon_by_name(const char* name) { return {}; }
char* vcal_icon_name(std::uint32_t value) { return {}; }
void vcal_write_header(VersitBuffer* buffer) {}
int vcal_write_entry(VersitBuffer* buffer, VcalEntry* entry, int qp) { return {}; }
void vcal_write_footer(VersitBuffer* buffer) {}
void vcal_entry_texts_free(VcalEntry* entry) {}
void vcal_entry_clear(VcalEntry* entry) {}

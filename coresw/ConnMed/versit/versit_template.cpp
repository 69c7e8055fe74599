// Placeholder bodies until the layer is written.
#include "versit_template.h"

int versit_template_new(const char* name, std::uint8_t nested_end, std::uint8_t top_level_only) { return {}; }
std::uint16_t versit_property_add(int slot, const char* name, std::uint16_t maximum) { return {}; }
VersitTemplate* versit_template_get(int slot) { return {}; }
std::uint16_t versit_property_raw(int slot, std::uint16_t index, std::uint8_t** raw, char** params) { return {}; }
std::uint16_t versit_property_text(int slot, std::uint16_t index, ucs2_char** text, char** params) { return {}; }
void versit_template_reset(int slot) {}
void versit_template_release(int slot) {}
void versit_property_reset(int slot, std::uint16_t index) {}
int versit_template_collecting(const VersitTemplate* tmpl) { return {}; }
int versit_parse(int slot, VersitBuffer* buffer, int more) { return {}; }

// Placeholder bodies until the layer is written.
#include "vcard_format.h"

std::uint16_t vcard_prop_index[VCARD_SLOTS]{};
void vcard_template_build(int slot) {}
int vcard_template_to_entry(int slot, PbEntry* entry) { return {}; }
std::uint8_t vcard_tel_type_parse(const char* params, std::uint8_t* preferred) { return {}; }
ucs2_char* vcard_adr_to_text(const ucs2_char* adr) { return {}; }
int vcard_write(VersitBuffer* buffer, int v30, PbEntry* entry, int qp) { return {}; }
void vcard_irmc_info_write(std::uint16_t records, VersitBuffer* buffer, int keep_length) {}
int pb_entry_text_add(const ucs2_char* text, std::uint8_t length, std::uint8_t kind, PbTextItem** list) { return {}; }
int pb_entry_number_append(const ucs2_char* number, std::uint8_t type, PbNumberItem** list, std::uint8_t length) { return {}; }
PbNumberItem* pb_entry_number_new(const ucs2_char* number, std::uint8_t type, std::uint8_t length) { return {}; }
ucs2_char* vcard_number_filter(const ucs2_char* number) { return {}; }
void pb_entry_text_pop(PbTextItem** list) {}
void pb_entry_number_pop(PbNumberItem** list) {}
void pb_entry_clear(PbEntry* entry) {}

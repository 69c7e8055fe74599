// Placeholder bodies until the layer is written.
#include "versit_charset.h"

int versit_hex_value(std::uint8_t c, std::uint8_t* value) { return {}; }
int versit_hex_char(std::uint8_t value, std::uint8_t* c) { return {}; }
std::uint8_t versit_qp_pair(std::uint8_t high, std::uint8_t low) { return {}; }
int versit_qp_decode(std::uint8_t* text, std::uint16_t length, std::uint16_t* out_length) { return {}; }
int versit_qp_needed(const std::uint8_t* text, std::uint16_t length, std::uint16_t width) { return {}; }
std::uint8_t* versit_qp_encode(const std::uint8_t* text, std::uint16_t length, std::uint16_t width) { return {}; }
std::uint16_t versit_b64_decode(std::uint8_t* text, std::uint16_t length) { return {}; }
int versit_b64_decode_part(std::uint8_t* text, std::uint16_t length) { return {}; }
int versit_b64_decode_pair(std::uint8_t* text, std::uint16_t length) { return {}; }
char* versit_b64_encode(const std::uint8_t* bytes, std::uint16_t n) { return {}; }
std::uint32_t versit_charset_choose(const ucs2_char* text) { return {}; }
char* versit_charset_name(std::uint32_t code) { return {}; }
std::uint8_t* versit_ucs2_encode(std::uint32_t code, const ucs2_char* text) { return {}; }
void versit_ucs2_to_8bit(std::uint32_t code, std::uint8_t* destination, const ucs2_char* text) {}
ucs2_char* versit_8bit_decode(std::uint32_t code, const std::uint8_t* bytes, std::uint16_t n) { return {}; }
std::uint16_t versit_8bit_to_ucs2(std::uint32_t code, const std::uint8_t* bytes, ucs2_char* destination, std::uint16_t n) { return {}; }
ucs2_char* versit_utf8_to_ucs2(const std::uint8_t* bytes, std::uint16_t n, std::uint16_t* out_length) { return {}; }
std::uint8_t* versit_ucs2_to_utf8(const ucs2_char* text, std::uint16_t count, std::uint16_t* out_length) { return {}; }
std::uint16_t versit_euro_fix(ucs2_char* text, std::uint16_t length) { return {}; }
void versit_iso2022jp_to_sjis(std::uint8_t* destination, const std::uint8_t* source) {}
void versit_sjis_to_jis16(ucs2_char* destination, const std::uint8_t* sjis) {}
void versit_jis16_to_sjis(std::uint8_t* destination, const ucs2_char* text) {}
std::uint16_t versit_sjis_to_jis(std::uint16_t code) { return {}; }
std::uint16_t versit_jis_to_sjis(std::uint16_t code) { return {}; }
void versit_gsm_to_latin1(std::uint8_t* bytes, std::uint16_t n) {}
void versit_write_value(VersitBuffer* buffer, const ucs2_char* text, int qp) {}
void versit_write_charset(VersitBuffer* buffer, const ucs2_char* text) {}
void versit_values_to_ucs2(int slot) {}

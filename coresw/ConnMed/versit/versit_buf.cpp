// Placeholder bodies until the layer is written.
#include "versit_buf.h"

int versit_buf_init(VersitBuffer* buffer, std::uint16_t capacity) { return {}; }
void versit_buf_free(VersitBuffer* buffer) {}
int versit_buf_append(VersitBuffer* buffer, const std::uint8_t* bytes, std::uint32_t n) { return {}; }
int versit_buf_append_bytes(VersitBuffer* buffer, const std::uint8_t* bytes, std::uint32_t n) { return {}; }
int versit_buf_append_str(VersitBuffer* buffer, const char* text, int crlf) { return {}; }
int versit_buf_append_crlf(VersitBuffer* buffer) { return {}; }
int versit_buf_append_char(VersitBuffer* buffer, char c) { return {}; }
int versit_buf_append_number(VersitBuffer* buffer, std::uint8_t value) { return {}; }
std::uint16_t versit_find_char(const std::uint8_t* text, std::uint16_t first, std::uint16_t last, std::uint8_t byte) { return {}; }
std::uint16_t versit_line_end(const std::uint8_t* text, std::uint16_t first, std::uint16_t last) { return {}; }
std::uint16_t versit_property_end(const std::uint8_t* text, std::uint16_t first, std::uint16_t last, std::uint32_t mode) { return {}; }
void versit_line_init(VersitLine* line) {}
void versit_line_clear(VersitLine* line) {}
int versit_line_parse(const std::uint8_t* text, std::uint16_t first, std::uint16_t last, VersitLine* line) { return {}; }
int versit_line_name(VersitLine* line) { return {}; }
int versit_line_value(VersitLine* line) { return {}; }
int versit_param_charset(VersitLine* line) { return {}; }
int versit_param_encoding(VersitLine* line) { return {}; }
int versit_is_ctrl(std::uint8_t byte) { return {}; }
int versit_is_dial_char(ucs2_char c) { return {}; }
int versit_strnicmp(const char* a, const char* b, std::uint32_t n) { return {}; }
int versit_stricmp(const char* a, const char* b) { return {}; }
std::uint16_t versit_ucs2_copy(ucs2_char* destination, const ucs2_char* source, std::uint16_t n) { return {}; }
ucs2_char* versit_escape(ucs2_char* text) { return {}; }
void versit_unescape(ucs2_char* text) {}
std::uint16_t versit_name_index(const char* name, int whole) { return {}; }
std::uint16_t versit_value_unfold(std::uint8_t* value, std::uint16_t n) { return {}; }
int nibble_digit_text(std::uint8_t count, std::uint8_t* buffer, std::uint8_t* output) { return {}; }

// Codings shared by messaging, connectivity, settings and network code: a
// two-way list with key search, semi-octet telephone numbers, GSM 7-bit
// packing, hexadecimal text and the picture-message crop.
#pragma once

#include <cstdint>

// ---- Two-way list ----
// A node begins with its links, followed by the caller's payload; keys are
// found by a byte offset into the payload. The list never allocates.
struct code_dlist_node {
    code_dlist_node* next;
    code_dlist_node* prev;
};
struct code_dlist {
    code_dlist_node* first;
    code_dlist_node* last;
};

int code_dlist_push_front(code_dlist* list, code_dlist_node* node);
int code_dlist_push_back(code_dlist* list, code_dlist_node* node);
int code_dlist_insert_after(code_dlist* list, code_dlist_node* anchor, code_dlist_node* node);
int code_dlist_remove(code_dlist* list, code_dlist_node* node);
// Key widths: 0 or 1 a byte, 2 a 16-bit value, others a 32-bit value.
int code_list_find(const code_dlist* list, std::uint32_t key_offset, std::uint8_t key_width,
                   std::uint32_t key, code_dlist_node** out);
int code_dlist_find_next(const code_dlist* list, std::uint32_t key_offset, std::uint8_t key_width,
                         std::uint32_t key, code_dlist_node** cursor);

// ---- Numbers as semi-octets ----
constexpr std::uint8_t CODE_TON_INTERNATIONAL = 0x91;
constexpr std::uint8_t CODE_TON_UNKNOWN = 0x81;
constexpr int CODE_NUMBER_MAX_DIGITS = 20;

// Address field {digit count, type, semi-octets}; returns the bytes written.
int code_number_to_address(std::uint8_t* address, const char* text);
void code_address_to_number(char* text, const std::uint8_t* address);
// Dial-number field {bytes that follow, type, semi-octets} with "*", "#" and
// "a"; returns the bytes written.
int code_number_to_bcd(std::uint8_t* bcd, const char* text);
// Returns the address of the terminating zero byte.
char* code_bcd_to_number(char* text, const std::uint8_t* bcd);

// ---- GSM 7-bit ----
// Returns the octets written (7 * count / 8 rounded up).
int code_gsm7_pack(std::uint8_t* octets, const std::uint8_t* septets, int count);
void code_gsm7_unpack(std::uint8_t* septets, const std::uint8_t* octets, int count);

// ---- Hexadecimal ----
bool code_hex_to_bytes(const char* hex, std::uint8_t* bytes, std::uint32_t count);
bool code_bytes_to_hex(const std::uint8_t* bytes, char* hex, std::uint32_t count);

// ---- Picture crop ----
constexpr int CODE_PICTURE_MAX_WIDTH = 72;
constexpr int CODE_PICTURE_MAX_HEIGHT = 28;
// Allocates (phone memory) and fills a copy of the picture cropped to at
// most 72 x 28 pixels; the caller frees *out_bits with os_block_dealloc.
// Reads no further than the source's (width * height + 7) / 8 bytes. False
// when memory is short.
bool code_picture_crop(std::uint16_t width, std::uint16_t height, const std::uint8_t* bits,
                       std::uint8_t* out_width, std::uint8_t* out_height, std::uint8_t** out_bits);

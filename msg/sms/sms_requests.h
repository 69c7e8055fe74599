// Requests of the messaging applications: the fixed-layout requests to the
// SMS memory server (resource 0x14) and the SMS server (resource 0x02), the
// SMS parameter record with its sub-block 0x0B, and the senders of the
// menu server's (0x18) and the tone server's (0x1F) requests.
//
// Every request is a zero-filled KMF message (CM_KMFMes_Alloc) with byte 0
// (transaction id) 0 and byte 1 the message id. Builders hand it to the
// caller, who sends it (CM_ComMgr_SendToResource) and owns it no more;
// senders build and send in one step, `sender` being the calling object
// whose proxy receives any reply.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "ucs2.h"

constexpr std::uint8_t SMS_MEM_RESOURCE = 0x14;
constexpr std::uint8_t SMS_SRV_RESOURCE = 0x02;
constexpr std::uint8_t SMS_MENU_RESOURCE = 0x18;
constexpr std::uint8_t SMS_TONE_RESOURCE = 0x1F;

// ---- The SMS parameter record ----
constexpr std::uint8_t SMS_SB_PARAMS = 0x0B;
constexpr std::uint8_t SMS_SB_PARAMS_NAME = 0x81;
constexpr std::uint8_t SMS_SB_PARAMS_ADDRESS = 0x82;
constexpr std::uint8_t SMS_PARAMS_ADDRESS_DESTINATION = 1;
constexpr std::uint8_t SMS_PARAMS_ADDRESS_CENTRE = 2;

// `indicators` (as on the SIM): a set bit marks the field absent.
constexpr std::uint8_t SMS_PARAMS_NO_DESTINATION = 0x01;
constexpr std::uint8_t SMS_PARAMS_NO_CENTRE = 0x02;
constexpr std::uint8_t SMS_PARAMS_NO_PID = 0x04;
constexpr std::uint8_t SMS_PARAMS_NO_DCS = 0x08;
constexpr std::uint8_t SMS_PARAMS_NO_VALIDITY = 0x10;

constexpr std::uint32_t SMS_PARAMS_NAME_LEN = 17;  // characters, terminator included

// One SMS parameter set of the SMS server (130 bytes).
struct SmsParams {
    ucs2_char destination[22];  // default destination, terminated
    ucs2_char sc_address[22];   // service centre, terminated
    ucs2_char reserved;         // kept zero ahead of the name
    ucs2_char name[SMS_PARAMS_NAME_LEN];  // terminated
    std::uint8_t set_info;      // sub-block byte 2, carried unchanged
    std::uint8_t indicators;    // SMS_PARAMS_NO_*
    std::uint8_t pid;
    std::uint8_t dcs;
    std::uint8_t validity;      // relative validity period value
    std::uint8_t pad;
};
static_assert(sizeof(SmsParams) == 130);

// The parameter set of sub-block 0x0B at `subblock` (`size` bytes at most
// are read) as a new record (freed with sms_buf_free); null when the
// sub-block is not 0x0B or does not fit in `size` (logged). Nested
// sub-blocks it does not know are skipped; a nested one that runs past the
// sub-block ends the walk.
SmsParams* sms_params_parse(const std::uint8_t* subblock, std::uint32_t size);
// Sub-block 0x0B of `params` into a new block (freed with sms_buf_free):
// the service centre address when there is one, the destination unless
// indicator bit 0 is set, then the name. Always true.
bool sms_params_build(std::uint8_t** subblock, std::uint32_t* length, const SmsParams* params);

// Copies `count` 16-bit characters from `src` to `dst`, reading each as two
// bytes high byte first: big-endian names to host order and host-order
// names to big-endian bytes.
void sms_ucs2_swap_copy(void* dst, const void* src, std::uint32_t count);

// ---- Requests to the SMS memory server (resource 0x14) ----
constexpr std::uint32_t SMS_MEM_RENAME_CHARS = 40;
// A request of `size` bytes, zero-filled, with the message id in byte 1
// (byte 0, the transaction id, stays 0); null when the allocation fails.
std::uint8_t* sms_request_new(std::uint32_t size, std::uint8_t id);

std::uint8_t* sms_mem_req22_build(std::uint8_t folder, std::uint16_t location, bool mark_read);
std::uint8_t* sms_mem_req12_build(std::uint8_t folder);
std::uint8_t* sms_mem_req0e_build(std::uint8_t folder, std::uint16_t location);
std::uint8_t* sms_mem_req20_build(std::uint8_t folder, std::uint8_t mask);
std::uint8_t* sms_mem_req24_build(std::uint8_t folder, std::uint16_t location, std::uint8_t mask);
// The first 40 characters of `name` (null: empty), big-endian.
std::uint8_t* sms_mem_req28_build(std::uint8_t folder, std::uint16_t location, const ucs2_char* name);

// ---- Requests to the SMS server (resource 0x02) ----
std::uint8_t* sms_srv_req14_build(std::uint8_t set);
std::uint8_t* sms_srv_req1a_build(std::uint8_t kind, std::uint8_t entry);

// ---- Senders to the menu server (resource 0x18) ----
// Request 0x05: shows (1) or hides (0) a menu item; the flag goes as given.
void sms_menu_item_show(void* sender, std::uint16_t item, std::uint8_t flag);
// Request 0x03 with the value (a text id, a string or an action record,
// kept by the caller while the menu may use it) pointer-sized in host
// order at byte 8 and the byte 1 after it (MENU_ITEM_VALUE_REQ).
void sms_menu_item_attr_set(void* sender, std::uint16_t item, std::uint8_t attribute, const void* value);
// Request 0x0C: bytes 2-3 `b`, bytes 4-5 `a`.
void sms_menu_req0c_send(void* sender, std::uint16_t a, std::uint16_t b);
// Request 0x0D: bytes 2-3 the item, the value (the menu server takes a text
// reference there) pointer-sized in host order from byte 4.
void sms_menu_req0d_send(void* sender, std::uint16_t item, OocWord value);

// ---- Sender to the tone server (resource 0x1F) ----
// The play request of `tone` with `value` as its byte 4 (the tone server's
// packer, byte 8 0xFF).
void sms_tone_play(void* sender, std::uint16_t tone, std::uint8_t value);

// The messages the senders send, built for the caller (null when no
// message block is left).
std::uint8_t* sms_menu_item_show_build(std::uint16_t item, std::uint8_t flag);
std::uint8_t* sms_menu_item_attr_build(std::uint16_t item, std::uint8_t attribute, const void* value);
std::uint8_t* sms_menu_req0c_build(std::uint16_t a, std::uint16_t b);
std::uint8_t* sms_menu_req0d_build(std::uint16_t item, OocWord value);
std::uint8_t* sms_tone_play_build(std::uint16_t tone, std::uint8_t value);

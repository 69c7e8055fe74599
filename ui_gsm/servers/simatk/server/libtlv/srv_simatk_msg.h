// The messages of the SIM toolkit resource (KMF resource 0x5A) and the
// functions that build and read them.
//
// Byte 0 of a payload is the transaction id, byte 1 the message id. The
// requests and responses of the proactive commands carry the constant 0xFA
// in byte 2. 16-bit and 32-bit values are big-endian; alpha identifiers are
// big-endian UCS-2 and are copied between message and text record as they
// are (ucs2_from_be_bytes and ucs2_from_be give them in host order).
//
// Every pack function allocates a new KMF message (CM_KMFMes_Alloc), fills
// it whole (bytes the layout leaves unused are zero; byte 0 the record's
// transaction id, 0 where the record has none, for the sender to write)
// and returns its payload, which the caller sends or
// frees; null when the record cannot be written in the layout (a length
// beyond the record's room or beyond its length byte) or no memory could be
// had. Every unpack function reads `payload` of `length` bytes (the received
// payload length, kmf_payload_available) into a caller-owned record and
// returns true when the message has the expected id and could be read. The
// messages come from other tasks, so a reader reads only inside the payload
// and copies at most the record's room: a message shorter than its lengths
// say, or whose lengths exceed the record's room, is refused (false) and
// nothing is read past it. A record's text must be initialised
// (tlv_text_init) or hold a text before it is read into: it is replaced,
// and on a refusal it holds none. Nothing here sends or frees a message.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sat_libtlv.h"
#include "ucs2.h"

constexpr std::uint8_t ZN_SIM_ATK = 0x5A;

// ---- Message ids ----
constexpr std::uint8_t SIMATK_UI_REG_REQ = 0x00;
constexpr std::uint8_t SIMATK_UI_REG_RESP = 0x01;
constexpr std::uint8_t SIMATK_UI_UNREG_REQ = 0x02;
constexpr std::uint8_t SIMATK_UI_UNREG_RESP = 0x03;
constexpr std::uint8_t SIMATK_CALL_CONTROL_REQ = 0x04;
constexpr std::uint8_t SIMATK_CALL_CONTROL_RESP = 0x05;
constexpr std::uint8_t SIMATK_ALPHA_NTF = 0x10;
constexpr std::uint8_t SIMATK_RESULT_NTF = 0x11;
constexpr std::uint8_t SIMATK_SEND_SS_REQ = 0x47;
constexpr std::uint8_t SIMATK_SETUP_CALL_REQ = 0x48;
constexpr std::uint8_t SIMATK_SEND_SS_RESP = 0x51;
constexpr std::uint8_t SIMATK_SETUP_CALL_RESP = 0x52;
constexpr std::uint8_t SIMATK_CC_STATUS_IND = 0x56;   // also the end of a proactive session
constexpr std::uint8_t SIMATK_SEND_USSD_RESP = 0x66;
constexpr std::uint8_t SIMATK_SEND_USSD_REQ = 0x67;
constexpr std::uint8_t SIMATK_COMMON_MSG = 0xF0;
// The consultations of the proactive commands the UI alone handles lie in
// 0x41 to 0x46, 0x49 and 0x4A; a response has the request's id + 10.
constexpr std::uint8_t SIMATK_CONSULTATION_RESP_OFFSET = 10;

constexpr std::uint8_t SIMATK_NO_SERVICE_TYPE = 0xFA;  // byte 2 of the proactive commands' messages
constexpr std::uint8_t SIMATK_OWN_TRANSACTION = 0xD0;  // the server's own queries and status indication
constexpr std::uint8_t SIMATK_COMMON_NOT_IDENTIFIED = 0x01;  // byte 2 of the common reply
constexpr std::uint8_t SIMATK_RESULT_UNABLE = 0x20;  // terminal currently unable to process the command

// UI registration answers (byte 2).
constexpr std::uint8_t SIMATK_UI_REG_REFUSED = 0;
constexpr std::uint8_t SIMATK_UI_REG_DONE = 1;

// ---- Call control ----
// Results (byte 2 of SIMATK_CALL_CONTROL_RESP); or-ed with
// SIMATK_CC_ALPHA_GIVEN when the result is not 1 and the SIM gave an alpha.
constexpr std::uint8_t SIMATK_CC_ALLOWED = 1;
constexpr std::uint8_t SIMATK_CC_MODIFIED = 2;
constexpr std::uint8_t SIMATK_CC_CHANGED_KIND = 3;
constexpr std::uint8_t SIMATK_CC_NOT_ALLOWED = 4;
constexpr std::uint8_t SIMATK_CC_BARRED_FDN = 5;
constexpr std::uint8_t SIMATK_CC_BEARER_FAILED = 6;
constexpr std::uint8_t SIMATK_CC_BEARER_FAILED_CHANGED = 7;
constexpr std::uint8_t SIMATK_CC_CHECK_FAILED = 8;
constexpr std::uint8_t SIMATK_CC_ALPHA_GIVEN = 0x10;

// Kinds of a call-control record.
constexpr std::uint8_t SIMATK_CC_KIND_CALL = 1;
constexpr std::uint8_t SIMATK_CC_KIND_SS = 2;
constexpr std::uint8_t SIMATK_CC_KIND_USSD = 3;
constexpr std::uint8_t SIMATK_CC_KIND_NONE = 6;

// Sub-block ids.
constexpr std::uint8_t SIMATK_CALL_CONTROL_CALL_INFO = 0xA0;
constexpr std::uint8_t SIMATK_CALL_CONTROL_SS_INFO = 0xA1;
constexpr std::uint8_t SIMATK_CALL_CONTROL_USSD_INFO = 0xA2;
constexpr std::uint8_t SIMATK_ICON_INFO = 0xA3;
constexpr std::uint8_t SIMATK_DURATION_INFO = 0xA4;

constexpr std::uint8_t SIMATK_CC_CALL_MODE_MAX = 9;
constexpr std::uint32_t SIMATK_DURATION_INFO_LEN = 6;
constexpr std::uint32_t SIMATK_ICON_INFO_HEADER = 4;

// Capability block tags of SIMATK_SETUP_CALL_REQ, and the byte 7 that marks
// an untagged block.
constexpr std::uint8_t SIMATK_BCC_TAG_CCP1 = 0x80;
constexpr std::uint8_t SIMATK_BCC_TAG_BOTH = 0xC0;
constexpr std::uint8_t SIMATK_BCC_UNTAGGED = 0x90;
constexpr std::uint8_t SIMATK_CALL_MODE_MASK = 0x3F;

// Alpha notification: the usage above which an icon may follow, and byte 6's
// value with which a duration may.
constexpr std::uint8_t SIMATK_ALPHA_ICON_USAGE_MIN = 33;
constexpr std::uint8_t SIMATK_ALPHA_DURATION_MARK = 7;

// Room of the result records' additional information.
constexpr std::uint32_t SIMATK_MAX_LEN_ADD_INFO = 254;
constexpr std::uint32_t SIMATK_MAX_LEN_USSD_ADD_INFO = 255;

// ---- Records ----

// Result record (SIMATK_SETUP_CALL_RESP, SIMATK_SEND_SS_RESP).
struct SimatkResult {
    std::uint8_t general;
    std::uint8_t add_info_length;
    std::uint8_t add_info[SIMATK_MAX_LEN_ADD_INFO];
};

// SEND USSD result record. The text length counts bytes and is even; it is
// 16-bit because the message carries up to 255 16-bit units.
struct SimatkUssdResult {
    std::uint8_t general;
    std::uint8_t add_info_length;
    std::uint8_t add_info[SIMATK_MAX_LEN_USSD_ADD_INFO];
    std::uint8_t dcs;
    std::uint16_t text_length;
    std::uint8_t text[SIMATK_MAX_LEN_USSD];
};

// SIMATK_SETUP_CALL_REQ.
struct SimatkSetupCall {
    std::uint8_t transaction;
    std::uint8_t message_id;
    std::uint8_t command;    // passed through to the UI
    std::uint8_t call_mode;  // bits 5 to 0
    SimatkText alpha;
    SimatkBcc bcc;
    std::uint8_t duration_unit;
    std::uint8_t duration_interval;
    SimatkDest number;
};

// SIMATK_SEND_SS_REQ.
struct SimatkSendSs {
    SimatkText alpha;
    SimatkDest ss;  // the SS string and its TON/NPI
};

// SIMATK_SEND_USSD_REQ.
struct SimatkSendUssd {
    std::uint8_t transaction;
    std::uint8_t message_id;
    SimatkText alpha;
    SimatkDest ussd;  // the USSD string and its data coding scheme
};

// The information of a call-control record: for a call the number (TON/NPI
// 0xFF), the call mode and the bearer record; for SS the SS string (TON/NPI
// 0xFF); for USSD the USSD string and its data coding scheme.
struct SimatkCcInfo {
    SimatkDest dest;
    std::uint8_t call_mode;
    SimatkBcc bcc;
};

// SIMATK_CALL_CONTROL_REQ and SIMATK_CALL_CONTROL_RESP.
struct SimatkCallControl {
    std::uint8_t transaction;
    std::uint8_t message_id;
    std::uint8_t result;  // responses only
    std::uint8_t kind;    // SIMATK_CC_KIND_*
    SimatkCcInfo info;
};

// The icon of SIMATK_ICON_INFO (its content is neither written nor read).
struct SimatkIconInfo {
    std::uint32_t width;
    std::uint8_t height;
    std::uint8_t depth;  // bits a pixel
};

// SIMATK_ALPHA_NTF.
struct SimatkAlphaNtf {
    std::uint8_t transaction;
    std::uint8_t kind;      // byte 2 (the server writes 4)
    std::uint8_t byte3;     // 0 when written by the server
    std::uint8_t usage;     // byte 5: alpha usage; an icon may follow above 32
    std::uint8_t byte4;
    std::uint8_t byte6;     // 1 when written by the server; 7: a duration may follow
    std::uint8_t byte7;     // 0 when written by the server
    SimatkText alpha;       // always present
    std::uint32_t duration;
    SimatkIconInfo icon;
};

// SIMATK_RESULT_NTF.
struct SimatkResultNtf {
    std::uint8_t transaction;
    std::uint8_t message_id;
    std::uint8_t result;
};

// ---- Call-control sub-blocks ----
// A sub-block packer writes at `out` (room for the size) and returns the
// bytes written, 0 when the record does not fit the layout. A reader reads
// the sub-block at `sb` with `length` bytes left in the payload.

std::uint32_t simatk_cc_call_info_size(const SimatkCcInfo* info);
std::uint32_t simatk_cc_call_info_pack(std::uint8_t* out, const SimatkCcInfo* info);
// Refuses a call mode above 9.
bool simatk_cc_call_info_unpack(const std::uint8_t* sb, std::uint32_t length, SimatkCcInfo* info);
std::uint32_t simatk_cc_ss_info_size(const SimatkCcInfo* info);
std::uint32_t simatk_cc_ss_info_pack(std::uint8_t* out, const SimatkCcInfo* info);
bool simatk_cc_ss_info_unpack(const std::uint8_t* sb, std::uint32_t length, SimatkCcInfo* info);
std::uint32_t simatk_cc_ussd_info_size(const SimatkCcInfo* info);
std::uint32_t simatk_cc_ussd_info_pack(std::uint8_t* out, const SimatkCcInfo* info);
bool simatk_cc_ussd_info_unpack(const std::uint8_t* sb, std::uint32_t length, SimatkCcInfo* info);

// SIMATK_DURATION_INFO: 0xA4, 6, the 32-bit duration.
std::uint32_t simatk_duration_info_pack(std::uint8_t* out, std::uint32_t duration);
bool simatk_duration_info_unpack(const std::uint8_t* sb, std::uint32_t length, std::uint32_t* duration);
// SIMATK_ICON_INFO: 0xA3, 0, the 16-bit total length, the icon's room.
// The size is 6 + w × h × (b / 8 + 1), kept to 16 bits; the packer writes
// the four header bytes (0 when the size is below them).
std::uint32_t simatk_icon_info_size(const SimatkIconInfo* icon);
std::uint32_t simatk_icon_info_pack(std::uint8_t* out, const SimatkIconInfo* icon);
// Whether the sub-block at `sb` is an icon sub-block (its id alone).
bool simatk_icon_info_check(const std::uint8_t* sb);

// ---- Messages ----

// Payload length: the information sub-block's length + 2; 0 for a kind
// other than call, SS and USSD.
std::uint32_t simatk_call_control_req_size(const SimatkCallControl* cc);
std::uint8_t* simatk_call_control_req_pack(const SimatkCallControl* cc);
bool simatk_call_control_req_unpack(const std::uint8_t* payload, std::uint32_t length, SimatkCallControl* cc);
// Payload length 4, plus the sub-block when one is written: none for the
// results 1 and 4 and for a record of no kind.
std::uint32_t simatk_call_control_resp_size(const SimatkCallControl* cc);
std::uint8_t* simatk_call_control_resp_pack(const SimatkCallControl* cc);
// Kind 6 when the message carries no sub-block.
bool simatk_call_control_resp_unpack(const std::uint8_t* payload, std::uint32_t length, SimatkCallControl* cc);

std::uint32_t simatk_setup_call_req_size(const SimatkSetupCall* call);
std::uint8_t* simatk_setup_call_req_pack(const SimatkSetupCall* call);
bool simatk_setup_call_req_unpack(const std::uint8_t* payload, std::uint32_t length, SimatkSetupCall* call);

// Five bytes; the reader gives one byte of additional information.
std::uint8_t* simatk_setup_call_resp_pack(const SimatkResult* result);
bool simatk_setup_call_resp_unpack(const std::uint8_t* payload, std::uint32_t length, SimatkResult* result);

std::uint32_t simatk_send_ss_req_size(const SimatkSendSs* ss);
std::uint8_t* simatk_send_ss_req_pack(const SimatkSendSs* ss);
bool simatk_send_ss_req_unpack(const std::uint8_t* payload, std::uint32_t length, SimatkSendSs* ss);

// Five bytes + the additional information.
std::uint8_t* simatk_send_ss_resp_pack(const SimatkResult* result);
bool simatk_send_ss_resp_unpack(const std::uint8_t* payload, std::uint32_t length, SimatkResult* result);

std::uint32_t simatk_send_ussd_req_size(const SimatkSendUssd* ussd);
std::uint8_t* simatk_send_ussd_req_pack(const SimatkSendUssd* ussd);
bool simatk_send_ussd_req_unpack(const std::uint8_t* payload, std::uint32_t length, SimatkSendUssd* ussd);

// 8 bytes + the text + the additional information. The packer refuses an
// odd text length.
std::uint8_t* simatk_send_ussd_resp_pack(const SimatkUssdResult* result);
bool simatk_send_ussd_resp_unpack(const std::uint8_t* payload, std::uint32_t length, SimatkUssdResult* result);

// 10 (16 with a duration) + the icon sub-block's size with an icon + 2 ×
// alpha length + 2. The packer requires a present alpha.
std::uint32_t simatk_alpha_ntf_size(const SimatkAlphaNtf* ntf);
std::uint8_t* simatk_alpha_ntf_pack(const SimatkAlphaNtf* ntf);
bool simatk_alpha_ntf_unpack(const std::uint8_t* payload, std::uint32_t length, SimatkAlphaNtf* ntf);

// Five bytes: transaction id, the record's message id, result, 0, 0.
std::uint8_t* simatk_result_ntf_pack(const SimatkResultNtf* ntf);
bool simatk_result_ntf_unpack(const std::uint8_t* payload, std::uint32_t length, SimatkResultNtf* ntf);

// ---- Further helpers ----

// The first of `count` sub-blocks at `sbs` (each with its length in byte
// 1) with the id `id`, within `length` bytes; null when there is none or a
// sub-block before it is shorter than 2 bytes or runs past the bytes.
const std::uint8_t* simatk_sb_find(const std::uint8_t* sbs, std::uint32_t length, std::uint32_t count,
                                   std::uint8_t id);

// Copies at most n 16-bit values from big-endian byte pairs into host order;
// stops after the first zero value and fills the rest of the n places with
// zeros.
void ucs2_from_be_bytes(ucs2_char* out, const std::uint8_t* bytes, std::uint32_t n);
// The same from 16-bit values whose bytes are swapped.
void ucs2_from_be(ucs2_char* out, const ucs2_char* swapped, std::uint32_t n);

// The call server's CALL_EMERGENCY_CHECK_REQ (resource 0x01, 16 bytes) for
// six characters given as big-endian byte pairs (up to the first zero, the
// rest zero): transaction id 0, 0x61, 6, the six characters big-endian as
// the call codec reads them, search mode 1 (an emergency number at the end).
constexpr std::uint8_t SIMATK_CALL_EMERGENCY_CHECK_REQ = 0x61;
constexpr std::uint32_t SIMATK_EMERG_CHECK_CHARS = 6;
constexpr std::uint32_t SIMATK_EMERG_CHECK_REQ_SIZE = 16;
std::uint8_t* simatk_emerg_check_req_build(const std::uint8_t* be_chars);

// An SS server request of a parsed SS string (the SS server's request
// builder), with the message id 0x0F with which the toolkit SS module
// passes it on without call control, and transaction id `transaction`;
// null without memory. (In a source file of its own: only the programs
// that call it need the SS server.)
struct SsRequest;
std::uint8_t* simatk_ss_req_from_parsed(const SsRequest* parsed, std::uint8_t transaction);

// The SIM toolkit's ENVELOPE commands of the SIM upper layer task
// (SIM_UPL_TASK, 44): MENU SELECTION, CELL BROADCAST DOWNLOAD, SMS-PP DATA
// DOWNLOAD and CALL CONTROL by the SIM, with the records that carry call
// control's request and result and the SMS-PP download's result to the SIM
// server task.
//
// The builders write the envelope bytes (the BER-TLV tag first) into a
// caller's buffer; the procedures send them with the command engine
// (sim_l2_cmd.h), read the card's answer and post their result event.
// The call-control response parser reads only inside the card's response
// and copies at most the result record's room.
#pragma once

#include <cstddef>
#include <cstdint>

struct ProactiveCommandContext;

// ---- Internal events to the SIM server task ----
constexpr std::uint16_t UPL_ATK_EV_CB_DOWNLOAD = 0x128D,  // 1 when the card answered normally, else 0
    UPL_ATK_EV_SMS_PP_RESULT = 0x1773,                     // the UplSmsPpResult record
    UPL_ATK_EV_CALL_CONTROL = 0x1291;                      // the UplCallControlResult record

// ---- MENU SELECTION ----
// D3 len 02 02 01 81 10 01 item, then 15 00 when help is requested; len is
// 7, or 9 with help. Returns the bytes written (9 or 11); `out` holds 11.
std::size_t upl_menu_selection_build(std::uint8_t item, bool help, std::uint8_t* out);
// Request 0x1265: the envelope sent; the card's answer is the result code.
std::uint16_t upl_menu_selection_send(std::uint8_t item, bool help);

// ---- CELL BROADCAST DOWNLOAD ----
constexpr std::size_t UPL_CB_PAGE = 88;
// D2 5E 02 02 83 81 0C 58 and the page: 96 bytes into `out`.
std::size_t upl_cb_download_build(const std::uint8_t* page, std::uint8_t* out);
// Request 0x1266: the envelope sent, then 0x128D posted (1 for answer 2,
// else 0); the answer is the result code.
std::uint16_t upl_cb_download_send(const std::uint8_t* page);

// ---- SMS-PP DATA DOWNLOAD ----
constexpr std::size_t UPL_SMS_PP_DATA_MAX = 128;
// Posted with 0x1773; a memory block the receiver frees.
struct UplSmsPpResult {
    std::uint8_t outcome;  // UPL_SMS_PP_*
    std::uint8_t length;   // bytes of data
    std::uint8_t data[UPL_SMS_PP_DATA_MAX];
};
static_assert(sizeof(UplSmsPpResult) == 130);
constexpr std::uint8_t UPL_SMS_PP_FAILED = 0, UPL_SMS_PP_DONE = 1, UPL_SMS_PP_BUSY = 2,
                       UPL_SMS_PP_ERROR_DATA = 3;
// Request 0x120F: `record` holds the short message record of the link
// layer's SMS-PP envelope (sim_sms_pp_record of sim_l2_cmd.h, `size` bytes
// of it; missing bytes read as 0). Posts the result record; 660 when the
// card is gone, else 628.
std::uint16_t upl_sms_pp_download(const std::uint8_t* record, std::size_t size);

// ---- CALL CONTROL by the SIM ----
// Request types.
constexpr std::uint8_t UPL_CC_ADDRESS = 1, UPL_CC_SS_STRING = 2, UPL_CC_USSD_STRING = 3;

// The request (message 0x126D after its id and two bytes, at the record's
// alignment). Every pointer is
// a memory block (os_block_alloc) that the upper layer frees when done.
struct UplCallControlRequest {
    std::uint8_t* value;   // address: TON/NPI and BCD digits; SS string: TON/NPI and BCD; USSD: coding byte and string
    void* second;          // freed only
    std::uint8_t* ccp1;    // capability configuration 1
    std::uint8_t* ccp2;    // capability configuration 2
    std::uint8_t value_length;
    std::uint8_t ccp1_present;
    std::uint8_t ccp1_length;
    std::uint8_t ccp2_present;
    std::uint8_t ccp2_length;
    std::uint8_t location[7];  // MCC/MNC 3, LAC 2, cell identity 2
    std::uint8_t type;         // UPL_CC_*
    std::uint8_t keep;         // keep a modifying response for the next TERMINAL RESPONSE
};
// Message 0x126D carries it (sim_upl_call_control_req of sim_msg.h).

// Value kinds of the result.
constexpr std::uint8_t UPL_CC_KIND_ADDRESS = 0, UPL_CC_KIND_SS = 1, UPL_CC_KIND_USSD = 2;
// Outcomes.
constexpr std::uint8_t UPL_CC_ALLOWED = 0, UPL_CC_NOT_ALLOWED = 1, UPL_CC_MODIFIED = 2, UPL_CC_USSD_REFUSED = 3,
                       UPL_CC_FAILED = 4, UPL_CC_TOO_LONG = 5, UPL_CC_BUSY = 6;
// The record's room.
constexpr std::size_t UPL_CC_VALUE_MAX = 512, UPL_CC_CCP_MAX = 15, UPL_CC_TEXT_MAX = 100;

// The result (posted with 0x1291; a memory block owned by the receiver with
// its buffers: free with upl_call_control_result_free). The value is the
// whole value object (for an address or SS string its TON/NPI byte first,
// also in `ton_npi`; for a USSD string its coding byte first).
struct UplCallControlResult {
    std::uint8_t* value;
    std::uint8_t* ccp1;
    std::uint8_t* ccp2;
    std::uint8_t* subaddress;
    std::uint8_t* alpha;
    std::uint8_t value_present;
    std::uint16_t value_length;
    std::uint8_t ton_npi_present;
    std::uint8_t ton_npi;
    std::uint8_t ccp1_present;
    std::uint8_t ccp1_length;
    std::uint8_t ccp2_present;
    std::uint8_t ccp2_length;
    std::uint8_t subaddress_present;
    std::uint8_t subaddress_length;
    std::uint8_t alpha_present;
    std::uint8_t alpha_length;
    std::uint8_t bc_repeat_present;
    std::uint8_t bc_repeat;
    std::uint8_t value_kind;  // UPL_CC_KIND_*
    std::uint8_t outcome;     // UPL_CC_*
    std::uint8_t proactive_pending;
};
// Frees the buffers of `r` and clears it (the record itself stays).
void upl_call_control_result_clear(UplCallControlResult* r);
// The buffers and the record.
void upl_call_control_result_free(UplCallControlResult* r);

// What call control needs of neighbouring subsystems; null ones count as
// "nothing": without an alphabet function a USSD string is not decoded
// (and so stays a USSD string), without a dial-string parser every SS
// string the card gives back stays an SS string.
struct UplCallControlCalls {
    // The alphabet code of a cell broadcast coding scheme: 0 GSM 7-bit, 1
    // 7-bit with a language prefix, 2 UCS-2, 3 UCS-2 with a prefix, others.
    std::uint8_t (*dcs_alphabet)(std::uint8_t dcs) = nullptr;
    // True when the dial-string parser gives a parsed result for `text`
    // (zero-terminated).
    bool (*dial_string_parsed)(const char* text) = nullptr;
};
void upl_call_control_calls_set(const UplCallControlCalls& calls);

// The USSD string of a request (its coding byte first) decoded into
// `text` (room for `room` characters, host order); returns the count.
std::size_t upl_cc_ussd_decode(const std::uint8_t* value, std::size_t length, std::uint16_t* text,
                               std::size_t room);

// The envelope of a request into `out` (256 bytes): its length, or 0 with
// `*outcome` set (UPL_CC_USSD_REFUSED for a USSD string when USSD strings
// are not given to the card, UPL_CC_TOO_LONG for 256 bytes or more or an
// unknown type).
std::size_t upl_call_control_build(const UplCallControlRequest& request, bool ussd_in_cc, std::uint8_t* out,
                                   std::uint8_t* outcome);

// The card's response (`n` bytes: the result byte, the length, the
// objects) evaluated into `r` (cleared first): outcome by the result byte
// and, for 0, 1 and 2, the objects parsed. `requested_kind` is the kind
// the value takes when the response has none. A response whose length
// coding is bad or whose objects do not end at its length leaves `r`
// cleared with outcome 4.
void upl_call_control_parse(const std::uint8_t* response, std::size_t n, std::uint8_t requested_kind,
                            UplCallControlResult* r);

// Request 0x126D: call control for `request` (its buffers freed here);
// posts 0x1291 with the result. When the card modifies the value's kind
// and the request asks to keep it, the response is kept in `ctx` (may be
// null: then nothing is kept) for the next TERMINAL RESPONSE. Returns the
// result code for the task loop.
std::uint16_t upl_call_control(UplCallControlRequest* request, ProactiveCommandContext* ctx);

// The SIM toolkit's proactive command decoder of the SIM upper layer task
// (SIM_UPL_TASK, 44). When the card ends a command with 91 XX the link
// layer sends message 4620 with XX; the task loop calls
// upl_proactive_fetch, which fetches the command with FETCH and decodes its
// BER-TLV into the one ProactiveCommandContext. An accepted command goes to
// the SIM server task as an internal event with a decoded command record
// (below); a rejected one is answered at once with a TERMINAL RESPONSE.
// The answer to an accepted command comes back later from the SIM server's
// toolkit service; the terminal response side fills the result fields of the
// same context and sends the TERMINAL RESPONSE. One command is open at a
// time: the next FETCH clears the context.
//
// The decoder runs POLL INTERVAL and POLLING OFF itself (duration object,
// rest check, the toolkit poll period of upl_poll_period_set) and leaves
// only the TERMINAL RESPONSE to the responder installed with
// upl_proactive_responder_set.
//
// Ownership: every pointer of the context except `raw` is a memory block
// (os_block_alloc) owned by the context. Whoever takes one over (a decoded
// record, the terminal response side) clears it in the context; whoever
// frees one clears it too. Clearing the context (the next command) frees
// the blocks still held.
//
// Every walk over the command (header, length check, objects, rest check,
// item list, file list) stays within the bytes that FETCH returned.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- The open proactive command ----
struct ProactiveCommandContext {
    const std::uint8_t* raw;           // the FETCH data from the tag 0xD0; valid only while decoding
    std::uint8_t* ss_return;           // SEND SS: the return result for the TERMINAL RESPONSE
    std::uint8_t* ussd_return;         // SEND USSD: the return data for the TERMINAL RESPONSE
    std::uint8_t* ss_string;           // SEND SS: the SS string (BCD, after its TON/NPI byte)
    std::uint8_t* ussd_string;         // SEND USSD: the USSD string (after its coding byte)
    std::uint8_t* text;                // DISPLAY TEXT, GET INKEY, GET INPUT; the entered text in responses
    std::uint8_t* default_text;        // GET INPUT
    std::uint8_t* alpha;               // alpha identifier (GSM 11.11 coding)
    std::uint8_t* item_list;           // SELECT ITEM, SET UP MENU: the packed item list
    std::uint8_t* address;             // SET UP CALL, SEND SHORT MESSAGE: BCD digits after TON/NPI
    std::uint8_t* tpdu;                // SEND SHORT MESSAGE
    std::uint8_t* capability;          // SET UP CALL: one length byte, then the bytes
    std::uint8_t* imei;                // PROVIDE LOCAL INFORMATION response data
    std::uint8_t* location_info;       //   "
    std::uint8_t* measurement_results; //   "
    std::uint8_t* channel_list;        //   "
    std::uint8_t* date_time;           //   "
    std::uint8_t* cc_response;         // the card's answer to a call-control ENVELOPE that modified the command
    std::uint8_t details_tag;          // 0x01 or 0x81 as received; 1 when missing or bad
    std::uint8_t command_length;       // BER-TLV length of the command
    std::uint8_t command_number;
    std::uint8_t command_type;
    std::uint8_t qualifier;
    std::uint8_t source_device;
    std::uint8_t destination_device;
    std::uint8_t general_result;       // 0 while decoding succeeds
    std::uint8_t additional_info_present;
    std::uint8_t additional_info;
    std::uint8_t cc_result;            // first result after call control modified the command
    std::uint8_t cc_additional_info_present;
    std::uint8_t cc_additional_info;
    std::uint8_t ss_return_present;
    std::uint8_t ss_return_length;
    std::uint8_t ussd_return_present;
    std::uint8_t ussd_return_length;
    std::uint8_t ss_string_length;     // bytes after the TON/NPI byte
    std::uint8_t ussd_string_length;   // bytes after the coding byte
    std::uint8_t tone_present;
    std::uint8_t tone;
    std::uint8_t duration_present;
    std::uint8_t duration_unit;
    std::uint8_t duration_interval;
    std::uint8_t text_length;          // without the coding byte
    std::uint8_t text_coding;          // data coding scheme; SEND USSD: the USSD string's coding byte
    std::uint8_t response_min;         // GET INPUT
    std::uint8_t response_max;         // GET INPUT
    std::uint8_t default_text_length;
    std::uint8_t default_text_coding;
    std::uint8_t alpha_seen;           // an alpha identifier object was read
    std::uint8_t alpha_length;
    std::uint8_t alpha_present;        // as alpha seen; cleared by SEND SHORT MESSAGE and SEND SS without one
    std::uint8_t item_id_present;      // SELECT ITEM response
    std::uint8_t item_list_size;       // bytes of the packed item list
    std::uint8_t item_id;              // SELECT ITEM: default item while decoding, chosen item in the response
    std::uint8_t address_length;       // bytes after the TON/NPI byte
    std::uint8_t ton_npi;              // of the address or the SS string
    std::uint8_t tpdu_length;
    std::uint8_t local_info_present;   // cleared by PROVIDE LOCAL INFORMATION decoding
    std::uint8_t cc_modified;          // call control modified the command
    std::uint8_t response_type;        // non-zero: the TERMINAL RESPONSE is built for this type
    std::uint8_t measurement_results_length;
    std::uint8_t channel_list_length;
    std::uint8_t full_init;            // REFRESH: full initialisation, or EF IMSI in the file list
    std::uint8_t location_info_length;
};

// The one context of SIM_UPL_TASK.
ProactiveCommandContext& upl_proactive_context();
// Frees every block the context holds (not `raw`) and zeroes it.
void upl_proactive_context_clear(ProactiveCommandContext& ctx);

// Packed item list: one count byte, then per item the identifier, the text
// length and the text bytes (alpha coding).

// ---- Decoded command records ----
// Allocated as memory blocks and owned by the receiver from then on,
// together with every buffer they point to. The byte order and grouping
// are what the SIM server's toolkit service reads.
struct ProactiveDisplayText {   // 0x177D
    std::uint8_t qualifier;
    std::uint8_t text_coding;
    std::uint8_t text_length;
    std::uint8_t* text;
};
using ProactiveGetInkey = ProactiveDisplayText;  // 0x1780, the same fields

struct ProactiveGetInput {      // 0x1781
    std::uint8_t qualifier;
    std::uint8_t text_coding;
    std::uint8_t text_length;
    std::uint8_t* text;
    std::uint8_t response_min;
    std::uint8_t response_max;
    std::uint8_t default_text_coding;
    std::uint8_t default_text_length;
    std::uint8_t* default_text;
};

struct ProactivePlayTone {      // 0x177A
    std::uint8_t zero;
    std::uint8_t alpha_length;  // 0 when no alpha
    std::uint8_t* alpha;        // none when no alpha
    std::uint8_t tone;          // 0 when absent
    std::uint8_t duration_unit;      // 0 when absent
    std::uint8_t duration_interval;  // 0 when absent
};

struct ProactiveSelectItem {    // 0x1777
    std::uint8_t qualifier;
    std::uint8_t default_item;  // 0 when absent
    std::uint8_t alpha_length;
    std::uint8_t* alpha;
    std::uint8_t* item_list;
};

struct ProactiveSetUpMenu {     // 0x1775
    std::uint8_t qualifier;
    std::uint8_t zero;
    std::uint8_t alpha_length;
    std::uint8_t* alpha;
    std::uint8_t* item_list;    // none when the card removes the menu
};

struct ProactiveSendSms {       // 0x1779
    std::uint8_t qualifier;
    std::uint8_t alpha_present;
    std::uint8_t alpha_length;
    std::uint8_t* alpha;
    std::uint8_t ton_npi;
    std::uint8_t address_length;
    std::uint8_t* address;
    std::uint8_t zero;
    std::uint8_t tpdu_length;
    std::uint8_t* tpdu;
};

struct ProactiveSendSs {        // 0x1782
    std::uint8_t alpha_present;
    std::uint8_t alpha_length;  // 0 when no alpha
    std::uint8_t* alpha;
    std::uint8_t ton_npi;
    std::uint8_t ss_length;
    std::uint8_t* ss;
};

struct ProactiveSendUssd {      // 0x1783
    std::uint8_t alpha_present;
    std::uint8_t alpha_length;  // 0 when no alpha
    std::uint8_t* alpha;
    std::uint8_t ussd_coding;
    std::uint8_t ussd_length;
    std::uint8_t* ussd;
};

struct ProactiveSetUpCall {     // 0x177C
    std::uint8_t qualifier;
    std::uint8_t alpha_length;  // 0 when no alpha
    std::uint8_t* alpha;
    std::uint8_t ton_npi;
    std::uint8_t address_length;
    std::uint8_t* address;
    std::uint8_t duration_unit;
    std::uint8_t duration_interval;
    std::uint8_t zero;
    std::uint8_t capability_length;  // 0 when absent
    std::uint8_t* capability;        // a copy of the bytes, without the length byte
};

struct ProactiveLocalInfo {     // 0x1282, a 1-byte block
    std::uint8_t qualifier;
};

// ---- Internal events to the SIM server task (one argument) ----
constexpr std::uint16_t UPL_ATK_EV_REFRESH = 0x1770,       // 1 when the card will be reset, else 0
    UPL_ATK_EV_SET_UP_MENU = 0x1775, UPL_ATK_EV_SELECT_ITEM = 0x1777, UPL_ATK_EV_SEND_SMS = 0x1779,
    UPL_ATK_EV_PLAY_TONE = 0x177A, UPL_ATK_EV_SET_UP_CALL = 0x177C, UPL_ATK_EV_DISPLAY_TEXT = 0x177D,
    UPL_ATK_EV_GET_INKEY = 0x1780, UPL_ATK_EV_GET_INPUT = 0x1781, UPL_ATK_EV_SEND_SS = 0x1782,
    UPL_ATK_EV_SEND_USSD = 0x1783, UPL_ATK_EV_LOCAL_INFO = 0x1282;
// The end of the proactive session (no argument) is SIM_EV_PROACTIVE_SESSION_END
// (0x1778) of sim_msg.h.

// ---- Command types ----
constexpr std::uint8_t UPL_ATK_REFRESH = 0x01, UPL_ATK_MORE_TIME = 0x02, UPL_ATK_POLL_INTERVAL = 0x03,
                       UPL_ATK_POLLING_OFF = 0x04, UPL_ATK_SET_UP_EVENT_LIST = 0x05, UPL_ATK_SET_UP_CALL = 0x10,
                       UPL_ATK_SEND_SS = 0x11, UPL_ATK_SEND_USSD = 0x12, UPL_ATK_SEND_SMS = 0x13,
                       UPL_ATK_LAUNCH_BROWSER = 0x15, UPL_ATK_PLAY_TONE = 0x20, UPL_ATK_DISPLAY_TEXT = 0x21,
                       UPL_ATK_GET_INKEY = 0x22, UPL_ATK_GET_INPUT = 0x23, UPL_ATK_SELECT_ITEM = 0x24,
                       UPL_ATK_SET_UP_MENU = 0x25, UPL_ATK_LOCAL_INFO = 0x26, UPL_ATK_IDLE_MODE_TEXT = 0x28;

// ---- General results (GSM 11.14) set by the decoder ----
constexpr std::uint8_t UPL_ATK_OK = 0x00, UPL_ATK_PARTIAL = 0x01, UPL_ATK_MISSING_INFO = 0x02,
                       UPL_ATK_REFRESH_EFS_READ = 0x03, UPL_ATK_UNABLE_NOW = 0x20,
                       UPL_ATK_BEYOND_CAPABILITIES = 0x30, UPL_ATK_TYPE_NOT_UNDERSTOOD = 0x31,
                       UPL_ATK_DATA_NOT_UNDERSTOOD = 0x32, UPL_ATK_REQUIRED_MISSING = 0x36;

// ---- The TERMINAL RESPONSE side ----
// The decoder sends rejections, MORE TIME, POLL INTERVAL and POLLING OFF
// through this. Its status: 1 the card answered normally, 31 no card, 199
// the proactive session ended, 2 any other answer. Without a responder the
// response is traced and dropped (status 2).
using ProactiveResponseSend = std::uint16_t (*)(ProactiveCommandContext& ctx);
void upl_proactive_responder_set(ProactiveResponseSend send);

// ---- Entry points ----
// Message 4620 with the pending command's length: nothing below phase 2+
// (628); else FETCH with P3 = length; no card gives 660, FETCH data are
// decoded, every other answer is dropped. Returns 628 unless the card was
// lost.
std::uint16_t upl_proactive_fetch(std::uint8_t length);
// Decodes `size` bytes of FETCH data (the tag 0xD0 first). Posts at most
// one internal event and sends at most one TERMINAL RESPONSE. Returns the
// general result left in the context.
std::uint8_t upl_proactive_decode(const std::uint8_t* data, std::size_t size);


// ---- Where the decoder's events go ----
// sim_event_post unless another poster is set (null: sim_event_post again);
// the tests keep the events themselves.
using ProactiveEventPost = int (*)(std::uint16_t word, std::uintptr_t a1, std::uintptr_t a2, std::uintptr_t a3);
void upl_proactive_poster_set(ProactiveEventPost post);

// The decoder's traces (component 0x1F): a TERMINAL RESPONSE dropped for
// want of a responder (the command type as data), a decoded record that
// could not be handed over (its event id as data; the record and its
// buffers are freed and the command is answered 0x20).
constexpr std::uint32_t UPL_TRACE_ATK_NO_RESPONDER = 0x1F0010, UPL_TRACE_ATK_NOT_POSTED = 0x1F0011;

// Frees a decoded command record posted with `event` together with every
// buffer it points to (for a receiver that drops it; REFRESH and the other
// events without a record are ignored).
void upl_proactive_record_free(std::uint16_t event, void* record);

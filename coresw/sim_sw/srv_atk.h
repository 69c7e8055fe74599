// The SIM server's two toolkit services. `ATKCons` takes the proactive
// commands the upper layer decoded (upl_atk_decode.h) and sends each as a
// consultation or request to the SIM toolkit server (resource 0x5A), or, for
// PROVIDE LOCAL INFORMATION and the refresh step, as a query to the
// network, info or time server. `ATKinf` takes the toolkit server's
// responses, the user's menu selection and those servers' answers and sends
// each to the upper layer as the internal message from which it builds the
// TERMINAL RESPONSE or envelope (upl_atk_response.h).
//
// The only state kept between events is the text coding a pending GET
// INKEY or GET INPUT wants its answer in: parked in the server's request
// queue under the command's event id (0x1780, 0x1781), its message a 1-byte
// block with the coding. Its proxy field stays empty, as the server lets go
// of the proxies its queue still holds when it is built again; a coding
// left by an earlier command of the same kind whose answer never came is
// let go when the next one is parked.
//
// Texts inside the KMF messages are UCS-2, big-endian, ended by a zero
// character counted in their length byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim_server.h"
#include "srv_simatk_msg.h"
#include "ucs2.h"

// ---- The consultations and their responses (resource 0x5A) ----
constexpr std::uint8_t SIMATK_DISPLAY_TEXT_CONS = 0x41;
constexpr std::uint8_t SIMATK_GET_INKEY_CONS = 0x42;
constexpr std::uint8_t SIMATK_GET_INPUT_CONS = 0x43;
constexpr std::uint8_t SIMATK_PLAY_TONE_CONS = 0x44;
constexpr std::uint8_t SIMATK_SELECT_ITEM_CONS = 0x45;
constexpr std::uint8_t SIMATK_SEND_SMS_CONS = 0x46;
constexpr std::uint8_t SIMATK_SETUP_MENU_CONS = 0x49;
constexpr std::uint8_t SIMATK_REFRESH_CONS = 0x4A;
constexpr std::uint8_t SIMATK_DISPLAY_TEXT_CONS_RESP = 0x4B;
constexpr std::uint8_t SIMATK_GET_INKEY_CONS_RESP = 0x4C;
constexpr std::uint8_t SIMATK_GET_INPUT_CONS_RESP = 0x4D;
constexpr std::uint8_t SIMATK_PLAY_TONE_CONS_RESP = 0x4E;
constexpr std::uint8_t SIMATK_SELECT_ITEM_CONS_RESP = 0x4F;
constexpr std::uint8_t SIMATK_SEND_SMS_CONS_RESP = 0x50;
constexpr std::uint8_t SIMATK_SETUP_MENU_CONS_RESP = 0x53;
constexpr std::uint8_t SIMATK_REFRESH_CONS_RESP = 0x54;
constexpr std::uint8_t SIMATK_SESSION_MSG_55 = 0x55;  // routed to ATKinf; nothing in it is used
constexpr std::uint8_t SIMATK_MENU_SELECTION_REQ = 0x57;
// The end of the proactive session: SIMATK_CC_STATUS_IND (0x56).

// ---- Queries to other servers and the keys of their answers ----
constexpr std::uint8_t SRV_ATK_NETWORK_RESOURCE = 0x0A;
constexpr std::uint8_t SRV_ATK_INFO_RESOURCE = 0x1B;
constexpr std::uint8_t SRV_ATK_TIME_RESOURCE = 0x19;
constexpr std::uint16_t SRV_ATK_KEY_LOCATION = 0x0A01, SRV_ATK_KEY_IMEI = 0x1B01, SRV_ATK_KEY_MEASUREMENT = 0x0A1B,
                        SRV_ATK_KEY_DATE_TIME = 0x1920, SRV_ATK_KEY_REFRESH_STEP = 0x0A33;

// ---- Events ----
constexpr std::uint16_t ATKCONS_DISPLAY_TEXT = 0x39E0, ATKCONS_GET_INKEY = 0x39E1, ATKCONS_GET_INPUT = 0x39E2,
                        ATKCONS_PLAY_TONE = 0x39E3, ATKCONS_SELECT_ITEM = 0x39E4, ATKCONS_SEND_SMS = 0x39E5,
                        ATKCONS_SEND_SS = 0x39E6, ATKCONS_SEND_USSD = 0x39E7, ATKCONS_SET_UP_CALL = 0x39E8,
                        ATKCONS_SET_UP_MENU = 0x39E9, ATKCONS_REFRESH = 0x39EA, ATKCONS_SESSION_END = 0x39EB,
                        ATKCONS_LOCAL_INFO = 0x39EC, ATKCONS_REFRESH_MODE = 0x39ED, ATKCONS_NOTHING = 0x39EE;

// ---- The services ----
extern const OocClass ATKCons_Class;
extern const OocClass ATKinf_Class;
// Installs both classes in their slots (sim_srv_service_install).
void srv_atk_install();

// Where the internal messages go: `send` takes over a block of
// sim_upl_alloc (with the buffers it points to), `send_const` sends one of
// the upper layer's constant messages (0x119A, 0x119B, 0x120D). Null, and
// until set: sim_upl_send.
struct SrvAtkUpl {
    void (*send)(void* block);
    void (*send_const)(std::uint16_t id);
};
void srv_atk_upl_set(const SrvAtkUpl* upl);

// Traces (component 0x24): a GET INKEY or GET INPUT response with no parked
// coding (the message id as data), dropped; an internal message that could
// not be allocated (its id as data).
constexpr std::uint32_t SRV_ATK_TRACE_NO_CODING = 0x240020, SRV_ATK_TRACE_NO_MEMORY = 0x240021;

// ---- Codings (also for the tests) ----

// The coding a GET INKEY (event 0x1780) or GET INPUT (0x1781) answer goes to
// the card in, from the command's qualifier.
std::uint8_t srv_atk_pending_coding(std::uint16_t event, std::uint8_t qualifier);
// Message room of a text of `n` raw bytes in coding `coding`, of an alpha
// identifier and of a packed item list.
std::size_t srv_atk_text_size(std::uint8_t coding, std::size_t n);
std::size_t srv_atk_alpha_size(const std::uint8_t* alpha, std::size_t n);
std::size_t srv_atk_items_size(const std::uint8_t* items, std::size_t room);
// A command text decoded to big-endian UCS-2 at `out` (room of
// srv_atk_text_size); the characters with the terminator.
std::size_t srv_atk_text_decode(std::uint8_t coding, const std::uint8_t* raw, std::size_t n, std::uint8_t* out);
// An alpha identifier of `n` bytes likewise (room of srv_atk_alpha_size).
std::size_t srv_atk_alpha_decode(const std::uint8_t* alpha, std::size_t n, std::uint8_t* out);
// `n` UCS-2 characters (host order) coded for the card in `coding` into
// `out` (room 2 n + 2 bytes, at least 4); the coded length.
std::size_t srv_atk_text_code(const ucs2_char* chars, std::size_t n, std::uint8_t coding, std::uint8_t* out);
// BCD digits of `n` bytes as ASCII with a terminator into `out` (room
// 2 n + 2); with `plus` and an international TON/NPI a leading '+'. The
// count with the plus and the terminator.
std::size_t srv_atk_bcd_to_ascii(const std::uint8_t* bcd, std::size_t n, std::uint8_t ton_npi, bool plus,
                                 std::uint8_t* out);

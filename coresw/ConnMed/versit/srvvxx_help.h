// The versit server's requests to the OBEX server (resource 0x36) and the
// WDP server (resource 0x26), shared by the server's root folder handler and
// its two stores.
//
// Every OBEX request is built as a record of the resource-0x36 header
// encoding (obex_headers.h), packed, sent with CM_ComMgr_SendToResource with
// the versit server's object as the sender, and the record freed again. The
// store type picks the transaction counter: 1 the vCard store, 2 the
// vCalendar store, anything else transaction id 0.
#pragma once

#include <cstdint>

#include "obex_headers.h"
#include "versit_buf.h"
#include "wdp_messages.h"

// ---- Store types ----
constexpr std::uint8_t SRVVXX_TYPE_ROOT = 0;
constexpr std::uint8_t SRVVXX_TYPE_VCARD = 1;
constexpr std::uint8_t SRVVXX_TYPE_VCAL = 2;

// ---- Transaction counters (incremented before each use) ----
// vCard: 1 to 50, then 0, 1, ...; set to 0 when the vCard store is created.
// vCalendar: 51 to 100, then 50, 51, ...; set to 50 when it is created.
extern std::uint8_t srvvxx_trans_vcard;
extern std::uint8_t srvvxx_trans_vcal;
// The next transaction id of a store type (0 for other types).
std::uint8_t srvvxx_trans_next(std::uint8_t type);

// ---- OBEX message ids used by the versit side ----
constexpr std::uint8_t SRVVXX_OBEX_CONNECT_REQ = 0x01;
constexpr std::uint8_t SRVVXX_OBEX_DISCONNECT_REQ = 0x07;
constexpr std::uint8_t SRVVXX_OBEX_DISC_IND_RESP = 0x0B;
constexpr std::uint8_t SRVVXX_OBEX_PUT_REQ = 0x0D;
constexpr std::uint8_t SRVVXX_OBEX_PUT_DATA_REQ = 0x0F;
constexpr std::uint8_t SRVVXX_OBEX_PUT_IND_RESP = 0x12;
constexpr std::uint8_t SRVVXX_OBEX_PUT_DATA_RESP = 0x14;
constexpr std::uint8_t SRVVXX_OBEX_GET_IND_RESP = 0x1C;
constexpr std::uint8_t SRVVXX_OBEX_GET_DATA_RESP = 0x1E;
constexpr std::uint8_t SRVVXX_OBEX_ABORT_REQ = 0x20;
constexpr std::uint8_t SRVVXX_OBEX_SETPATH_RESP = 0x25;

// Connection types of the connect request (byte 2).
constexpr std::uint8_t SRVVXX_CONNECT_NEW = 0x14;   // a new infrared client connection
constexpr std::uint8_t SRVVXX_CONNECT_LINK = 0x19;  // over the peer's existing pipe

// Header item ids.
constexpr std::uint8_t SRVVXX_HI_NAME = 0x01;
constexpr std::uint8_t SRVVXX_HI_TYPE = 0x42;
constexpr std::uint8_t SRVVXX_HI_BODY = 0x48;
constexpr std::uint8_t SRVVXX_HI_END_OF_BODY = 0x49;
constexpr std::uint8_t SRVVXX_HI_LENGTH = 0xC3;

// Put data response statuses.
constexpr std::uint8_t SRVVXX_PUT_OK = 115;
constexpr std::uint8_t SRVVXX_PUT_REFUSED = 116;
constexpr std::uint8_t SRVVXX_PUT_NOT_ACCEPTABLE = 117;
constexpr std::uint8_t SRVVXX_PUT_BAD_REQUEST = 118;
// Get data response statuses.
constexpr std::uint8_t SRVVXX_GET_DATA = 120;
constexpr std::uint8_t SRVVXX_GET_NO_DATA_VCARD = 121;
constexpr std::uint8_t SRVVXX_GET_NO_DATA = 128;
// The set path result "the folder exists".
constexpr std::uint8_t SRVVXX_SETPATH_OK = 0xDB;

// ---- OBEX requests ----
void srvvxx_obex_connect_req(std::uint8_t type, int over_link, std::uint8_t device, std::uint8_t object);
void srvvxx_obex_disconnect(std::uint8_t type, std::uint8_t session);
void srvvxx_obex_disc_ind_resp(std::uint8_t type, std::uint8_t session);
// Name "Velto.vcf" (type 1) or "Velto.vcs" (other types), Length `length`.
void srvvxx_obex_put_headers_req(std::uint8_t type, std::uint8_t session, std::uint32_t length);
void srvvxx_obex_put_data_req(std::uint8_t type, std::uint8_t session, const VersitBuffer* buffer,
                              std::uint8_t final_flag);
void srvvxx_obex_put_ind_resp(std::uint8_t type, std::uint8_t session);
void srvvxx_obex_put_data_resp(std::uint8_t type, std::uint8_t session, std::uint8_t status);
void srvvxx_obex_get_ind_resp(std::uint8_t type, std::uint8_t session);
// `buffer` may be null: no Body item.
void srvvxx_obex_get_data_resp(std::uint8_t type, std::uint8_t session, const VersitBuffer* buffer,
                               std::uint8_t status, std::uint8_t final_flag);
void srvvxx_obex_abort_req(std::uint8_t type, std::uint8_t session);
// `name` (may be null) is sent back as the answer's only item and stays the
// caller's.
void srvvxx_obex_setpath_resp(std::uint8_t type, std::uint8_t session, ObexHeaderItem* name,
                              std::uint8_t accept);

// ---- Reading an unpacked indication ----
// The first Body or End-of-Body item, or null.
ObexHeaderItem* srvvxx_obex_body_find(ObexStdRec* rec);
// The first item with `id`, or null.
ObexHeaderItem* srvvxx_obex_item_find(ObexStdRec* rec, std::uint8_t id);
// A Name item's value as a new NUL-terminated 8-bit text (the low byte of
// each unit, up to the first zero), or null without item or memory. Freed
// with os_block_dealloc.
char* srvvxx_obex_name_text(const ObexHeaderItem* name);
// Whether a Type item's value equals "x-obex/folder-listing" over the
// item's length.
bool srvvxx_obex_is_folder_listing(const ObexHeaderItem* type);

// ---- WDP ----
void srvvxx_wdp_bind_req(std::uint8_t port_high, std::uint8_t port_low);
// The handle of a handle response (message 2, byte 2).
void srvvxx_wdp_handle_get(const std::uint8_t* message, std::uint8_t* handle);
// Appends the data of a unitdata indication (message 14) to `buffer`; 0, or
// 1 when it has 2560 bytes or more (nothing appended). The indication's
// data block is freed in both cases.
constexpr std::uint16_t SRVVXX_WDP_DATA_MAX = 2560;
int srvvxx_wdp_data_get(const std::uint8_t* message, VersitBuffer* buffer, std::uint8_t* handle);
void srvvxx_wdp_record_init(WDP_SendRecord* record);
void srvvxx_wdp_data_send(const WDP_SendRecord* record);
void srvvxx_wdp_ports_hold(std::uint8_t type);
void srvvxx_wdp_ports_release(std::uint8_t type);

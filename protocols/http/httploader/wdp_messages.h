// The WDP messages of resource 0x26 between the WDP server and its clients:
// one record per message kind and its pack and unpack routines. Multi-byte
// numbers are most significant byte first; a data reference is a pointer in
// host order at its place in the message (the fields behind it move along),
// and the block it names passes with the message. Counted texts are a count
// byte and that many bytes: packing cuts the count to the field's limit,
// unpacking keeps the limit's worth and steps over the rest.
//
// Unpack routines read only inside the received `length`: they return the
// position after the last byte read, or null when the message ends before a
// field it must hold (nothing is left allocated then).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint8_t WDP_RESOURCE = 0x26;

constexpr std::uint8_t WDP_HANDLE_REQ = 0x01;
constexpr std::uint8_t WDP_HANDLE_OK_RESP = 0x02;
constexpr std::uint8_t WDP_HANDLE_FAIL_RESP = 0x03;
constexpr std::uint8_t WDP_HANDLE_RELEASE_REQ = 0x04;
constexpr std::uint8_t WDP_HANDLE_RELEASE_RESP = 0x05;
constexpr std::uint8_t WDP_UNITDATA_INLINE_REQ = 0x06;
constexpr std::uint8_t WDP_UNITDATA_REQ = 0x07;
constexpr std::uint8_t WDP_UNITDATA_OK_RESP = 0x08;
constexpr std::uint8_t WDP_UNITDATA_FAIL_RESP = 0x09;
constexpr std::uint8_t WDP_UNITDATA_SENT_IND = 0x0A;
constexpr std::uint8_t WDP_UNITDATA_ERROR_IND = 0x0B;
constexpr std::uint8_t WDP_UNITDATA_INLINE_IND = 0x0D;
constexpr std::uint8_t WDP_UNITDATA_IND = 0x0E;
constexpr std::uint8_t WDP_HANDLE_MARK_REQ = 0x0F;
constexpr std::uint8_t WDP_HANDLE_MARK_RESP = 0x10;
constexpr std::uint8_t WDP_HANDLE_UNMARK_REQ = 0x11;
constexpr std::uint8_t WDP_HANDLE_UNMARK_RESP = 0x12;
constexpr std::uint8_t WDP_HANDLE_ADDRESS_REQ = 0x17;
constexpr std::uint8_t WDP_HANDLE_ADDRESS_RESP = 0x18;

constexpr std::uint8_t WDP_ADDRESS_MAX = 12;
constexpr std::uint8_t WDP_HANDLE_NAME_MAX = 15;
constexpr std::uint8_t WDP_SEND_NAME_MAX = 48;
constexpr std::uint8_t WDP_EXTRA_MAX = 60;
constexpr std::uint8_t WDP_BEARER_ITEMS_MAX = 2;
constexpr std::uint8_t WDP_ERROR_BYTES_MAX = 86;
constexpr std::size_t WDP_REF = sizeof(void*);  // bytes of a data reference

struct WDP_BearerItem {
    std::uint8_t kind;    // 1 or 2
    std::uint8_t length;  // the item's length byte
    std::uint8_t bytes[12];  // kind 1: the first two; kind 2: all twelve
    std::uint8_t text1Len;
    std::uint8_t text1[100];  // kind 1: at most 32; kind 2: at most 100
    std::uint8_t text2Len;
    std::uint8_t text2[20];   // kind 1 only
};

struct WDP_HandleReqRecord {
    std::uint8_t tid;
    std::uint8_t mode;
    std::uint8_t params[8];
    std::uint8_t field12[12];
    std::uint8_t byte23;
    std::uint8_t addressLen;
    std::uint8_t address[WDP_ADDRESS_MAX];
    std::uint8_t nameLen;
    std::uint8_t name[WDP_HANDLE_NAME_MAX];
    std::uint8_t itemCount;
    WDP_BearerItem* items;  // itemCount of them; allocated by the unpack routine
};

// OK: handle, mode of the request, 0, value. FAIL: mode, error code, 1, value.
struct WDP_HandleRespRecord {
    std::uint8_t tid;
    std::uint8_t b2;
    std::uint8_t b3;
    std::uint8_t b4;
    std::uint16_t value;
};

// Release request and answer: handle (or value) and two bytes.
struct WDP_HandleReleaseRecord {
    std::uint8_t tid;
    std::uint8_t handle;
    std::uint8_t b3;
    std::uint8_t b4;
};

struct WDP_SendRecord {
    std::uint8_t tid;
    std::uint8_t form;  // 0: the long form with the address part
    std::uint8_t byte3;
    std::uint16_t dataLength;
    std::uint8_t refBytes[2];  // the reference form only
    std::uint8_t* data;
    // The address part of the long form, read by the WDP core as the
    // address part of its data indications is laid out: {1, source port,
    // destination port, option byte}; the service centre {octet count,
    // type, semi-octets}; the destination {digit count, type, semi-octets}.
    std::uint8_t six[6];
    std::uint8_t field12[12];
    std::uint8_t byte;
    std::uint8_t addressLen;
    std::uint8_t address[WDP_ADDRESS_MAX];
    std::uint8_t nameLen;
    std::uint8_t name[WDP_SEND_NAME_MAX];
};

// Unit-data OK answer (handle, value), failure answer (handle, status, extra).
struct WDP_UnitdataRespRecord {
    std::uint8_t tid;
    std::uint8_t handle;
    std::uint8_t status;
    std::uint8_t extra;
    std::uint16_t value;
};

struct WDP_SentIndRecord {
    std::uint8_t tid;
    std::uint8_t handle;
    std::uint16_t requestValue;
    std::uint16_t bearerValue;
};

struct WDP_ErrorIndRecord {
    std::uint8_t tid;
    std::uint8_t handle;
    std::uint8_t b3;
    std::uint16_t value;
    std::uint8_t cause;
    std::uint8_t count;
    std::uint8_t bytes[WDP_ERROR_BYTES_MAX];
};

struct WDP_UnitdataRecord {
    std::uint8_t tid;
    std::uint8_t handle;
    std::uint8_t port[2];
    std::uint8_t coding;
    std::uint16_t dataLength;
    std::uint8_t* data;
    std::uint8_t truncated;
    std::uint8_t hasAddress;
    std::uint8_t six[6];
    std::uint8_t field12[12];
    std::uint8_t byte;
    std::uint8_t addressLen;
    std::uint8_t address[WDP_ADDRESS_MAX];
    std::uint8_t extraLen;
    std::uint8_t extra[WDP_EXTRA_MAX];
};

// Mark, unmark and their answers: handle state, handle, status / mark value.
struct WDP_HandleMarkRecord {
    std::uint8_t tid;
    std::uint8_t handle;
    std::uint8_t value;  // the mark value of a request
    std::uint8_t state;  // answers: the handle state
    std::uint8_t status;
};

struct WDP_HandleAddressRecord {
    std::uint8_t tid;
    std::uint8_t handle;
    std::uint8_t kind;  // 0x28, 0x29, 0x2A or other
    std::uint16_t value;
    std::uint8_t b6;
    std::uint8_t b7;
    std::uint8_t addressLen;
    std::uint8_t b9;
    std::uint8_t address[WDP_ADDRESS_MAX];
    std::uint8_t status;  // the answer
};

// Pack routines: a new KMF message (payload pointer), null when no memory.
std::uint8_t* wdp_handle_req_pack(std::uint8_t id, const WDP_HandleReqRecord* r);
std::uint8_t* wdp_handle_ok_resp_pack(std::uint8_t id, const WDP_HandleRespRecord* r);
std::uint8_t* wdp_handle_fail_resp_pack(std::uint8_t id, const WDP_HandleRespRecord* r);
std::uint8_t* wdp_handle_release_req_pack(std::uint8_t id, const WDP_HandleReleaseRecord* r);
std::uint8_t* wdp_handle_release_resp_pack(std::uint8_t id, const WDP_HandleReleaseRecord* r);
// Copies the data into the message and frees the record's data.
std::uint8_t* wdp_unitdata_inline_req_pack(std::uint8_t id, WDP_SendRecord* r);
std::uint8_t* wdp_unitdata_req_pack(std::uint8_t id, const WDP_SendRecord* r);
std::uint8_t* wdp_unitdata_ok_resp_pack(std::uint8_t id, const WDP_UnitdataRespRecord* r);
std::uint8_t* wdp_unitdata_fail_resp_pack(std::uint8_t id, const WDP_UnitdataRespRecord* r);
std::uint8_t* wdp_unitdata_sent_ind_pack(std::uint8_t id, const WDP_SentIndRecord* r);
std::uint8_t* wdp_unitdata_error_ind_pack(std::uint8_t id, const WDP_ErrorIndRecord* r);
// Copies the data into the message and frees the record's data.
std::uint8_t* wdp_unitdata_inline_ind_pack(std::uint8_t id, WDP_UnitdataRecord* r);
std::uint8_t* wdp_unitdata_ind_pack(std::uint8_t id, const WDP_UnitdataRecord* r);
std::uint8_t* wdp_handle_mark_req_pack(std::uint8_t id, const WDP_HandleMarkRecord* r);
std::uint8_t* wdp_handle_mark_resp_pack(std::uint8_t id, const WDP_HandleMarkRecord* r);
std::uint8_t* wdp_short_req_build(std::uint8_t id, const WDP_HandleMarkRecord* r);
std::uint8_t* wdp_handle_unmark_resp_pack(std::uint8_t id, const WDP_HandleMarkRecord* r);
std::uint8_t* wdp_handle_address_req_pack(std::uint8_t id, const WDP_HandleAddressRecord* r);
std::uint8_t* wdp_handle_address_resp_pack(std::uint8_t id, const WDP_HandleAddressRecord* r);

using wdp_pos = const std::uint8_t*;
// Allocates the bearer items (free them with wdp_handle_req_free).
wdp_pos wdp_handle_req_unpack(const std::uint8_t* p, std::size_t length, WDP_HandleReqRecord* r);
void wdp_handle_req_free(WDP_HandleReqRecord* r);
wdp_pos wdp_handle_resp_unpack(const std::uint8_t* p, std::size_t length, WDP_HandleRespRecord* r);
wdp_pos wdp_handle_fail_resp_unpack(const std::uint8_t* p, std::size_t length, WDP_HandleRespRecord* r);
wdp_pos wdp_handle_release_req_unpack(const std::uint8_t* p, std::size_t length, WDP_HandleReleaseRecord* r);
wdp_pos wdp_handle_release_resp_unpack(const std::uint8_t* p, std::size_t length, WDP_HandleReleaseRecord* r);
// Allocates a copy of the data.
wdp_pos wdp_unitdata_inline_req_unpack(const std::uint8_t* p, std::size_t length, WDP_SendRecord* r);
wdp_pos wdp_unitdata_req_unpack(const std::uint8_t* p, std::size_t length, WDP_SendRecord* r);
wdp_pos wdp_unitdata_ok_resp_unpack(const std::uint8_t* p, std::size_t length, WDP_UnitdataRespRecord* r);
wdp_pos wdp_unitdata_fail_resp_unpack(const std::uint8_t* p, std::size_t length, WDP_UnitdataRespRecord* r);
wdp_pos wdp_unitdata_sent_ind_unpack(const std::uint8_t* p, std::size_t length, WDP_SentIndRecord* r);
wdp_pos wdp_unitdata_error_ind_unpack(const std::uint8_t* p, std::size_t length, WDP_ErrorIndRecord* r);
// Allocates a copy of the data.
wdp_pos wdp_unitdata_inline_ind_unpack(const std::uint8_t* p, std::size_t length, WDP_UnitdataRecord* r);
wdp_pos wdp_unitdata_ind_unpack(const std::uint8_t* p, std::size_t length, WDP_UnitdataRecord* r);
wdp_pos wdp_handle_mark_req_unpack(const std::uint8_t* p, std::size_t length, WDP_HandleMarkRecord* r);
wdp_pos wdp_handle_mark_resp_unpack(const std::uint8_t* p, std::size_t length, WDP_HandleMarkRecord* r);
wdp_pos wdp_handle_unmark_req_unpack(const std::uint8_t* p, std::size_t length, WDP_HandleMarkRecord* r);
wdp_pos wdp_handle_unmark_resp_unpack(const std::uint8_t* p, std::size_t length, WDP_HandleMarkRecord* r);
wdp_pos wdp_handle_address_req_unpack(const std::uint8_t* p, std::size_t length, WDP_HandleAddressRecord* r);
wdp_pos wdp_handle_address_resp_unpack(const std::uint8_t* p, std::size_t length, WDP_HandleAddressRecord* r);

// Stand-in for the WIM's certificate store, its certificate parser and the
// chain operations behind the access layer's ungated certificate functions,
// until the WIM certificates are built: every operation answers the status a
// test sets (16 by default) with an empty list and nothing read; what it is
// handed is freed. Clearing the store clears its three permanent-memory
// groups through the WIM service layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WimCertFilter;
struct WimListNode;
struct WimCertSaveRecord;
struct WimCertReadRecord;
struct WimiCertInfo;

// Groups of the store: certificates without and with a key, the index.
constexpr std::uint8_t WIM_DS_GROUP_CERTS = 83;
constexpr std::uint8_t WIM_DS_GROUP_USER_CERTS = 205;
constexpr std::uint8_t WIM_DS_GROUP_INDEX = 206;

// Result callbacks (the server's callback table entries).
using WimDsStatusCallback = void (*)(std::uint8_t handle, std::uint8_t value, std::uint8_t status);
using WimDsDataCallback = void (*)(std::uint8_t handle, std::uint8_t status, std::uint8_t type, std::uint16_t length,
                                   std::uint8_t* data);
using WimDsRecordCallback = void (*)(std::uint8_t handle, std::uint8_t status, WimiCertInfo* record);
using WimCertParseCallback = void (*)(std::uint8_t handle, std::uint8_t status, std::uint16_t length,
                                      std::uint8_t* data, WimiCertInfo* record);

// The filter is taken over; an empty list, count 0.
std::uint8_t wim_ds_cert_list(WimCertFilter* filter, WimListNode** list, std::uint8_t* count);
// The reference is taken over; nothing read.
std::uint8_t wim_ds_cert_read(std::uint8_t handle, std::uint8_t* reference, WimDsDataCallback callback,
                              std::uint8_t* type, std::uint8_t** data, std::uint16_t* length);
std::uint8_t wim_ds_cert_delete(WimDsStatusCallback callback, std::uint8_t* reference, std::uint8_t handle);
// The record is taken over (freed with its buffers).
std::uint8_t wim_ds_cert_save(WimCertSaveRecord* record, std::uint8_t handle, WimDsStatusCallback callback);
std::uint8_t wim_ds_cert_details(std::uint8_t* reference, std::uint8_t handle, WimDsRecordCallback callback);
// Groups 83, 205 and 206 cleared in that order; 16 at the first failure.
std::uint8_t wim_ds_clear_all();
// One stored record by its position; none here.
std::uint8_t wim_ds_cert_record_read(std::uint8_t index, WimCertReadRecord** record);
// 0 when the group of the flags holds exactly these bytes; 16 otherwise.
std::uint8_t wim_ds_cert_stored(std::uint16_t flags, const std::uint8_t* data, std::uint16_t length);
// Empties the store's list of waiting operations (the server's start).
void wim_ds_waiting_clear();
// The data stays the caller's.
std::uint8_t wim_cert_parse(std::uint8_t handle, std::uint16_t flags, std::uint8_t format, std::uint16_t length,
                            std::uint8_t* data, WimCertParseCallback callback);

// ---- Test view ----
void wim_cert_store_standin_status_set(std::uint8_t status);
// The certificate the store holds from now on (wim_ds_cert_stored finds
// exactly these bytes in either group); empty: none.
void wim_cert_store_standin_stored_set(const std::vector<std::uint8_t>& certificate);
// The operations called, in order ("list", "read", "parse 32 5", ...).
std::vector<std::string> wim_cert_store_standin_calls();
// The parse callback of the last parse (to complete it later), or null.
WimCertParseCallback wim_cert_store_standin_parse_callback();
void wim_cert_store_standin_reset();

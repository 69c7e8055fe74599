// Stand-in for the certificate read behind the access layer's ungated
// certificate functions (the data of a stored certificate for the chain
// verification and the transfers, a stored record by its position), until
// they are built: each answers the status a test sets (16 by default) with
// nothing read; what it is handed is freed. The store itself, its parser and
// the other certificate operations are the WIM server's (wim_cert_store.h,
// wim_cert_struct.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wim_cert_store.h"
#include "wim_cert_struct.h"

struct WimCertReadRecord;

using WimDsDataCallback = void (*)(std::uint8_t handle, std::uint8_t status, std::uint8_t type, std::uint16_t length,
                                   std::uint8_t* data);

// The reference is taken over; nothing read.
std::uint8_t wim_ds_cert_read(std::uint8_t handle, std::uint8_t* reference, WimDsDataCallback callback,
                              std::uint8_t* type, std::uint8_t** data, std::uint16_t* length);
// One stored record by its position; none here.
std::uint8_t wim_ds_cert_record_read(std::uint8_t index, WimCertReadRecord** record);

// ---- Test view ----
void wim_cert_store_standin_status_set(std::uint8_t status);
// The operations called, in order ("read", "record_read 3").
std::vector<std::string> wim_cert_store_standin_calls();
void wim_cert_store_standin_reset();

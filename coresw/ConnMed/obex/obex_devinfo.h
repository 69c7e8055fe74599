// The objects the OBEX server answers itself: the capability object, the
// IrMC device information object and the root folder listing; the device
// information record and its exchange with the info server.
#pragma once

#include <cstdint>
#include <string>

#include "obex_server.h"

constexpr std::uint8_t OBEX_INFO_RESOURCE = 0x1B;

ObexDevInfo* obex_devinfo_new();
// Frees the three values and the record; clears the pointer.
void obex_devinfo_free(ObexDevInfo** info);
// The server's message 0xFA for a session.
void obex_devinfo_wanted(std::uint8_t session_id);
// A message of resource 0x1B reaching the handler (payload, its bytes).
void obex_devinfo_answer(const std::uint8_t* payload, std::uint32_t length);
// On 0xC05C: the object becomes the session's body and its first response
// goes out.
void obex_devinfo_send(ObxSvrKMF* kmf, bool capability);
// The root folder listing as the session's body (final flag 1).
void obex_root_listing_set(ObxSvrKMF* kmf);

// The texts.
std::string obex_capability_text(const ObexDevInfo& info);
std::string obex_devinfo_text(const ObexDevInfo& info);
std::string obex_ias_parameters_text();
extern const char obex_root_listing[];
// The derived values.
std::string obex_devinfo_model(const ObexDevInfo& info);
std::string obex_devinfo_sw_version(const ObexDevInfo& info);
std::string obex_devinfo_sw_date(const ObexDevInfo& info);
std::string obex_devinfo_hw_version(const ObexDevInfo& info);

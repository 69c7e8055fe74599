// The fixed header of a DRM Content Format object: version, content type,
// content URI, the textual headers (Content-Name, Content-Description,
// Content-Vendor, Icon-URI) and where the data lies. Its two length fields
// are WSP uintvars. Every operation checks its lengths against the object's
// size and answers 1 rather than read past it.
#pragma once

#include <cstdint>

#include "drm_tools.h"

// The object as given: its bytes and size.
struct DrmDcf {
    const std::uint8_t* bytes;
    std::uint32_t size;
};

// A byte range inside the object (none when its length is 0).
struct DrmDcfRange {
    const std::uint8_t* position;
    std::uint32_t length;
};

// The descriptive headers; each field a record the caller supplies (its
// bytes are then owned by the caller) or leaves out (null).
struct dcf_header_rec {
    DrmBuffer* contentName;
    DrmBuffer* contentDescription;
    DrmBuffer* contentVendor;
    DrmBuffer* iconUri;
};

int DrmDcf_GetContentType(const DrmDcf* dcf, DrmBuffer* content_type);
int DrmDcf_GetContentUri(const DrmDcf* dcf, DrmBuffer* contentURI);
int DrmDcf_FindHeaders(const DrmDcf* dcf, DrmDcfRange* headers);
int DrmDcf_ParseHeaders(const DrmDcf* dcf, dcf_header_rec* record);
int DrmDcf_GetData(const DrmDcf* dcf, DrmDcfRange* pData);
// The steps for the outputs given (each may be null), in order: version
// (must be 1), content URI, content type, headers, data; the first error
// ends it. On an error the buffers it filled are freed again.
int DrmDcf_Parse(const DrmDcf* dcf, std::uint8_t* version, DrmBuffer* contentURI, DrmBuffer* content_type,
                 dcf_header_rec* record, DrmDcfRange* data);

// A uintvar of 1 to 5 bytes within `available` bytes: 0, the value and its
// byte count, or 1 when it is longer or runs past the bytes.
int DrmUintvar_Decode(const std::uint8_t* pUintvar, std::uint32_t available, std::uint32_t* pValue,
                      std::uint32_t* pByteNum);
int DrmUintvar_Length(const std::uint8_t* pUintvar, std::uint32_t available, std::uint32_t* pLength);

// Stand-in for the WSP header decoder of the Internet protocol stack. It
// decodes the common forms of binary WSP headers (well-known and text field
// names; short-integer, text, long-integer and length-prefixed values) so that
// callers take their normal path; fields it does not know make it fail.
#pragma once

#include <cstdint>

#include "SimPhoneServices.h"  // HC_FLAG_NO_CONTENT_TYPE

// Decodes binary WSP headers into "Name: value" lines ended by CR LF.
// `flags` bit 0: the block has no leading content-type value. `outputSize`
// holds the output's capacity and receives the text's length (the text is
// zero-terminated when it fits). A result with bit 0 set is a failure.
std::uint32_t HC_DecodeHeaders(const std::uint8_t* headers, std::uint32_t length, std::uint8_t codePage,
                               const void* codePages, std::uint32_t codePageCount, std::uint32_t flags,
                               char* output, std::uint32_t* outputSize);

// Encodes "Name: value" lines ended by CR LF into binary WSP headers.
// `outputSize` holds the output's capacity and receives the encoded length.
// A result with bit 0 set is a failure. The stand-in copies the text.
std::uint32_t HC_EncodeHeaders(const char* text, std::uint32_t length, std::uint8_t codePage, std::uint8_t* output,
                               std::uint32_t* outputSize);

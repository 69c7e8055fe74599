// The document layer's parsers of outside input from bytes: page text with
// entity and variable references resolved against the XHTML entity set and
// a small variable context, and header blocks read for their content type
// and charset, and mailto URLs parsed into the message editor's record.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes as UTF-8, ISO-8859-1 and UCS-2 text through the resolver.
void hed_resolve_fuzz_one(const std::uint8_t* data, std::size_t size);
// The bytes as a header block (a terminating empty line added), its
// content type, content-type text and charset.
void hed_header_fuzz_one(const std::uint8_t* data, std::size_t size);
// The bytes as a mailto URL: UTF-8 text after "mailto:", and the same
// bytes as UCS-2 whole.
void hed_mailto_fuzz_one(const std::uint8_t* data, std::size_t size);

// One fuzz input through the provisioning document parser: the bytes parsed
// as a WBXML connectivity document, a document that parses converted into
// setting-set entries, everything freed again. Aborts when phone memory is
// left in use. Returns 1 when the bytes parsed.
#pragma once

#include <cstddef>
#include <cstdint>

int prov_parse_fuzz_one(const std::uint8_t* data, std::size_t size);

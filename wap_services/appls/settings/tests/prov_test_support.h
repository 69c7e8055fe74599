// Provisioning documents for the tests: PROV 1.0 XML compiled by libwbxml2's
// xml2wbxml at run time, MACs computed by Python's hmac, and the readers
// of the parsed records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rz_types.h"

namespace prov_test {

using Bytes = std::vector<std::uint8_t>;

// <parm name="name" value="value"/>, or without a value.
std::string Parm(const std::string& name, const std::string& value);
std::string Flag(const std::string& name);
// <characteristic type="type">body</characteristic>
std::string Char(const std::string& type, const std::string& body);

// The characteristics as a whole document (the PROV 1.0 document type),
// compiled; with `stringTable` false every string is inline. Empty (and a
// failed expectation) when the tool refuses it.
Bytes Compile(const std::string& characteristics, bool stringTable = true);
// A complete XML text compiled as it is.
Bytes CompileXml(const std::string& xml, bool stringTable = true);

// HMAC-SHA1 of the data under the key, by Python.
Bytes Hmac(const Bytes& key, const Bytes& data);
std::string Hex(const Bytes& bytes);

// A UCS-2 string as UTF-8 ("<null>" for null).
std::string S(const RZ_Ucs2* s);
inline std::string S(const char* s) { return s ? s : "<null>"; }

}  // namespace prov_test

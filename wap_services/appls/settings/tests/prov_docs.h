// Provisioning documents for the tests, made at test time by the real
// tools: XML compiled to WBXML by xml2wbxml, MACs by Python's hmac.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace prov_docs {

// The WBXML of a provisioning document (empty when xml2wbxml failed).
std::vector<std::uint8_t> Compile(const std::string& xml);
// The HMAC-SHA1 of `data` under `key` as 40 upper-case hexadecimal digits
// (empty when Python failed).
std::string HmacSha1Hex(const std::vector<std::uint8_t>& key, const std::vector<std::uint8_t>& data);

}  // namespace prov_docs

// Bodies of comprehension TLVs (TERMINAL RESPONSE data, the inside of an
// ENVELOPE) as tshark's etsi_cat dissector reads them: one pcap of link
// type USER0 (147) with a body a packet, and one tshark run that maps the
// link type to etsi_cat and prints the fields asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace etsi_cat {

bool tshark_available();
// The pcap at `path` (made anew); false when it cannot be written.
bool pcap_write(const std::string& path, const std::vector<std::vector<std::uint8_t>>& bodies);
// A row per packet, a text per field: every occurrence, joined by '|'
// (fields an object lacks read "<MISSING>" in the list of all objects).
// No rows when tshark did not run.
std::vector<std::vector<std::string>> fields(const std::string& path, const std::vector<std::string>& names);

}  // namespace etsi_cat

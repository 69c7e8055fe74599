// PDUs through tshark's MMS dissector: each PDU the body of an HTTP 200
// response of type "application/vnd.wap.mms-message" on TCP port 80, all in
// one capture made by text2pcap and read by one tshark run.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mms_tshark {

using Bytes = std::vector<std::uint8_t>;

// One dissected PDU: tshark's "Name: value" lines directly under the MMS
// tree, the names in order with their values (a name may come more than
// once).
using Section = std::vector<std::pair<std::string, std::string>>;

std::vector<std::string> ValuesOf(const Section& s, const std::string& name);
// The first value of the name, or "<absent>".
std::string ValueOf(const Section& s, const std::string& name);
// The code in "Name (0x82)"; -1 without one.
int CodeOf(const std::string& value);
std::string Dump(const Section& s);

// Runs tshark once over the PDUs: one section per PDU tshark dissected as
// MMS. With `trees`, also every line of each PDU's MMS tree at any depth
// (the parts of a multipart body among them), without the indentation.
std::vector<Section> Dissect(const std::vector<Bytes>& pdus, std::vector<std::vector<std::string>>* trees = nullptr);

}  // namespace mms_tshark

// The tests' received messages: deliver and status report sub-blocks made
// through the library's record form, and the SMS server's indications 0x04
// and 0x05 that carry them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace smsmt_test {

using Bytes = std::vector<std::uint8_t>;

struct DeliverFields {
    std::string originator = "+447700900123";  // digits, or letters for an alphanumeric one
    std::string text = "Hello";                // 7-bit letters, digits and spaces
    std::uint8_t dcs = 0x00;
    std::uint8_t pid = 0x00;
    // Part `part` of `parts` (8-bit coding then) when parts > 1.
    std::uint8_t parts = 0, part = 1;
};
Bytes DeliverSubblock(const DeliverFields& d);
Bytes ReportSubblock(std::uint8_t status, const std::string& recipient);
// Indication 0x04 or 0x05 {transaction, id, memory 2, 0, location, 0, count,
// sub-block}.
Bytes Indication(std::uint8_t id, std::uint16_t location, const Bytes& subblock, std::uint8_t count = 1);
// The memory server's folder-read answer 0x13 with the folders (id, name)
// and the count byte `count` (-1: the number of folders).
struct Folder {
    std::uint8_t id;
    std::u16string name;
};
Bytes FoldersAnswer(const std::vector<Folder>& folders, int count = -1, std::uint8_t status = 0);
// The concatenated-read answer 0x23 of one message sub-block.
Bytes ReadAnswer(const Bytes& subblock, std::uint8_t folder_byte = 1);
Bytes SubmitSubblock(const std::string& destination, const std::string& text);
// A GSM alphabet table (GSM codes to Latin-1) for the alphanumeric
// originators, which the phone otherwise reads from its language pack.
void UseGsmTable();

}  // namespace smsmt_test

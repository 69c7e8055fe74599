// The booted phone's phonebook as a test sees it: a client object of the
// UI task that writes, reads and erases records through the phonebook
// server's requests on resource 0x03 and waits (bounded) for each answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace jvm_pb {

constexpr std::uint8_t kContacts = 0x05;  // the phone's contacts
constexpr std::uint16_t kAnyLocation = 0xFFFF;

// Registers the client on the UI task (once); false, with a problem, when
// it could not.
bool Start(std::ostringstream& problems);

struct Record {
    std::uint8_t memory = 0;
    std::uint16_t location = 0;
    std::u16string name;
    std::vector<std::u16string> numbers;
};

// PB_WRITE_REQ of {name, number} to `memory` at `location` (kAnyLocation:
// the first free one) and its PB_WRITE_RESP: the location written, 0 with
// a problem when the write failed or no answer came. An empty name or
// number is left out of the record.
std::uint16_t Write(std::ostringstream& problems, const std::u16string& name, const std::u16string& number,
                    std::uint8_t memory = kContacts, std::uint16_t location = kAnyLocation);
// PB_ERASE_REQ of one record and its answer; false with a problem.
bool Erase(std::ostringstream& problems, std::uint8_t memory, std::uint16_t location);
// PB_READ_REQ of the record at `location` of `memory` (in location order):
// its record, or none when the memory has none there (`status` then the
// answer's status; 0 when no answer came).
std::vector<Record> ReadAt(std::uint8_t memory, std::uint16_t location, std::uint8_t* status = nullptr);

// The phonebook requests the UI task sends to resource 0x03 (its comm
// manager's send trace, chained before whatever trace it had): counting
// starts at WatchRequests and ends at UnwatchRequests.
void WatchRequests();
void UnwatchRequests();
// How many requests of the message id were sent meanwhile, the client's
// own included.
std::size_t RequestsSent(std::uint8_t message_id);

}  // namespace jvm_pb

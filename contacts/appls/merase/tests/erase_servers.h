// Scripted servers for the tests of the erase delegates and the memory
// status on the dialogs' harness: a phonebook on resource 3 (object 0x45)
// and a security server on resource 8 (object 0x47), both in the UI task.
// Each records every request and answers it as the test has set, through
// the comm manager like a server (after the sender's handler has
// returned); a held request id is kept unanswered until Release.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace erase_test {

using Bytes = std::vector<std::uint8_t>;

struct Request {
    std::uint8_t resource;
    Bytes payload;
};

// Registers both servers in the UI task (from InUi), cleared of answers
// and requests; Down unregisters them.
void Up();
void Down();
// Up with the security server alone (beside the real phonebook) or both.
void UpWith(bool phonebook);
// The security server's answer to the phonebook's status query (0x12 with
// `setting` in byte 4), sent to the phonebook server (from the UI task).
void SecuritySettingTell(std::uint8_t setting);

// Answers of the phonebook to request `id`, taken in order; without one a
// reply with the answer id and no sub-block (success).
void PbAnswer(std::uint8_t id, Bytes reply);
// Requests of this id are kept until Release (from the UI task), which
// answers the oldest.
void PbHold(std::uint8_t id);
void Release(std::uint8_t id);
// The security server's answers to request `id` in order; without one a
// request is left unanswered.
void SecAnswer(std::uint8_t id, Bytes reply);

std::vector<Request> Requests();
// Phonebook request ids in order.
std::vector<std::uint8_t> PbIds();
// The phonebook's recovery-state requests' states, in order.
std::vector<std::uint8_t> RecoveryStates();

// Replies in the phonebook's form (host order), built with the message
// parameters.
Bytes MemStatus(std::uint16_t capacity, std::uint16_t used, std::uint8_t percent);
Bytes CallLogUsed(std::uint8_t used);
Bytes Status(std::uint8_t reply_id, std::uint8_t status);
Bytes Setting(std::uint8_t value);
Bytes Availability(std::uint8_t physical, std::uint8_t memory, std::uint8_t available);

}  // namespace erase_test

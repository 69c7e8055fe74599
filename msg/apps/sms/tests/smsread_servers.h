// The reader's servers in the tests, in the UI task beside the dialogs'
// harness: the real calendar server on the permanent memory of a test
// folder (its date-and-time reads answered by the calendar tests' fake time
// server), whose date format the tests store through its own request
// (day-month-year with '.'); a time server that answers the format request
// as failed (the library's default format), an SMS memory server whose
// read and header replies each test sets or sends itself, a SIM server
// that answers the string request as it sets (by default as an unknown
// service), the SMS server's indication of an arrived message, and the
// tests' phonebook with its read entries. Every request that reaches the
// tests' own servers is recorded, and every reply the calendar server
// sends.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "dialog_harness.h"
#include "sms_mt_tpdu.h"

namespace smsread_test {

using Bytes = std::vector<std::uint8_t>;

struct Request {
    std::uint8_t resource;
    Bytes bytes;
};

// The routes of the servers' object numbers to the UI task and the
// permanent memory's start on a fresh test folder; before Run.
void UseServers();
// Creates the servers in the UI task, once in a run.
void ServersUp();
// Finalises the calendar server and stops the permanent memory, at the end
// of a run that called ServersUp.
void ServersDown();
// Clears their settings and the requests seen (the calendar's date format
// stored again).
void ServersReset();
// Stores the calendar's date format through the server's own request
// (0x87) from the tests' calendar client: the server's status. The next
// reset stores the pictures' format again.
std::uint8_t CalendarDateFormatStore(std::uint8_t format);
// The calendar server's replies of the id since the last reset.
std::vector<Bytes> CalendarReplies(std::uint8_t id);

std::vector<Request> Requests(std::uint8_t resource, std::uint8_t id);
void ClearRequests();

// The read reply: answered at once when set (its transaction byte the
// request's); held back while none is set, until SendRead.
void ReadReply(const Bytes& reply);
void HoldReads();
// Sends `reply` to whoever asked last for a read (UI task).
void SendRead(const Bytes& reply);
// The header-read reply (default: not found).
void HeaderReply(const Bytes& reply);
// The SIM's string reply (default: an unknown service).
void SimReply(const Bytes& reply);
// The SMS server's indication 0x04 to its subscribers (UI task).
void IndicateArrived(const Bytes& indication);

// A read reply of `subblocks` (memory, location as the reader asks).
Bytes ReadAnswer(std::uint8_t memory, std::uint16_t location, const std::vector<Bytes>& subblocks,
                 std::uint8_t status = 1);
// A received part `part` of `parts` (reference 0x42) in UCS-2 from the
// default originator of the tests' delivers.
Bytes PartSubblock(const std::u16string& text, std::uint8_t parts, std::uint8_t part);
// A received message in UCS-2 whose originator is the reserved one (the
// sender line from the SIM's string).
Bytes FlaggedSubblock(const std::u16string& text);
// A header reply with a stored name of `kind`.
Bytes HeaderAnswer(std::uint8_t kind, const std::u16string& name);

}  // namespace smsread_test

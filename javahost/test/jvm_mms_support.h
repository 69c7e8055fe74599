// MMS PDUs for the booted phone's tests, made and read by the phone's own
// codec on MESSAGING_TASK (where the engine's objects and phone blocks
// belong), through the test's messaging runner.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class MmsContentTypeField;
class MmsMessage;

namespace jvm_mms {

using Bytes = std::vector<std::uint8_t>;

// Runs `call` on MESSAGING_TASK; false when it did not run in time.
bool OnMessaging(std::function<void()> call);

// A message of `type` with the transaction id (none: without) and version
// 1.0; null on failure.
MmsMessage* Bare(std::uint8_t type, const char* transaction);
// A Content-Type field; null on failure.
MmsContentTypeField* Type(const char* type, const char* subtype);
// From, and To of one address.
bool SetFrom(MmsMessage* m, const char* address);
bool SetTo(MmsMessage* m, const char* address);

// The message's PDU, the message deleted; empty on failure (the result in
// EncodeResult). Validation knows only the PDUs a phone sends: the
// server's are written without.
Bytes Encode(MmsMessage* m, bool validate = false);
int EncodeResult();

// What the codec reads of a PDU: its type, transaction id, status and
// subject; type 0 when it does not decode.
struct Read {
    int result = -1;
    std::uint8_t type = 0;
    std::string transaction;
    std::uint8_t status = 0;
    std::uint8_t report_allowed = 0;
    std::string subject;
    // The parts of the body (a single body counts as one), and of each
    // part of several its type ("text/plain"), charset and body.
    std::uint32_t parts = 0;
    struct Part {
        std::string type, charset;
        Bytes body;
    };
    std::vector<Part> bodies;
};
Read Decode(const Bytes& pdu);

// The settling of the MMS engine's bearer scheduler cut short: its timer,
// when it runs, expires now (the scheduler's own expiry); true once the
// scheduler is past it.
bool SchedulerSettled();

}  // namespace jvm_mms

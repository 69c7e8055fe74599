// The toolkit modules' test fixture: the call module and the SS module
// outside any task (the SS module on the SS server with the network
// simulation, whose answers are delivered to it as events once the message
// that caused them is handled), what they send caught by seams, the network's set-up
// records kept, and a toolkit server of the tests' own in the place of
// resource 0x5A that keeps each SIMATK_CALL_CONTROL_REQ and answers it, when
// the test says so, with a scripted SIMATK_CALL_CONTROL_RESP.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ss_server.h"
#include "call_server_phone_support.h"
#include "simatk_call_module.h"
#include "simatk_ss_module.h"

namespace smt {

using Bytes = std::vector<std::uint8_t>;

// What a module sent: to a resource, an indication or a reply.
struct Sent {
    enum Kind { ToResource, Indication, Reply } kind;
    std::uint8_t resource;  // ToResource
    void* from;             // the sender (ToResource) or the requester (Reply)
    Bytes bytes;
};

// A set-up record as the network got it: the number block's bytes (the BCD
// number: octet count, TON/NPI, digits; or the text when it could not be
// coded) and the capabilities.
struct NetSetup {
    std::uint8_t call_id;
    std::uint8_t call_type;
    std::uint8_t presentation;
    Bytes number;
    Bytes bearer[2];  // length byte, then the bytes
    std::uint8_t repeat;
    bool toolkit_zero;
};

// A request the SS server took up (its acceptance indication): the key of
// its kind (0x0601 SS, 0x0605 USSD) and its transaction id.
struct Served {
    std::uint16_t key;
    std::uint8_t transaction;
};

// A requester object: counts the references released on it.
using csp::Requester;

class Fixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The call module's message in from the requester (key from byte 1 and
    // `resource`).
    void ToCall(const Bytes& payload, std::uint8_t resource = 0x01, void* from = nullptr);
    void ToSs(const Bytes& payload, std::uint8_t resource = 6, void* from = nullptr, std::uint8_t device = 0);
    void CallControl(bool on);  // SIMATK_CC_STATUS_IND to both modules

    // The call-control requests the toolkit server holds, oldest first.
    std::vector<Bytes> Pending() const { return toolkit; }
    // Answers the pending request of slot `slot` (taken off the list) with
    // `answer` (its transaction id is written) to the module that asked.
    void Answer(std::uint8_t slot, SimatkCallControl answer, bool ss = false);
    // The same with raw bytes.
    void AnswerRaw(const Bytes& bytes, bool ss = false);

    std::vector<Bytes> Of(Sent::Kind kind, int resource = -1) const;
    // The requests the SS server took up, in order; its fixed dialling
    // checks are what it sent to the phonebook (Of(Sent::ToResource, 3)).
    std::vector<Served> ServedBySs() const;

public:
    simatk_call_module call{};
    simatk_ss_module ss{};
    Requester requester{};
    int releases = 0;
    std::vector<Sent> sent;
    std::vector<Bytes> toolkit;  // SIMATK_CALL_CONTROL_REQ payloads
    std::vector<void*> toolkit_from;
    std::vector<NetSetup> setups;
    ConnLayer dtmf{};
};

// A CALL_CREATE_REQ (the call servers' phone support).
using csp::Create;
// An SS_SERVICE_REQ.
Bytes SsReq(std::uint8_t tid, std::uint8_t op, std::uint16_t code, std::uint8_t bs, std::uint8_t kind = 0,
            const Bytes& info = {});
// An SS_USSD_REQ.
Bytes UssdReq(std::uint8_t tid, std::uint8_t dcs, std::uint8_t op, const Bytes& data);
// A call-control answer of a kind with a destination.
SimatkCallControl CcAnswer(std::uint8_t result, std::uint8_t kind = SIMATK_CC_KIND_NONE, const std::string& dest = "",
                           std::uint8_t mode_or_dcs = 0);
// The BCD number block of a text as the network gets it.
Bytes Bcd(const std::string& number);

}  // namespace smt

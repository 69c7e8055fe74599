// The call server's unit-test fixture: the server object outside any task,
// with the network and what it sends caught by seams, and the call events'
// records made as the network simulation makes them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "call_server.h"
#include "call_server_phone_support.h"

namespace cst {

using Bytes = std::vector<std::uint8_t>;

struct NetCall {
    std::string op;
    std::uint8_t a, b;
    bool operator==(const NetCall&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const NetCall& c) {
    return o << "{" << c.op << ", " << int(c.a) << ", " << int(c.b) << "}";
}

struct SentMsg {
    bool reply;
    void* to;
    Bytes bytes;
};

struct TimerOp {
    std::uint32_t handle;
    std::uint8_t user;
    std::uint16_t ticks;  // 0: created
};

struct DerivedSeen {
    std::uint16_t key;
    std::uint8_t internal_dispatch;
    bool operator==(const DerivedSeen&) const = default;
};

// A requester object: counts the references released on it.
using csp::Requester;

class Fixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A fresh server and logs.
    void Reset();
    // The server as an object of a derived class that takes CALL_ANSWER_REQ
    // and the refusal of an internal hold.
    void UseDerived();

    // A new call in `state` (call mode `mode`).
    std::uint8_t Make(std::uint8_t state, std::uint8_t mode = 5);
    // A CALL request from the requester.
    void Request(const Bytes& payload) { Deliver(payload, static_cast<std::uint16_t>(0x0100 | payload.at(1))); }
    void Deliver(const Bytes& payload, std::uint16_t key);
    void Net(std::uint32_t code, std::uint8_t id, void* record = nullptr);
    void Expire(std::uint32_t handle);
    // An active call 1 beside call 2 in `other_state`, which `other_slot`
    // names; the requester releases call 1 (transaction `tid`) and the
    // network clears it with `cause`.
    void ReleaseActiveBeside(std::uint8_t other_state, std::uint8_t CallServer::*other_slot, std::uint8_t tid,
                             std::uint8_t cause);

    std::vector<Bytes> Indications() const;
    std::vector<Bytes> Replies() const;
    std::vector<std::uint16_t> TimerStarts() const;

public:
    CallServer s{};
    Requester requester{};
    int requester_releases = 0;
    std::vector<SentMsg> sent;
    std::vector<NetCall> net;
    std::vector<TimerOp> timers;
    std::vector<std::uint32_t> timer_deleted;
    std::vector<std::uint16_t> dtmf_events;
    std::vector<DerivedSeen> derived_seen;
    std::vector<Bytes> derived_refusals;
    std::uint32_t next_handle = 100;
    ConnLayer dtmf{};
};

// A KMF message with the payload.
std::uint8_t* Payload(const Bytes& bytes);
// Network records as the simulation makes them (memory blocks).
CsReleaseRecord* Released(std::uint8_t id, std::uint8_t cause, const Bytes& diagnostic = {});
CsDisconnectRecord* Disconnect(std::uint8_t id, std::uint8_t cause, std::uint8_t progress);
CsClearRecord* Cleared(std::uint8_t id, std::uint8_t cause);
CsRejectRecord* Rejected(std::uint8_t id);
CsIncomingCallRecord* Incoming(std::uint8_t id);
std::size_t LiveBlocks();

}  // namespace cst

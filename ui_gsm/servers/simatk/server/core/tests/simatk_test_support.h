// The SIM toolkit server's unit-test fixture: the server object outside any
// task, with what it and its requests send caught by seams, and test
// objects for the requesters and the UI provider that record what reaches
// them and count the references taken and released on them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cm_connlayer.h"
#include "simatk_server.h"

namespace sst {

using Bytes = std::vector<std::uint8_t>;

// A requester or UI: an object of the test's own class. A duplicate is a
// new memory block that stands for the same party (same address) and is
// counted live until released.
struct Party {
    const OocClass* cls;
    std::uint16_t address;
    Party* original;  // null on the party itself; the party on a duplicate
    int live_duplicates;
};

struct Sent {
    std::string to;  // "sim" (resource 9), "ind" (indication), or the party's name
    std::uint8_t resource;
    Bytes bytes;
};

class Fixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A message of `payload` from `from` with the message key resource <<
    // 8 | byte 1 (a message shorter than 2 bytes gets key 0).
    void Deliver(Party* from, std::uint8_t resource, const Bytes& payload);
    void FromUi(const Bytes& p) { Deliver(&ui, 0x5A, p); }
    void FromPhone(const Bytes& p) { Deliver(&phone, 0x5A, p); }
    void FromSim(const Bytes& p) { Deliver(&sim, 9, p); }
    // The SIM server's toolkit service: its commands on resource 0x5A.
    void FromSimAtk(const Bytes& p) { Deliver(&sim, 0x5A, p); }
    void FromCallServer(const Bytes& p) { Deliver(&net, 1, p); }
    void FromPhonebook(const Bytes& p) { Deliver(&net, 3, p); }
    // A message to the server as it arrives: its message-in, then the
    // local answers of the GSM stack services it caused, each in turn, as
    // the task's mailbox would deliver them.
    void DeliverNow(Party* from, std::uint8_t resource, std::uint8_t* payload);
    // The server started and active (0xC012, 0xC013).
    void Activate();
    // The UI registered (0x00), its answer taken from the log.
    void RegisterUi();

    std::vector<Sent> To(const std::string& who) const;
    std::vector<Bytes> BytesTo(const std::string& who) const;

public:
    class_serv_simatk s{};
    Party ui{}, ui2{}, phone{}, sim{}, net{};
    // The network service the local answer reports (byte 2 of its status
    // sub-block): bit 7 in service.
    std::uint8_t gss_status = 0x81;
    std::vector<std::uint8_t*> local_answers;  // header pointers, not yet delivered
    std::vector<Sent> log;
    std::uint32_t blocks_at_start = 0;
    unsigned long asserts_at_start = 0;
    static std::vector<std::string> assertion_texts;
};

std::uint32_t LiveBlocks();
Party MakeParty(std::uint16_t address);
const char* NameOf(const Fixture* f, const void* party);

}  // namespace sst

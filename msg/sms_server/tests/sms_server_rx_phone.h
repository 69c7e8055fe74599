// What the reception and routing tests look at on the running phone
// (sms_server_fixture.h): the server idle, the write requests the SMS
// memory server (the tests' scripted one) got, the delivery reports
// SMS_TASK got, the simulation's test files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "sms_memory_peer.h"
#include "SimOS.h"
#include "kernel_harness.h"
#include "sms_server_fixture.h"
#include "sms_sim.h"
#include "sms_srv_internal.h"

namespace rxp {

using sms_fx::Bytes;

// Waits (bounded) until every slot is free, nothing is queued and no
// start-up runs.
inline bool Idle() {
    return kt::wait_until(
        [] {
            return sms_fx::InServer([](SMS_Server* s) {
                for (const SmsSrvSlot& slot : s->slots)
                    if (!slot.free) return false;
                return s->wait_queue == nullptr && !s->ctx.memory.startup_running;
            });
        },
        sms_fx::kWaitMs);
}

// The phone up and its start-up over.
inline void Up() {
    sms_fx::PhoneUp();
    if (!Idle()) ADD_FAILURE() << "the start-up did not end";
}

// The write requests (0x00) the SMS memory server got.
inline std::vector<Bytes> Writes() {
    std::vector<Bytes> w;
    for (const auto& r : sms_memory_peer_requests())
        if (r.key == (SMS_SRV_MEMORY_RESOURCE << 8 | 0x00)) w.push_back(r.bytes);
    return w;
}

// Waits until the SMS memory server got `count` write requests.
inline bool AwaitWrites(std::size_t count) {
    return kt::wait_until([count] { return Writes().size() >= count; }, sms_fx::kWaitMs);
}

// The delivery reports (0xC8D) SMS_TASK got.
inline std::vector<sms_fx::Primitive> Reports() { return sms_fx::PrimitivesOf(SMS_LL_REPORT_REQ); }

// Waits until `count` delivery reports came; the last one.
inline sms_fx::Primitive AwaitReport(std::size_t count) {
    if (!sms_fx::AwaitPrimitives(count, SMS_LL_REPORT_REQ)) {
        ADD_FAILURE() << "no delivery report " << count;
        return {};
    }
    return Reports().at(count - 1);
}

// The DELIVER-REPORT TPDU a report carries (its block: length byte first).
inline Bytes ReportTpdu(const sms_fx::Primitive& p) {
    if (p.first_null || p.first.empty()) return {};
    return Bytes(p.first.begin() + 1, p.first.begin() + 1 + std::min<std::size_t>(p.first[0], p.first.size() - 1));
}

// The message's sub-block of a write request (from byte 8) or an
// indication 0x04, 0x05 or a routed message 0x08 (from 8 and 4).
inline Bytes SubBlockAt(const Bytes& msg, std::size_t at) {
    if (msg.size() < at + 2) return {};
    return Bytes(msg.begin() + static_cast<long>(at),
                 msg.begin() + static_cast<long>(std::min<std::size_t>(msg.size(), at + msg[at + 1])));
}

// Writes a test file into the run's folder and names it on the
// simulation's short-message port; `raw` bytes for a name ending in "raw".
inline void TestFile(const std::string& name, const std::string& content) {
    const std::string path = sms_fx::Folder() + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    ASSERT_EQ(HWOutput(sms_sim_pp_port, static_cast<std::uint32_t>(path.size()), path.data()), SIM_OK);
}

inline std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace rxp

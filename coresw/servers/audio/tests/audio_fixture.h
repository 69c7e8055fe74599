// The audio server's core on recording ports: answers, indications, the
// messages to the accessory and energy servers, the running timers and
// every hardware call in order.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "audio_srv.h"

namespace audio_test {

using Bytes = std::vector<std::uint8_t>;

struct Log {
    std::vector<Bytes> replies;      // to the requester
    std::vector<void*> reply_to;
    std::vector<Bytes> indications;
    std::vector<Bytes> accessory, energy;
    std::vector<std::string> hw;     // "vol 9", "path 3", ...
    std::map<std::uint8_t, std::uint32_t> timers;  // running: user -> ticks started with
    std::vector<std::string> order;  // replies ("R<id>"), indications ("I<id>") and hardware in order
    int kept = 0, released = 0;
    bool fail_replies = false;
};
Log& log();

class AudioCore : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A request of resource 0x0B; its answer (the first reply), or empty.
    Bytes Request(const Bytes& b, void* sender = reinterpret_cast<void*>(0x1000));
    void Message(std::uint16_t key, const Bytes& b);
    void Fire(std::uint8_t user);
    void Clear();
    std::uint8_t Layer(std::uint8_t type);
    // Sets `attr` of `group` to `value` (plain set) from `layer`; the answer.
    Bytes Set(std::uint8_t layer, std::uint8_t group, std::uint8_t attr, std::uint16_t value, std::uint8_t op = 0);
    Bytes Get(std::uint8_t group, std::uint8_t attr);
    // The accessory state (0x1C2E) of a kind and variant with sub-blocks.
    void Accessory(std::uint8_t kind, std::uint8_t variant, const Bytes& blocks = {}, std::uint8_t count = 0);
    void TestState();
    std::uint16_t Value(std::uint8_t attribute) { return aud_server_view().value[attribute]; }
    bool Running(std::uint8_t user) { return log().timers.count(user) != 0; }
    std::uint32_t Ticks(std::uint8_t user) { return Running(user) ? log().timers[user] : 0; }
    // The hardware calls of one kind ("vol", "amp_vol", ...) in order.
    std::vector<int> Hw(const std::string& kind);
};

}  // namespace audio_test

// The WIM server outside any task: the server object with a test access
// layer behind it (statuses and pending answers as a test sets, the calls
// counted), requesters that record what reaches them and count the proxy
// duplicates taken and released, and a card delegate that records 0x8460.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "cm_connlayer.h"
#include "wim_fake_access.h"
#include "wim_request.h"

namespace wst {

using Bytes = std::vector<std::uint8_t>;

// A requester: its answers arrive through its proxy (the party itself; a
// duplicate is a block of its own standing for it).
struct Party {
    const OocClass* cls;
    Party* original;  // null on the party; the party on a duplicate
    bool local;
    int liveDuplicates;
    std::vector<Bytes> got;
};


class Fixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A message {0, id, rest...} of `size` payload bytes (at least the
    // listed ones), sent to the server with the key 0x71 << 8 | id.
    void Send(Party& from, std::uint8_t id, std::initializer_list<std::uint8_t> rest = {}, std::size_t size = 0,
              std::uint8_t transaction = 0x5A);
    void SendBytes(Party& from, std::uint16_t key, const Bytes& payload);
    // The last answer the party got (empty when none).
    static Bytes Last(const Party& p) { return p.got.empty() ? Bytes{} : p.got.back(); }

    void* server = nullptr;
    std::uint32_t blocksAtStart = 0;
    Party local{};
    Party remote{};
};

}  // namespace wst

// The SIM server with real service objects, on its own: the framework calls
// go to recording ports, the requester is a local proxy object that keeps its
// replies, the upper layer's requests go to recording fakes and the data
// cache is the real one, filled by the case. Every case builds the server
// afresh with the services it installs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cm_connlayer.h"
#include "sim_server.h"

namespace srvt {

using Bytes = std::vector<std::uint8_t>;

// An internal request the fakes of the upper layer took.
struct UplRequest {
    std::uint16_t id;
    std::string first, second;      // codes; number text and alpha bytes
    std::uint16_t index = 0;        // record index of the number requests
    std::uint16_t value = 0;        // 0x11EA
    std::uint8_t byte = 0;
};

extern std::vector<UplRequest> g_upl;
// The fakes' results: 1 sent (0 refused), and what the own-number read
// writes into its buffers.
extern int g_upl_result;
extern std::string g_msisdn_number;
extern Bytes g_msisdn_alpha;

// Phone memory blocks in use.
std::uint32_t LiveBlocks();

// The requester: a proxy object that keeps its replies and counts the
// references taken of it.
struct Requester {
    ConnLayer cl;
    std::vector<Bytes>* replies;
    int references;
};

class SrvTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The server built again (its services as installed).
    void Create();
    // The server in state 8 with sending enabled and its first event done.
    void Ready();
    // A request on resource 9. The block holds 0xEE after the payload, so
    // that a read past the payload's length shows.
    void Request(const Bytes& b);
    void Message(std::uint8_t resource, const Bytes& b);
    void Event(std::uint16_t id, OocWord a1 = 0, OocWord a2 = 0);
    // The first reply, taken; empty when none.
    Bytes NextReply();
    std::vector<Bytes> Indications();

    SIM_Server* server = nullptr;
    std::vector<Bytes> replies;
    Requester requester{};
};

// The data cache emptied.
void CacheClear();

}  // namespace srvt

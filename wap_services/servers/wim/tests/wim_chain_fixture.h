// The WIM server outside any task on the phone store, for the certificate
// read and the chain verification: requesters on this device and on
// another record what reaches them; the phone's clock stands at
// 2027-01-01 12:00:00; certificates are made at test time
// (make_chain_certs.py, once per program); phone memory blocks are counted.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "wim_msg.h"

namespace wim_chain_test {

using Bytes = std::vector<std::uint8_t>;

// The certificates of make_chain_certs.py by name.
const Bytes& Cert(const std::string& name);
// The phone clock's seconds at 2027-01-01 12:00:00, and that time relative
// to 2050-01-01 (the certificate library's epoch).
std::uint32_t PhoneNow();
std::int32_t Rel2050(int year, int month = 1, int day = 1, int hour = 0);
std::uint32_t LiveBlocks();
std::uint8_t* Block(const Bytes& bytes);

struct Party {
    const OocClass* cls;
    Party* original;
    bool local;
    int liveDuplicates;
    std::vector<Bytes> got;
};
extern const OocClass kPartyClass;

// A sub-block of a 0x21 answer.
struct Sub {
    std::uint16_t id;
    Bytes data;  // after the 4-byte head
};
// A 0x21 answer taken apart; the objects, key and reference it carries are
// released when it goes.
struct Verified {
    WimCertVerifyResp head{};
    std::vector<Sub> blocks;
    Bytes rootReference;
    std::vector<void*> objects;  // certificate objects of 0xFF06 blocks, in order
    void* key = nullptr;
    bool ok = false;
    ~Verified();
};

class WimChain : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    template <class T>
    void Send(Party& from, const T& message) {
        std::uint8_t* m = CM_KMFMes_Alloc(sizeof(T));
        std::memcpy(m, &message, sizeof(T));
        ooc_send(server, CL_MESSAGE_IN, ooc_ptr(&from), ooc_ptr(m), 0x7100u | m[1]);
    }
    void SendBytes(Party& from, const Bytes& bytes);
    template <class T>
    static T Message(std::uint8_t id, std::uint8_t transaction = 0x5A) {
        T m{};
        m.transaction = transaction;
        m.id = id;
        return m;
    }
    static Bytes Last(const Party& p) { return p.got.empty() ? Bytes{} : p.got.back(); }

    // Saves a CA (flags 0; X.509 unless the type says WTLS) through 0x18;
    // the 0x19 status.
    int SaveRoot(const Bytes& certificate, std::uint8_t type = 1);
    // The kind-1 references of the store's list (0x14), in order.
    std::vector<Bytes> Stored();
    // Sends a 0x20 and takes its answer apart into `out`.
    void Verify(Verified* out, const Bytes& chain, std::uint8_t format = WIM_CHAIN_FORMAT_LIST,
                std::uint8_t flags = 0, const Bytes* trusted = nullptr, std::uint8_t operationId = 0x44);
    // The chain in format 5: three bytes ahead of each certificate.
    static Bytes List(const std::vector<Bytes>& certificates);

    void* server = nullptr;
    std::uint32_t blocksAtStart = 0;
    Party local{};
    Party remote{};
};

}  // namespace wim_chain_test

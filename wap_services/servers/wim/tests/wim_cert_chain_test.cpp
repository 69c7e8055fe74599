// Chain verification (0x20) and certificate read (0x1E) through the WIM
// server on the phone store, with certificates made at test time and
// checked by the real certificate library.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "cert.h"
#include "time_msg.h"
#include "time_srv.h"
#include "wim_cert_chain.h"
#include "wim_chain_fixture.h"
#include "wim_pemba.h"

namespace wim_chain_test {

namespace {

struct ChainCase {
    const char* what;
    std::vector<const char*> chain;
    bool rootStored;
    int result;
    int index;
};

// The chains against the stored root (or none stored): the result and the
// index it names; [3] is 0 in every case.
TEST_F(WimChain, ChainsAgainstTheStoredRoot) {
    const ChainCase cases[] = {
        {"leaf, intermediate, root", {"leaf", "inter", "root"}, true, 0, 0},
        {"intermediate, root", {"inter", "root"}, true, 0, 0},
        {"the root alone", {"root"}, true, 0, 0},
        {"leaf, intermediate: the root from the store", {"leaf", "inter"}, true, 0, 0},
        {"an expired leaf", {"expired", "inter", "root"}, true, 28, 0},
        {"a wrong issuer before an expired certificate", {"leaf", "other", "oldca"}, true, 21, 1},
        {"an end-entity certificate as issuer", {"under", "eemid", "root"}, true, 21, 1},
        {"no root stored", {"leaf", "inter", "root"}, false, 8, 2},
        {"an expired leaf, no root stored", {"expired", "inter", "root"}, false, 8, 2},
    };
    bool stored = false;
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rootStored && !stored) {
            ASSERT_EQ(SaveRoot(Cert("root")), 0);
            stored = true;
        }
        if (!c.rootStored && stored) {
            Send(local, Message<WimStatusResp>(WIM_STORE_CLEAR_REQ));
            stored = false;
        }
        std::vector<Bytes> chain;
        for (const char* name : c.chain) chain.push_back(Cert(name));
        Verified v;
        Verify(&v, List(chain));
        ASSERT_TRUE(v.ok);
        EXPECT_EQ(v.head.operationId, 0x44);
        EXPECT_EQ(v.head.status, 0);
        EXPECT_EQ(v.head.result, c.result);
        EXPECT_EQ(v.head.index, c.index);
        EXPECT_EQ(v.head.blocks, 0);
        if (c.result == 0) {
            ASSERT_EQ(v.rootReference.size(), WIM_REFERENCE_SIZE) << "the root's reference";
            EXPECT_EQ(v.rootReference, Stored().at(0));
        }
    }
}

// The answer's times: the latest not-before and the earliest not-after of
// the chain and the root checked (here the leaf's 2026 and 2030).
TEST_F(WimChain, TheTimesCoverTheChainAndTheRoot) {
    ASSERT_EQ(SaveRoot(Cert("root")), 0);
    Verified v;
    Verify(&v, List({Cert("leaf"), Cert("inter")}));
    EXPECT_EQ(static_cast<std::int32_t>(wim_be32(v.head.notBefore)), Rel2050(2026));
    EXPECT_EQ(static_cast<std::int32_t>(wim_be32(v.head.notAfter)), Rel2050(2030));
    // The expired one ends first.
    Verified e;
    Verify(&e, List({Cert("expired"), Cert("inter")}));
    EXPECT_EQ(static_cast<std::int32_t>(wim_be32(e.head.notBefore)), Rel2050(2025));
    EXPECT_EQ(static_cast<std::int32_t>(wim_be32(e.head.notAfter)), Rel2050(2026, 12, 31, 12));
}

// A self-signed certificate given as the trusted one for a chain of itself;
// a trusted certificate that did not issue the chain's top gives 21 at the
// chain's length.
TEST_F(WimChain, AGivenTrustedCertificate) {
    const Bytes self = Cert("self");
    Verified v;
    Verify(&v, self, WIM_CHAIN_FORMAT_X509, 0, &self);
    EXPECT_EQ(v.head.status, 0);
    EXPECT_EQ(v.head.result, 0);
    EXPECT_EQ(v.head.index, 0);
    EXPECT_TRUE(v.rootReference.empty()) << "a given root has no reference";
    Verified w;
    const Bytes other = Cert("other");
    Verify(&w, List({Cert("leaf"), Cert("inter")}), WIM_CHAIN_FORMAT_LIST, 0, &other);
    EXPECT_EQ(w.head.result, 21);
    EXPECT_EQ(w.head.index, 2);
}

// A version-1 root (it has no extensions to declare itself an authority)
// is taken as the issuer of the certificates it signed; a certificate that
// did not sign the one below it breaks the chain there.
TEST_F(WimChain, AVersion1RootIssues) {
    // openssl made them from the host's time on: the phone's clock an hour
    // later.
    time_srv_clock_record.date =
        static_cast<std::uint32_t>(static_cast<std::int64_t>(std::time(nullptr)) + 3600 - WIM_PEMBA_EPOCH_OFFSET);
    ASSERT_EQ(SaveRoot(Cert("v1root")), 0);
    Verified v;
    Verify(&v, List({Cert("v1leaf"), Cert("v1root")}));
    EXPECT_EQ(v.head.result, 0);
    EXPECT_EQ(v.head.index, 0);
    Verified w;
    Verify(&w, List({Cert("v1leaf"), Cert("v1leaf")}));
    EXPECT_EQ(w.head.result, 21) << "the leaf did not issue itself";
    EXPECT_EQ(w.head.index, 1);
}

// WTLS chains: one of two certificates (format 2 reads the first issuer
// too), and a tagged list whose format byte 1 reads WTLS, against the
// stored WTLS root.
TEST_F(WimChain, WtlsChains) {
    ASSERT_EQ(SaveRoot(Cert("wtlsroot"), CERT_TYPE_WTLS), 0);
    const Bytes leaf = Cert("wtlsleaf"), root = Cert("wtlsroot");
    Bytes two = leaf;
    two.insert(two.end(), root.begin(), root.end());
    Bytes tagged{1};
    tagged.insert(tagged.end(), leaf.begin(), leaf.end());
    for (const auto& [format, data] : {std::pair{std::uint8_t{WIM_CHAIN_FORMAT_WTLS}, two},
                                       std::pair{std::uint8_t{WIM_CHAIN_FORMAT_TAGGED}, tagged}}) {
        SCOPED_TRACE(int(format));
        Verified v;
        Verify(&v, data, format, WIM_CHAIN_FLAG_OBJECTS);
        EXPECT_EQ(v.head.result, 0);
        EXPECT_EQ(v.head.index, 0);
        EXPECT_EQ(v.objects.size(), format == WIM_CHAIN_FORMAT_WTLS ? 2u : 1u);
        EXPECT_EQ(static_cast<std::int32_t>(wim_be32(v.head.notAfter)), Rel2050(2030));
    }
}

// Sixteen certificates are read; the seventeenth stops the chain with 15 at
// index 16.
TEST_F(WimChain, SeventeenCertificatesStopAtIndex16) {
    ASSERT_EQ(SaveRoot(Cert("root")), 0);
    for (int n : {16, 17}) {
        SCOPED_TRACE(n);
        Verified v;
        Verify(&v, List(std::vector<Bytes>(static_cast<std::size_t>(n), Cert("root"))), WIM_CHAIN_FORMAT_LIST,
               WIM_CHAIN_FLAG_OBJECTS);
        EXPECT_EQ(v.head.result, n == 16 ? 0 : 15);
        EXPECT_EQ(v.head.index, n == 16 ? 0 : 16);
        EXPECT_EQ(v.objects.size(), 16u);
    }
}

// What the flags ask for: the key of the first certificate, the positions
// of every certificate in the data, the objects and the root; the objects
// are the chain's certificates in order, the root the stored one.
TEST_F(WimChain, TheFlagsSubBlocks) {
    ASSERT_EQ(SaveRoot(Cert("root")), 0);
    const Bytes leaf = Cert("leaf"), inter = Cert("inter");
    Verified v;
    Verify(&v, List({leaf, inter}), WIM_CHAIN_FORMAT_LIST,
           WIM_CHAIN_FLAG_KEY | WIM_CHAIN_FLAG_POSITIONS | WIM_CHAIN_FLAG_OBJECTS | WIM_CHAIN_FLAG_ROOT);
    EXPECT_EQ(v.head.result, 0);
    ASSERT_EQ(v.blocks.size(), 5u);
    EXPECT_EQ(v.blocks[0].id, WIM_CHAIN_BLOCK_KEY);
    EXPECT_NE(v.key, nullptr);
    EXPECT_EQ(v.blocks[1].id, WIM_CHAIN_BLOCK_POSITIONS);
    const auto start2 = static_cast<std::uint16_t>(3 + leaf.size() + 3);
    Bytes positions{0, 4, 0, 3};
    positions.push_back(static_cast<std::uint8_t>((3 + leaf.size()) >> 8));
    positions.push_back(static_cast<std::uint8_t>(3 + leaf.size()));
    positions.push_back(static_cast<std::uint8_t>(start2 >> 8));
    positions.push_back(static_cast<std::uint8_t>(start2));
    positions.push_back(static_cast<std::uint8_t>((start2 + inter.size()) >> 8));
    positions.push_back(static_cast<std::uint8_t>(start2 + inter.size()));
    positions.insert(positions.end(), {0, 0});
    EXPECT_EQ(v.blocks[1].data, positions);
    ASSERT_EQ(v.objects.size(), 3u);
    const Bytes* expected[] = {&leaf, &inter, &Cert("root")};
    for (std::size_t i = 0; i < 3; ++i) {
        std::uint16_t index = 0;
        std::memcpy(&index, v.blocks[2 + i].data.data(), 2);
        EXPECT_EQ(index, i);
        auto* cert = static_cast<CertObject*>(v.objects[i]);
        // Each object is made from the data from its start on: its
        // certificate is the first cert_length_get bytes.
        std::uint16_t length = 0;
        std::uint8_t* bytes = nullptr;
        ASSERT_EQ(cert_encoding_get(cert, &length, &bytes), CERT_OK);
        ASSERT_EQ(cert_length_get(cert), expected[i]->size()) << i;
        ASSERT_GE(length, expected[i]->size()) << i;
        EXPECT_EQ(Bytes(bytes, bytes + expected[i]->size()), *expected[i]) << i;
        cert_buf_free(&bytes);
    }
}

// The formats: a tagged list (format byte 2 reads X.509), format 5 whose
// last entry has fewer than 4 bytes left (the list ends there), format 1
// with one certificate and what follows it ignored past the first issuer,
// and data that is no certificate (15 at index 0).
TEST_F(WimChain, ChainFormats) {
    ASSERT_EQ(SaveRoot(Cert("root")), 0);
    const Bytes leaf = Cert("leaf"), inter = Cert("inter");
    struct FormatCase {
        const char* what;
        std::uint8_t format;
        Bytes data;
        int result, index;
        std::size_t certificates;
    };
    Bytes tagged{2};
    tagged.insert(tagged.end(), leaf.begin(), leaf.end());
    tagged.push_back(2);
    tagged.insert(tagged.end(), inter.begin(), inter.end());
    Bytes shortTail = List({leaf, inter});
    shortTail.insert(shortTail.end(), {9, 9, 9});
    Bytes x509 = leaf;
    x509.insert(x509.end(), inter.begin(), inter.end());
    x509.insert(x509.end(), Cert("other").begin(), Cert("other").end());
    const FormatCase cases[] = {
        {"tagged", WIM_CHAIN_FORMAT_TAGGED, tagged, 0, 0, 2},
        {"format 5, a short last entry", WIM_CHAIN_FORMAT_LIST, shortTail, 0, 0, 2},
        {"format 1 reads two", WIM_CHAIN_FORMAT_X509, x509, 0, 0, 2},
        {"format 3 reads nothing", WIM_CHAIN_FORMAT_TYPE3, leaf, 15, 0, 0},
        {"no certificate", WIM_CHAIN_FORMAT_LIST, Bytes{1, 2, 3, 0x30, 0x03, 1, 2, 3}, 15, 0, 0},
        {"a certificate cut short", WIM_CHAIN_FORMAT_X509, Bytes(leaf.begin(), leaf.end() - 10), 15, 0, 0},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.what);
        Verified v;
        Verify(&v, c.data, c.format, WIM_CHAIN_FLAG_OBJECTS);
        EXPECT_EQ(v.head.result, c.result);
        EXPECT_EQ(v.head.index, c.index);
        EXPECT_EQ(v.objects.size(), c.certificates);
    }
}

// A requester on another device gets 255 in [3]; its pointers are not
// touched.
TEST_F(WimChain, RemoteVerifyAndReadAreNotServed) {
    auto m = Message<WimCertVerifyReq>(WIM_CERT_VERIFY_REQ);
    m.operationId = 9;
    m.chain = reinterpret_cast<std::uint8_t*>(0x1234);
    m.trusted = reinterpret_cast<std::uint8_t*>(0x5678);
    Send(remote, m);
    ASSERT_EQ(Last(remote).size(), WIM_CERT_VERIFY_HEAD_BYTES);
    EXPECT_EQ(Last(remote)[2], 9);
    EXPECT_EQ(Last(remote)[3], 255);
    auto r = Message<WimCertReadReq>(WIM_CERT_READ_REQ);
    r.reference = reinterpret_cast<std::uint8_t*>(0x9ABC);
    Send(remote, r);
    EXPECT_EQ(Last(remote), (Bytes{0x5A, WIM_CERT_READ_RESP, 255, 0}));
}

// 0x1E: a stored certificate as a certificate object; a reference of an
// unknown kind or of a record no index names fails with the 4-byte answer.
TEST_F(WimChain, CertificateRead) {
    ASSERT_EQ(SaveRoot(Cert("root")), 0);
    const std::vector<Bytes> stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    auto r = Message<WimCertReadReq>(WIM_CERT_READ_REQ);
    r.reference = Block(stored[0]);
    Send(local, r);
    WimCertReadResp answer{};
    ASSERT_EQ(Last(local).size(), sizeof answer);
    std::memcpy(&answer, Last(local).data(), sizeof answer);
    EXPECT_EQ(answer.status, 0);
    EXPECT_EQ(answer.blocks, 1);
    EXPECT_EQ(wim_be16(answer.blockId), WIM_CHAIN_BLOCK_OBJECT);
    EXPECT_EQ(wim_be16(answer.blockLength), sizeof answer - 4);
    auto* cert = static_cast<CertObject*>(answer.certificate);
    ASSERT_NE(cert, nullptr);
    EXPECT_EQ(cert_length_get(cert), Cert("root").size());
    cert_release(&cert);

    Bytes unknown(WIM_REFERENCE_SIZE, 3);
    Bytes missing = stored[0];
    missing[3] = static_cast<std::uint8_t>(missing[3] + 1);
    for (const auto& [reference, status] : {std::pair{unknown, 7}, std::pair{missing, 16}}) {
        auto f = Message<WimCertReadReq>(WIM_CERT_READ_REQ);
        f.reference = Block(reference);
        Send(local, f);
        EXPECT_EQ(Last(local), (Bytes{0x5A, WIM_CERT_READ_RESP, static_cast<std::uint8_t>(status), 0}));
    }
}

// The rules that keep a status: the chain's by rank (28 and 29 lowest,
// then 8, 15 and 30, 32, 21), a ranked status giving way only to a higher
// one; the roots' by their order; the answer's choice between the two.
TEST(WimChainRules, TheStatusesKeptAndReported) {
    struct ReportCase {
        std::uint8_t first, then;
        std::uint8_t kept, index;
    } const reports[] = {
        {28, 21, 21, 1}, {21, 28, 21, 0}, {8, 15, 15, 1}, {15, 30, 15, 0}, {32, 21, 21, 1},
        {21, 32, 21, 0}, {29, 8, 8, 1},   {8, 29, 8, 0},   {12, 28, 28, 1}, {28, 12, 28, 0},
    };
    for (const ReportCase& c : reports) {
        WimChainState* s = wim_chain_state_new(WIM_CHAIN_FORMAT_LIST, 0, nullptr, 0);
        ASSERT_NE(s, nullptr);
        wim_chain_report(s, c.first, 0);
        wim_chain_report(s, 0, 5);  // 0 never replaces
        wim_chain_report(s, c.then, 1);
        EXPECT_EQ(s->chainStatus, c.kept) << int(c.first) << " then " << int(c.then);
        EXPECT_EQ(s->index, c.index) << int(c.first) << " then " << int(c.then);
        wim_chain_state_free(s);
    }
    struct RootCase {
        std::uint8_t from;
        std::vector<std::uint8_t> replacedBy;
    } const roots[] = {
        {8, {0, 8, 12, 15, 21, 28, 29, 32}}, {15, {21, 32, 28, 29, 0}}, {21, {32, 28, 29, 0}},
        {32, {28, 29, 0}}, {28, {0}}, {29, {0}}, {0, {}}, {12, {0, 8, 12, 15, 21, 28, 29, 30, 32}},
    };
    for (const RootCase& c : roots)
        for (std::uint8_t s : {0, 8, 12, 15, 21, 28, 29, 30, 32}) {
            const bool expected = std::find(c.replacedBy.begin(), c.replacedBy.end(), s) != c.replacedBy.end();
            EXPECT_EQ(wim_chain_root_replaces(c.from, s), expected) << int(c.from) << " by " << int(s);
        }
    struct ResultCase {
        std::uint8_t root, chain;
        std::uint8_t result, index;
    } const results[] = {
        {8, 0, 8, 3},   {15, 28, 15, 3}, {21, 29, 21, 3}, {32, 0, 32, 3}, {28, 0, 28, 3},
        {29, 28, 28, 1}, {0, 28, 28, 1}, {8, 21, 21, 1},  {0, 0, 0, 1},
    };
    for (const ResultCase& c : results) {
        WimChainState* s = wim_chain_state_new(WIM_CHAIN_FORMAT_LIST, 0, nullptr, 0);
        s->count = 6;
        s->rootStatus = c.root;
        s->chainStatus = c.chain;
        s->index = 1;
        std::uint8_t result = 255, index = 255;
        wim_chain_result(s, &result, &index);
        EXPECT_EQ(result, c.result) << int(c.root) << "/" << int(c.chain);
        EXPECT_EQ(index, c.index) << int(c.root) << "/" << int(c.chain);
        wim_chain_state_free(s);
    }
}

}  // namespace

}  // namespace wim_chain_test

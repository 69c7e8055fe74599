// The WIM server's request framework, its classification of messages, the
// common messages and the TLS request handlers, with a test access layer
// behind the server.
#include <gtest/gtest.h>

#include <cstring>

#include "kmf_msg.h"
#include "wim_msg.h"
#include "wim_pemba.h"
#include "wim_request_internal.h"
#include "wim_server.h"
#include "wim_server_fixture.h"

namespace {

using wst::Bytes;
using wst::core;
using Calls = std::vector<std::string>;

// The three fixtures add nothing of their own; they group the tests by subject, and each test
// still gets its own server from SetUp.
class WimFramework : public wst::Fixture {};
class WimMessages : public wst::Fixture {};
class WimTlsHandlers : public wst::Fixture {};

// A request of the generic class queued by hand, with a handle.
WIMRequest* Queued(void* server, std::uint8_t handle) {
    // Bytes 2 and 3 stay unset because these requests are looked up and never handled. The
    // requester is null, so no answer can be expected from them. Once appended, a request is left
    // to the server's stop unless the test destroys it.
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    m[0] = 1;
    m[1] = WIM_RANDOM_REQ;
    WIMRequest* r = wim_request_new(WimRequestKind::Generic, m, 4, server, nullptr);
    wim_request_handle_set(r, handle);
    wim_list_append(wim_server_queue(), &r->node);
    return r;
}

// Grows the payload with zeros up to the end of the pointer, so a 4-byte request with a pointer at
// 8 becomes 16 bytes where pointers take 8. The pointer is stored in the host's own byte order, as
// server and test share one address space.
void PutPointer(Bytes& payload, std::size_t at, const void* p) {
    if (payload.size() < at + sizeof p) payload.resize(at + sizeof p, 0);
    std::memcpy(payload.data() + at, &p, sizeof p);
}

// Handles need not be unique in the queue: b and c both carry 0, and the search returns whichever
// was queued earlier. Handle 0 is an ordinary value here, unlike operation id 0, which never
// matches.
TEST_F(WimFramework, HandlesFindTheFirstQueuedRequestAndHandleZeroIsFound) {
    WIMRequest* a = Queued(server, 255);
    WIMRequest* b = Queued(server, 0);
    WIMRequest* c = Queued(server, 0);
    EXPECT_EQ(wim_request_find(255), a);
    EXPECT_EQ(wim_request_find(0), b);
    EXPECT_EQ(wim_request_find(1), nullptr);
    EXPECT_EQ(wim_list_first(wim_server_queue()), &a->node);
    EXPECT_EQ(a->node.ops->first(&c->node), &a->node);  // stops at the list
    // Destroying b also unlinks it, so c becomes the first match for 0 and a and c must point at
    // each other afterwards.
    wim_request_destroy(b);
    EXPECT_EQ(wim_request_find(0), c);
    EXPECT_EQ(a->node.next, &c->node);
    EXPECT_EQ(c->node.previous, &a->node);
    EXPECT_EQ(wim_request_queue_count(), 2u);
}

// The counter starts at 0 but 0 is never handed out: after 255 the next id is 1, so a byte-wide
// counter must skip one value on overflow.
TEST_F(WimFramework, TransferIdsRunFromOneAndWrapPast255ToOne) {
    WIMPendingList* pending = wim_server_pending();
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->transferCounter, 0);
    for (unsigned i = 1; i <= 255; ++i) ASSERT_EQ(wim_pending_transfer_id_next(pending), i);
    EXPECT_EQ(wim_pending_transfer_id_next(pending), 1);
    EXPECT_EQ(wim_pending_transfer_id_next(pending), 2);
}

// The whole 16-bit key decides the class, not just the id in its low byte: 0x7102 is a Context
// request while 0x7202 is Generic. Neighbouring ids can differ too, as 0x7145 is ContextRelease
// and 0x7146 falls back to Generic.
TEST_F(WimFramework, EachKeyMakesItsClass) {
    struct Row {
        std::uint16_t key;
        WimRequestKind kind;
    };
    const Row rows[] = {
        {0x7102, WimRequestKind::Context},        {0x7104, WimRequestKind::Context},
        {0x7116, WimRequestKind::Context},        {0x7131, WimRequestKind::Context},
        {0x7139, WimRequestKind::Context},        {0x713B, WimRequestKind::Context},
        {0x713D, WimRequestKind::Context},        {0x713F, WimRequestKind::Context},
        {0x7141, WimRequestKind::Context},        {0x7143, WimRequestKind::Context},
        {0x7118, WimRequestKind::CertSave},       {0x711E, WimRequestKind::CertRead},
        {0x7120, WimRequestKind::CertVerify},     {0x7145, WimRequestKind::ContextRelease},
        {0x7100, WimRequestKind::Generic},        {0x7133, WimRequestKind::Generic},
        {0x7146, WimRequestKind::Generic},        {0x711A, WimRequestKind::Generic},
        {0x3001, WimRequestKind::Generic},        {0x7202, WimRequestKind::Generic},
    };
    for (const Row& row : rows) EXPECT_EQ(wim_request_kind_for(row.key), row.kind) << std::hex << row.key;
}

// This match decides whether a release has to wait, so it must be false for a Generic request even
// when the id is equal, and false for id 0 even when the context's own id is 0.
TEST_F(WimFramework, OnlyAContextRequestMatchesItsNonZeroOperationId) {
    std::uint8_t* m = CM_KMFMes_Alloc(3);
    WIMRequest* context = wim_request_new(WimRequestKind::Context, m, 3, server, nullptr);
    wim_request_operation_id_set(context, 2);
    std::uint8_t* n = CM_KMFMes_Alloc(3);
    WIMRequest* generic = wim_request_new(WimRequestKind::Generic, n, 3, server, nullptr);
    wim_request_operation_id_set(generic, 2);
    EXPECT_TRUE(wim_request_matches(context, 2));
    EXPECT_FALSE(wim_request_matches(context, 3));
    EXPECT_FALSE(wim_request_matches(generic, 2));
    wim_request_operation_id_set(context, 0);
    EXPECT_FALSE(wim_request_matches(context, 0));
    // Neither request was put in the queue, so the server's stop would not reach them and the test
    // has to destroy both itself.
    wim_request_destroy(context);
    wim_request_destroy(generic);
}

TEST_F(WimFramework, AResponseIdOrAnUnservedIdIsNotIdentified) {
    for (std::uint8_t id : {0x01, 0x2C, 0x1A, 0x1C, 0x1E, 0x20, 0x49, 0xEF}) {
        // The bytes 7 and 8 are not echoed: id 0x2C gives 5A F0 01 2C and then four zeros. The
        // transaction is kept so that the sender can pair the answer with its request.
        Send(local, id, {7, 8});
        ASSERT_EQ(local.got.size(), 1u) << int(id);
        EXPECT_EQ(Last(local), (Bytes{0x5A, 0xF0, 0x01, id, 0, 0, 0, 0})) << int(id);
        local.got.clear();
    }
    EXPECT_EQ(wim_request_queue_count(), 0u);
}

// The stop has two stages. CL_DEACTIVATE tells the access layer and the card delegate to stop but
// keeps the queue, and only WIM_EV_DELEG_CLOSED drops the requests and gives back the requesters'
// duplicates. TearDown sends both events again, so the server must accept them after it has
// already stopped.
TEST_F(WimFramework, AStopWhileRequestsWaitSendsNoRepliesAndReleasesEverything) {
    Send(local, WIM_TLS_CLIENTKEYEXCH_GET_REQ, {2}, 16, 1);
    Send(local, WIM_TLS_FINISHED_GET_REQ, {2, 1}, 24, 2);
    Send(local, WIM_TLS_KEYS_GET_REQ, {2}, 14, 3);
    // Context 5 has no request pending, so this release does not join the three on context 2 and
    // the queue count stays at 3.
    Send(remote, WIM_TLS_CONTEXT_RELEASE_REQ, {5, 0}, 4, 4);  // answered at once
    ASSERT_EQ(remote.got.size(), 1u);
    EXPECT_EQ(wim_request_queue_count(), 3u);
    EXPECT_EQ(local.liveDuplicates, 3);
    ooc_send0(server, CL_DEACTIVATE);
    EXPECT_EQ(core().deleg8460, 1);
    EXPECT_EQ(core().calls.back(), "stop");
    EXPECT_EQ(wim_request_queue_count(), 3u);  // until the delegate has closed
    ooc_send0(server, WIM_EV_DELEG_CLOSED);
    EXPECT_EQ(wim_server_queue(), nullptr);
    EXPECT_EQ(wim_server_pending(), nullptr);
    EXPECT_EQ(wim_server_card_deleg(), nullptr);
    EXPECT_TRUE(local.got.empty());
    EXPECT_EQ(local.liveDuplicates, 0);
    // A callback for a dropped request finds nothing.
    EXPECT_EQ(wim_request_find(core().lastHandles.back()), nullptr);
    // Messages after the stop are dropped.
    Send(local, WIM_RANDOM_REQ, {0, 4});
    EXPECT_TRUE(local.got.empty());
}

TEST_F(WimFramework, CardEventsReachTheAccessLayer) {
    ooc_send(server, WIM_EV_CARD_CHANNEL, 0, 3, 0);
    ooc_send(server, WIM_EV_CARD_RESPONSE, 0, 1 << 16, 2);
    // Comparing the whole list proves one call for each event, in the order sent, with nothing
    // extra.
    EXPECT_EQ(core().calls, (Calls{"card_channel", "card_response"}));
}

// ---- The message set ----

TEST_F(WimMessages, RandomOfZeroBytesIsFiveBytesWithoutACoreCall) {
    // An answer is the transaction, 0x34, the requested count in two bytes, the random bytes and
    // one closing zero, so its length is the count plus 5. A count of 0 therefore gives 5 bytes.
    Send(local, WIM_RANDOM_REQ, {0, 0});
    EXPECT_EQ(Last(local), (Bytes{0x5A, 0x34, 0, 0, 0}));
    // Has to be checked before the next Send, which does ask for bytes and would add a call.
    EXPECT_TRUE(core().calls.empty());
    Send(remote, WIM_RANDOM_REQ, {0, 3});  // unchecked: a remote requester gets bytes too
    EXPECT_EQ(Last(remote), (Bytes{0x5A, 0x34, 0, 3, 0xA0, 0xA1, 0xA2, 0}));
    // The answer has no status field: after the failure it still reports a count of 2, and the
    // requester sees two zero bytes in place of random ones.
    core().status = 16;  // a failure leaves the bytes 0
    Send(local, WIM_RANDOM_REQ, {0, 2});
    EXPECT_EQ(Last(local), (Bytes{0x5A, 0x34, 0, 2, 0, 0, 0}));
}

// In the 0xF0 answers with subtype 1, byte 3 names the refused id and byte 5 repeats one request
// byte. For 0xF0 and 0xF1 that is byte 2. For 0xF2 followed by two more 0xF2 bytes it is byte 4,
// and the answer's byte 4 becomes 2. For 0xF3 nothing is repeated. A byte the request is too short
// to hold reads as 0.
TEST_F(WimMessages, CommonMessages) {
    struct Row {
        Bytes request;
        Bytes answer;
    };
    const Row rows[] = {
        {{9, 0xF0, 7}, {9, 0xF0, 1, 0xF0, 0, 7, 0, 0}},
        {{9, 0xF0, 0x13}, {9, 0xF0, 1, 0xF0, 0, 0x13, 0, 0}},
        {{9, 0xF1, 0x44}, {9, 0xF0, 1, 0xF1, 0, 0x44, 0, 0}},
        {{9, 0xF2, 0xF2, 0xF2, 0x07}, {9, 0xF0, 1, 0xF2, 2, 0x07, 0, 0}},
        {{9, 0xF2, 0xF2, 0xF2}, {9, 0xF0, 1, 0xF2, 2, 0, 0, 0}},
        {{9, 0xF2, 0x05}, {9, 0xF0, 1, 0xF2, 0, 0x05, 0, 0}},
        {{9, 0xF3, 0x05}, {9, 0xF0, 1, 0xF3, 0, 0, 0, 0}},
        {{9, 0xF0, 0x12}, {9, 0xF0, 0x13, 4, 0, 0, 0, 0}},
        {{9, 0xF0}, {9, 0xF0, 1, 0xF0, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        // The key is built from the request's own id, so the key and byte 1 of the payload agree
        // in each row.
        SendBytes(local, static_cast<std::uint16_t>(0x7100 | row.request[1]), row.request);
        EXPECT_EQ(Last(local), row.answer) << testing::PrintToString(row.request);
    }
    // A service-not-identified answer sent to the server is dropped.
    local.got.clear();
    SendBytes(local, 0x71F0, {9, 0xF0, 1, 0x33});
    EXPECT_TRUE(local.got.empty());

    SendBytes(local, 0x71F0, {3, 0xF0, 2});
    const Bytes version = Last(local);
    // The version answer has a fixed size, and the part its text does not fill must be zero and
    // not left over from the block's earlier use.
    ASSERT_EQ(version.size(), 137u);
    EXPECT_EQ(Bytes(version.begin(), version.begin() + 10), (Bytes{3, 0xF0, 3, 1, 1, 2, 2, 8, 7, 50}));
    EXPECT_NE(version[10], 0);
    for (std::size_t i = 60; i < 137; ++i) EXPECT_EQ(version[i], 0) << i;
    EXPECT_EQ(wim_request_queue_count(), 0u);
}

// ---- TLS handlers ----

TEST_F(WimTlsHandlers, CapabilityRowsInListOrder) {
    // Each row takes 12 bytes and begins with that length as a 32-bit number, so two rows after
    // the 4-byte head make 28 bytes. The row {0x00, 0x05, 3} puts its values in bytes 4, 5 and 7
    // of its own 12.
    core().rows = {{0x00, 0x05, 3}, {0x00, 0x2F, 2}};
    Send(remote, WIM_TLS_CAPABILITY_REQ, {0, 3});  // unchecked
    EXPECT_EQ(Last(remote), (Bytes{0x5A, 0x36, 0, 2,                      //
                                   0, 0, 0, 12, 0x00, 0x05, 0, 3, 0, 0, 0, 0,  //
                                   0, 0, 0, 12, 0x00, 0x2F, 0, 2, 0, 0, 0, 0}));
    core().rows.clear();
    core().status = 7;
    Send(local, WIM_TLS_CAPABILITY_REQ, {0, 3});
    // On failure the status 7 moves into byte 2, the row count is 0 and the answer ends after the
    // head.
    EXPECT_EQ(Last(local), (Bytes{0x5A, 0x36, 7, 0}));
}

TEST_F(WimTlsHandlers, ContextAndSessionSet) {
    Send(local, WIM_TLS_CONTEXT_REQ, {2, 0, 0, 0, 0, 0, 0, 0, 0x1C, 0x20});
    EXPECT_EQ(Last(local), (Bytes{0x5A, 0x38, 2, 0}));

    // Two sub-blocks of 32-byte randoms.
    Bytes s{0x5A, 0x39, 2, 2, 0x00, 0x2F, 0, 1, 0, 0, 0x1C, 0x20, 0, 0, 0, 2};
    // Each sub-block is a 6-byte head and 32 bytes of data. The 38 in the head covers both and the
    // 32 covers the data alone, so the request is 16 + 2 * 38 = 92 bytes long. The client's bytes
    // run from 0 and the server's from 0x40, which would reveal swapped randoms.
    for (int side = 0; side < 2; ++side) {
        const Bytes head{0, 1, 0, 38, 0, 32};
        s.insert(s.end(), head.begin(), head.end());
        for (int i = 0; i < 32; ++i) s.push_back(static_cast<std::uint8_t>(side * 0x40 + i));
    }
    SendBytes(local, 0x7139, s);
    // The last four bytes carry a value only on success; the refused requests below leave them 0
    // and put 12 in byte 3.
    EXPECT_EQ(Last(local), (Bytes{0x5A, 0x3A, 2, 0, 1, 2, 3, 4}));
    ASSERT_EQ(core().clientRandom.size(), 32u);
    EXPECT_EQ(core().clientRandom[31], 31);
    EXPECT_EQ(core().serverRandom[0], 0x40);

    // Byte 15 not 2: 12 without a call; a second sub-block past the end: 12.
    core().calls.clear();
    Bytes one = s;
    one[15] = 1;
    SendBytes(local, 0x7139, one);
    EXPECT_EQ(Last(local), (Bytes{0x5A, 0x3A, 2, 12, 0, 0, 0, 0}));
    // Keeps the 16-byte head, the first sub-block whole and 20 of the second's 38 bytes. The
    // second length has to be checked against what is left in the payload before anything is
    // copied.
    Bytes cut(s.begin(), s.begin() + 16 + 38 + 20);
    SendBytes(local, 0x7139, cut);
    EXPECT_EQ(Last(local), (Bytes{0x5A, 0x3A, 2, 12, 0, 0, 0, 0}));
    // At 15 bytes the payload ends just before byte 15, so the length must be checked before the
    // sub-block count is read.
    Bytes shortHead(s.begin(), s.begin() + 15);
    SendBytes(local, 0x7139, shortHead);
    EXPECT_EQ(Last(local), (Bytes{0x5A, 0x3A, 2, 12, 0, 0, 0, 0}));
    EXPECT_TRUE(core().calls.empty());
}

// The check for a local requester must come before any use of the payload's pointers, since those
// mean nothing when they come from another processor or task. The refusal code is 255. The answers
// to 0x45 and 0x47 have no status byte, so for them only the empty call list shows that nothing
// was done.
TEST_F(WimTlsHandlers, RemoteRequestersAreAnswered255WithoutACoreCall) {
    struct Row {
        std::uint8_t id;
        std::size_t size;
        Bytes answer;
    };
    const Row rows[] = {
        {0x31, 16, {0x5A, 0x32, 255, 6, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x37, 12, {0x5A, 0x38, 0, 255}},
        {0x39, 16, {0x5A, 0x3A, 6, 255, 0, 0, 0, 0}},
        {0x3B, 16, {0x5A, 0x3C, 6, 255}},
        {0x3D, 16, Bytes(wim_tls_clientkeyexch_resp_bytes(0), 0)},
        {0x3F, 24, {0x5A, 0x40, 6, 255, 0, 0, 0}},
        {0x41, 24, {0x5A, 0x42, 6, 255, 0, 0, 0}},
        {0x43, 14, Bytes(wim_tls_keys_resp_bytes(0, 0, 0), 0)},
        {0x45, 4, {0x5A, 0x46, 6}},
        {0x47, 8, {0x5A, 0x48}},
    };
    for (const Row& row : rows) {
        Bytes payload{0x5A, row.id, 6};
        payload.resize(row.size, 0);
        // The value 0x10 is no usable address, so a handler that read or freed it before refusing
        // would most likely crash the test.
        if (row.size >= 16) PutPointer(payload, 8, reinterpret_cast<void*>(0x10));  // never touched
        SendBytes(remote, static_cast<std::uint16_t>(0x7100 | row.id), payload);
        Bytes want = row.answer;
        // These two answers get their length from a helper, so the row holds only zeros and the
        // head is filled in here: the id plus 1, for example 0x3E for 0x3D, then context 6 and
        // status 255.
        if (row.id == 0x3D || row.id == 0x43) want[0] = 0x5A, want[1] = row.id + 1, want[2] = 6, want[3] = 255;
        EXPECT_EQ(Last(remote), want) << int(row.id);
    }
    EXPECT_EQ(remote.got.size(), std::size(rows));
    EXPECT_TRUE(core().calls.empty()) << testing::PrintToString(core().calls);
}

// A release must not take the context away from an operation that still runs on it. The wait
// applies to the matching context alone, so the release of context 3 goes past the one that waits
// on context 2.
TEST_F(WimTlsHandlers, AReleaseWaitsWhileARequestOnItsContextIsPending) {
    Send(local, WIM_TLS_CLIENTKEYEXCH_GET_REQ, {2}, 16, 1);
    EXPECT_TRUE(local.got.empty());
    const std::uint8_t handle = core().lastHandles.back();
    WIMRequest* pending = wim_request_find(handle);
    ASSERT_NE(pending, nullptr);
    // The transaction id therefore has to be kept in the request itself; the late answer further
    // down still starts with 1.
    EXPECT_EQ(wim_request_payload(pending), nullptr);  // freed while it waits

    Send(local, WIM_TLS_CONTEXT_RELEASE_REQ, {2, 1}, 4, 2);
    EXPECT_TRUE(local.got.empty());
    // Another context is released at once.
    Send(local, WIM_TLS_CONTEXT_RELEASE_REQ, {3, 0}, 4, 3);
    // The first 3 is the transaction and the last one the context.
    EXPECT_EQ(Last(local), (Bytes{3, 0x46, 3}));
    EXPECT_EQ(core().releasedContext, 3);

    // The callback answers the 0x3D; a second release is answered.
    std::uint8_t* reply = wim_reply_new(WIM_TLS_CLIENTKEYEXCH_GET_RESP, wim_tls_clientkeyexch_resp_bytes(0));
    reply[2] = 2;
    // Sending the reply also ends the request, so pending must not be used after this call. With
    // it gone, nothing on context 2 is left to hold back the next release.
    wim_request_send_reply(pending, reply);
    EXPECT_EQ(Last(local)[0], 1);
    Send(local, WIM_TLS_CONTEXT_RELEASE_REQ, {2, 1}, 4, 4);
    EXPECT_EQ(Last(local), (Bytes{4, 0x46, 2}));
    EXPECT_EQ(core().releasedContext, 2);
    EXPECT_EQ(core().releasedFlag, 1);
    // The three answers are those to transactions 3, 1 and 4; transaction 2, the waiting release,
    // has none.
    EXPECT_EQ(local.got.size(), 3u);
    EXPECT_EQ(wim_request_queue_count(), 1u);  // the first release stays until the stop
}

TEST_F(WimTlsHandlers, TwoRequestsInFlightAreAnsweredEachToItsOwnRequester) {
    // A copy of local is a party in its own right, because its original is null: its answers go
    // into its own got. It is destroyed before TearDown runs, so its duplicates must be released
    // within the test.
    wst::Party other = local;
    other.got.clear();
    Send(local, WIM_TLS_KEYS_GET_REQ, {2}, 14, 0x21);
    const std::uint8_t first = core().lastHandles.back();
    Send(other, WIM_TLS_KEYS_GET_REQ, {3}, 14, 0x22);
    const std::uint8_t second = core().lastHandles.back();
    ASSERT_NE(first, second);
    EXPECT_TRUE(local.got.empty());
    EXPECT_TRUE(other.got.empty());
    // The second's callback first, then the first's.
    for (std::uint8_t handle : {second, first}) {
        WIMRequest* r = wim_request_find(handle);
        ASSERT_NE(r, nullptr);
        std::uint8_t* reply = wim_reply_new(WIM_TLS_KEYS_GET_RESP, wim_tls_keys_resp_bytes(0, 0, 0));
        // Taken from the request found, so the first pass writes context 3 and the second context
        // 2; a mix-up would show in byte 2 of the answers.
        reply[2] = wim_request_operation_id(r);
        wim_request_send_reply(r, reply);
        EXPECT_EQ(wim_request_find(handle), nullptr);
    }
    ASSERT_EQ(local.got.size(), 1u);
    ASSERT_EQ(other.got.size(), 1u);
    EXPECT_EQ(Bytes(local.got[0].begin(), local.got[0].begin() + 3), (Bytes{0x21, 0x44, 2}));
    EXPECT_EQ(Bytes(other.got[0].begin(), other.got[0].begin() + 3), (Bytes{0x22, 0x44, 3}));
    EXPECT_EQ(other.liveDuplicates, 0);
}

// A call that neither finishes nor goes pending ends its request at once: the status goes into
// byte 3 and nothing stays in the queue, which the last check confirms for all of these requests.
TEST_F(WimTlsHandlers, StatusesOfTheCallsThatCompleteLater) {
    // Not pending and not done: answered at once with the status.
    core().clientKeyExchStatus = 7;
    core().finishedStatus = 16;
    core().keysStatus = 14;
    Send(local, WIM_TLS_CLIENTKEYEXCH_GET_REQ, {2}, 16);
    Bytes want(wim_tls_clientkeyexch_resp_bytes(0), 0);
    want[0] = 0x5A, want[1] = 0x3E, want[2] = 2, want[3] = 7;
    EXPECT_EQ(Last(local), want);
    Send(local, WIM_TLS_FINISHED_GET_REQ, {2, 1}, 24);
    EXPECT_EQ(Last(local), (Bytes{0x5A, 0x42, 2, 16, 0, 0, 0}));
    Send(local, WIM_TLS_KEYS_GET_REQ, {2, 0, 0, 0, 0, 0, 0, 20, 0, 16, 0, 16}, 14);
    // The request asks for lengths 20, 16 and 16, but a failed answer is sized for three zero
    // lengths and so carries no room for keys.
    EXPECT_EQ(Last(local).size(), wim_tls_keys_resp_bytes(0, 0, 0));
    EXPECT_EQ(Last(local)[3], 14);
    // Hash sign is not supported; both hash contexts are freed.
    Bytes hs{0x5A, 0x3F, 2, 0};
    // The two calls grow the request from 4 to 16 and then 24 bytes on a 64-bit host. The blocks
    // pass to the server with the message, so the test does not free them.
    PutPointer(hs, 8, wim_pemba_malloc(8));
    PutPointer(hs, 16, wim_pemba_malloc(8));
    SendBytes(local, 0x713F, hs);
    EXPECT_EQ(Last(local), (Bytes{0x5A, 0x40, 2, 16, 0, 0, 0}));
    // 0x31 frees its pointer and answers 255 with the operation id.
    Bytes u{0x5A, 0x31, 9, 0};
    PutPointer(u, 8, wim_pemba_malloc(4));
    SendBytes(local, 0x7131, u);
    // This answer has the status before the id, 255 and then 9, while the other context answers
    // have the id first.
    EXPECT_EQ(Last(local), (Bytes{0x5A, 0x32, 255, 9, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(wim_request_queue_count(), 0u);
}

// With 2 bytes there is no context id at all, and with 3 there is one but none of the fields after
// it. Each handler has to check the length before it reads. Whether it then answers or stays
// silent is left open, but it may not call the access layer or leave a request queued.
TEST_F(WimTlsHandlers, ShortPayloadsGetAtMostOneAnswerAndNoCoreCall) {
    for (std::uint8_t id : {0x31, 0x33, 0x35, 0x37, 0x39, 0x3B, 0x3D, 0x3F, 0x41, 0x43, 0x45, 0x47, 0xF0}) {
        for (std::size_t size : {2u, 3u}) {
            // Cleared for each payload, so the limit of one answer holds for each of the 26
            // messages and not for their sum.
            local.got.clear();
            Bytes payload{0x5A, id};
            payload.resize(size, 0);
            SendBytes(local, static_cast<std::uint16_t>(0x7100 | id), payload);
            EXPECT_LE(local.got.size(), 1u) << int(id);
        }
    }
    EXPECT_TRUE(core().calls.empty()) << testing::PrintToString(core().calls);
    EXPECT_EQ(wim_request_queue_count(), 0u);
}

}  // namespace

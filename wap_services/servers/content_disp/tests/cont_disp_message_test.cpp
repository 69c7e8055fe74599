// The content dispatcher outside a task: the client calls build the
// requests, the server takes them at its message-in, and what it sends is
// recorded by addressee. Subscription rules, the dispatch order, the
// transaction limit, the external dispatch, the common messages and the
// rules on senders of another device, as tables; then the fuzz seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "cm_connlayer.h"
#include "cont_disp.h"
#include "cont_disp_fuzz.h"
#include "cont_disp_internal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "ram_source.h"
#include "rzx_mem_ujx.h"
#include "zn.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kPeerDevice = 0x14;

// The server's answers are told apart by the addresses of these objects, which the tests compare
// with Sent::to. g_b also plays the sender on the other device in the external dispatch tests.
ConnLayer g_p{&ConnLayer_Class, 0x120, 0, COMMMGR_NOT_REGISTERED_INDEX};  // a producer
ConnLayer g_a{&ConnLayer_Class, 0x121, 0, COMMMGR_NOT_REGISTERED_INDEX};  // subscribers
ConnLayer g_b{&ConnLayer_Class, 0x122, 0, COMMMGR_NOT_REGISTERED_INDEX};

// An offer as the subscriber unpacked it.
struct Offer {
    // Everything here is a copy, because Output frees the unpacked record before the test looks at
    // the offer.
    std::uint8_t key = 0;
    std::string mime;
    Bytes binary;
    Bytes headers;
    Bytes data;
    std::u16string name;
    std::uint16_t charset = 0;
    std::uint8_t status = 0;
};

struct Sent {
    // Null for a type status indication, which has no single addressee; the subscription test
    // separates indications from answers by this.
    void* to;
    Bytes bytes;
    // Set only for a CONT_DISP_DISPATCH_IND that could be unpacked. AnswerTo skips entries that
    // have it.
    std::optional<Offer> offer;
};

std::vector<Sent> g_sent;
std::vector<Sent> g_requests;  // what the client calls sent
// Holds messages not yet delivered, with the object each is delivered as coming from. An entry
// belongs to the queue until Drain hands it to ContDisp_Deliver.
std::deque<std::pair<void*, std::uint8_t*>> g_queue;
// Applies to requests made through the client calls. Raw takes its device as an argument, and the
// server's own requests are stamped with ZN_DEV_OWN whatever this says.
std::uint8_t g_device = ZN_DEV_OWN;  // of the next request's sender

// A null string and an empty one both become "", so a test cannot tell them apart through
// Offer::mime.
std::string Mime(const char* s) { return s ? s : ""; }

void Output(void* to, std::uint8_t* m) {
    // The bytes are copied before anything else touches the message, as it is freed or queued
    // again below while the tests read the record later.
    Sent s{to, Bytes(m, m + kmf_payload_available(m)), std::nullopt};
    if (s.bytes.size() > 1 && s.bytes[1] == CONT_DISP_DISPATCH_IND) {
        // The subscriber takes the content at once; its verdict waits for
        // the test.
        if (ContDispDispatchInd* ind = ContDisp_UnpackDispatchInd(m)) {
            Offer o;
            o.key = ind->key;
            o.mime = Mime(ind->mimeType);
            if (ind->binaryType) o.binary.assign(ind->binaryType, ind->binaryType + ind->binaryTypeLength);
            if (ind->headers) o.headers.assign(ind->headers, ind->headers + ind->headerLength);
            if (ind->data) o.data.assign(ind->data, ind->data + ind->dataLength);
            if (ind->name) o.name.assign(reinterpret_cast<const char16_t*>(ind->name));
            o.charset = ind->charset;
            o.status = ind->statusByte;
            EXPECT_EQ(ind->contentFlag, 1);
            EXPECT_EQ(ind->recordKind, 2);
            EXPECT_EQ(ind->recordSize, 22);
            s.offer = o;
            ContDisp_FreeDispatchInd(ind);
        }
    }
    // Recorded before the check below, so the server's verdict to itself also shows up in g_sent,
    // with the server instance as addressee. Tests that look for a peer's answer have to pick it
    // by addressee.
    g_sent.push_back(s);
    // The verdict on the server's own dispatch goes back to it.
    if (to == ContDisp_Instance() && s.bytes.size() > 1 && s.bytes[1] == CONT_DISP_DISPATCH_RESP) {
        // Ownership moves to the queue, hence the return before the free. Delivering at once would
        // call into the server while it is still sending.
        g_queue.emplace_back(to, m);
        return;
    }
    CM_KMFMes_Free(m);
}

// Fills the header fields that lie directly before the payload pointer. Raw and Request both use
// it, so a hand-made message and one from a client call reach the server with the same kind of
// header.
void Stamp(std::uint8_t* m, std::uint8_t device) {
    std::uint8_t* h = m - KMF_HEADER_SIZE;
    zn_media_set(h, 0);
    zn_sdev_set(h, device);
    zn_resource_set(h, CONTDISP_RESOURCE);
}

// Stands in for the way a client call reaches the server: it notes the bytes, stamps the header
// and queues the message. It reports success each time, so a client call that returns false
// refused the request before getting here. Nothing is delivered until Drain runs.
bool Request(void* from, std::uint8_t* m) {
    g_requests.push_back({from, Bytes(m, m + kmf_payload_available(m)), std::nullopt});
    // The server's own dispatch must stay local even if g_device names the peer, because a
    // dispatch request from another device is dropped.
    Stamp(m, from == ContDisp_Instance() ? ZN_DEV_OWN : g_device);
    g_queue.emplace_back(from, m);
    return true;
}

// Runs until the queue is empty, not just over the entries present at the start, since a delivery
// can queue further messages: a verdict on an external dispatch makes the server answer itself,
// and that answer is delivered in the same call.
void Drain() {
    while (!g_queue.empty()) {
        auto [from, m] = g_queue.front();
        g_queue.pop_front();
        const std::uint32_t n = kmf_payload_available(m);
        // The key has the resource in its high byte and the message id in its low byte. A payload
        // of fewer than two bytes has no id and is delivered with 0 there.
        ContDisp_Deliver(from, m, static_cast<std::uint16_t>(CONTDISP_RESOURCE << 8 | (n > 1 ? m[1] : 0)));
    }
}

// Raw bytes from `from` (of `device`), delivered with what follows.
void Raw(void* from, const Bytes& b, std::uint8_t device = ZN_DEV_OWN) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!b.empty()) std::memcpy(m, b.data(), b.size());
    Stamp(m, device);
    // Goes to the back, so messages a test left undelivered, such as a verdict without a Drain
    // after it, are handled before this one.
    g_queue.emplace_back(from, m);
    Drain();
}

// Empties the record as it returns it. AnswerTo counts what is in g_sent, so a test calls this
// between steps to keep old answers out of the next count.
std::vector<Sent> Take() {
    std::vector<Sent> out;
    out.swap(g_sent);
    return out;
}

// Reads the four status bytes after the 4-byte head, so {tid, id, 0, 0, 3, 0, 0, 0} gives 3 on a
// little-endian host. A shorter message gives 0, the value the tables also use for an accepted
// request, so check the size too where the difference matters.
std::uint32_t StatusOf(const Bytes& b) {
    std::uint32_t v = 0;
    if (b.size() >= 8) std::memcpy(&v, b.data() + 4, 4);
    return v;
}

// Lowest byte first: 0x02000001 becomes 01 00 00 02.
Bytes Le32(std::uint32_t v) { return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)}; }

// A type request of `id` in its layout, with the filler the packers leave
// after the string (12 bytes besides the string and the binary type).
Bytes TypeReq(std::uint8_t id, std::uint8_t tid, const std::string& mime, const Bytes& binary, std::uint32_t mask) {
    // Built by hand and not with the packers, so that comparing the two in ClientCallsPickTheMask
    // checks the packers' layout.
    Bytes b{tid, id, 0, 0};
    const Bytes m = Le32(mask);
    b.insert(b.end(), m.begin(), m.end());
    // The two unsubscribe requests have no binary type: the string follows the mask directly,
    // without even a length byte.
    const bool untyped = id == CONT_DISP_UNSUBSCRIBE_REQ || id == CONT_DISP_DYN_UNSUBSCRIBE_REQ;
    if (!untyped) {
        b.push_back(static_cast<std::uint8_t>(binary.size()));
        b.insert(b.end(), binary.begin(), binary.end());
    }
    b.insert(b.end(), mime.begin(), mime.end());
    // The padding also supplies the string's zero. A subscription to "image/gif" has 4 + 4 + 1 + 9
    // = 18 bytes and grows to 21, which adds three zeros; an unsubscription has 17 and gets four.
    b.resize(12 + mime.size() + (untyped ? 0 : binary.size()), 0);
    return b;
}

// Dispatches through the client call; true when it went out.
bool Dispatch(void* from, std::uint8_t tid, const char* mime, const Bytes& binary, const std::string& data = "body",
              const std::u16string& name = u"", const std::string& headers = "", std::uint16_t charset = 0,
              std::uint8_t status = 0) {
    // One byte more than the content, so that an empty content still has a real allocation behind
    // it. The length passed on is the content's own.
    auto* buffer = static_cast<std::uint8_t*>(RZ_Mem_Malloc(data.size() + 1));
    std::memcpy(buffer, data.data(), data.size());
    // An empty binary type goes as null with length 0, because a pointer with length 0 makes the
    // call refuse the request, as DispatchRequestsThatGoNowhere shows.
    const bool sent = ContDisp_DispatchReq(
        from, tid, mime, binary.empty() ? nullptr : binary.data(), static_cast<std::uint8_t>(binary.size()),
        static_cast<std::uint32_t>(headers.size()), headers.empty() ? nullptr : reinterpret_cast<const std::uint8_t*>(headers.data()),
        static_cast<std::uint32_t>(data.size()), buffer, name.empty() ? nullptr : reinterpret_cast<const RZ_Ucs2*>(name.c_str()),
        charset, status);
    // The buffer passes to the call only when it succeeds. Freeing it after a success would
    // release memory that the content source still uses.
    if (!sent) RZ_Mem_Free(buffer);
    Drain();
    return sent;
}

// Adds the allocated blocks of every block set to the heap's allocation count. It compares numbers
// of allocations and not bytes, so a leak shows up whatever its size, but a leaked block and an
// extra free of another would cancel out.
std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

class ContDispMessages : public ::testing::Test {
protected:
    // The memory has to be ready before the first count, and the count has to come before the
    // server starts, so that the server's own allocations are part of the balance checked in
    // TearDown.
    void SetUp() override {
        cont_disp_fuzz_start();
        before_ = LiveBlocks();
        g_sent.clear();
        g_requests.clear();
        g_device = ZN_DEV_OWN;
        ContDisp_InitDetached(Output, Request);
    }
    // The order matters for the count at the end. Queued messages are delivered first, since they
    // hold memory and need a live server; then the server ends, then the table of parked sources
    // goes, and only then is the balance compared. A test may therefore end with a verdict still
    // queued.
    void TearDown() override {
        Drain();
        ContDisp_EndDetached();
        CM_Source_ParkedTableFree();
        g_sent.clear();
        EXPECT_EQ(LiveBlocks(), before_) << "phone memory left in use";
    }
    // The one answer to `to`, from the request just delivered.
    static Bytes AnswerTo(void* to) {
        // Offers and messages to other objects are passed over. With no answer the result is
        // empty, with several it is the last one; either way the count check fails the test. That
        // check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
        Bytes out;
        int n = 0;
        for (const Sent& s : g_sent)
            if (s.to == to && !s.offer) {
                out = s.bytes;
                ++n;
            }
        EXPECT_EQ(n, 1) << "answers";
        return out;
    }

    std::uint32_t before_ = 0;
};

// ---- Subscriptions ----

struct SubStep {
    const char* what;
    ConnLayer* who;
    std::uint8_t id;
    std::string mime;
    Bytes binary;
    std::uint32_t mask;
    std::uint32_t status;
    // 1 is expected when a type gains its first subscriber and 0 when it loses its last; the
    // catch-all gives no indication in either direction.
    int indication;  // -1 none, else the gained byte
};

TEST_F(ContDispMessages, SubscriptionRulesAndTypeStatus) {
    const std::uint32_t d = CONTDISP_DEFAULT_MASK;
    // All rows run against one server, so each relies on the entries left by those above it, and
    // moving or adding a row can change later results. Masks decide whether entries meet: 0x80
    // overlaps the default mask and collides with the existing entry, while 0x02000001 shares no
    // bit with it and gets an entry of its own. For image/png the indication therefore waits until
    // both entries are gone. Removal goes by type, kind and mask: g_b ends the image/png entry
    // that g_a made.
    const SubStep steps[] = {
        {"first of a type", &g_a, CONT_DISP_SUBSCRIBE_REQ, "text/x-vCard", {0x07}, d, 0, 1},
        {"other kind, same entry", &g_b, CONT_DISP_DYN_SUBSCRIBE_REQ, "text/x-vCard", {0x07}, d, 0, -1},
        {"static again, overlapping mask", &g_b, CONT_DISP_SUBSCRIBE_REQ, "text/x-vCard", {}, 0x80, 3, -1},
        {"equal binary type, other string", &g_b, CONT_DISP_SUBSCRIBE_REQ, "text/vcard", {0x07}, 4, 3, -1},
        {"first of image/png", &g_a, CONT_DISP_SUBSCRIBE_REQ, "image/png", {}, d, 0, 1},
        {"same object, other kind", &g_a, CONT_DISP_DYN_SUBSCRIBE_REQ, "image/png", {}, d, 1, -1},
        {"disjoint mask: an entry of its own", &g_b, CONT_DISP_SUBSCRIBE_REQ, "image/png", {}, 0x02000001, 0, -1},
        {"catch-all", &g_a, CONT_DISP_SUBSCRIBE_REQ, "*/*", {}, d, 0, -1},
        {"no usable type", &g_a, CONT_DISP_SUBSCRIBE_REQ, "", {}, d, 2, -1},
        {"mask 0", &g_a, CONT_DISP_SUBSCRIBE_REQ, "audio/midi", {}, 0, 2, -1},
        {"binary type only", &g_a, CONT_DISP_DYN_SUBSCRIBE_REQ, "", {0x2E}, d, 0, 1},
        {"unsubscribe, overlapping other mask", &g_a, CONT_DISP_UNSUBSCRIBE_REQ, "image/png", {}, 0x80, 1, -1},
        {"unsubscribe, one entry of the string left", &g_b, CONT_DISP_UNSUBSCRIBE_REQ, "image/png", {}, 0x02000001, 0, -1},
        {"unsubscribe, the last", &g_b, CONT_DISP_UNSUBSCRIBE_REQ, "image/png", {}, d, 0, 0},
        {"unsubscribe, nobody", &g_a, CONT_DISP_UNSUBSCRIBE_REQ, "image/png", {}, d, 4, -1},
        {"unsubscribe dynamic of a static-only type", &g_a, CONT_DISP_DYN_UNSUBSCRIBE_REQ, "*/*", {}, d, 4, -1},
        {"unsubscribe the catch-all", &g_a, CONT_DISP_UNSUBSCRIBE_REQ, "*/*", {}, d, 0, -1},
        {"unsubscribe, mask 0", &g_a, CONT_DISP_UNSUBSCRIBE_REQ, "text/x-vCard", {}, 0, 2, -1},
        {"dynamic unsubscribe keeps the static one", &g_a, CONT_DISP_DYN_UNSUBSCRIBE_REQ, "text/x-vCard", {}, d, 0, -1},
        {"static unsubscribe empties the entry", &g_a, CONT_DISP_UNSUBSCRIBE_REQ, "text/x-vCard", {}, d, 0, 0},
    };
    // A new transaction id for each step ties the answer to its request and not to an earlier one.
    std::uint8_t tid = 1;
    for (const SubStep& s : steps) {
        SCOPED_TRACE(s.what);
        Raw(s.who, TypeReq(s.id, tid, s.mime, s.binary, s.mask));
        const std::vector<Sent> sent = Take();
        std::optional<Bytes> answer, ind;
        // A message with an addressee is the answer and one without is the indication. If there
        // were two of a kind, the later one would be kept.
        for (const Sent& x : sent) (x.to ? answer : ind) = x.bytes;
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->size(), 8u);
        EXPECT_EQ((*answer)[0], tid);
        // Each request id used in the table is followed directly by the id of its response.
        EXPECT_EQ((*answer)[1], s.id + 1);
        EXPECT_EQ(StatusOf(*answer), s.status);
        if (s.indication < 0) {
            EXPECT_FALSE(ind.has_value());
        } else {
            ASSERT_TRUE(ind.has_value());
            ContDispTypeStatusInd t;
            // The unpacker works on a message payload, so the recorded bytes go back into one. It
            // is freed only after the last check on t, whose string may lie inside it.
            std::uint8_t* copy = CM_KMFMes_Alloc(static_cast<std::uint32_t>(ind->size()));
            std::memcpy(copy, ind->data(), ind->size());
            ASSERT_TRUE(ContDisp_UnpackTypeStatusInd(copy, &t));
            EXPECT_EQ(t.gained, s.indication);
            EXPECT_EQ(t.mask, s.mask);
            EXPECT_EQ(std::string(t.mimeType), s.mime);
            // For "image/png" with its 9 characters the whole indication has 25 bytes, and byte 5
            // holds 19, the number of bytes that follow it.
            EXPECT_EQ(ind->size(), s.mime.size() + 16);
            EXPECT_EQ((*ind)[0], 0);
            EXPECT_EQ((*ind)[3], 1);
            EXPECT_EQ((*ind)[4], 1);
            EXPECT_EQ((*ind)[5], s.mime.size() + 10);
            CM_KMFMes_Free(copy);
        }
        ++tid;
    }
}

// Each row stops before a field it has promised, and each must still get an answer of the matching
// kind. In the second row the binary length says 5 while only two bytes follow it.
TEST_F(ContDispMessages, TruncatedTypeRequestsAreInvalid) {
    const struct {
        const char* what;
        Bytes bytes;
        std::uint8_t answer;
    } rows[] = {
        {"no mask", {3, CONT_DISP_SUBSCRIBE_REQ, 0, 0}, CONT_DISP_SUBSCRIBE_RESP},
        {"binary length past the end", {3, CONT_DISP_SUBSCRIBE_REQ, 0, 0, 0xFE, 0xFF, 0xFF, 0xFD, 5, 0x2E, 0}, CONT_DISP_SUBSCRIBE_RESP},
        {"string without its zero", {3, CONT_DISP_IS_SUPPORTED_REQ, 0, 0, 0xFE, 0xFF, 0xFF, 0xFD, 0, 'a', 'b'}, CONT_DISP_IS_SUPPORTED_RESP},
        {"unsubscribe without its zero", {3, CONT_DISP_UNSUBSCRIBE_REQ, 0, 0, 0xFE, 0xFF, 0xFF, 0xFD, 'a'}, CONT_DISP_UNSUBSCRIBE_RESP},
        {"dispatch without source", {3, CONT_DISP_DISPATCH_REQ, 0, 0, 1, 0}, CONT_DISP_DISPATCH_RESP},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        Raw(&g_a, r.bytes);
        const Bytes a = AnswerTo(&g_a);
        EXPECT_EQ(a[1], r.answer);
        EXPECT_EQ(StatusOf(a), CONT_DISP_INVALID_REQUEST);
        Take();
    }
    // One step inside: the binary type ends at the last byte before the string.
    Raw(&g_a, {3, CONT_DISP_SUBSCRIBE_REQ, 0, 0, 0xFE, 0xFF, 0xFF, 0xFD, 1, 0x2E, 0});
    // Length 1 takes 0x2E, and the final zero is then an empty MIME string. The request is
    // accepted because a binary type is enough for a subscription.
    EXPECT_EQ(StatusOf(AnswerTo(&g_a)), CONT_DISP_SUCCESS);
}

TEST_F(ContDispMessages, ClientCallsPickTheMask) {
    // The camera mask goes with two exact strings. One character more or one less gives the
    // default mask, so the comparison must cover the whole string and not a prefix.
    const struct {
        const char* mime;
        std::uint32_t mask;
    } rows[] = {{"image/vnd-vlt-camera-snap", CONTDISP_CAMERA_MASK},
                {"image/vnd-vlt-camera-snsp", CONTDISP_CAMERA_MASK},
                {"image/vnd-vlt-camera-snap2", CONTDISP_DEFAULT_MASK},
                {"image/vnd-vlt-camera-sna", CONTDISP_DEFAULT_MASK},
                {"image/gif", CONTDISP_DEFAULT_MASK}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.mime);
        g_requests.clear();
        ASSERT_TRUE(ContDisp_SubscribeReq(7, &g_a, r.mime, nullptr, 0));
        ASSERT_TRUE(ContDisp_UnsubscribeReq(8, &g_a, r.mime));
        ASSERT_TRUE(ContDisp_IsSupportedReq(9, &g_a, r.mime, nullptr, 0));
        // Request records each message when the client call is made, so the bytes can be compared
        // before any of them is delivered.
        ASSERT_EQ(g_requests.size(), 3u);
        EXPECT_EQ(g_requests[0].bytes, TypeReq(CONT_DISP_SUBSCRIBE_REQ, 7, r.mime, {}, r.mask));
        EXPECT_EQ(g_requests[1].bytes, TypeReq(CONT_DISP_UNSUBSCRIBE_REQ, 8, r.mime, {}, r.mask));
        // Is-supported always asks with the default mask.
        EXPECT_EQ(g_requests[2].bytes, TypeReq(CONT_DISP_IS_SUPPORTED_REQ, 9, r.mime, {}, CONTDISP_DEFAULT_MASK));
        // Delivers the three requests although their answers are not checked here, so that their
        // messages are not left for the next row.
        Drain();
        Take();
    }
    // Without a MIME string nothing goes.
    g_requests.clear();
    EXPECT_FALSE(ContDisp_SubscribeReq(1, &g_a, nullptr, nullptr, 0));
    EXPECT_FALSE(ContDisp_UnsubscribeReq(1, &g_a, nullptr));
    EXPECT_FALSE(ContDisp_IsSupportedReq(1, &g_a, nullptr, nullptr, 0));
    EXPECT_TRUE(g_requests.empty());
    // A packer refuses a record of another id.
    const ContDispTypeReq wrong{1, CONT_DISP_IS_SUPPORTED_REQ, CONTDISP_DEFAULT_MASK, nullptr, 0, "a/b"};
    // A refusal must not leave a half-built message behind; TearDown would count it.
    EXPECT_EQ(ContDisp_PackSubscribeReq(&wrong), nullptr);
    const ContDispTypeReq noMask{1, CONT_DISP_SUBSCRIBE_REQ, 0, nullptr, 0, "a/b"};
    EXPECT_EQ(ContDisp_PackSubscribeReq(&noMask), nullptr);
}

// ---- Dispatch ----

TEST_F(ContDispMessages, DispatchOrderAndRefusals) {
    const std::uint32_t d = CONTDISP_DEFAULT_MASK;
    struct Row {
        const char* what;
        const char* mime;
        Bytes binary;
        ConnLayer* from;
        ConnLayer* to;  // none: answered at once
        // With no `to` this is the status the server gives by itself. Otherwise it is the verdict
        // the test sends as the subscriber, which the producer must then receive.
        std::uint32_t status;
    };
    // Nobody subscribed yet.
    const Row before[] = {{"no subscriber", "text/x-vCard", {}, &g_p, nullptr, CONT_DISP_NO_SUBSCRIBER}};
    // Plays one dispatch to its end. Without a subscriber there is a single message, the answer to
    // the producer. With one there is first only the offer, and the producer hears nothing until
    // the verdict is in; then the answer goes to the producer and after it the acknowledgement to
    // the subscriber. A failed ASSERT leaves this lambda only, so the remaining rows still run.
    auto run = [](const Row& r, std::uint8_t tid) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(Dispatch(r.from, tid, r.mime, r.binary));
        std::vector<Sent> sent = Take();
        if (!r.to) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].to, r.from);
            EXPECT_EQ(sent[0].bytes, Bytes({tid, CONT_DISP_DISPATCH_RESP, 0, 0, std::uint8_t(r.status), 0, 0, 0}));
            return;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].to, r.to);
        ASSERT_TRUE(sent[0].offer.has_value());
        const std::uint8_t key = sent[0].offer->key;
        // The subscriber's verdict goes back to the producer unchanged.
        ASSERT_TRUE(ContDisp_DispatchResp(r.to, key, r.status));
        Drain();
        sent = Take();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].to, r.from);
        // The producer's transaction id is restored here, whereas the offer, the verdict and the
        // acknowledgement use the server's key.
        EXPECT_EQ(sent[0].bytes, Bytes({tid, CONT_DISP_DISPATCH_RESP, 0, 0, std::uint8_t(r.status), 0, 0, 0}));
        EXPECT_EQ(sent[1].to, r.to);
        EXPECT_EQ(sent[1].bytes, Bytes({key, CONT_DISP_DISPATCH_IND_ACK, 0, 0}));
    };
    std::uint8_t tid = 40;
    for (const Row& r : before) run(r, tid++);

    Raw(&g_a, TypeReq(CONT_DISP_SUBSCRIBE_REQ, 1, "text/x-vCard", {0x07}, d));
    Raw(&g_b, TypeReq(CONT_DISP_DYN_SUBSCRIBE_REQ, 2, "text/x-vCard", {0x07}, d));
    Raw(&g_a, TypeReq(CONT_DISP_SUBSCRIBE_REQ, 3, "application/vnd.wap.sic", {0x2E}, d));
    Raw(&g_a, TypeReq(CONT_DISP_SUBSCRIBE_REQ, 4, "image/vnd-vlt-camera-snap", {}, CONTDISP_CAMERA_MASK));
    Raw(&g_b, TypeReq(CONT_DISP_SUBSCRIBE_REQ, 5, "image/gif", {}, 0x02000001));
    Take();
    // These rows depend on the five subscriptions above. The vCard type has a static entry of g_a
    // and a dynamic one of g_b, and the offer goes to g_b. The row without a MIME string finds g_a
    // through 0x2E alone. image/gif has an entry, but its mask shares no bit with the one used for
    // the dispatch, so it counts as having no subscriber.
    const Row rows[] = {
        {"a dynamic subscriber before the static one", "text/x-vCard", {}, &g_p, &g_b, 0},
        {"the verdict passes unchanged", "text/x-vCard", {0x07}, &g_p, &g_b, 1},
        {"a binary-only type", nullptr, {0x2E}, &g_p, &g_a, 0},
        {"the camera type under its mask", "image/vnd-vlt-camera-snap", {}, &g_p, &g_a, 0},
        {"a disjoint mask is no subscriber", "image/gif", {}, &g_p, nullptr, CONT_DISP_NO_SUBSCRIBER},
        {"back to its own producer", "image/vnd-vlt-camera-snap", {}, &g_a, nullptr, CONT_DISP_UNSPECIFIED_FAILURE},
        {"an unknown type before the catch-all", "application/x-unknown", {}, &g_p, nullptr, CONT_DISP_NO_SUBSCRIBER},
    };
    for (const Row& r : rows) run(r, tid++);

    // With a catch-all the unknown type goes there; is-supported still says 4.
    Raw(&g_b, TypeReq(CONT_DISP_SUBSCRIBE_REQ, 6, "*/*", {}, d));
    Take();
    run({"the catch-all", "application/x-unknown", {}, &g_p, &g_b, 0}, tid++);
    const struct {
        const char* mime;
        Bytes binary;
        std::uint32_t status;
    } supported[] = {{"application/x-unknown", {}, 4}, {"*/*", {}, 0}, {"text/x-vCard", {}, 0},
                     {"x/none", {0x2E}, 0},          {"image/gif", {}, 4}, {"image/vnd-vlt-camera-snap", {}, 0}};
    for (const auto& s : supported) {
        SCOPED_TRACE(s.mime);
        ASSERT_TRUE(ContDisp_IsSupportedReq(tid, &g_p, s.mime, s.binary.empty() ? nullptr : s.binary.data(),
                                            static_cast<std::uint8_t>(s.binary.size())));
        Drain();
        const Bytes a = AnswerTo(&g_p);
        EXPECT_EQ(a, Bytes({tid, CONT_DISP_IS_SUPPORTED_RESP, 0, 0, std::uint8_t(s.status), 0, 0, 0}));
        Take();
        ++tid;
    }
}

TEST_F(ContDispMessages, OfferCarriesTheContent) {
    Raw(&g_a, TypeReq(CONT_DISP_SUBSCRIBE_REQ, 1, "text/x-vCard", {0x07}, CONTDISP_DEFAULT_MASK));
    Take();
    // The length is given because the content has a zero inside: 11 letters, the zero, 0x01 and
    // 0xFF make 14 bytes, and the fifteenth is the literal's own closing zero. Built without a
    // length, the string would stop after 11 and the test would not show that binary content
    // survives.
    const std::string body("BEGIN:VCARD\0\x01\xFF", 15);
    ASSERT_TRUE(Dispatch(&g_p, 12, "text/x-vCard", {0x07}, body, u"http://h/a.vcf", "X-H: 1\r\n", 106, 0x20));
    std::vector<Sent> sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(sent[0].offer.has_value());
    const Offer& o = *sent[0].offer;
    // The first key a new server gives out; later ones count down from it.
    EXPECT_EQ(o.key, 31);
    EXPECT_EQ(o.mime, "text/x-vCard");
    EXPECT_EQ(o.binary, Bytes{0x07});
    EXPECT_EQ(o.headers, Bytes({'X', '-', 'H', ':', ' ', '1', '\r', '\n'}));
    EXPECT_EQ(o.data, Bytes(body.begin(), body.end()));
    EXPECT_EQ(o.name, u"http://h/a.vcf");
    EXPECT_EQ(o.charset, 106);
    EXPECT_EQ(o.status, 0x20);
    // The offer's layout: the key, 0x07, then charset, the source id, the
    // status byte and the name as in the request.
    EXPECT_EQ(sent[0].bytes.size(), 16u + 14u);
    EXPECT_EQ(sent[0].bytes[0], 31);
    EXPECT_EQ(sent[0].bytes[1], CONT_DISP_DISPATCH_IND);
    // The name has one byte per character inside the message, from byte 13 on, though it is passed
    // in and unpacked as 16-bit characters. Its 14 characters account for the size of 16 + 14
    // above.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent[0].bytes.data() + 13)), "http://h/a.vcf");
    ContDisp_DispatchResp(&g_a, 31, 0);
    Drain();
    Take();

    // Without headers, binary type and name: the records are there, empty.
    ASSERT_TRUE(Dispatch(&g_p, 13, "text/x-vCard", {}, "x"));
    sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(sent[0].offer.has_value());
    EXPECT_TRUE(sent[0].offer->headers.empty());
    EXPECT_TRUE(sent[0].offer->binary.empty());
    EXPECT_TRUE(sent[0].offer->name.empty());
    // With no name only the fixed part is left, the 16 bytes to which the first offer added its 14
    // characters.
    EXPECT_EQ(sent[0].bytes.size(), 16u);
    ContDisp_DispatchResp(&g_a, sent[0].offer->key, 0);
    Drain();
    Take();

    // An empty content.
    ASSERT_TRUE(Dispatch(&g_p, 14, "text/x-vCard", {}, ""));
    sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(sent[0].offer.has_value());
    EXPECT_TRUE(sent[0].offer->data.empty());
    // This verdict stays in the queue when the test body ends. TearDown delivers it before it
    // stops the server.
    ContDisp_DispatchResp(&g_a, sent[0].offer->key, 0);
}

TEST_F(ContDispMessages, DispatchRequestsThatGoNowhere) {
    // Binary bytes of length 0 are refused even with a MIME string; so is
    // no type at all. Nothing goes, the caller keeps its buffer.
    g_requests.clear();
    // A real pointer, so that the refusal below is caused by the length 0 and not by a missing
    // binary type.
    const std::uint8_t bin = 0x07;
    auto* data = static_cast<std::uint8_t*>(RZ_Mem_Malloc(4));
    EXPECT_FALSE(ContDisp_DispatchReq(&g_p, 1, "text/x-vCard", &bin, 0, 0, nullptr, 4, data, nullptr, 0, 0));
    EXPECT_FALSE(ContDisp_DispatchReq(&g_p, 1, nullptr, nullptr, 0, 0, nullptr, 4, data, nullptr, 0, 0));
    EXPECT_FALSE(ContDisp_DispatchReq(nullptr, 1, "a/b", nullptr, 0, 0, nullptr, 4, data, nullptr, 0, 0));
    EXPECT_TRUE(g_requests.empty());
    data[3] = 9;  // still the caller's
    RZ_Mem_Free(data);

    // Source ids that name no parked source of this device: status 2, no crash.
    Raw(&g_a, TypeReq(CONT_DISP_SUBSCRIBE_REQ, 1, "*/*", {}, CONTDISP_DEFAULT_MASK));
    Take();
    // The catch-all subscribed above would accept any type, so status 2 can only come from the
    // source id and not from a missing subscriber.
    const struct {
        const char* what;
        std::uint32_t number, category;
    } ids[] = {{"a free park slot", 5, CM_SOURCE_PARKED},
               {"another device's slot", 0x1400, CM_SOURCE_PARKED},
               {"a RAM source id", 1, RAM_SOURCE_CATEGORY},
               {"no category", 0, CM_SOURCE_NONE},
               {"a category past the last", 0, 0xFFFFFFFFu}};
    for (const auto& id : ids) {
        SCOPED_TRACE(id.what);
        // After the 4-byte head come the number and the category, each lowest byte first, and then
        // four zero bytes, which leave the charset, the status byte and the name empty. The
        // request is thus complete apart from the source it names.
        Bytes b{21, CONT_DISP_DISPATCH_REQ, 0, 0};
        for (std::uint32_t v : {id.number, id.category}) {
            const Bytes x = Le32(v);
            b.insert(b.end(), x.begin(), x.end());
        }
        b.insert(b.end(), {0, 0, 0, 0});
        Raw(&g_p, b);
        EXPECT_EQ(AnswerTo(&g_p), Bytes({21, CONT_DISP_DISPATCH_RESP, 0, 0, 2, 0, 0, 0}));
        Take();
    }
    // A verdict with an unknown key is only acknowledged.
    Raw(&g_a, {9, CONT_DISP_DISPATCH_IND_RESP, 0, 0, 0, 0, 0, 0});
    std::vector<Sent> sent = Take();
    // Exactly one message: no producer belongs to key 9, so nobody else may be told of this
    // verdict.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, &g_a);
    EXPECT_EQ(sent[0].bytes, Bytes({9, CONT_DISP_DISPATCH_IND_ACK, 0, 0}));
}

TEST_F(ContDispMessages, ThirtyWaitingDispatchesAndTheFreedKey) {
    Raw(&g_a, TypeReq(CONT_DISP_SUBSCRIBE_REQ, 1, "text/plain", {}, CONTDISP_DEFAULT_MASK));
    Take();
    std::vector<std::uint8_t> keys;
    // Each dispatch is left without a verdict, so its transaction stays in use. Transaction ids
    // 100 to 129 get the keys 31 to 2 in that order.
    for (std::uint8_t tid = 100; tid < 130; ++tid) {
        ASSERT_TRUE(Dispatch(&g_p, tid, "text/plain", {}));
        std::vector<Sent> sent = Take();
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_TRUE(sent[0].offer.has_value());
        keys.push_back(sent[0].offer->key);
    }
    // Keys from 31 down.
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i], 31 - i);
    EXPECT_EQ(ContDisp_View().transactions, 30);
    EXPECT_EQ(ContDisp_View().transactionSlots, 30);
    // The thirty-first fails.
    ASSERT_TRUE(Dispatch(&g_p, 130, "text/plain", {}));
    // The producer gets status 1 at once and no offer is made, although text/plain has a
    // subscriber.
    EXPECT_EQ(AnswerTo(&g_p), Bytes({130, CONT_DISP_DISPATCH_RESP, 0, 0, 1, 0, 0, 0}));
    Take();
    // One verdict frees key 17; the next dispatch gets it.
    ContDisp_DispatchResp(&g_a, 17, 0);
    Drain();
    // Key 17 is 31 - 14, so it belongs to the fifteenth dispatch, the one with transaction id 114.
    EXPECT_EQ(AnswerTo(&g_p), Bytes({114, CONT_DISP_DISPATCH_RESP, 0, 0, 0, 0, 0, 0}));
    Take();
    ASSERT_TRUE(Dispatch(&g_p, 131, "text/plain", {}));
    std::vector<Sent> sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(sent[0].offer.has_value());
    // The freed key is used again, not one below 2. Thirty dispatches are still open when the test
    // ends, so TearDown also checks that stopping the server releases what they hold.
    EXPECT_EQ(sent[0].offer->key, 17);
}

TEST_F(ContDispMessages, TheSubscriptionTableHolds999) {
    std::string mime;
    // Every string is different, so each request needs a slot of its own. Each also causes an
    // indication without an addressee, which AnswerTo ignores and Take throws away.
    for (int i = 0; i < 999; ++i) {
        Raw(&g_a, TypeReq(CONT_DISP_SUBSCRIBE_REQ, 1, "t/" + std::to_string(i), {}, CONTDISP_DEFAULT_MASK));
        ASSERT_EQ(StatusOf(AnswerTo(&g_a)), 0u) << i;
        Take();
    }
    EXPECT_EQ(ContDisp_View().subscriptionSlots, 999);
    Raw(&g_a, TypeReq(CONT_DISP_SUBSCRIBE_REQ, 2, "t/999", {}, CONTDISP_DEFAULT_MASK));
    // The full table is reported in the answer, and the 999 entries already there stay usable, as
    // the next step shows by removing one of them.
    EXPECT_EQ(StatusOf(AnswerTo(&g_a)), CONT_DISP_UNSPECIFIED_FAILURE);
    Take();
    // A freed slot is taken again.
    Raw(&g_a, TypeReq(CONT_DISP_UNSUBSCRIBE_REQ, 3, "t/500", {}, CONTDISP_DEFAULT_MASK));
    Raw(&g_a, TypeReq(CONT_DISP_SUBSCRIBE_REQ, 4, "t/999", {}, CONTDISP_DEFAULT_MASK));
    const std::vector<Sent> sent = Take();
    ASSERT_GE(sent.size(), 2u);
    // This relies on the answer being sent after its indication. Byte 4 of an indication is 1, so
    // an indication in last place would not read as status 0.
    EXPECT_EQ(StatusOf(sent.back().bytes), 0u);
    EXPECT_EQ(ContDisp_View().subscriptions, 999);
}

// ---- External dispatch ----

Bytes Announce(std::uint8_t tid, std::uint8_t ref, std::uint16_t total, std::uint8_t fragments, const std::string& mime,
               const Bytes& binary = {}) {
    // The total has its high byte first, unlike the mask of a type request: 10 is sent as 00 0A.
    // The string carries its own zero at the end, and the length of the binary type stands before
    // its bytes.
    Bytes b{tid, CONT_DISP_EXT_DISPATCH_REQ, ref, 0xEE, std::uint8_t(total >> 8), std::uint8_t(total), fragments,
            std::uint8_t(binary.size())};
    b.insert(b.end(), binary.begin(), binary.end());
    b.push_back(0xEE);
    b.insert(b.end(), mime.begin(), mime.end());
    b.push_back(0);
    return b;
}
Bytes Fragment(std::uint8_t tid, std::uint8_t ref, std::uint8_t number, const std::string& data) {
    // Fragments are numbered from 1, and the data length is sent high byte first, so "abc" has 00
    // 03. Rows that need a wrong length write the bytes out by hand.
    Bytes b{tid, CONT_DISP_EXT_FRAGMENT_REQ, ref, number, std::uint8_t(data.size() >> 8), std::uint8_t(data.size())};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}
Bytes FragmentResp(std::uint8_t tid, std::uint8_t ref, std::uint8_t last, std::uint8_t status) {
    // `last` is the number of the last fragment the server accepted and not of the one being
    // answered, so a refused fragment 2 after a good fragment 1 is answered with 1. It is 0 when
    // none has been accepted or no transfer is running.
    return {tid, CONT_DISP_EXT_FRAGMENT_RESP, ref, last, status, 0, 0, 0};
}
Bytes Final(std::uint8_t tid, std::uint8_t status) { return {tid, CONT_DISP_EXT_DISPATCH_RESP, 0, 0, status, 0, 0, 0}; }

TEST_F(ContDispMessages, ExternalDispatchInThreeFragments) {
    Raw(&g_a, TypeReq(CONT_DISP_SUBSCRIBE_REQ, 1, "text/x-vCalendar", {0x06}, CONTDISP_DEFAULT_MASK));
    Take();
    // The peer is of another device.
    Raw(&g_b, Announce(9, 0x55, 10, 3, "text/x-vCalendar"), kPeerDevice);
    EXPECT_EQ(AnswerTo(&g_b), Bytes({9, CONT_DISP_EXT_DISPATCH_READY, 0x55}));
    Take();
    // 1 means that fragments are awaited. The state goes to 2 when the joined content has been
    // dispatched and back to 0 with the final answer.
    EXPECT_EQ(ContDisp_View().extState, 1);
    // 4 + 3 + 3 bytes, exactly the 10 that were announced.
    const char* parts[] = {"BEGI", "N:V", "CAL"};
    for (std::uint8_t i = 0; i < 2; ++i) {
        Raw(&g_b, Fragment(9, 0x55, i + 1, parts[i]), kPeerDevice);
        EXPECT_EQ(AnswerTo(&g_b), FragmentResp(9, 0x55, i + 1, 0));
        Take();
    }
    Raw(&g_b, Fragment(9, 0x55, 3, parts[2]), kPeerDevice);
    // The offer is already here because Raw drains the queue: the last fragment makes the server
    // send itself a dispatch request through Request, and that request is delivered in the same
    // call.
    std::vector<Sent> sent = Take();
    // The last fragment's answer, and the offer from the server's own dispatch.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].to, &g_b);
    EXPECT_EQ(sent[0].bytes, FragmentResp(9, 0x55, 3, 0));
    EXPECT_EQ(sent[1].to, &g_a);
    ASSERT_TRUE(sent[1].offer.has_value());
    EXPECT_EQ(sent[1].offer->mime, "text/x-vCalendar");
    EXPECT_EQ(sent[1].offer->data, Bytes({'B', 'E', 'G', 'I', 'N', ':', 'V', 'C', 'A', 'L'}));
    EXPECT_TRUE(sent[1].offer->name.empty());
    EXPECT_EQ(ContDisp_View().extState, 2);
    // The subscriber's verdict reaches the peer as the final answer.
    ContDisp_DispatchResp(&g_a, sent[1].offer->key, 0);
    // The verdict takes two deliveries. The first makes the server answer the producer, which here
    // is the server itself, so Output queues that answer; the second turns it into the final
    // answer for g_b. One Drain covers both.
    Drain();
    sent = Take();
    // Searched by addressee, since the same batch also holds the acknowledgement to g_a and the
    // server's answer to itself.
    const auto final = std::find_if(sent.begin(), sent.end(), [](const Sent& s) { return s.to == &g_b; });
    ASSERT_NE(final, sent.end());
    EXPECT_EQ(final->bytes, Final(9, 0));
    EXPECT_EQ(ContDisp_View().extState, 0);
}

TEST_F(ContDispMessages, ExternalDispatchRefusals) {
    Raw(&g_a, TypeReq(CONT_DISP_SUBSCRIBE_REQ, 1, "text/x-vCalendar", {}, CONTDISP_DEFAULT_MASK));
    Raw(&g_a, TypeReq(CONT_DISP_DYN_SUBSCRIBE_REQ, 2, "text/dyn", {}, CONTDISP_DEFAULT_MASK));
    Raw(&g_a, TypeReq(CONT_DISP_SUBSCRIBE_REQ, 3, "*/*", {}, CONTDISP_DEFAULT_MASK));
    Take();
    struct Step {
        Bytes in;
        ConnLayer* from;
        Bytes out;  // empty: the timer expires instead of a message
    };
    // The cases share one server and its three subscriptions, and the ids 6 and 7 are used again,
    // so each transfer must be over before the next case starts. In "data past the total" 3 + 3
    // exceeds 5, so fragment 2 is refused and 1 stays the last accepted. In "data up to the total"
    // the 6 bytes fit exactly and the third fragment has no room. With a wrong reference byte the
    // answer carries the announced 4 and not the 9 received. Types with only a dynamic subscriber
    // or only the catch-all get 4.
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"a repeated fragment 2 ends it",
         {{Announce(4, 1, 9, 3, "text/x-vCalendar"), &g_b, {4, CONT_DISP_EXT_DISPATCH_READY, 1}},
          {Fragment(4, 1, 1, "abc"), &g_b, FragmentResp(4, 1, 1, 0)},
          {Fragment(4, 1, 2, "def"), &g_b, FragmentResp(4, 1, 2, 0)},
          {Fragment(4, 1, 2, "def"), &g_b, FragmentResp(4, 1, 2, 5)},
          {Fragment(4, 1, 3, "ghi"), &g_b, FragmentResp(4, 1, 0, 5)}}},
        {"silence ends it with 6",
         {{Announce(5, 2, 9, 3, "text/x-vCalendar"), &g_b, {5, CONT_DISP_EXT_DISPATCH_READY, 2}},
          {Fragment(5, 2, 1, "abc"), &g_b, FragmentResp(5, 2, 1, 0)},
          {{}, &g_b, Final(5, 6)}}},
        {"data past the total",
         {{Announce(6, 3, 5, 2, "text/x-vCalendar"), &g_b, {6, CONT_DISP_EXT_DISPATCH_READY, 3}},
          {Fragment(6, 3, 1, "abc"), &g_b, FragmentResp(6, 3, 1, 0)},
          {Fragment(6, 3, 2, "def"), &g_b, FragmentResp(6, 3, 1, 5)}}},
        {"data up to the total",
         {{Announce(6, 3, 6, 3, "text/x-vCalendar"), &g_b, {6, CONT_DISP_EXT_DISPATCH_READY, 3}},
          {Fragment(6, 3, 1, "abc"), &g_b, FragmentResp(6, 3, 1, 0)},
          {Fragment(6, 3, 2, "def"), &g_b, FragmentResp(6, 3, 2, 0)},
          {Fragment(6, 3, 3, "g"), &g_b, FragmentResp(6, 3, 2, 5)}}},
        {"another reference byte",
         {{Announce(7, 4, 9, 3, "text/x-vCalendar"), &g_b, {7, CONT_DISP_EXT_DISPATCH_READY, 4}},
          {Fragment(7, 9, 1, "abc"), &g_b, FragmentResp(7, 4, 0, 5)}}},
        {"a fragment without data",
         {{Announce(7, 4, 9, 3, "text/x-vCalendar"), &g_b, {7, CONT_DISP_EXT_DISPATCH_READY, 4}},
          {Fragment(7, 4, 1, ""), &g_b, FragmentResp(7, 4, 0, 5)}}},
        {"a fragment shorter than its length",
         {{Announce(7, 4, 9, 3, "text/x-vCalendar"), &g_b, {7, CONT_DISP_EXT_DISPATCH_READY, 4}},
          {{7, CONT_DISP_EXT_FRAGMENT_REQ, 4, 1, 0, 4, 'a', 'b', 'c'}, &g_b, FragmentResp(7, 4, 0, 5)}}},
        {"a fragment without an announcement", {{Fragment(8, 1, 1, "abc"), &g_b, FragmentResp(8, 1, 0, 5)}}},
        {"a second announcement is refused, the first goes on",
         {{Announce(10, 1, 3, 1, "text/x-vCalendar"), &g_b, {10, CONT_DISP_EXT_DISPATCH_READY, 1}},
          {Announce(11, 2, 3, 1, "text/x-vCalendar"), &g_p, Final(11, 1)},
          {Fragment(10, 1, 1, "abc"), &g_b, FragmentResp(10, 1, 1, 0)}}},
        {"only static subscribers, no catch-all",
         {{Announce(12, 1, 3, 1, "text/dyn"), &g_b, Final(12, 4)},
          {Announce(13, 1, 3, 1, "x/unknown"), &g_b, Final(13, 4)}}},
        {"no usable type", {{Announce(14, 1, 3, 1, ""), &g_b, Final(14, 2)}}},
        {"the subscriber itself", {{Announce(15, 1, 3, 1, "text/x-vCalendar"), &g_a, Final(15, 1)}}},
        {"cut short", {{{16, CONT_DISP_EXT_DISPATCH_REQ, 1, 0, 0, 3, 1, 9, 0x06}, &g_b, Final(16, 2)}}},
    };
    // Every step either delivers its bytes as the other device or lets the timer expire, and then
    // checks the first message that came back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Step& s : c.steps) {
            if (s.in.empty()) {
                ContDisp_DetachedTimeout();
                Drain();
            } else {
                Raw(s.from, s.in, kPeerDevice);
            }
            std::vector<Sent> sent = Take();
            // An accepted last fragment also makes an offer; its verdict is
            // given at once.
            for (auto it = sent.begin(); it != sent.end();) {
                if (it->offer) {
                    // This only queues the verdict; the Drain after the loop delivers it. The
                    // offer is taken out of the list so that the checks see only answers.
                    ContDisp_DispatchResp(it->to, it->offer->key, 0);
                    it = sent.erase(it);
                } else {
                    ++it;
                }
            }
            Drain();
            // Adds what the verdict set off, behind the step's own messages, and leaves out the
            // acknowledgement to g_a.
            for (const Sent& x : Take())
                if (!x.offer && x.to != &g_a) sent.push_back(x);
            ASSERT_GE(sent.size(), 1u);
            EXPECT_EQ(sent[0].to, s.from);
            // Only the first message is compared, which is the direct reply to the step. A final
            // answer caused by the verdict comes after it and is not checked here.
            EXPECT_EQ(sent[0].bytes, s.out);
        }
        // Whatever remains ends before the next case.
        Drain();
        Take();
        // Only a transfer still waiting for fragments can remain, and its timer ends it. One that
        // had reached the dispatch got its verdict within its step.
        if (ContDisp_View().extState == 1) {
            ContDisp_DetachedTimeout();
            Drain();
            Take();
        }
        EXPECT_EQ(ContDisp_View().extState, 0);
    }
}

// ---- Common messages and senders ----

TEST_F(ContDispMessages, CommonMessagesAndUnknownIds) {
    Raw(&g_p, {5, COMMON_MESSAGE, COMM_SERVER_VERSION_GET_REQ});
    const Bytes v = AnswerTo(&g_p);
    ASSERT_EQ(v.size(), CONTDISP_VERSION_RESP_SIZE);
    EXPECT_EQ(Bytes(v.begin(), v.begin() + 10), Bytes({5, 0xF0, 3, 0, 0, 2, 1, 12, 1, 35}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.data() + 10)), CONTDISP_BANNER);
    EXPECT_EQ(std::strlen(CONTDISP_BANNER), 34u);
    // Byte 9 is 35, the banner's 34 characters and its zero. The string fills bytes 10 to 44, so
    // everything from 45 to the end is padding.
    EXPECT_TRUE(std::all_of(v.begin() + 45, v.end(), [](std::uint8_t b) { return b == 0; }));
    Take();
    // The refusal names the unknown id in byte 3 and the received third byte in byte 5, with 0
    // there if the message had only two bytes. A received refusal is not answered, since two sides
    // refusing each other's refusals would go on without end. A single byte has no id that could
    // be refused. A response id sent to the server counts as unknown too.
    const struct {
        Bytes in;
        Bytes out;  // empty: no answer
    } rows[] = {
        {{6, 0x42, 0x77}, {6, 0xF0, 1, 0x42, 0, 0x77, 0, 0}},
        {{6, 0x42}, {6, 0xF0, 1, 0x42, 0, 0, 0, 0}},
        {{7, 0xF0, 9}, {7, 0xF0, 1, 0xF0, 0, 9, 0, 0}},
        {{7, 0xF0, COMM_SERVICE_NOT_IDENTIFIED_RESP}, {}},
        {{8, CONT_DISP_SUBSCRIBE_RESP, 0}, {8, 0xF0, 1, CONT_DISP_SUBSCRIBE_RESP, 0, 0, 0, 0}},
        {{9}, {}},
    };
    for (const auto& r : rows) {
        Raw(&g_p, r.in);
        const std::vector<Sent> sent = Take();
        if (r.out.empty()) {
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].bytes, r.out);
        }
    }
}

TEST_F(ContDispMessages, RequestsOfAnotherDeviceAreDropped) {
    const std::uint32_t d = CONTDISP_DEFAULT_MASK;
    // A subscription, an unsubscription and a dispatch from a peer: no
    // answer, nothing changes.
    Raw(&g_a, TypeReq(CONT_DISP_SUBSCRIBE_REQ, 1, "text/plain", {}, d));
    Take();
    Raw(&g_b, TypeReq(CONT_DISP_SUBSCRIBE_REQ, 2, "image/png", {}, d), kPeerDevice);
    Raw(&g_b, TypeReq(CONT_DISP_DYN_SUBSCRIBE_REQ, 3, "text/plain", {}, d), kPeerDevice);
    Raw(&g_b, TypeReq(CONT_DISP_UNSUBSCRIBE_REQ, 4, "text/plain", {}, d), kPeerDevice);
    Raw(&g_b, {5, CONT_DISP_DISPATCH_IND_RESP, 0, 0, 0, 0, 0, 0}, kPeerDevice);
    EXPECT_TRUE(Take().empty());
    // The count alone would not show a dropped unsubscription together with an added type, but the
    // empty record above shows that no request was answered and no type changed.
    EXPECT_EQ(ContDisp_View().subscriptions, 1);
    // A dispatch naming a source parked here, sent from another device.
    g_device = kPeerDevice;
    // The client call still succeeds, because Request accepts the message; it is the server that
    // drops it on delivery.
    ASSERT_TRUE(Dispatch(&g_b, 6, "text/plain", {}));
    EXPECT_TRUE(Take().empty());
    // Its source stays parked; the same request from here takes it.
    g_device = ZN_DEV_OWN;
    ASSERT_FALSE(g_requests.empty());
    // The recorded bytes name the same source id. Had the dropped request taken the source, this
    // one would get status 2, as in DispatchRequestsThatGoNowhere, and no offer.
    Raw(&g_p, g_requests.back().bytes);
    std::vector<Sent> sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(sent[0].offer.has_value());
    ContDisp_DispatchResp(&g_a, sent[0].offer->key, 0);
    Drain();
    Take();
    // A question is answered to anyone.
    Raw(&g_b, TypeReq(CONT_DISP_IS_SUPPORTED_REQ, 7, "text/plain", {}, d), kPeerDevice);
    EXPECT_EQ(AnswerTo(&g_b), Bytes({7, CONT_DISP_IS_SUPPORTED_RESP, 0, 0, 0, 0, 0, 0}));
}

// ---- The client calls' records ----

TEST(ContDispClient, ContentTypeMatches) {
    std::uint8_t vcard = 0x07, sic = 0x2E;
    char mime[] = "text/x-vCard";
    ContDispDispatchInd onlyBinary{};
    onlyBinary.binaryType = &vcard;
    onlyBinary.binaryTypeLength = 1;
    // The records point at local variables and are not made by the unpacker, so they must not be
    // passed to ContDisp_FreeDispatchInd.
    ContDispDispatchInd both = onlyBinary;
    both.mimeType = mime;
    std::uint8_t vcardLonger[] = {0x07, 0x01};
    ContDispDispatchInd longerBinary{};
    longerBinary.binaryType = vcardLonger;
    longerBinary.binaryTypeLength = 2;
    ContDispDispatchInd emptyBinary{};
    emptyBinary.binaryType = &vcard;
    emptyBinary.binaryTypeLength = 0;
    // One equal part is enough: a different string with an equal binary type matches. A part
    // counts as equal only in full length, and a binary type of length 0 does not match even
    // against the same pointer.
    const struct {
        const char* what;
        const ContDispDispatchInd* ind;
        const char* mime;
        const std::uint8_t* binary;
        std::uint8_t length;
        std::uint8_t expected;
    } rows[] = {
        {"no record", nullptr, "text/x-vCard", &vcard, 1, 0},
        {"string against binary only", &onlyBinary, "text/x-vCard", nullptr, 0, 0},
        {"binary against binary", &onlyBinary, "text/x-vCard", &vcard, 1, 1},
        {"other binary", &onlyBinary, nullptr, &sic, 1, 0},
        {"binary of length 0", &emptyBinary, nullptr, &vcard, 0, 0},
        {"equal strings", &both, "text/x-vCard", nullptr, 0, 1},
        {"case differs", &both, "text/x-vcard", nullptr, 0, 0},
        {"other string, equal binary", &both, "text/vcard", &vcard, 1, 1},
        // Types of other lengths that share a prefix.
        {"a longer string", &both, "text/x-vCardX", nullptr, 0, 0},
        {"a shorter string", &both, "text/x-vCar", nullptr, 0, 0},
        {"a longer binary", &onlyBinary, nullptr, vcardLonger, 2, 0},
        {"a shorter binary", &longerBinary, nullptr, &vcard, 1, 0},
        {"the longer binary itself", &longerBinary, nullptr, vcardLonger, 2, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(ContDisp_ContentTypeMatches(r.ind, r.mime, r.binary, r.length), r.expected);
    }
    // Both calls must take a null pointer, so a caller can free the result of a failed unpack
    // without checking it first.
    ContDisp_FreeDispatchInd(nullptr);
    EXPECT_EQ(ContDisp_UnpackDispatchInd(nullptr), nullptr);
}

// ---- Fuzz seeds ----

TEST(ContDispFuzzSeeds, ReplayWithoutLeaks) {
    // cont_disp_fuzz_one would prepare the memory itself, but only after the first count had been
    // taken, and LiveBlocks needs it ready.
    cont_disp_fuzz_start();
    unsigned replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(R740_CONTDISP_SEED_DIR)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::uint32_t before = LiveBlocks();
        const auto sent = cont_disp_fuzz_one(bytes.data(), bytes.size());
        EXPECT_EQ(LiveBlocks(), before) << entry.path();
        // A seed that draws no message at all would test next to nothing, so every seed must make
        // the server send something.
        EXPECT_FALSE(sent.empty()) << entry.path();
        ++replayed;
    }
    // An empty seed directory would otherwise let the loop run zero times and the test pass
    // without checking anything.
    EXPECT_GE(replayed, 4u);
}

}  // namespace

// The MMS client's transactions: what each prepares and posts (the PDUs
// checked octet by octet and through tshark's MMS dissector) and what each
// reports for the answers it gets.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "mms_header_fields.h"
#include "mms_message.h"
#include "mms_pdu.h"
#include "mms_pdu_samples.h"
#include "mms_transactions.h"
#include "mms_tshark.h"
#include "os_mem.h"
#include "os_mem_ready.h"

namespace mms_transactions_test {
namespace {

using mms_samples::Bytes;
using mms_samples::Cat;
using mms_samples::Text;

// A cookie that uses the whole width of a pointer.
const OocWord kCookie = static_cast<OocWord>(reinterpret_cast<std::uintptr_t>(&mms_samples::Cat) ^ 0x5A5A);

// Copies up to the terminating zero. A null pointer gives an empty string, so the caller cannot
// tell null from an empty text.
std::u16string Wide(const ucs2_char* text) {
    std::u16string out;
    for (; text && *text; ++text) out.push_back(static_cast<char16_t>(*text));
    return out;
}

// Comes from the engine's heap with room for the terminating zero, because whoever receives the
// URL frees it with engine_free. The tests hand it to Send and never free it, not even where Send
// posts nothing.
ucs2_char* NewWide(const std::u16string& text) {
    auto* out = static_cast<ucs2_char*>(engine_alloc((text.size() + 1) * sizeof(ucs2_char)));
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = text[i];
    out[text.size()] = 0;
    return out;
}

std::uint8_t* Block(const Bytes& octets) {
    const auto size = static_cast<std::uint32_t>(octets.size());
    // An empty answer still gets a block of one octet, so that Complete sees a non-null body of
    // length 0, which is a different case from no body at all.
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(size == 0 ? 1 : size));
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (!octets.empty()) std::memcpy(block, octets.data(), octets.size());
    return block;
}

// The bearer: what each request carried (the URL and the body taken and
// copied).
struct BearerRequest {
    std::uint8_t method;
    std::u16string url;
    // Tells a null body from an empty one, since both leave the copy in body empty.
    bool has_body;
    Bytes body;
    std::string content_type;
};

// Takes the place of the network: it records a request and returns without an answer. The tests
// play the answer themselves by calling Complete, so each controls the bearer status and the body
// exactly.
class RecordingBearer final : public MmsTransactionBearer {
public:
    void Request(std::uint8_t method, ucs2_char* url, std::uint8_t* body, std::uint32_t length,
                 const char* content_type) override {
        // The copies have to be made before the two releases below, which end the life of what
        // they read.
        requests.push_back({method, Wide(url), body != nullptr, body ? Bytes(body, body + length) : Bytes{},
                            content_type ? content_type : "<none>"});
        engine_free(url);
        // The body is a memory block and the URL is heap memory, so each goes back through its own
        // release function.
        if (body) os_block_dealloc(body);
    }
    std::vector<BearerRequest> requests;
};

// The listener: every result, holding what it was given.
struct Result {
    char kind;  // 's'end, 'r'etrieve, 'n'otify
    OocWord cookie;
    std::uint8_t status;
    // The marker tells a null text from an empty one.
    std::string text = "<null>";
    std::string charset = "<null>";
    std::unique_ptr<MmsMessage> message;
    // The message the transaction was started with, when it gives that back; owned here so that
    // the tests can compare its pointer and still have it freed.
    std::unique_ptr<MmsMessage> held;
    std::uint8_t extra = 0;
};

Result Of(char kind, OocWord cookie, std::uint8_t status) {
    Result r;
    r.kind = kind;
    r.cookie = cookie;
    r.status = status;
    return r;
}

// Each expected callback turns into one Result, in order of arrival. Callbacks that a transaction
// has no reason to make fail the test.
class RecordingListener final : public CMmsClientObserver {
public:
    void OnSendResult(OocWord cookie, std::uint8_t status, char* text, char* charset, MmsMessage* held) override {
        Result r = Of('s', cookie, status);
        // The texts are copied first, then both are released: the listener owns what it is called
        // with.
        if (text) r.text = text;
        if (charset) r.charset = charset;
        engine_free(text);
        engine_free(charset);
        r.held.reset(held);
        results.push_back(std::move(r));
    }
    void OnPushReceived(MmsMessage* message, std::uint8_t) override {
        // Deleted first, so that the unexpected push does not also show up as a leak.
        delete message;
        ADD_FAILURE() << "a transaction reported a push";
    }
    void OnRetrieveResult(OocWord cookie, MmsMessage* message, std::uint8_t status, MmsMessage* held,
                          std::uint8_t extra) override {
        Result r = Of('r', cookie, status);
        r.message.reset(message);
        r.held.reset(held);
        r.extra = extra;
        results.push_back(std::move(r));
    }
    void OnNotifyResult(OocWord cookie, std::uint8_t status, MmsMessage* held) override {
        Result r = Of('n', cookie, status);
        r.held.reset(held);
        results.push_back(std::move(r));
    }
    void OnDisconnected(void*) override { ADD_FAILURE() << "a transaction reported a disconnect"; }
    void OnConnectionState(std::uint32_t) override { ADD_FAILURE() << "a transaction reported a connection state"; }
    void Notify(std::uint32_t) override { ADD_FAILURE() << "a transaction forwarded a value"; }

    std::vector<Result> results;
};

// gtest makes a new fixture for each test, so bearer and listener start empty every time; within a
// test they outlive the transactions created in its body.
class MmsTransactions : public engine_test::EngineHeapCase {
protected:
    void SetUp() override {
        os_mem_ready_once();
        EngineHeapCase::SetUp();
    }
    // Empties the listener before the heap is counted.
    void TearDown() override {
        listener.results.clear();
        EngineHeapCase::TearDown();
    }

    RecordingBearer bearer;
    RecordingListener listener;
};

// ---- Send ----

// The server's confirmation: type, id, version, response status, then the
// text field's octets when given.
Bytes SendConf(const std::string& id, std::uint8_t version, std::uint8_t response, const Bytes& text = {}) {
    Bytes b = {0x8C, 0x81};
    // An empty id leaves the field out instead of writing an empty one.
    if (!id.empty()) b = Cat({b, {0x98}, Text(id)});
    b = Cat({b, {0x8D, version, 0x92, response}});
    // The text is written as given, so a caller who wants a charset puts the length and the
    // charset octet in front.
    if (!text.empty()) b = Cat({b, {0x93}, text});
    return b;
}

// A send prepared from a sample m-send-req; the id replaced, or removed
// when null.
std::unique_ptr<CMmsSendTransaction> PreparedSend(const char* id, std::string* sent_id = nullptr) {
    MmsMessage* message = mms_samples::SendRequest(mms_samples::MakeJpeg(8, 8));
    if (id) {
        EXPECT_TRUE(message->SetTransactionId(id));
    } else {
        // Without the field, Init has to make up an id itself.
        EXPECT_TRUE(message->RemoveField("X-Mms-Transaction-Id"));
    }
    auto send = std::make_unique<CMmsSendTransaction>();
    // From here the transaction owns the message; no test frees it.
    EXPECT_EQ(send->Init(message, kCookie), MMS_TRANS_OK);
    if (sent_id && send->transaction_id()) *sent_id = send->transaction_id();
    return send;
}

TEST_F(MmsTransactions, SendKeepsTheMessagesTransactionIdOrGivesItNineCharacters) {
    std::string kept_id, new_id;
    std::unique_ptr<CMmsSendTransaction> kept = PreparedSend("keep-this-id", &kept_id);
    std::unique_ptr<CMmsSendTransaction> fresh = PreparedSend(nullptr, &new_id);
    EXPECT_EQ(kept_id, "keep-this-id");
    ASSERT_EQ(new_id.size(), 9u);
    for (char c : new_id) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << new_id;

    kept->Send(&bearer, NewWide(u"http://127.0.0.1:8002/mmsc"));
    fresh->Send(&bearer, NewWide(u"http://mmsc.example/"));
    ASSERT_EQ(bearer.requests.size(), 2u);
    for (const BearerRequest& r : bearer.requests) {
        EXPECT_EQ(r.method, MMS_BEARER_POST);
        EXPECT_EQ(r.content_type, "application/vnd.wap.mms-message");
        ASSERT_TRUE(r.has_body);
    }
    EXPECT_EQ(bearer.requests[0].url, u"http://127.0.0.1:8002/mmsc");
    EXPECT_EQ(bearer.requests[1].url, u"http://mmsc.example/");
    // The PDU went to the bearer: a second Send has nothing to post.
    kept->Send(&bearer, NewWide(u"http://again/"));
    EXPECT_EQ(bearer.requests.size(), 2u);

    // The posted PDUs begin with type, the id kept, version 1.0; the ids
    // read the same there.
    EXPECT_EQ(Bytes(bearer.requests[0].body.begin(), bearer.requests[0].body.begin() + 18),
              Cat({{0x8C, 0x80, 0x98}, Text("keep-this-id"), {0x8D, 0x90}}));
    // The generated id is unknown beforehand, so for the second PDU tshark's reading is compared
    // with the id the transaction reported.
    const std::vector<mms_tshark::Section> sections =
        mms_tshark::Dissect({bearer.requests[0].body, bearer.requests[1].body});
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(mms_tshark::CodeOf(mms_tshark::ValueOf(sections[0], "X-Mms-Message-Type")), 0x80)
        << mms_tshark::Dump(sections[0]);
    EXPECT_EQ(mms_tshark::ValueOf(sections[0], "X-Mms-Transaction-ID"), "keep-this-id");
    EXPECT_EQ(mms_tshark::ValueOf(sections[1], "X-Mms-Transaction-ID"), new_id) << mms_tshark::Dump(sections[1]);
    EXPECT_EQ(mms_tshark::ValueOf(sections[1], "X-Mms-MMS-Version"), "1.0");
}

// A message decoded from a PDU is posted as that PDU, unless it had no
// transaction id: then the PDU posted carries the one the send keeps.
TEST_F(MmsTransactions, SendOfADecodedMessagePostsItsPduOrOneWithTheNewId) {
    // Version 1.0, one To address, content type text/plain and the body "Hi". There is no From,
    // which makes a rewrite by the encoder visible below.
    const Bytes tail = {0x8D, 0x90, 0x97, 'a', '@', 'b', 0x00, 0x84, 0x83, 'H', 'i'};
    const Bytes with_id = Cat({{0x8C, 0x80, 0x98}, Text("D-1"), tail});
    const Bytes without_id = Cat({{0x8C, 0x80}, tail});
    for (const Bytes* pdu : {&with_id, &without_id}) {
        mms_samples::Decoded d = mms_samples::Decode(*pdu);
        ASSERT_NE(d.message, nullptr);
        CMmsSendTransaction send;
        // Init takes the decoded message over, so d.message is not freed here.
        ASSERT_EQ(send.Init(d.message, kCookie), MMS_TRANS_OK);
        send.Send(&bearer, NewWide(u"http://mmsc/"));
        ASSERT_EQ(bearer.requests.size(), 1u);
        ASSERT_NE(send.transaction_id(), nullptr);
        const std::string id = send.transaction_id();
        if (pdu == &with_id) {
            EXPECT_EQ(id, "D-1");
            // Equal octet by octet: an encoder run would have added a From (0x89), so this shows
            // that the decoded PDU itself was posted.
            EXPECT_EQ(bearer.requests[0].body, with_id);
        } else {
            EXPECT_EQ(id.size(), 9u);
            // Written anew: with the "From" the encoder inserts (insert-address).
            EXPECT_EQ(bearer.requests[0].body,
                      Cat({{0x8C, 0x80, 0x98}, Text(id), {0x8D, 0x90, 0x89, 0x01, 0x81, 0x97, 'a', '@', 'b', 0x00, 0x84,
                                                          0x83, 'H', 'i'}}));
        }
        bearer.requests.clear();
    }
}

TEST_F(MmsTransactions, SendInitRefusesWhatItCannotEncode) {
    CMmsSendTransaction none;
    EXPECT_EQ(none.Init(nullptr, kCookie), MMS_TRANS_FAILED);
    // An m-send-req without an address does not pass validation.
    MmsMessage* no_address = mms_samples::SendRequest(mms_samples::MakeJpeg(8, 8));
    // Both fields have to go, since the sample has addresses in each.
    ASSERT_TRUE(no_address->RemoveField("To"));
    ASSERT_TRUE(no_address->RemoveField("Cc"));
    CMmsSendTransaction refused;
    EXPECT_EQ(refused.Init(no_address, kCookie), MMS_TRANS_FAILED);
    // No PDU was built, which is why the Send below posts nothing, though it still takes the URL.
    EXPECT_EQ(refused.pdu(), nullptr);
    refused.Send(&bearer, NewWide(u"http://mmsc/"));
    EXPECT_TRUE(bearer.requests.empty());
    // A refused transaction can still report: Init kept the cookie although it failed, and the
    // listener gets the status passed to Fail.
    refused.Fail(&listener, MMS_TRANS_FAILED);
    ASSERT_EQ(listener.results.size(), 1u);
    EXPECT_EQ(listener.results[0].kind, 's');
    EXPECT_EQ(listener.results[0].cookie, kCookie);
    EXPECT_EQ(listener.results[0].status, MMS_TRANS_FAILED);
}

TEST_F(MmsTransactions, SendConfirmationsAndWhatEachReports) {
    // Length 4, then the charset octet 0xEA, "OK" and the ending zero. 0xEA is the charset number
    // 106 of UTF-8 with the top bit set (0x6A | 0x80).
    const Bytes utf8_text = Cat({{0x04, 0xEA}, Text("OK")});
    struct Case {
        const char* name;
        // What the bearer reports: 16 is MMS_TRANS_OK, while 17 and 20 are its failures here. The
        // status field below is what the listener must get; it is 18, MMS_TRANS_FAILED, when the
        // bearer succeeded but the answer is no good.
        std::uint8_t bearer_status;
        bool has_body;
        Bytes body;
        std::uint8_t status;
        std::string text;
        std::string charset;
    };
    // Success takes all of these: bearer status 16, an m-send-conf, the transaction's own id in
    // the same case, major version 1 and response status 128 (0x80). So 0x92, version 1.2, passes
    // and 0xA0, version 2.0, turns into 18. A refusal (136) also gives 18 but still delivers its
    // text. A bearer status other than 16 goes through unchanged: a valid confirmation under 17
    // still reports 17.
    const std::vector<Case> cases = {
        {"accepted", 16, true, SendConf("T-77", 0x90, 128), 16, "<null>", "<null>"},
        {"accepted, with a text and its charset", 16, true, SendConf("T-77", 0x90, 128, utf8_text), 16, "OK", "UTF-8"},
        {"refused, with its text", 16, true, SendConf("T-77", 0x90, 136, Text("Service denied")), 18,
         "Service denied", "<null>"},
        {"version 1.2", 16, true, SendConf("T-77", 0x92, 128), 16, "<null>", "<null>"},
        {"version 2.0", 16, true, SendConf("T-77", 0xA0, 128), 18, "<null>", "<null>"},
        {"another transaction's", 16, true, SendConf("T-78", 0x90, 128), 18, "<null>", "<null>"},
        {"an id differing in case", 16, true, SendConf("t-77", 0x90, 128), 18, "<null>", "<null>"},
        {"without an id", 16, true, SendConf("", 0x90, 128), 18, "<null>", "<null>"},
        {"an m-retrieve-conf", 16, true, Cat({{0x8C, 0x84, 0x98}, Text("T-77"), {0x8D, 0x90, 0x84, 0x83, 'H'}}), 18,
         "<null>", "<null>"},
        {"not a PDU", 16, true, Text("<html>busy</html>"), 18, "<null>", "<null>"},
        {"empty", 16, true, {}, 18, "<null>", "<null>"},
        {"no body", 16, false, {}, 18, "<null>", "<null>"},
        {"bearer failed, its body released", 17, true, SendConf("T-77", 0x90, 128), 17, "<null>", "<null>"},
        {"bearer taken", 20, false, {}, 20, "<null>", "<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CMmsSendTransaction> send = PreparedSend("T-77");
        send->Send(&bearer, NewWide(u"http://mmsc/"));
        std::uint8_t* body = c.has_body ? Block(c.body) : nullptr;
        // Complete takes the block, whatever the status, so the test does not free it.
        send->Complete(&listener, c.bearer_status, body, static_cast<std::uint32_t>(c.body.size()));
        ASSERT_EQ(listener.results.size(), 1u);
        const Result& r = listener.results[0];
        EXPECT_EQ(r.kind, 's');
        EXPECT_EQ(r.cookie, kCookie);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.charset, c.charset);
        // A send hands its message back for none of these outcomes.
        EXPECT_EQ(r.held, nullptr);
        listener.results.clear();
    }
}

// ---- Retrieve ----

MmsMessage* NotificationAt(const char* location, const char* id = "N7Gq2x9") {
    // A null argument removes the field while an empty string leaves it there with an empty value;
    // the retrieve's Init tells the two apart for the location. The caller owns the message until
    // an Init takes it.
    MmsMessage* m = mms_samples::Notification();
    if (location) {
        EXPECT_TRUE(m->SetContentLocation(location));
    } else {
        EXPECT_TRUE(m->RemoveField("X-Mms-Content-Location"));
    }
    if (id) {
        EXPECT_TRUE(m->SetTransactionId(id));
    } else {
        EXPECT_TRUE(m->RemoveField("X-Mms-Transaction-Id"));
    }
    return m;
}

TEST_F(MmsTransactions, RetrieveFetchesOnlyHttpAndHttpsLocations) {
    struct Case {
        const char* location;
        // 16 when the location can be fetched, 18 when it is refused, and 1 when the notification
        // has no location field.
        std::uint8_t init;
        std::u16string url;  // empty: nothing fetched
    };
    const std::vector<Case> cases = {
        {"http://127.0.0.1:8002/mms/N7Gq2x9", 16, u"http://127.0.0.1:8002/mms/N7Gq2x9"},
        {"https://mmsc.example/m?id=7", 16, u"https://mmsc.example/m?id=7"},
        {"HTTP://MMSC.EXAMPLE/A", 16, u"HTTP://MMSC.EXAMPLE/A"},
        {"file:///data/mms/inbox/1.mms", 18, u""},
        {"/data/mms/inbox/1.mms", 18, u""},
        {"ftp://mmsc.example/1", 18, u""},
        {"http:/mmsc", 18, u""},
        {"", 18, u""},
        {nullptr, 1, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location ? c.location : "(no location)");
        MmsMessage* notification = NotificationAt(c.location);
        CMmsRetrieveTransaction retrieve;
        ASSERT_EQ(retrieve.Init(notification, kCookie), c.init);
        if (c.init == MMS_TRANS_OK) {
            // The address given here is ignored: a retrieve fetches from the notification's own
            // location.
            retrieve.Send(&bearer, NewWide(u"http://server-address-not-used/"));
            ASSERT_EQ(bearer.requests.size(), 1u);
            EXPECT_EQ(bearer.requests[0].method, MMS_BEARER_GET);
            EXPECT_EQ(bearer.requests[0].url, c.url);
            EXPECT_FALSE(bearer.requests[0].has_body);
            EXPECT_EQ(bearer.requests[0].content_type, "<none>");
        } else {
            // The client ends a refused transaction with Fail(18): the
            // notification comes back, and the bearer never saw a request,
            // even if Send were called.
            retrieve.Send(&bearer, NewWide(u"http://server/"));
            EXPECT_TRUE(bearer.requests.empty());
            retrieve.Fail(&listener, MMS_TRANS_FAILED);
            ASSERT_EQ(listener.results.size(), 1u);
            EXPECT_EQ(listener.results[0].kind, 'r');
            EXPECT_EQ(listener.results[0].status, MMS_TRANS_FAILED);
            EXPECT_EQ(listener.results[0].message, nullptr);
            EXPECT_EQ(listener.results[0].held.get(), notification);
            EXPECT_EQ(listener.results[0].extra, 0);
        }
        // Both records start empty for the next case. After a fetch that is never completed, the
        // notification goes with the retrieve transaction at the end of the pass.
        bearer.requests.clear();
        listener.results.clear();
    }
    CMmsRetrieveTransaction none;
    EXPECT_EQ(none.Init(nullptr, kCookie), MMS_TRANS_FAILED);
}

// An m-retrieve-conf of exactly `total` octets: headers, then a text/plain
// body filling the rest.
Bytes RetrieveConfOf(std::uint32_t total, std::uint8_t type = 0x84, std::uint8_t version = 0x90) {
    // The headers take 13 octets, or 11 without a version, and total must not be smaller, or the
    // resize would cut into them. RetrieveConfOf(64) thus ends in 51 octets of 'x'.
    Bytes b = Cat({{0x8C, type, 0x98}, Text("R5511")});
    if (version) b = Cat({b, {0x8D, version}});
    b = Cat({b, {0x84, 0x83}});
    b.resize(total, 'x');
    return b;
}

TEST_F(MmsTransactions, RetrieveAnswersAndWhatEachReports) {
    struct Case {
        const char* name;
        std::uint8_t bearer_status;
        Bytes body;
        std::uint8_t status;
        bool message;
        // 132 is 0x84, the status octet a notification response can then carry; 0 when there is
        // nothing to add.
        std::uint8_t extra;
    };
    // The limit of 46080 octets counts the whole PDU and is inclusive. A wrong type gives 18
    // without a message, but version 2.0 or an absent version gives 18 together with the message
    // and extra 132, so a failed status does not mean that the message is null.
    const std::vector<Case> cases = {
        {"small", 16, RetrieveConfOf(64), 16, true, 0},
        {"at the limit", 16, RetrieveConfOf(46080), 16, true, 0},
        {"one octet above it", 16, RetrieveConfOf(46081), 18, false, 0},
        {"version 2.0: handed over, to be answered Unrecognised", 16, RetrieveConfOf(64, 0x84, 0xA0), 18, true, 132},
        {"no version", 16, RetrieveConfOf(64, 0x84, 0), 18, true, 132},
        {"an m-notification-ind", 16, RetrieveConfOf(64, 0x82), 18, false, 0},
        {"not a PDU", 16, Text("<html>gone</html>"), 18, false, 0},
        {"empty", 16, {}, 18, false, 0},
        {"bearer failed", 17, RetrieveConfOf(64), 17, false, 0},
        {"bearer taken", 20, {}, 20, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MmsMessage* notification = NotificationAt("http://127.0.0.1:8002/mms/N7Gq2x9");
        CMmsRetrieveTransaction retrieve;
        ASSERT_EQ(retrieve.Init(notification, kCookie), MMS_TRANS_OK);
        retrieve.Send(&bearer, nullptr);
        retrieve.Complete(&listener, c.bearer_status, Block(c.body), static_cast<std::uint32_t>(c.body.size()));
        ASSERT_EQ(listener.results.size(), 1u);
        const Result& r = listener.results[0];
        EXPECT_EQ(r.kind, 'r');
        EXPECT_EQ(r.cookie, kCookie);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.extra, c.extra);
        // The notification comes back in every case of the table, success or failure, and the
        // transaction lets go of it. Were it still held, both the listener and the transaction
        // would delete it.
        EXPECT_EQ(r.held.get(), notification);
        EXPECT_EQ(retrieve.held(), nullptr);
        ASSERT_EQ(r.message != nullptr, c.message);
        if (r.message) {
            EXPECT_EQ(r.message->MessageType(), MMS_M_RETRIEVE_CONF);
            EXPECT_STREQ(r.message->TransactionId(), "R5511");
            // The whole PDU is the message's, unchanged.
            EXPECT_EQ(Bytes(r.message->Pdu(), r.message->Pdu() + r.message->PduLength()), c.body);
        }
        listener.results.clear();
        bearer.requests.clear();
    }
}

// ---- Notification response ----

TEST_F(MmsTransactions, NotificationResponsesAreThePdusTheyShouldBe) {
    // The id and version that follow the type in both kinds of response; the id repeats the
    // notification's, which is how the server matches them.
    const Bytes head = Cat({{0x98}, Text("N7Gq2x9"), {0x8D, 0x90}});
    struct Case {
        const char* name;
        // Decides the status when none is given: 0x20 gives 0x81, 0x21 gives 0x82 and 0x22 gives
        // 0x83, while 0x23 is refused.
        std::uint8_t code;
        // Non-zero makes an m-acknowledge-ind (0x85), which has no status field, so a status given
        // with it is ignored; zero makes an m-notifyresp-ind (0x83).
        std::uint8_t acknowledge;
        // 0 means that the code decides. Otherwise it must lie in 0x80 to 0x84 and wins over the
        // code: 0x21 with 132 writes 0x84 and not 0x82.
        std::uint8_t status;
        std::uint8_t init;
        Bytes pdu;
        int tshark_status;  // -1: none shown
    };
    const std::vector<Case> cases = {
        {"acknowledge", 0x20, 1, 0, 16, Cat({{0x8C, 0x85}, head}), -1},
        {"acknowledge ignores the status", 0x21, 1, 0x84, 16, Cat({{0x8C, 0x85}, head}), -1},
        {"retrieved", 0x20, 0, 0, 16, Cat({{0x8C, 0x83}, head, {0x95, 0x81}}), 0x81},
        {"rejected", 0x21, 0, 0, 16, Cat({{0x8C, 0x83}, head, {0x95, 0x82}}), 0x82},
        {"deferred", 0x22, 0, 0, 16, Cat({{0x8C, 0x83}, head, {0x95, 0x83}}), 0x83},
        {"an explicit status wins", 0x21, 0, 132, 16, Cat({{0x8C, 0x83}, head, {0x95, 0x84}}), 0x84},
        {"the lowest status", 0x22, 0, 0x80, 16, Cat({{0x8C, 0x83}, head, {0x95, 0x80}}), 0x80},
        {"a status above the range", 0x20, 0, 0x85, 18, {}, -1},
        {"a status below it", 0x20, 0, 0x7F, 18, {}, -1},
        {"an unknown code", 0x23, 0, 0, 18, {}, -1},
    };
    std::vector<Bytes> posted;
    // Refused cases post nothing, so positions in posted and cases differ; this keeps the case for
    // each PDU. The pointers stay valid because cases is const.
    std::vector<const Case*> posted_cases;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MmsMessage* notification = NotificationAt("http://127.0.0.1:8002/mms/N7Gq2x9");
        CMmsNotifyTransaction notify;
        ASSERT_EQ(notify.Init(notification, c.code, kCookie, c.acknowledge, c.status), c.init);
        // Held even after a refusal, so that the notification can still be given back or freed.
        EXPECT_EQ(notify.held(), notification);
        notify.Send(&bearer, NewWide(u"http://mmsc/"));
        if (c.init != MMS_TRANS_OK) {
            EXPECT_TRUE(bearer.requests.empty());
            continue;
        }
        ASSERT_EQ(bearer.requests.size(), 1u);
        EXPECT_EQ(bearer.requests[0].method, MMS_BEARER_POST);
        EXPECT_EQ(bearer.requests[0].url, u"http://mmsc/");
        EXPECT_EQ(bearer.requests[0].content_type, "application/vnd.wap.mms-message");
        EXPECT_EQ(bearer.requests[0].body, c.pdu);
        posted.push_back(bearer.requests[0].body);
        posted_cases.push_back(&c);
        bearer.requests.clear();
    }
    const std::vector<mms_tshark::Section> sections = mms_tshark::Dissect(posted);
    ASSERT_EQ(sections.size(), posted.size());
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const Case& c = *posted_cases[i];
        SCOPED_TRACE(c.name);
        const mms_tshark::Section& s = sections[i];
        EXPECT_EQ(mms_tshark::CodeOf(mms_tshark::ValueOf(s, "X-Mms-Message-Type")), c.acknowledge ? 0x85 : 0x83)
            << mms_tshark::Dump(s);
        EXPECT_EQ(mms_tshark::ValueOf(s, "X-Mms-Transaction-ID"), "N7Gq2x9") << mms_tshark::Dump(s);
        EXPECT_EQ(mms_tshark::ValueOf(s, "X-Mms-MMS-Version"), "1.0") << mms_tshark::Dump(s);
        if (c.tshark_status < 0) {
            EXPECT_EQ(mms_tshark::ValueOf(s, "Status"), "<absent>") << mms_tshark::Dump(s);
        } else {
            EXPECT_EQ(mms_tshark::CodeOf(mms_tshark::ValueOf(s, "Status")), c.tshark_status)
                << mms_tshark::Dump(s);
        }
    }
}

TEST_F(MmsTransactions, NotificationWithoutTransactionIdCannotBeAnswered) {
    // Both kinds of response have to quote the notification's id. A send makes one up when it has
    // none, but a response with an invented id would match nothing at the server.
    for (std::uint8_t acknowledge : {0, 1}) {
        MmsMessage* notification = NotificationAt("http://127.0.0.1:8002/mms/N7Gq2x9", nullptr);
        CMmsNotifyTransaction notify;
        EXPECT_EQ(notify.Init(notification, 0x20, kCookie, acknowledge, 0), MMS_TRANS_FAILED);
        EXPECT_EQ(notify.pdu(), nullptr);
        notify.Send(&bearer, NewWide(u"http://mmsc/"));
        EXPECT_TRUE(bearer.requests.empty());
        notify.Fail(&listener, MMS_TRANS_FAILED);
        ASSERT_EQ(listener.results.size(), 1u);
        EXPECT_EQ(listener.results[0].held.get(), notification);
        listener.results.clear();
    }
    CMmsNotifyTransaction none;
    EXPECT_EQ(none.Init(nullptr, 0x20, kCookie, 0, 0), MMS_TRANS_FAILED);
}

TEST_F(MmsTransactions, NotificationResponseReportsTheBearersStatusWithoutReadingTheAnswer) {
    for (std::uint8_t status : {16, 17, 18, 20}) {
        SCOPED_TRACE(static_cast<int>(status));
        MmsMessage* notification = NotificationAt("http://127.0.0.1:8002/mms/N7Gq2x9");
        CMmsNotifyTransaction notify;
        ASSERT_EQ(notify.Init(notification, 0x20, kCookie, 0, 0), MMS_TRANS_OK);
        notify.Send(&bearer, NewWide(u"http://mmsc/"));
        // Not a PDU, yet 16 stays 16: a response has no confirmation to check, so the bearer's
        // status is the whole result.
        const Bytes answer = Text("anything at all");
        notify.Complete(&listener, status, Block(answer), static_cast<std::uint32_t>(answer.size()));
        ASSERT_EQ(listener.results.size(), 1u);
        EXPECT_EQ(listener.results[0].kind, 'n');
        EXPECT_EQ(listener.results[0].cookie, kCookie);
        EXPECT_EQ(listener.results[0].status, status);
        EXPECT_EQ(listener.results[0].held.get(), notification);
        listener.results.clear();
        bearer.requests.clear();
    }
}

// A transaction dropped by a state (a disconnect, a lost bearer) reports
// nothing; what it holds goes with it (the heap count of the fixture).
TEST_F(MmsTransactions, DroppedTransactionsReportNothingAndLeaveNothing) {
    {
        // Neither Complete nor Fail is called for these; the inner block ends their lives before
        // the listener is checked, so a report made by a destructor would be seen.
        std::unique_ptr<CMmsSendTransaction> send = PreparedSend("T-1");
        auto retrieve = std::make_unique<CMmsRetrieveTransaction>();
        ASSERT_EQ(retrieve->Init(NotificationAt("http://h/1"), kCookie), MMS_TRANS_OK);
        auto notify = std::make_unique<CMmsNotifyTransaction>();
        ASSERT_EQ(notify->Init(NotificationAt("http://h/1"), 0x20, kCookie, 0, 0), MMS_TRANS_OK);
    }
    EXPECT_TRUE(listener.results.empty());
}

}  // namespace

}  // namespace mms_transactions_test

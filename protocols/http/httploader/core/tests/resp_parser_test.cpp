// The response parser, driven with a handler table of the test's own that
// records every event.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "http_trans.h"
#include "http_core_ctx.h"
#include "http_resp_parser.h"
#include "http_test_support.h"

namespace resp_parser_test {

namespace {

using namespace http_test;

// One Record gathers everything the handlers report for one transaction. The fields down to order
// are results; the block pointers, bodyResult and dropOnBody are inputs that a test sets before
// feeding, to steer or check OnBody.
struct Record {
    int begins = 0;
    std::uint32_t code = 0;
    std::string reason, version;
    std::vector<std::string> headers;
    std::string body;
    // Counts calls, not bytes: a response without a body still gets one call with length 0, which
    // is why bodiless responses show a d in order.
    int bodyEvents = 0;
    int completes = 0;
    int mores = 0;
    int errors = 0;
    std::uint32_t error = 0;
    std::string order;  // one letter per event: b s h d c m e
    // Where body parts pointed: the block they came from.
    const std::uint8_t* blockStart = nullptr;
    const std::uint8_t* blockEnd = nullptr;
    // Starts true and is only ever cleared, so a single part outside the current block is enough
    // to fail a test that checks it.
    bool partsInBlock = true;
    std::uint32_t bodyResult = 1;  // what the body handler answers
    // When set, OnBody drops its own transaction from this parser in the middle of the feed.
    HttpRespParser* dropOnBody = nullptr;
};

// The handlers are plain functions that receive only the transaction, so their results go through
// this global map. operator[] creates a default Record for a key not seen before, so a test may
// set inputs in it before the first event.
std::map<HttpCoreTrans*, Record> g_records;

// Runs when a response starts and also when HTTP_RespParser_DropTrans discards one, so a b late in
// order marks a drop. As in the other handlers, returning 1 lets the parser carry on.
std::uint32_t OnBegin(HttpCoreTrans* t) {
    ++g_records[t].begins;
    g_records[t].order += 'b';
    return 1;
}
std::uint32_t OnStatus(HttpCoreTrans* t, std::uint32_t code, char* reason, char* version) {
    Record& r = g_records[t];
    r.code = code;
    r.reason = Take(reason);
    r.version = Take(version);
    r.order += 's';
    return 1;
}
std::uint32_t OnHeaders(HttpCoreTrans* t, HTTP_List* headers) {
    // The handler owns the list it is given: the lines are copied out first, then the list is
    // deleted below.
    g_records[t].headers = Lines(headers);
    g_records[t].order += 'h';
    HTTP_Headers_Delete(headers);
    return 1;
}
std::uint32_t OnBody(HttpCoreTrans* t, std::uint8_t* data, std::uint32_t length) {
    Record& r = g_records[t];
    // An empty part is counted but its pointer is not looked at, since with no bytes it need not
    // point into the block.
    if (length) {
        // Feed updates blockStart and blockEnd for each block, so this catches a pointer into an
        // earlier block or into a copy. Where a test leaves them null, as the out-of-memory one
        // does, partsInBlock says nothing.
        if (data < r.blockStart || data + length > r.blockEnd) r.partsInBlock = false;
        r.body.append(reinterpret_cast<char*>(data), length);
    }
    ++r.bodyEvents;
    r.order += 'd';
    // The event is recorded before the drop, so the b that the drop causes lands after the d.
    if (r.dropOnBody) HTTP_RespParser_DropTrans(r.dropOnBody, t);
    return r.bodyResult;
}
std::uint32_t OnComplete(HttpCoreTrans* t) {
    ++g_records[t].completes;
    g_records[t].order += 'c';
    return 1;
}
std::uint32_t OnMore(HttpCoreTrans* t) {
    ++g_records[t].mores;
    g_records[t].order += 'm';
    return 1;
}
std::uint32_t OnError(HttpCoreTrans* t, std::uint32_t code) {
    ++g_records[t].errors;
    g_records[t].error = code;
    g_records[t].order += 'e';
    return 1;
}

// Filled by position. OnBegin, OnComplete and OnMore have the same signature, so swapping them
// would still compile and only show up as wrong letters in order.
const HttpRespHandlers kHandlers{OnBegin, OnStatus, OnHeaders, OnBody, OnComplete, OnMore, OnError};

// A transaction the stand-in does not know: the parser only uses it as a key.
HttpCoreTrans* Fake(int n) {
    // Static storage gives each n from 0 to 15 a distinct address that stays the same across
    // calls, so Fake(3) always finds the same record and parser state. The bytes are no real
    // transaction and must not be read as one.
    static char keys[16];
    return reinterpret_cast<HttpCoreTrans*>(&keys[n]);
}

class RespParser : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake keys are the same addresses in every test, so records left by an earlier test
        // would otherwise be added to.
        g_records.clear();
        parser_ = HTTP_RespParser_New(&kHandlers, nullptr);
        ASSERT_NE(parser_, nullptr);
    }
    void TearDown() override { HTTP_RespParser_Delete(parser_); }

    // Feeds the bytes as blocks cut at the given offsets; each block is a
    // block of its own. Returns the last result; `consumed` counts the bytes
    // the parser read.
    std::uint32_t Feed(HttpCoreTrans* t, const std::string& bytes, std::vector<std::size_t> cuts = {},
                       std::size_t* consumed = nullptr) {
        // The end of the input is the last cut, so an empty list feeds everything as one block.
        // Cuts must ascend and stay within the bytes: for 49 bytes, {40, 43, 47} gives blocks of
        // 40, 3, 4 and 2.
        cuts.push_back(bytes.size());
        std::size_t at = 0;
        std::uint32_t result = 1;
        for (std::size_t cut : cuts) {
            // A fresh copy for each block, released at the end of the iteration. The parser
            // therefore has to keep its own copy of anything it needs later, such as half a header
            // line.
            std::vector<std::uint8_t> block(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(cut));
            HTTP_Buffer b{block.data(), static_cast<std::uint32_t>(block.size()), 0};
            HTTP_BufferReader r{&b, 0};
            Record& rec = g_records[t];
            rec.blockStart = block.data();
            rec.blockEnd = block.data() + block.size();
            result = HTTP_RespParser_Feed(parser_, t, &r);
            // The position is relative to the block, so the block's offset is added to get a count
            // over the whole input.
            if (consumed) *consumed = at + r.position;
            at = cut;
            // Stops at completion as well as on failure: completion removes the state, so further
            // bytes under the same key would begin a second response.
            if (result != 1 || g_records[t].completes) break;
        }
        return result;
    }

    HttpRespParser* parser_ = nullptr;
};

TEST_F(RespParser, StatusLines) {
    // "HTTP/1.1 200 " is 13 bytes, so this reason makes a status line of exactly 2048 bytes, the
    // longest accepted. The last case adds one more r and must fail.
    const std::string longReason(2048 - 13, 'r');
    const struct {
        std::string line;
        std::uint32_t result;
        std::uint32_t code;
        std::string reason, version;
    } cases[] = {
        {"HTTP/1.1 200 OK", 1, 200, "OK", "HTTP/1.1"},
        {"HTTP/1.0 404 Not Found", 1, 404, "Not Found", "HTTP/1.0"},
        {"HTTP/1.1 200 ", 1, 200, "", "HTTP/1.1"},
        {"HTTP/1.1 200", 102, 0, "", ""},          // nothing after the code
        {"HTTP/1.1 20 OK", 102, 0, "", ""},        // two digits
        {"HTTP/1.1 2x0 OK", 102, 0, "", ""},
        {"HTTP/1.1  200 OK", 102, 0, "", ""},
        {"HTTP/1.1", 102, 0, "", ""},
        {"HTTP/1.1 " + std::string("200 ") + longReason, 1, 200, longReason, "HTTP/1.1"},  // 2048 bytes
        {"HTTP/1.1 200 " + longReason + "r", 102, 0, "", ""},                               // 2049 bytes
    };
    int n = 0;
    for (const auto& c : cases) {
        HttpCoreTrans* t = Fake(n++ % 16);
        g_records.erase(t);
        // Clearing the record is not enough, because the parser holds its own state per
        // transaction. RemoveState discards it without the begin event that DropTrans raises, so
        // the order starts clean.
        HTTP_RespParser_RemoveState(&parser_->states, t);
        // The blank lines in front check that empty lines before the status line are skipped and
        // do not count towards its length limit.
        const std::uint32_t r = Feed(t, "\r\n\r\n" + c.line + "\r\nA: b\r\n\r\n");
        const Record& rec = g_records[t];
        EXPECT_EQ(r, c.result) << c.line.substr(0, 40);
        if (c.result == 1) {
            EXPECT_EQ(rec.code, c.code);
            EXPECT_EQ(rec.reason, c.reason);
            EXPECT_EQ(rec.version, c.version);
            EXPECT_EQ(rec.headers, std::vector<std::string>{"A: b"});
        } else {
            // The begin event comes before the line is parsed, and a bad line goes straight to the
            // error handler with no status event.
            EXPECT_EQ(rec.order, "be") << c.line.substr(0, 40);
            EXPECT_EQ(rec.error, c.result);
        }
    }
    // A CR in the line must be followed by LF.
    HttpCoreTrans* t = Fake(15);
    g_records.erase(t);
    HTTP_RespParser_RemoveState(&parser_->states, t);
    EXPECT_EQ(Feed(t, "HTTP/1.1 200 OK\rX"), 102u);
}

const std::string kChunked =
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
    "5\r\nhello\r\n0\r\n\r\n";

TEST_F(RespParser, AChunkSplitAtEveryBytePositionGivesTheSameBody) {
    // The cut runs from 1 to size - 1, so both blocks hold at least one byte. It falls inside each
    // CR LF pair, the size line, the data and the final empty line in turn.
    for (std::size_t cut = 1; cut < kChunked.size(); ++cut) {
        g_records.clear();
        HttpCoreTrans* t = Fake(0);
        std::size_t consumed = 0;
        EXPECT_EQ(Feed(t, kChunked, {cut}, &consumed), 1u) << cut;
        const Record& r = g_records[t];
        EXPECT_EQ(r.body, "hello") << cut;
        EXPECT_EQ(r.completes, 1) << cut;
        EXPECT_EQ(r.errors, 0) << cut;
        // The closing CR LF after the zero chunk must be read too; left unread, it would be taken
        // for the start of the next response.
        EXPECT_EQ(consumed, kChunked.size()) << cut;
        EXPECT_TRUE(r.partsInBlock) << cut;
    }
    // And one byte per block.
    g_records.clear();
    std::vector<std::size_t> everyByte;
    for (std::size_t i = 1; i < kChunked.size(); ++i) everyByte.push_back(i);
    EXPECT_EQ(Feed(Fake(0), kChunked, everyByte), 1u);
    EXPECT_EQ(g_records[Fake(0)].body, "hello");
    EXPECT_EQ(g_records[Fake(0)].completes, 1);
}

TEST_F(RespParser, ChunkFraming) {
    // The mixed case and the second coding check that "chunked" is matched without regard to case
    // and within a list.
    const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked, x\r\n\r\n";
    // The size line limit is 1024 bytes: 1023 zeros and a 3 pass as size 3, one more zero fails.
    // Sizes must fit 32 bits, so FFFFFFFF is accepted and waits after "abc", while 100000000
    // (hexadecimal) is one too large. Broken framing gives result 0, unlike the 102 of a bad
    // status line.
    const struct {
        const char* name;
        std::string body;
        std::uint32_t result;
        std::string data;
        int completes;
    } cases[] = {
        {"an extension after the size", "5;name=value\r\nhello\r\n0\r\n\r\n", 1, "hello", 1},
        {"upper-case hex and a trailer", "A\r\n0123456789\r\n0\r\nX-T: 1\r\nY: 2\r\n\r\n", 1, "0123456789", 1},
        {"several chunks", "3\r\nabc\r\n2\r\nde\r\n1\r\nf\r\n0\r\n\r\n", 1, "abcdef", 1},
        {"LF alone after the data", "3\r\nabc\n2\r\nde\r\n0\r\n\r\n", 1, "abcde", 1},
        {"a size line of 1024 bytes", std::string(1023, '0') + "3\r\nabc\r\n0\r\n\r\n", 1, "abc", 1},
        {"a size line of 1025 bytes", std::string(1024, '0') + "3\r\nabc\r\n0\r\n\r\n", 0, "", 0},
        {"a size above 32 bits", "100000000\r\nabc", 0, "", 0},
        {"the largest size waits for its data", "FFFFFFFF\r\nabc", 1, "abc", 0},
        {"CR then not LF in the size line", "5\rX", 0, "", 0},
        {"blanks before the size", " \t3\r\nabc\r\n0\r\n\r\n", 1, "abc", 1},
        // A size line without a hexadecimal digit is no last chunk.
        {"a negative size", "-1\r\n\r\n", 0, "", 0},
        {"a size of letters", "zz\r\n\r\n", 0, "", 0},
        {"an empty size line", "\r\n\r\n", 0, "", 0},
        {"blanks alone", "  \r\n\r\n", 0, "", 0},
        {"an extension without a size", ";a=b\r\n\r\n", 0, "", 0},
    };
    for (const auto& c : cases) {
        // Step 0 makes no cuts and feeds one block, 1 feeds single bytes, and 7 puts the cuts at
        // places that shift against the framing.
        for (std::size_t step : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
            g_records.clear();
            // Several cases end failed or still waiting, and that state would carry over to the
            // next run under the same key, so each run gets a new parser.
            HTTP_RespParser_Delete(parser_);
            parser_ = HTTP_RespParser_New(&kHandlers, nullptr);
            const std::string bytes = head + c.body;
            std::vector<std::size_t> cuts;
            for (std::size_t i = step; step && i < bytes.size(); i += step) cuts.push_back(i);
            EXPECT_EQ(Feed(Fake(1), bytes, cuts), c.result) << c.name << ", step " << step;
            const Record& r = g_records[Fake(1)];
            EXPECT_EQ(r.body, c.data) << c.name << ", step " << step;
            EXPECT_EQ(r.completes, c.completes) << c.name << ", step " << step;
            if (c.result == 0) {
                EXPECT_EQ(r.error, 0u) << c.name;
            }
        }
    }
}

// In the input, CR LF, the 6 and another CR LF lie between "hello" and " world". For one part
// inside the block to hold both, the parser has to move the data together in place, so the buffer
// passed to it must be writable and its contents change.
TEST_F(RespParser, ChunksOfOneBlockArriveAsOneContiguousPartOfThatBlock) {
    g_records.clear();
    EXPECT_EQ(Feed(Fake(2), "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"),
              1u);
    const Record& r = g_records[Fake(2)];
    EXPECT_EQ(r.body, "hello world");
    EXPECT_EQ(r.bodyEvents, 1);
    EXPECT_TRUE(r.partsInBlock);
    EXPECT_EQ(r.order, "bshdc");
}

TEST_F(RespParser, BodiesByStatusMethodAndHeaders) {
    HttpCoreCtxSettings* settings = static_cast<HttpCoreCtxSettings*>(HTTP_Mem_Alloc(sizeof(HttpCoreCtxSettings)));
    *settings = HttpCoreCtxSettings{};
    HttpCoreCtx* ctx = HTTP_Core_Ctx_Create(settings, 0, 0);
    HttpCoreTrans* head = HTTP_Core_Trans_Create(ctx);
    ASSERT_NE(head, nullptr);
    // Whether a body follows depends on the request method, which a Fake key cannot carry, so this
    // test creates real transactions. A HEAD response ends at its headers even when it declares
    // 1000 bytes or chunks.
    head->method = HTTP_CORE_METHOD_HEAD;
    HttpCoreTrans* get = HTTP_Core_Trans_Create(ctx);

    // Bodiless statuses complete at the headers whatever the length says: a 204 declaring 5 leaves
    // "hello" unread. Chunked framing overrides a length of 99, which would otherwise keep
    // waiting. With neither a length nor chunks, the body is passed on as it comes and the order
    // ends in m, since only the close can end it.
    const struct {
        const char* name;
        HttpCoreTrans* trans;
        std::string response;
        std::string body;
        int completes;
        std::string order;
        std::size_t unread;  // bytes after a complete response
    } cases[] = {
        {"100 Continue", get, "HTTP/1.1 100 Continue\r\n\r\nmore", "", 1, "bshdc", 4},
        {"204", get, "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\nhello", "", 1, "bshdc", 5},
        {"304 without length", get, "HTTP/1.1 304 Not Modified\r\n\r\n", "", 1, "bshdc", 0},
        {"304 with length", get, "HTTP/1.1 304 Not Modified\r\nContent-Length: 10\r\n\r\n", "", 1, "bshdc", 0},
        {"HEAD with a length", head, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", "", 1, "bshdc", 0},
        {"HEAD with chunks", head, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "", 1, "bshdc", 0},
        {"GET with a length", get, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello+next", "hello", 1, "bshdc",
         5},
        {"zero length", get, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "", 1, "bshdc", 0},
        {"chunked wins over a length", get,
         "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n", "ab", 1,
         "bshdc", 0},
        {"until the close", get, "HTTP/1.1 200 OK\r\nServer: x\r\n\r\nall of it", "all of it", 0, "bshdm", 0},
        {"a length still waiting", get, "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", "abc", 0, "bshdm", 0},
    };
    for (const auto& c : cases) {
        g_records.clear();
        // The cases share two transactions, and the ones that never complete leave a state that
        // would swallow the next response as body.
        HTTP_RespParser_RemoveState(&parser_->states, c.trans);
        std::size_t consumed = 0;
        EXPECT_EQ(Feed(c.trans, c.response, {}, &consumed), 1u) << c.name;
        const Record& r = g_records[c.trans];
        EXPECT_EQ(r.body, c.body) << c.name;
        EXPECT_EQ(r.completes, c.completes) << c.name;
        EXPECT_EQ(r.order, c.order) << c.name;
        if (c.completes) {
            // The next bytes belong to the next response.
            EXPECT_EQ(HTTP_RespParser_FindState(parser_->states, c.trans), nullptr) << c.name;
            EXPECT_EQ(consumed, c.response.size() - c.unread) << c.name;
        }
    }
    // Both transactions are disposed of before the context they were created from.
    HTTP_Core_Trans_Dispose(head, 8);
    HTTP_Core_Trans_Dispose(get, 8);
    HTTP_Core_Ctx_Destroy(ctx);
}

// A Content-Length that frames nothing fails the response at its headers:
// read as "until the close", a response that declared more than it sent
// would load as a success, shown as the whole.
TEST_F(RespParser, ALengthThatIsNoNumberFailsTheResponse) {
    // The limit is 2147483647, the largest signed 32-bit value; it is accepted and the ten bytes
    // sent leave it waiting. One more fails. A leading plus is accepted, so "+10" completes with
    // exactly the ten bytes. In the failing rows the order has no h: the header handler is not
    // called.
    const struct {
        const char* length;
        bool fails;
        const char* order;
    } cases[] = {
        {"2147483647", false, "bshdm"},  // the largest this loader holds: the rest still to come
        {"2147483648", true, "bse"},
        {"99999999999999999999", true, "bse"},
        {"-5", true, "bse"},
        {"10 bytes", true, "bse"},
        {"+10", false, "bshdc"},
    };
    for (const auto& c : cases) {
        g_records.clear();
        HttpCoreTrans* t = Fake(7);
        HTTP_RespParser_RemoveState(&parser_->states, t);
        const std::string response = std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + c.length + "\r\n\r\n0123456789";
        const std::uint32_t r = Feed(t, response);
        const Record& rec = g_records[t];
        EXPECT_EQ(rec.errors, c.fails ? 1 : 0) << c.length;
        EXPECT_EQ(rec.order, c.order) << c.length;
        EXPECT_EQ(rec.body, c.fails ? "" : "0123456789") << c.length;
        if (c.fails) EXPECT_EQ(r, HTTP_PARSE_BAD_LENGTH) << c.length;
        if (c.fails) EXPECT_EQ(rec.error, HTTP_PARSE_BAD_LENGTH) << c.length;
    }
}

TEST_F(RespParser, ALengthBodyInPiecesAndAPipelinedSecondResponse) {
    const std::string two = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789HTTP/1.1 404 Gone\r\n"
                            "Content-Length: 2\r\n\r\nno";
    std::vector<std::uint8_t> block(two.begin(), two.end());
    HTTP_Buffer b{block.data(), static_cast<std::uint32_t>(block.size()), 0};
    // One reader serves both feeds: its position, left just after the first body, is where the
    // second response starts.
    HTTP_BufferReader r{&b, 0};
    g_records[Fake(3)].blockStart = g_records[Fake(4)].blockStart = block.data();
    g_records[Fake(3)].blockEnd = g_records[Fake(4)].blockEnd = block.data() + block.size();
    EXPECT_EQ(HTTP_RespParser_Feed(parser_, Fake(3), &r), 1u);
    EXPECT_EQ(g_records[Fake(3)].completes, 1);
    EXPECT_EQ(g_records[Fake(3)].body, "0123456789");
    // The first feed must stop at the end of its own response and leave the rest for another
    // transaction.
    EXPECT_LT(r.position, b.length);
    EXPECT_EQ(HTTP_RespParser_Feed(parser_, Fake(4), &r), 1u);
    EXPECT_EQ(g_records[Fake(4)].code, 404u);
    EXPECT_EQ(g_records[Fake(4)].body, "no");
    EXPECT_EQ(r.position, b.length);

    g_records.clear();
    const std::string one = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789";
    // The headers take 39 bytes, so the blocks carry 1, 3, 4 and 2 body bytes. Each part is passed
    // on at once; the first three blocks end with m and the last with c, hence the order below.
    EXPECT_EQ(Feed(Fake(5), one, {40, 43, 47}), 1u);
    EXPECT_EQ(g_records[Fake(5)].body, "0123456789");
    EXPECT_EQ(g_records[Fake(5)].completes, 1);
    EXPECT_EQ(g_records[Fake(5)].order, "bshdmdmdmdc");
}

// The 70000-byte header arrives in blocks of 4096, so the limit has to hold for the sum of the
// blocks and not just within one. The status line is complete in the first block and is reported
// before the failure.
TEST_F(RespParser, OverlongHeaderBlocksFail) {
    const std::string big = "HTTP/1.1 200 OK\r\nX: " + std::string(70000, 'x') + "\r\n\r\n";
    std::vector<std::size_t> cuts;
    for (std::size_t i = 4096; i < big.size(); i += 4096) cuts.push_back(i);
    EXPECT_EQ(Feed(Fake(6), big, cuts), 0u);
    const std::string& order = g_records[Fake(6)].order;
    EXPECT_EQ(order.substr(0, 3), "bsm");
    EXPECT_EQ(order.back(), 'e');
    EXPECT_EQ(g_records[Fake(6)].errors, 1);
    // Fed again after the failure, the state reports it and reads nothing.
    std::string more = "HTTP/1.1 200 OK\r\n\r\n";
    HTTP_Buffer b{reinterpret_cast<std::uint8_t*>(more.data()), static_cast<std::uint32_t>(more.size()), 0};
    HTTP_BufferReader r{&b, 0};
    EXPECT_EQ(HTTP_RespParser_Feed(parser_, Fake(6), &r), 0u);
    EXPECT_EQ(r.position, 0u);
}

TEST_F(RespParser, DroppedStatesAndHandlerFailures) {
    // A dropped transaction starts over and is told through the begin slot.
    EXPECT_EQ(Feed(Fake(7), "HTTP/1.1 200 OK\r\nA: 1\r\n"), 1u);
    ASSERT_NE(HTTP_RespParser_FindState(parser_->states, Fake(7)), nullptr);
    HTTP_RespParser_DropTrans(parser_, Fake(7));
    EXPECT_EQ(HTTP_RespParser_FindState(parser_->states, Fake(7)), nullptr);
    // One begin from the first feed and one from the drop.
    EXPECT_EQ(g_records[Fake(7)].begins, 2);

    // A body handler that drops its own state stops the run at once.
    g_records[Fake(8)].dropOnBody = parser_;
    EXPECT_EQ(Feed(Fake(8), "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc"), 1u);
    // All three declared bytes arrived, yet no c follows: the last b comes from the drop, and the
    // parser must not go on using a state its handler has just removed. The result is still 1.
    EXPECT_EQ(g_records[Fake(8)].order, "bshdb");

    // A body handler that fails stops the run with its status.
    g_records[Fake(9)].bodyResult = 3;
    // The handler's own value comes back unchanged, and the response does not complete although
    // its body is whole.
    EXPECT_EQ(Feed(Fake(9), "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc"), 3u);
    EXPECT_EQ(g_records[Fake(9)].completes, 0);
}

TEST_F(RespParser, OutOfMemoryLeavesNothingBehind) {
    const std::string response = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nA: " + std::string(60, 'a') +
                                 "\r\n\r\n5\r\nhello\r\n0\r\n\r\n";
    std::string problem;
    const int needed = EveryBudget(
        [&] {
            // The run may be repeated, so each one starts with empty records and the check after
            // the loop sees only the last.
            g_records.clear();
            HttpRespParser* p = HTTP_RespParser_New(&kHandlers, nullptr);
            // Any value but 1 counts as failure to the check passed below, so a parser that could
            // not be created is reported as a failed run.
            std::uint32_t result = 3;
            if (p) {
                // Pieces of 9 bytes split the header lines, so the parser has to store partial
                // input and allocate along the way, giving more places where memory can run out.
                for (std::size_t at = 0; at < response.size(); at += 9) {
                    std::string piece = response.substr(at, 9);
                    HTTP_Buffer b{reinterpret_cast<std::uint8_t*>(piece.data()),
                                  static_cast<std::uint32_t>(piece.size()), 0};
                    HTTP_BufferReader r{&b, 0};
                    result = HTTP_RespParser_Feed(p, Fake(10), &r);
                    if (result != 1) break;
                }
                // Deleted after failed runs too, while the transaction's state may be half built;
                // that is the cleanup under test.
                HTTP_RespParser_Delete(p);
            }
            return result;
        },
        [](std::uint32_t r) { return r != 1; }, [](std::uint32_t) {}, &problem);
    EXPECT_GT(needed, 5) << problem;
    EXPECT_EQ(g_records[Fake(10)].body, "hello");
}

}  // namespace

}  // namespace resp_parser_test

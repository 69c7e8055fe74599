// Reading a WAP connection setting set into the delegate's settings record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "http_delegate_settings.h"
#include "os_mem.h"

namespace delegate_settings_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends each character as two bytes, high byte 0 first: "ab" gives 00 61 00 62. No length is
// written; the callers put the count of characters, not of bytes, in front.
void Ucs2(Bytes& b, const std::string& text) {
    for (char c : text) {
        b.push_back(0);
        b.push_back(static_cast<std::uint8_t>(c));
    }
}

// A sub-block: type, byte 1, its length in bytes 2-3, then the body.
Bytes Sub(std::uint8_t type, std::uint8_t byte1, const Bytes& body) {
    Bytes b{type, byte1, 0, 0};
    b.insert(b.end(), body.begin(), body.end());
    while (b.size() % 4) b.push_back(0);
    // Written after the padding, so the length covers header, body and padding. Proxy(1, "a", "")
    // has 4 + 6 + 1 = 11 bytes, is padded to 12 and carries 00 0C.
    b[2] = static_cast<std::uint8_t>(b.size() >> 8);
    b[3] = static_cast<std::uint8_t>(b.size());
    return b;
}

// A data-call sub-block, type 1. Number, user name and password follow the skipped text, each as a
// zero byte, a character count and two bytes per character: "1234" takes 2 + 8 bytes. An empty
// text keeps its two leading bytes.
Bytes DataCall(const std::string& number, const std::string& user, const std::string& password) {
    Bytes b{1, 2, 3, 4, 5, 2};  // five options, a skipped text of two characters
    Ucs2(b, "xx");
    for (const std::string* t : {&number, &user, &password}) {
        b.push_back(0);
        b.push_back(static_cast<std::uint8_t>(t->size()));
        Ucs2(b, *t);
    }
    return Sub(1, 0, b);
}

// A GPRS sub-block: authentication 7, login byte 9; access point name,
// gateway IP address, user name and password, each behind a zero byte.
Bytes Packet(const std::string& apn, const std::string& user, const std::string& password,
             const std::string& gateway = "") {
    // The reader is expected to put the 7 in bearerOption[0] and the 9 in bearerOption[4], leaving
    // the three between at 0.
    Bytes b{7, 0, 9, static_cast<std::uint8_t>(apn.size())};
    Ucs2(b, apn);
    b.insert(b.end(), {0, static_cast<std::uint8_t>(gateway.size())});
    Ucs2(b, gateway);
    b.insert(b.end(), {0, static_cast<std::uint8_t>(user.size())});
    Ucs2(b, user);
    b.insert(b.end(), {0, static_cast<std::uint8_t>(password.size())});
    Ucs2(b, password);
    return Sub(3, 0, b);
}

// A proxy sub-block, type 6, with the enable flag in byte 1 of its header. Both lengths come
// first, then the ports 0x1F90 = 8080 and 0x0C38 = 3128, then the addresses with one byte per
// character and nothing between them, so the second is found only through the first one's length.
Bytes Proxy(std::uint8_t enable, const std::string& a, const std::string& b) {
    Bytes body{static_cast<std::uint8_t>(a.size()), static_cast<std::uint8_t>(b.size()), 0x1F, 0x90, 0x0C, 0x38};
    body.insert(body.end(), a.begin(), a.end());
    body.insert(body.end(), b.begin(), b.end());
    return Sub(6, enable, body);
}

// The set's payload: two names of the set (skipped), bearer, sub-blocks.
Bytes Set(std::uint8_t bearer, const std::vector<Bytes>& subs) {
    // Bytes 3 and 9 hold the lengths of the two names, 2 and 1, on which the bearer's position
    // depends. The names end at 12, and zeros fill up to 14.
    Bytes p{0, 0x16, 0, 2};
    Ucs2(p, "ab");
    p.push_back(0);
    p.push_back(1);
    Ucs2(p, "c");
    // bearer at 8 + 2 * 2 + 2 * 1 = 14, count at 16, sub-blocks from 20
    p.resize(14);
    p.push_back(bearer);
    p.push_back(0);
    p.push_back(static_cast<std::uint8_t>(subs.size()));
    while (p.size() < 20) p.push_back(0);
    for (const Bytes& s : subs) p.insert(p.end(), s.begin(), s.end());
    return p;
}

// Keeps a null text apart from an empty one: an empty text in the set, such as the data call's
// password, is expected as null in the record.
std::string Text(const char* s) { return s ? s : "<none>"; }

class DelegateSettings : public ::testing::Test {
protected:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
    }
};

// A set can be read successfully without filling every field. Sub-blocks that do not fit the
// bearer are passed over, an unknown type ends the reading so that the proxy behind it is not
// seen, and a proxy that is on but has no address counts as not in use.
TEST_F(DelegateSettings, SetsReadIntoTheRecord) {
    const struct {
        const char* name;
        Bytes payload;
        bool ok;
        std::uint8_t bearer, proxyInUse;
        // The access point name of a packet set is expected in dialString and the number of a data
        // call in accessPoint.
        std::string dial, access, user, password, proxy0, proxy1;
        std::vector<std::uint8_t> options;
    } cases[] = {
        {"packet with proxy", Set(3, {Packet("internet", "joe", "pw"), Proxy(1, "p.example", "")}), true, 3, 1,
         "internet", "<none>", "joe", "pw", "p.example", "<none>", {7, 0, 0, 0, 9}},
        {"packet with a gateway", Set(3, {Packet("apn", "joe", "pw", "127.0.0.1"), Proxy(0, "", "")}), true, 3, 0,
         "apn", "<none>", "joe", "pw", "<none>", "<none>", {7, 0, 0, 0, 9}},
        {"data call", Set(1, {DataCall("1234", "u", "")}), true, 1, 0, "<none>", "1234", "u", "<none>", "<none>",
         "<none>", {1, 2, 3, 4, 5}},
        {"bearer 2 reads only the proxies", Set(2, {Packet("x", "y", "z"), DataCall("1", "2", "3"), Proxy(1, "a", "b")}),
         true, 2, 1, "<none>", "<none>", "<none>", "<none>", "a", "b", {0, 0, 0, 0, 0}},
        {"proxy switched off", Set(3, {Proxy(0, "a", "b")}), true, 3, 0, "<none>", "<none>", "<none>", "<none>",
         "<none>", "<none>", {0, 0, 0, 0, 0}},
        {"proxy on without addresses", Set(3, {Proxy(1, "", "")}), true, 3, 0, "<none>", "<none>", "<none>",
         "<none>", "<none>", "<none>", {0, 0, 0, 0, 0}},
        {"unknown type stops", Set(3, {Sub(9, 0, {1, 2, 3, 4}), Proxy(1, "a", "")}), true, 3, 0, "<none>",
         "<none>", "<none>", "<none>", "<none>", "<none>", {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts zeroed, as the expected nulls and zeros stand for fields the reader does not
        // touch.
        HttpDelegateSettings s{};
        EXPECT_EQ(http_delegate_settings_read(&s, c.payload.data(), static_cast<std::uint32_t>(c.payload.size())),
                  c.ok);
        EXPECT_EQ(s.bearer, c.bearer);
        EXPECT_EQ(s.proxyInUse, c.proxyInUse);
        EXPECT_EQ(Text(s.dialString), c.dial);
        EXPECT_EQ(Text(s.accessPoint), c.access);
        EXPECT_EQ(Text(s.userName), c.user);
        EXPECT_EQ(Text(s.password), c.password);
        EXPECT_EQ(Text(s.proxyAddress[0]), c.proxy0);
        EXPECT_EQ(Text(s.proxyAddress[1]), c.proxy1);
        if (s.proxyAddress[0]) EXPECT_EQ(s.proxyPort[0], 8080);
        if (s.proxyAddress[1]) EXPECT_EQ(s.proxyPort[1], 3128);
        EXPECT_EQ(std::vector<std::uint8_t>(s.bearerOption, s.bearerOption + 5), c.options);
        // The free function releases the record's block as well, so s is copied from the stack
        // into one. The copy shares its texts with s, which must not be used after the free.
        auto* record = static_cast<HttpDelegateSettings*>(os_block_alloc(sizeof(HttpDelegateSettings)));
        *record = s;
        http_delegate_settings_free(&record);
        EXPECT_EQ(record, nullptr);
    }
}

TEST_F(DelegateSettings, SetsRunningPastTheirMessageAreReported) {
    // The set has 20 + 40 + 28 = 88 bytes. The cuts run from 20 to 87 bytes, and those up to 84
    // must be reported.
    const Bytes whole = Set(3, {Packet("internet", "joe", "pw"), Proxy(1, "p.example", "q.example")});
    // Every cut inside the sub-blocks is an overrun; nothing is read from
    // beyond the cut (the address sanitizer watches the copy's end).
    for (std::size_t n = 20; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        std::vector<std::uint8_t>* cut = new std::vector<std::uint8_t>(whole.begin(), whole.begin() + n);
        HttpDelegateSettings s{};
        const bool ok = http_delegate_settings_read(&s, cut->data(), static_cast<std::uint32_t>(n));
        // The message goes before the record is freed, so the record's texts must not point into
        // it.
        delete cut;
        // The last sub-block's padding may be cut without harm.
        if (n < whole.size() - 3) EXPECT_FALSE(ok);
        // A read that fails may already have stored texts from before the cut, so the record is
        // freed whatever the result.
        auto* record = static_cast<HttpDelegateSettings*>(os_block_alloc(sizeof(HttpDelegateSettings)));
        *record = s;
        http_delegate_settings_free(&record);
    }
    // The uncut set must still read well, which shows that the failures above come from the cuts.
    HttpDelegateSettings s{};
    EXPECT_TRUE(http_delegate_settings_read(&s, whole.data(), static_cast<std::uint32_t>(whole.size())));
    auto* record = static_cast<HttpDelegateSettings*>(os_block_alloc(sizeof(HttpDelegateSettings)));
    *record = s;
    http_delegate_settings_free(&record);
}

}  // namespace

}  // namespace delegate_settings_test

// The signText completion: the SignedContent bytes for each option, the
// signer certificate answered at once or later, and every way a request
// ends early.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "WimInterfaceKeys.h"
#include "WimServerCalls.h"
#include "host/fatal.h"
#include "wim_pemba.h"
#include "wimi_ds.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// What Requester saw last. calls tells whether an answer came at all and whether it came more than
// once; the other fields mean something only when it is above 0.
struct Answer {
    int calls = 0;
    std::uint32_t id = 0;
    std::uint16_t status = 0xFFFF;
    Bytes content;
};
// Global because Requester is a plain function whose parameters carry no context pointer. Tests
// that loop over cases reset it for each one.
Answer g_answer;

// Takes over the result block: it copies the bytes and then frees them. Content is cleared first,
// so an answer with a null result leaves it empty and not holding the previous answer's bytes.
void Requester(std::uint32_t id, std::uint16_t status, std::uint32_t length, void* result) {
    ++g_answer.calls;
    g_answer.id = id;
    g_answer.status = status;
    g_answer.content.clear();
    if (result) {
        auto* p = static_cast<std::uint8_t*>(result);
        g_answer.content.assign(p, p + length);
        wim_pemba_free(result);
    }
}

// Copies into a block from the wim_pemba allocator, for pointers that are handed over to the code
// under test. The test doesn't free them itself.
std::uint8_t* Dup(const Bytes& b) {
    return static_cast<std::uint8_t*>(wim_pemba_memdup(b.data(), static_cast<std::uint32_t>(b.size())));
}

// Start passes an attribute as bytes and a length only, with no field for its kind. The time has
// 13 bytes and the nonce 8, and the expected outputs differ accordingly.
const Bytes kTime = {'0', '6', '1', '2', '3', '1', '2', '3', '5', '9', '5', '9', 'Z'};
const Bytes kNonce = {1, 2, 3, 4, 5, 6, 7, 8};
const Bytes kSignature = {0xAA, 0xBB, 0xCC};
const Bytes kHash = Bytes(20, 0x77);

class SignText : public ::testing::Test {
protected:
    // The defaults are no key hash and a lookup that fails with 8, so a test whose request needs
    // either must set it first.
    void SetUp() override {
        g_answer = Answer{};
        wimi_key_hash_answer_set(nullptr);
        wim_signer_cert_answer_set(8, 0, nullptr, 0);
    }
    void TearDown() override {
        // Nothing is left pending.
        EXPECT_EQ(*wimi_ds_signtext_list(), nullptr);
        wimi_key_hash_answer_set(nullptr);
    }
    // A pending sign request with the content "hello" (charset 106, content
    // type 1) waiting for its signature.
    static void Start(std::uint32_t id, std::uint8_t options, const Bytes& attribute) {
        // Zeroed memory, so fields not set below are 0 or null. The request, its content and each
        // buffer are separate heap blocks because the pending list takes them over and releases
        // them with the request.
        auto* request = static_cast<WimiSignRequest*>(wim_pemba_calloc(sizeof(WimiSignRequest)));
        request->contentType = 1;
        request->charset = 106;
        request->options = options;
        request->attributeLength = static_cast<std::uint8_t>(attribute.size());
        request->attribute = Dup(attribute);
        request->digestLength = 35;
        request->contentDigest = Dup(Bytes(35, 0x11));
        auto* content = static_cast<WimiSignContent*>(wim_pemba_calloc(sizeof(WimiSignContent)));
        content->contentLength = 5;
        content->content = Dup({'h', 'e', 'l', 'l', 'o'});
        content->keyReference = Dup(Bytes(WIMI_KEY_REFERENCE_SIZE, 0x22));
        request->content = content;
        // A failed ASSERT returns from Start only; the calling test carries on.
        ASSERT_NE(wimi_req_add(wimi_ds_signtext_list(), id, request, Requester), nullptr);
    }
    // Delivers a good signature with status 0. The length 3 must match kSignature, and Head()
    // repeats both the length and the bytes.
    static void Signed(std::uint32_t id) { wimi_ds_signature_cb(id, 0, 3, Dup(kSignature)); }
};

// The fixed head: version, algorithm, the signature with its length.
Bytes Head() { return {1, 1, 0, 3, 0xAA, 0xBB, 0xCC}; }
// Content information of the test's request, without content.
Bytes Info(bool present) { return {1, 0, 106, static_cast<std::uint8_t>(present ? 1 : 0)}; }
// The final 'Z' of kTime is dropped, leaving 12 digits. The first byte equals the count of bytes
// after it: 13 = 1 + 12 here, and 9 = 1 + 8 for the nonce.
Bytes TimeAttribute() {
    Bytes b = {13, 1};
    b.insert(b.end(), kTime.begin(), kTime.end() - 1);
    return b;
}
Bytes NonceAttribute() {
    Bytes b = {9, 2};
    b.insert(b.end(), kNonce.begin(), kNonce.end());
    return b;
}
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

TEST_F(SignText, SignedContentForEachOptionAndAttribute) {
    // 300 bytes push the lengths past one byte: the certificate's own length is 0x012C and the
    // total 0x012F, which is 303 = 1 kind byte + 2 length bytes + 300.
    const Bytes x509 = Bytes(300, 0x30);
    const Bytes wtls = Bytes(40, 0x57);
    // The longest URL that its single length byte can describe. The total is 0x0101, or 257 = 1 +
    // 1 + 255.
    const Bytes url255 = Bytes(255, 'u');
    struct Case {
        const char* what;
        std::uint8_t options;
        Bytes attribute;
        std::uint8_t certificateKind;
        Bytes certificate;
        // The two bytes after Head() count all signer entries together, and are 0, 0 when there
        // are none. A key hash takes 21 = 1 + 20 and a WTLS certificate 41 = 1 + 40, with no inner
        // length, while X9.68 takes 43 = 1 + 2 + 40. Options 7 gives 62 = 41 + 21, certificate
        // first.
        Bytes expected;
    } const cases[] = {
        {"a signing time", 0, kTime, 0, {}, Join({Head(), {0, 0}, Info(false), TimeAttribute()})},
        {"a nonce", 0, kNonce, 0, {}, Join({Head(), {0, 0}, Info(false), NonceAttribute()})},
        {"option 1: the content", 1, kNonce, 0, {},
         Join({Head(), {0, 0}, Info(true), {0, 5, 'h', 'e', 'l', 'l', 'o'}, NonceAttribute()})},
        {"option 2: the key hash", 2, kTime, 0, {}, Join({Head(), {0, 21, 1}, kHash, Info(false), TimeAttribute()})},
        {"option 4: an X.509 certificate", 4, kTime, WIMI_SIGNER_X509, x509,
         Join({Head(), {0x01, 0x2F, 3, 0x01, 0x2C}, x509, Info(false), TimeAttribute()})},
        {"option 4: a WTLS certificate", 4, kTime, WIMI_SIGNER_WTLS, wtls,
         Join({Head(), {0, 41, 2}, wtls, Info(false), TimeAttribute()})},
        {"option 4: an X9.68 certificate", 4, kTime, WIMI_SIGNER_X968, wtls,
         Join({Head(), {0, 43, 4, 0, 40}, wtls, Info(false), TimeAttribute()})},
        {"option 4: a certificate URL of 255 bytes", 4, kTime, WIMI_SIGNER_URL, url255,
         Join({Head(), {0x01, 0x01, 5, 0xFF}, url255, Info(false), TimeAttribute()})},
        {"options 7", 7, kNonce, WIMI_SIGNER_WTLS, wtls,
         Join({Head(), {0, 62, 2}, wtls, {1}, kHash, Info(true), {0, 5, 'h', 'e', 'l', 'l', 'o'}, NonceAttribute()})},
    };
    // Pending requests are matched by the low byte of the id, so the ids used here, 0x41 to 0x49,
    // stay distinct.
    std::uint32_t id = 0x40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_answer = Answer{};
        // The hash is on offer in every case, so the expected bytes also show that it is left out
        // unless option 2 asks for it.
        wimi_key_hash_answer_set(kHash.data());
        wim_signer_cert_answer_set(0, c.certificateKind, c.certificate.data(),
                                   static_cast<std::uint16_t>(c.certificate.size()));
        Start(++id, c.options, c.attribute);
        Signed(id);
        // The lookup is set to answer at once, so the whole completion has run by the time Signed
        // returns.
        ASSERT_EQ(g_answer.calls, 1);
        EXPECT_EQ(g_answer.id, id);
        EXPECT_EQ(g_answer.status, WIMI_DS_OK);
        EXPECT_EQ(g_answer.content, c.expected);
    }
}

TEST_F(SignText, RequestsThatEndWithAStatus) {
    // One byte more than the URL length field can hold: 256 would be cut to 0, and 300 to 44. Both
    // must be refused, not shortened.
    const Bytes url256 = Bytes(256, 'u');
    const Bytes url300 = Bytes(300, 'u');
    const Bytes cert = Bytes(10, 0x30);
    struct Case {
        const char* what;
        std::uint8_t options;
        bool keyHash;
        // The status of the certificate lookup. 0 answers at once with kind and certificate; the
        // values 7 and 8 used below must reach the requester unchanged.
        std::uint16_t lookup;
        std::uint8_t kind;
        Bytes certificate;
        std::uint16_t status;
    } const cases[] = {
        {"option 2 and no key hash", 2, false, 0, 0, {}, WIMI_DS_MISSING},
        {"option 4 and a certificate URL of 256 bytes", 4, true, 0, WIMI_SIGNER_URL, url256, WIMI_DS_MISSING},
        {"option 4 and a certificate URL of 300 bytes", 4, true, 0, WIMI_SIGNER_URL, url300, WIMI_DS_MISSING},
        {"option 4 and a certificate of kind 5", 4, true, 0, 5, cert, WIMI_DS_MISSING},
        {"option 4 and an empty certificate", 4, true, 0, WIMI_SIGNER_X509, {}, WIMI_DS_MISSING},
        {"the lookup refuses the key reference", 4, true, 7, 0, {}, 7},
        {"the stored record cannot be read", 6, true, 8, 0, {}, 8},
    };
    std::uint32_t id = 0x80;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_answer = Answer{};
        // With options 6 the hash is available and only the lookup fails, so that case shows that
        // no partly built content is delivered.
        wimi_key_hash_answer_set(c.keyHash ? kHash.data() : nullptr);
        wim_signer_cert_answer_set(c.lookup, c.kind, c.certificate.data(),
                                   static_cast<std::uint16_t>(c.certificate.size()));
        Start(++id, c.options, kTime);
        Signed(id);
        ASSERT_EQ(g_answer.calls, 1);
        EXPECT_EQ(g_answer.status, c.status);
        EXPECT_TRUE(g_answer.content.empty());
    }
}

TEST_F(SignText, TheSignaturesAnswer) {
    // 1: still to come, nothing happens; the request waits on.
    Start(5, 0, kTime);
    // The signature callback may come more than once for a request: status 1 must leave it in the
    // list, so that the next call for id 5 can still end it.
    wimi_ds_signature_cb(5, 1, 0, nullptr);
    EXPECT_EQ(g_answer.calls, 0);
    ASSERT_NE(wimi_req_find(wimi_ds_signtext_list(), 5), nullptr);
    // 0 with no signature: 16.
    wimi_ds_signature_cb(5, 0, 0, nullptr);
    // g_answer isn't reset within this test, so calls runs on as 1, 2 and 3 across the requests.
    EXPECT_EQ(g_answer.calls, 1);
    EXPECT_EQ(g_answer.status, WIMI_DS_FAILED);
    // Another status is the requester's.
    Start(6, 0, kTime);
    wimi_ds_signature_cb(6, 3, 0, nullptr);
    EXPECT_EQ(g_answer.calls, 2);
    EXPECT_EQ(g_answer.status, 3);
    // An unknown request is a failed assertion and changes nothing.
    Start(7, 0, kTime);
    // The report count is a running total, so it is read just before the call and compared as a
    // difference.
    const unsigned long asserts = host::assert_report_count();
    wimi_ds_signature_cb(8, 0, 3, Dup(kSignature));
    EXPECT_EQ(host::assert_report_count(), asserts + 1);
    EXPECT_EQ(g_answer.calls, 2);
    // Request 7 was pending during the stray callback and still completes normally, which shows
    // that it was neither removed nor altered.
    Signed(7);
    EXPECT_EQ(g_answer.calls, 3);
    EXPECT_EQ(g_answer.status, WIMI_DS_OK);
}

TEST_F(SignText, TheSignerCertificateAnsweredLater) {
    const Bytes cert = {0x30, 0x03, 0x02, 0x01, 0x05};
    // Status 1 makes the lookup hold back its answer until wim_signer_cert_complete supplies it.
    // The setting also applies to the second request below.
    wim_signer_cert_answer_set(1, 0, nullptr, 0);
    // Answered later with the certificate.
    const std::uint32_t before = wim_signer_cert_lookups();
    Start(0x21, 4, kTime);
    Signed(0x21);
    EXPECT_EQ(wim_signer_cert_lookups(), before + 1);
    // The signature is in but the certificate isn't, so the requester must not have been called
    // yet.
    EXPECT_EQ(g_answer.calls, 0);
    ASSERT_TRUE(wim_signer_cert_complete(0, WIMI_SIGNER_X509, cert.data(), static_cast<std::uint16_t>(cert.size())));
    ASSERT_EQ(g_answer.calls, 1);
    EXPECT_EQ(g_answer.status, WIMI_DS_OK);
    // The signer length is 8 = 1 kind byte + 2 length bytes + 5 certificate bytes, the same layout
    // as for an immediate answer.
    EXPECT_EQ(g_answer.content, Join({Head(), {0, 8, 3, 0, 5}, cert, Info(false), TimeAttribute()}));
    // Answered later with an error.
    Start(0x22, 4, kTime);
    Signed(0x22);
    ASSERT_TRUE(wim_signer_cert_complete(33, 0, nullptr, 0));
    EXPECT_EQ(g_answer.calls, 2);
    // The late error status is passed on as it is, like a refusal given at once.
    EXPECT_EQ(g_answer.status, 33);
}

TEST_F(SignText, StoppingFreesThePendingRequestsWithoutAnAnswer) {
    wim_signer_cert_answer_set(1, 0, nullptr, 0);
    // The two requests stop at different stages: this one has no signature yet, the next has its
    // signature and an open lookup. Clearing has to release what either holds.
    Start(0x31, 0, kTime);
    Start(0x32, 4, kNonce);
    Signed(0x32);  // waits for its certificate, holding the signature
    wimi_ds_signtext_list_clear();
    // Clearing drops the requests without calling Requester, so a requester can't count on an
    // answer once the list is cleared.
    EXPECT_EQ(g_answer.calls, 0);
    EXPECT_EQ(*wimi_ds_signtext_list(), nullptr);
    // The lookup's late answer finds no request: a failed assertion only.
    const unsigned long asserts = host::assert_report_count();
    const Bytes cert = {1, 2, 3};
    // Clearing the list doesn't cancel the lookup, so its answer still arrives. It has to be
    // matched against the list again, since the request it was meant for is already freed.
    ASSERT_TRUE(wim_signer_cert_complete(0, WIMI_SIGNER_X509, cert.data(), 3));
    EXPECT_EQ(host::assert_report_count(), asserts + 1);
    EXPECT_EQ(g_answer.calls, 0);
}

}  // namespace

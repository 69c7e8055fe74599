// The WIM interface's certificate reads, its queries on the card tables
// and signText against the simulated WIM card: the fixture's tokens, PINs
// and certificates, the certificate list's kinds and hash lists, and a
// signText whose SignedContent carries a signature that verifies over the
// authenticated attributes' digest with a signing time and with a nonce.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstdio>
#include <sstream>

#include "wimi_wm_test_support.h"

namespace {

using namespace wmt;

class WimiInterfaceQueries : public Fixture {};

// Null data gives an empty string, so a missing label shows up as a failed comparison and not as a
// read through null.
std::string Text(const std::uint8_t* data, std::size_t length) {
    return data ? std::string(reinterpret_cast<const char*>(data), length) : std::string();
}
// Reads 22 bytes whatever length the identifier states, so the result compares directly with what
// Id22 builds.
Bytes Ref(const std::uint8_t* reference) { return Bytes(reference, reference + 22); }

// The buffer holds two digits and the terminating zero. Digits come out in lower case, which the
// entries of fingerprints.txt have to match.
std::string Hex(const Bytes& b) {
    std::string out;
    char two[3];
    for (std::uint8_t v : b) std::snprintf(two, sizeof two, "%02x", v), out += two;
    return out;
}
// Reads the file as pairs of name and digest separated by white space. An unknown name gives an
// empty string, which cannot equal the 40 digits of a SHA-1 digest, so the caller's check fails.
std::string Fingerprint(const std::string& name) {
    std::istringstream in(Text(ReadFile("fingerprints.txt").data(), ReadFile("fingerprints.txt").size()));
    std::string n, hex;
    while (in >> n >> hex)
        if (n == name) return hex;
    return {};
}

// ---- Tokens and PINs ----

void Tokens() {
    Session s;
    ASSERT_TRUE(s.StartFixture());
    std::uint8_t n = 0;
    WimWimListNode* tokens = nullptr;
    ASSERT_EQ(wimi_token_list(0, &n, &tokens), 0);
    EXPECT_EQ(n, 1);
    ASSERT_NE(tokens, nullptr);
    EXPECT_EQ(Text(tokens->label, tokens->labelLength), "WIM-1");
    EXPECT_EQ(Ref(tokens->reference), Id22(Cat({5, WIMI_ID_SERIAL}, kSerial)));
    EXPECT_EQ(tokens->next, nullptr);
    wim_pemba_free_wim_list(tokens);

    std::uint8_t* token = TokenId();
    WimDetailsRecord* info = nullptr;
    ASSERT_EQ(wimi_token_info(token, &info), 0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->detail[0], 0) << "the general PIN is enabled and not verified";
    EXPECT_EQ(Ref(info->buffer), Id22(Cat({6, WIMI_ID_PIN_INDEX, 0}, kSerial)));
    EXPECT_EQ(Text(info->text[0].data, info->text[0].length), "WIM-1");
    EXPECT_EQ(Text(info->text[1].data, info->text[1].length), "R740 Test");
    EXPECT_EQ(Bytes(info->text[2].data, info->text[2].data + info->text[2].length), kSerial);
    wim_pemba_free_details_record(info);
    EXPECT_EQ(wimi_token_info(nullptr, &info), WIMI_BAD_ARGUMENT);
    std::uint8_t* other = Block(Id22({3, WIMI_ID_SERIAL, 9, 9, 9}));
    EXPECT_EQ(wimi_token_info(other, &info), WIMI_NO_WIM) << "no application of that serial";
    // info still held the address of the record freed above, so this passes only if a refused call
    // sets it to null.
    EXPECT_EQ(info, nullptr);

    WimListNode* pins = nullptr;
    ASSERT_EQ(wimi_pin_list(token, &n, &pins), 0);
    EXPECT_EQ(n, 2);
    ASSERT_NE(pins, nullptr);
    ASSERT_NE(pins->next, nullptr);
    EXPECT_EQ(Text(pins->label, pins->labelLength), "General PIN");
    EXPECT_EQ(Text(pins->next->label, pins->next->labelLength), "Signing PIN");
    EXPECT_EQ(Ref(pins->reference), Id22(Cat({6, WIMI_ID_PIN_INDEX, 0}, kSerial)));
    // The two references differ only in the index byte after the type: 0 for the general PIN, 1
    // for the signing PIN, both ahead of the same serial.
    EXPECT_EQ(Ref(pins->next->reference), Id22(Cat({6, WIMI_ID_PIN_INDEX, 1}, kSerial)));
    wim_pemba_free_node_list(pins);
    // The same unknown serial gives WIMI_NO_WIM from wimi_token_info but WIMI_NOT_FOUND here.
    EXPECT_EQ(wimi_pin_list(other, &n, &pins), WIMI_NOT_FOUND);
    EXPECT_EQ(wimi_pin_list(token, nullptr, &pins), WIMI_BAD_ARGUMENT);

    // PIN satisfied: not before the general PIN is verified, then yes.
    EXPECT_EQ(wimi_pin_satisfied_get(TokenId()), 0);
    // WIMI_STARTED says only that the command is on its way; the card's verdict comes with the
    // callback, which runs during settle().
    ASSERT_EQ(wimi_pin_verify(PinId(0), Value("1234"), 5), WIMI_STARTED);
    wwp::settle();
    ASSERT_EQ(last("pin_verify")->value, 0);
    EXPECT_EQ(wimi_pin_satisfied_get(TokenId()), 1);
    // The general PIN by index once its state is 1: answered at once.
    const std::size_t verifies = s.Count(0x20);
    // WIMI_OK instead of WIMI_STARTED means that the callback has already run, so no settle() is
    // needed before looking at it. The unchanged count of 0x20 commands shows that the answer came
    // without asking the card again.
    EXPECT_EQ(wimi_pin_status(3, PinId(0), 6), WIMI_OK);
    ASSERT_NE(last("pin_status"), nullptr);
    EXPECT_EQ(last("pin_status")->id, 6u);
    EXPECT_EQ(last("pin_status")->state, 0);
    EXPECT_EQ(s.Count(0x20), verifies);
    ASSERT_EQ(wimi_token_info(token, &info), 0);
    EXPECT_EQ(info->detail[0], 1) << "the general PIN state is 1 now";
    wim_pemba_free_details_record(info);
    // The token and PIN list queries leave their identifier with the caller, so these two blocks
    // are freed here. The blocks made inline for the PIN calls are handed over and not freed by
    // the script.
    wim_pemba_free(token);
    wim_pemba_free(other);
    s.End();
}
TEST_F(WimiInterfaceQueries, TheFixturesTokenAndItsPins) { EXPECT_EQ(wwp::run(Tokens), 0); }

// ---- Certificates ----

std::vector<Bytes> References(WimListNode* list) {
    std::vector<Bytes> out;
    for (WimListNode* n = list; n; n = n->next) out.push_back(Ref(n->reference));
    return out;
}
std::vector<std::string> Labels(WimListNode* list) {
    std::vector<std::string> out;
    for (WimListNode* n = list; n; n = n->next) out.push_back(Text(n->label, n->labelLength));
    return out;
}

// The read callbacks are plain functions without a context argument, so they leave their results
// in these globals. The -1 values lie outside the range of an 8-bit status or format and so mean
// that no callback has run yet.
Bytes g_certValue;
int g_certFormat = -1;
int g_readStatus = -1;
WimiCertInfo g_read{};
bool g_readRecord = false;
// The callback owns the value and frees it once copied. Length 0 leaves g_certValue empty, which
// also wipes the result of an earlier read.
void OnCertValue(std::uint32_t, std::uint8_t status, std::uint8_t format, std::uint16_t length, std::uint8_t* value) {
    g_readStatus = status;
    g_certFormat = format;
    g_certValue.assign(value, value + length);
    wim_pemba_free(value);
}
void OnCertRecord(std::uint32_t, std::uint8_t status, WimiCertInfo* record) {
    g_readStatus = status;
    g_readRecord = record != nullptr;
    // A plain structure copy, taken before the record is freed: members held by value, such as the
    // digest and keyBits, stay readable, but a pointer in it would not.
    if (record) g_read = *record;
    wim_pemba_free_record(record);
}

void Certificates() {
    Session s;
    ASSERT_TRUE(s.StartFixture());
    // The script relies on the order of the fixture's tables: keys 0 and 1 are the authentication
    // and signing keys, certificates 0 and 1 belong to them, and certificate 2 is the authority's.
    const WimiSlContext* root = s.Root();
    const Bytes authKey(root->keys[0].id, root->keys[0].id + 20), signKey(root->keys[1].id, root->keys[1].id + 20);
    // The leading byte of a certificate reference counts the identifier alone, not the type byte
    // after it: a 20-byte identifier gives 20, the type, then the 20 bytes.
    auto certRef = [&](int i) { return Id22(Cat({root->certs[i].idLength, WIMI_ID_CERT}, Bytes(root->certs[i].id, root->certs[i].id + root->certs[i].idLength))); };

    struct Case {
        const char* what;
        std::uint8_t kind;
        std::uint16_t usage;
        Bytes hashes;
        std::uint8_t status;
        std::vector<int> certs;  // table indexes, in order
    };
    // Hashes are read in steps of 20 bytes, so the two identifiers together are 40 bytes and find
    // certificates 0 and 1. Thirty bytes are not a whole number of hashes and give status 0 with
    // an empty list, while 20 bytes that match nothing give WIMI_NOTHING_FOUND. A kind can also be
    // valid only one way: kind 0 works from the usage mask and is refused as soon as hashes come
    // with it.
    const Case cases[] = {
        {"kind 1, two key identifiers", 1, 0, Cat(authKey, signKey), 0, {0, 1}},
        {"kind 1, the second key only", 1, 0, signKey, 0, {1}},
        {"kind 1, 30 bytes", 1, 0, Bytes(30, 0x11), 0, {}},
        {"kind 1, no hit", 1, 0, Bytes(20, 0x11), WIMI_NOTHING_FOUND, {}},
        {"kind 3 with hashes", 3, 0, signKey, WIMI_NOTHING_FOUND, {}},
        {"kind 4 with hashes", 4, 0, signKey, WIMI_NOTHING_FOUND, {}},
        {"kind 0 with hashes", 0, 0, signKey, WIMI_BAD_ARGUMENT, {}},
        {"kind 5 with hashes", 5, 0, signKey, WIMI_BAD_ARGUMENT, {}},
        {"kind 0 without mask: the authorities", 0, 0, {}, 0, {2}},
        {"kind 0, the sign key's usage", 0, root->keys[1].usage, {}, 0, {1}},
        {"kind 2 without hashes", 2, 0, {}, WIMI_NOTHING_FOUND, {}},
        {"kind 8 without hashes", 8, 0, {}, WIMI_BAD_ARGUMENT, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes hashes = c.hashes;
        WimiCertQuery query{c.kind, c.usage, static_cast<std::uint16_t>(hashes.size()), nullptr,
                            hashes.empty() ? nullptr : hashes.data()};
        // Starts at 99 so that a call which fails without writing the count is caught: the cases
        // without certificates expect 0.
        std::uint8_t n = 99;
        WimListNode* list = nullptr;
        EXPECT_EQ(wimi_cert_list(&query, &n, &list), c.status);
        std::vector<Bytes> expected;
        for (int i : c.certs) expected.push_back(certRef(i));
        EXPECT_EQ(References(list), expected);
        EXPECT_EQ(n, expected.size());
        // Runs for the failed cases too, where the list may be null.
        wim_pemba_free_node_list(list);
    }

    // The entries: the key's usage, the label, the identifier.
    Bytes both = Cat(authKey, signKey);
    // 40 is the length in bytes of the two 20-byte identifiers, not their number.
    WimiCertQuery query{1, 0, 40, nullptr, both.data()};
    std::uint8_t n = 0;
    WimListNode* list = nullptr;
    ASSERT_EQ(wimi_cert_list(&query, &n, &list), 0);
    ASSERT_EQ(n, 2);
    // The entry's kind carries only the low byte of the key's usage.
    EXPECT_EQ(list->kind, root->keys[0].usage & 0xFF);
    EXPECT_EQ(list->flags, 0);
    EXPECT_EQ(Labels(list), (std::vector<std::string>{Text(root->certs[0].label, root->certs[0].labelLength),
                                                      Text(root->certs[1].label, root->certs[1].labelLength)}));

    // Key identifier, type, key size.
    std::uint8_t length = 0;
    // list->next is the signing certificate, since the list follows the order of the hashes asked
    // for. The identifier comes back in a block that the caller frees.
    std::uint8_t* keyId = wimi_cert_key_id_get(list->next->reference, &length);
    ASSERT_NE(keyId, nullptr);
    EXPECT_EQ(Bytes(keyId, keyId + length), signKey);
    wim_pemba_free(keyId);
    const Bytes keyRef = Id22(Cat({21, WIMI_ID_KEY}, signKey));
    EXPECT_EQ(wimi_cert_key_id_get(keyRef.data(), &length), nullptr) << "a type-4 identifier";
    // length was 20 after the call before, so zero shows that a refusal resets it.
    EXPECT_EQ(length, 0);
    EXPECT_EQ(wimi_cert_type_get(list->reference), WIMI_CERT_X509);
    EXPECT_EQ(wimi_cert_type_get(keyRef.data()), 0);
    std::uint8_t* signKeyId = KeyId(1);
    std::uint8_t* noKey = KeyId(5);
    // The size is in bytes: 128 bytes are the 1024 bits that the decoded certificate reports below
    // as keyBits. An index without a key gives 0.
    EXPECT_EQ(wimi_key_size_get(signKeyId), 128);
    EXPECT_EQ(wimi_key_size_get(noKey), 0);
    wim_pemba_free(noKey);

    // Reads: by identifier (decoded), by index (the value as on the card).
    std::uint8_t* reference = Block(Ref(list->next->reference));
    // reference is a block of its own because the read is given it for good, while the list it was
    // copied from is freed separately at the end. wimi_cert_read takes the request id second,
    // wimi_cert_read_by_index takes it first.
    ASSERT_EQ(wimi_cert_read(reference, 60, OnCertRecord), WIMI_STARTED);
    wwp::settle();
    EXPECT_EQ(g_readStatus, 0);
    ASSERT_TRUE(g_readRecord);
    EXPECT_EQ(g_read.format, WIMI_CERT_X509);
    EXPECT_EQ(g_read.certificateTag, 1) << "a user certificate";
    EXPECT_EQ(g_read.keyBits, 1024);
    EXPECT_EQ(Hex(Bytes(g_read.certificateDigest, g_read.certificateDigest + 20)), Fingerprint("sign"))
        << "the fingerprint openssl x509 -fingerprint -sha1 gives";
    ASSERT_EQ(wimi_cert_read_by_index(61, KeyId(1), OnCertValue), WIMI_STARTED);
    wwp::settle();
    EXPECT_EQ(g_readStatus, 0);
    EXPECT_EQ(g_certFormat, WIMI_CERT_X509);
    // The value passes through undecoded, so it has to equal the DER file byte for byte.
    EXPECT_EQ(g_certValue, ReadFile("sign.der"));
    ASSERT_EQ(wimi_cert_read_by_index(62, KeyId(0), OnCertValue), WIMI_STARTED);
    wwp::settle();
    // A different key index has to replace the signing certificate left in g_certValue by the read
    // before.
    EXPECT_EQ(g_certValue, ReadFile("auth.der"));
    // The CA certificate by its identifier.
    const Bytes caRef = certRef(2);
    // Found by its own identifier, since the authority's certificate has no key index in this
    // fixture's key table to read it by.
    ASSERT_EQ(wimi_cert_read(Block(caRef), 63, OnCertRecord), WIMI_STARTED);
    wwp::settle();
    EXPECT_EQ(g_read.certificateTag, 0) << "an authority";
    EXPECT_EQ(Hex(Bytes(g_read.certificateDigest, g_read.certificateDigest + 20)), Fingerprint("ca"));
    // Unknown ones.
    EXPECT_EQ(wimi_cert_read(Block(Id22(Cat({20, WIMI_ID_CERT}, Bytes(20, 0x77)))), 64, OnCertRecord),
              WIMI_NOT_FOUND);
    EXPECT_EQ(wimi_cert_read(nullptr, 65, OnCertRecord), WIMI_BAD_ARGUMENT);
    // An unknown certificate is refused by the call itself, so there is nothing to settle here.
    EXPECT_EQ(wimi_cert_read_by_index(66, KeyId(7), OnCertValue), WIMI_NOT_FOUND);
    // A failed read: the result, no value.
    s.card.script(simwim::sw(0x6F00), 0xB0);
    // The start still succeeds, because the scripted 6F00 answers the 0xB0 command only during
    // settle(). The failure therefore appears in the callback's status, and the empty value shows
    // that the callback replaced the certificate read earlier.
    ASSERT_EQ(wimi_cert_read_by_index(67, KeyId(1), OnCertValue), WIMI_STARTED);
    wwp::settle();
    EXPECT_NE(g_readStatus, 0);
    EXPECT_TRUE(g_certValue.empty());
    wim_pemba_free(signKeyId);
    // Kept until here because the identifiers used above point into its entries.
    wim_pemba_free_node_list(list);
    s.End();
}
// The script runs inside the phone's task, so the test body only starts the phone and looks at its
// result.
TEST_F(WimiInterfaceQueries, CertificateListsAndReadsGiveTheFixturesCertificates) {
    EXPECT_EQ(wwp::run(Certificates), 0);
}

// ---- signText ----

const Bytes kContent = {'P', 'a', 'y', ' ', '1', '0', ' ', 'E', 'U', 'R'};

// The default is the signing PIN that the card accepts; another string gives a wrong PIN, and null
// leaves the member empty for the case without one. The record and its three blocks go to
// wimi_signtext_start, and the script does not free them, even when the call is refused.
WimiSignContent* Content(const char* pin = "5678") {
    auto* r = static_cast<WimiSignContent*>(wim_pemba_calloc(sizeof(WimiSignContent)));
    r->contentLength = static_cast<std::uint16_t>(kContent.size());
    r->keyReference = KeyId(1);
    r->pin = pin ? Value(pin) : nullptr;
    r->content = Block(kContent);
    return r;
}

// The DigestInfo the card must have signed, computed here with libcrypto.
Bytes Expected(const Bytes& prefix, const Bytes& attribute) {
    // Hashes twice: first the content, then the prefix, the attribute, the tail and that first
    // digest in this order. The result is 15 fixed bytes and the second digest, 35 in all, the
    // size of the output buffer in Digests().
    std::uint8_t contentDigest[20];
    SHA1(kContent.data(), kContent.size(), contentDigest);
    const Bytes tail = {0x30, 0x23, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x04, 0x31, 0x16, 0x04, 0x14};
    const Bytes hashed = Cat(Cat(Cat(prefix, attribute), tail), Bytes(contentDigest, contentDigest + 20));
    std::uint8_t digest[20];
    SHA1(hashed.data(), hashed.size(), digest);
    return Cat({0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E, 0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14},
               Bytes(digest, digest + 20));
}
// Fits a 13-byte time only, as kNoncePrefix fits an 8-byte nonce only; pairing one with the
// other's attribute would change the hashed bytes and the signature would not verify.
const Bytes kTimePrefix = {0x31, 0x5D, 0x30, 0x18, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x03,
                           0x31, 0x0B, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01, 0x30, 0x1C,
                           0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x05, 0x31, 0x0F, 0x17, 0x0D};
const Bytes kNoncePrefix = {0x31, 0x59, 0x30, 0x18, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09,
                            0x03, 0x31, 0x0B, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01,
                            0x30, 0x18, 0x06, 0x0A, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x19, 0x03,
                            0x31, 0x0A, 0x04, 0x08};

// The signature of a SignedContent: {version, algorithm, 16-bit length,
// signature, ...}.
Bytes SignatureOf(const Bytes& signedContent) {
    // Too short an input gives an empty signature, so the caller's verification fails instead of
    // reading past the end.
    if (signedContent.size() < 4) return {};
    // The high byte comes first: 0x00 0x80 gives 128, and the whole content must then be at least
    // 132 bytes long.
    const std::size_t length = signedContent[2] << 8 | signedContent[3];
    if (signedContent.size() < 4 + length) return {};
    return Bytes(signedContent.begin() + 4, signedContent.begin() + 4 + static_cast<long>(length));
}

void SignText() {
    Session s;
    ASSERT_TRUE(s.StartFixture());
    // Refused at once.
    EXPECT_EQ(wimi_signtext_start(1, Content(), OnSignText, 1, 3, 8), WIMI_BAD_ARGUMENT) << "options 8";
    EXPECT_EQ(wimi_signtext_start(2, Content(), OnSignText, 3, 3, 1), WIMI_BAD_ARGUMENT) << "content type 3";
    // Both refusals come before the attribute is asked for, so no request is left waiting for one.
    EXPECT_EQ(count("attribute"), 0u);

    // A signing time, answered later.
    ASSERT_EQ(wimi_signtext_start(10, Content(), OnSignText, 1, 3, 1), WIMI_STARTED);
    // There is no settle() in between: the attribute is asked for inside the start call, and with
    // nothing set in attribute_now() the request then waits for an answer.
    ASSERT_EQ(count("attribute"), 1u);
    // A refused attribute must not end the request, since the same id 10 is answered correctly
    // below. The next call has the right length, 13, and fails for its id alone.
    EXPECT_EQ(wimi_signtext_attribute(10, 12, Block(Bytes(12, '0'))), WIMI_REFUSED) << "12 bytes";
    EXPECT_NE(wimi_req_find(wimi_ds_signtext_list(), 10), nullptr) << "still pending";
    EXPECT_EQ(wimi_signtext_attribute(11, 13, Block(Bytes(13, '0'))), WIMI_REFUSED) << "no such request";
    const std::string time = "270101120000Z";
    const Bytes timeBytes(time.begin(), time.end());
    ASSERT_EQ(wimi_signtext_attribute(10, 13, Block(timeBytes)), WIMI_STARTED);
    wwp::settle();
    const Call* c = last("signtext");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->id, 10u);
    EXPECT_EQ(c->status, 0);
    // The callback's value is the length of the SignedContent. Checking it first also guards the
    // access to data[0] after it.
    ASSERT_EQ(c->data.size(), static_cast<std::size_t>(c->value));
    EXPECT_EQ(c->data[0], 1);
    const Bytes timeSignature = SignatureOf(c->data);
    EXPECT_EQ(timeSignature.size(), 128u);
    // Expected() works out the signed bytes on its own, so an error in the attribute or the order
    // of hashing shows up here as well as a bad signature.
    EXPECT_TRUE(Verifies("sign.der", Expected(kTimePrefix, timeBytes), timeSignature))
        << "over the digest with the signing time";
    // Completion has to take the request off the list.
    EXPECT_EQ(wimi_req_find(wimi_ds_signtext_list(), 10), nullptr);

    // A nonce, answered at once.
    const Bytes nonce = {1, 2, 3, 4, 5, 6, 7, 8};
    // With a value set, the attribute callback answers inside wimi_signtext_start. It stays set
    // for requests 30 and 31, which need to get past the attribute to reach their PIN checks.
    attribute_now() = nonce;
    ASSERT_EQ(wimi_signtext_start(20, Content(), OnSignText, 2, 3, 0), WIMI_STARTED);
    wwp::settle();
    c = last("signtext");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->id, 20u);
    EXPECT_EQ(c->status, 0);
    EXPECT_TRUE(Verifies("sign.der", Expected(kNoncePrefix, nonce), SignatureOf(c->data)))
        << "over the digest with the nonce";

    // A wrong PIN ends the request through the completion.
    ASSERT_EQ(wimi_signtext_start(30, Content("0000"), OnSignText, 1, 3, 0), WIMI_STARTED);
    // Only the card can tell that the PIN is wrong, so the start succeeds and the error comes with
    // the completion.
    wwp::settle();
    EXPECT_EQ(last("signtext")->id, 30u);
    EXPECT_EQ(last("signtext")->status, WIMI_WRONG_PIN);
    // No PIN: refused by the signature, the request released.
    EXPECT_EQ(wimi_signtext_start(31, Content(nullptr), OnSignText, 1, 3, 0), WIMI_BAD_ARGUMENT);
    // The missing PIN is noticed while the start call is still running, so its status is the
    // return value, and the request must be gone from the list by then.
    EXPECT_EQ(*wimi_ds_signtext_list(), nullptr);

    // Pending at the stop: dropped without a callback.
    attribute_now().clear();
    // With the ready answer cleared, request 40 stays waiting for its attribute, which is the
    // state the stop has to deal with.
    ASSERT_EQ(wimi_signtext_start(40, Content(), OnSignText, 1, 3, 0), WIMI_STARTED);
    // Taken after the start and before End(), so any completion made by the stop would raise the
    // count.
    const std::size_t answers = count("signtext");
    s.End();
    EXPECT_EQ(count("signtext"), answers);
    EXPECT_EQ(*wimi_ds_signtext_list(), nullptr);
}
TEST_F(WimiInterfaceQueries, SignTextGivesASignedContentThatVerifiesWithTimeAndNonce) {
    EXPECT_EQ(wwp::run(SignText), 0);
}

// The digest's input: 45 + 13 + 17 + 20 for a time, 46 + 8 + 17 + 20 for a
// nonce; other attribute lengths and digests are refused.
void Digests() {
    // The content digest is a fixed pattern, as only lengths and the constant start of the output
    // are checked here.
    const Bytes digest(20, 0xD1);
    std::uint8_t out[35] = {};
    std::uint16_t hashed = 0;
    const Bytes time(13, '1'), nonce(8, 0x22);
    ASSERT_TRUE(wimi_signtext_digest(time.data(), 13, digest.data(), 20, out, &hashed));
    EXPECT_EQ(hashed, 95);
    ASSERT_TRUE(wimi_signtext_digest(nonce.data(), 8, digest.data(), 20, out, &hashed));
    EXPECT_EQ(hashed, 91);
    // out now holds the nonce's result. Its first 15 bytes are the constant part that Expected()
    // also puts ahead of the digest, which fills the remaining 20.
    EXPECT_EQ(Bytes(out, out + 15),
              (Bytes{0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E, 0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14}));
    const Bytes twelve(12, '1'), fourteen(14, '1');
    // 12 and 14 lie on either side of the accepted 13, so a check that only tested a minimum or a
    // maximum would let one of them through.
    EXPECT_FALSE(wimi_signtext_digest(twelve.data(), 12, digest.data(), 20, out, &hashed));
    EXPECT_FALSE(wimi_signtext_digest(fourteen.data(), 14, digest.data(), 20, out, &hashed));
    // The time is valid here, which leaves the 19-byte digest as the one reason to refuse.
    EXPECT_FALSE(wimi_signtext_digest(time.data(), 13, digest.data(), 19, out, &hashed));
}
TEST_F(WimiInterfaceQueries, TheDigestCovers95BytesForATimeAnd91ForANonce) { EXPECT_EQ(wwp::run(Digests), 0); }

}  // namespace

// The parse of downloaded certificates and trusted-CA structures: the
// hashed structure's fields and self-signature, the signed structure's
// signer checks against the store, and the certificate response, on
// certificates made at test time; the tree's certificate library confirms
// the signatures the parse judges.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "wim_core_state.h"
#include "cert.h"
#include "cryptolib.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "wim_cert_store.h"
#include "wim_cert_struct.h"
#include "wim_cert_test_support.h"
#include "wim_pemba.h"
#include "wimi_ds.h"

namespace wim_cert_test {

namespace {

// Holds what the last callback delivered. status starts at 255, a value no test here expects, so a
// callback that did not run cannot pass for success. The record belongs to the test once Keep has
// stored it.
struct Parsed {
    int calls = 0;
    std::uint8_t status = 255;
    std::uint16_t length = 0;
    WimiCertInfo* record = nullptr;
};
Parsed g_parsed;

// The callback handed to wim_cert_parse. It takes the new record over and frees the one kept
// before, so a test can parse several times in a row and look at the latest result. Handle 9 is
// the one Parse sends, which shows the handle comes back unchanged.
void Keep(std::uint8_t handle, std::uint8_t status, std::uint16_t length, std::uint8_t*, WimiCertInfo* record) {
    EXPECT_EQ(handle, 9);
    ++g_parsed.calls;
    g_parsed.status = status;
    g_parsed.length = length;
    wim_pemba_free_record(g_parsed.record);
    g_parsed.record = record;
}

class CertParse : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body. Files() is empty if the temporary
    // folder or the certificate script failed, so that is asked first. The storage folder is
    // renewed before pmm starts, and the store state is reset after, so certificates saved by one
    // test do not reach the next.
    void SetUp() override {
        ASSERT_FALSE(Files().empty());
        pmm_test_folder_anew();
        ASSERT_TRUE(pmm_test_start());
        wcs::reset();
        g_parsed = Parsed{};
    }
    // The last record is freed while pmm is still running, then the state is cleared so the next
    // test starts without a stale pointer.
    void TearDown() override {
        wim_pemba_free_record(g_parsed.record);
        g_parsed = Parsed{};
        pmm_stop();
    }
    // Parses a private copy, because the call takes a writable pointer and File() hands out bytes
    // shared by all tests. The copy is gone when this returns, so the later comparisons also show
    // that the record does not lean on the input buffer.
    static std::uint8_t Parse(std::uint8_t format, const Bytes& data, std::uint16_t flags = 0) {
        Bytes copy = data;
        return wim_cert_parse(9, flags, format, static_cast<std::uint16_t>(copy.size()), copy.data(), Keep);
    }
    // Puts an X.509 certificate into the store as type 1. The record and its data block pass to
    // wim_ds_cert_save and are not freed here. The ASSERT leaves this helper alone, not the
    // calling test, which goes on after a failed save.
    static void Store(const std::string& name) {
        auto* record = static_cast<WimCertSaveRecord*>(wim_pemba_calloc(sizeof(WimCertSaveRecord)));
        record->type = 1;
        record->data = Block(File(name));
        record->length = static_cast<std::uint16_t>(File(name).size());
        ASSERT_EQ(wim_ds_cert_save(record, 1, nullptr), WIM_STATUS_OK) << name;
    }
    // Copies a text slot out of the record. A missing slot and an empty text both give empty
    // bytes, so a comparison proves presence only when the expected text is not empty.
    static Bytes Display(const WimiCertInfo* record, int slot) {
        const auto* text = static_cast<const WimCertText*>(record->further[slot]);
        return text ? Bytes(text->text, text->text + text->length) : Bytes{};
    }
    static Bytes Data(const WimiCertInfo* record) {
        std::uint16_t length = 0;
        const std::uint8_t* data = wim_cert_record_data(record, &length);
        return data ? Bytes(data, data + length) : Bytes{};
    }
};

// The hashed structure field by field; each refused case fails only at its
// own field (the rest is the valid structure).
TEST_F(CertParse, HashedStructureFields) {
    // The statuses separate the causes: 15 for a malformed structure or certificate, 24 for a
    // charset that is not accepted, 25 for an empty name, 26 for an empty extra text. With the
    // length one too long, the declared certificate also covers the next byte, which is the extra
    // text's length (14 for "Check the hash"); one too short leaves the certificate's last byte
    // outside.
    struct Case {
        const char* what;
        void (*change)(Hashed&);
        int status;
    } const cases[] = {
        {"valid", [](Hashed&) {}, 0},
        {"terminator 1", [](Hashed& h) { h.terminator = 1; }, 15},
        {"terminator 0xFF", [](Hashed& h) { h.terminator = 0xFF; }, 15},
        {"no terminator", [](Hashed& h) { h.withTerminator = false; }, 15},
        {"version 0", [](Hashed& h) { h.version = 0; }, 15},
        {"version 2", [](Hashed& h) { h.version = 2; }, 15},
        {"charset 3", [](Hashed& h) { h.charset = 3; }, 0},
        {"charset 4", [](Hashed& h) { h.charset = 4; }, 0},
        {"charset 106", [](Hashed& h) { h.charset = 106; }, 0},
        {"charset 1000", [](Hashed& h) { h.charset = 1000; }, 0},
        {"charset 1015", [](Hashed& h) { h.charset = 1015; }, 24},
        {"charset 999", [](Hashed& h) { h.charset = 999; }, 24},
        {"charset 0", [](Hashed& h) { h.charset = 0; }, 24},
        {"empty name", [](Hashed& h) { h.name.clear(); }, 25},
        {"empty extra text", [](Hashed& h) { h.extra.clear(); }, 26},
        {"certificate format 3", [](Hashed& h) { h.format = 3; }, 15},
        {"certificate length one short", [](Hashed& h) { h.lengthDelta = -1; }, 15},
        {"certificate length one long", [](Hashed& h) { h.lengthDelta = 1; }, 15},
        {"certificate broken", [](Hashed& h) { h.certificate[4] ^= 0xFF; }, 15},
    };
    for (const Case& c : cases) {
        Hashed hashed;
        hashed.certificate = File("ca.der");
        // The change comes after the certificate is set, since the "certificate broken" case flips
        // a byte of it.
        c.change(hashed);
        const Bytes structure = hashed.Build();
        // Clears the call count so that the check below counts this case alone.
        g_parsed = Parsed{};
        EXPECT_EQ(Parse(WIM_CERT_FORMAT_HASHED, structure), c.status) << c.what;
        // A refused structure must be reported by the return value alone, without a callback.
        EXPECT_EQ(g_parsed.calls, c.status == 0 ? 1 : 0) << c.what;
        if (c.status != 0) continue;
        ASSERT_NE(g_parsed.record, nullptr);
        EXPECT_EQ(wim_cert_record_type(g_parsed.record), WIM_CERT_TYPE_X509);
        EXPECT_EQ(Data(g_parsed.record), File("ca.der")) << c.what;
        EXPECT_EQ(Display(g_parsed.record, WIM_CERT_SLOT_DISPLAY), hashed.name);
        // The charset is kept as received, not converted: a structure sent with 1000 must show
        // 1000 in the record.
        EXPECT_EQ(static_cast<const WimCertText*>(g_parsed.record->further[WIM_CERT_SLOT_DISPLAY])->charset,
                  hashed.charset);
        EXPECT_EQ(Display(g_parsed.record, WIM_CERT_SLOT_EXTRA), hashed.extra);
        // The digest is of the whole structure as received.
        std::uint8_t digest[20];
        std::uint16_t length = 0;
        // cryptolib_hash returns the digest's length on success, so 20 is the good result here and
        // not an error code.
        ASSERT_EQ(cryptolib_hash(CRYPTOLIB_SHA1, structure.data(), static_cast<std::uint32_t>(structure.size()),
                                 digest, &length), 20);
        ASSERT_NE(g_parsed.record->further[WIM_CERT_SLOT_DIGEST], nullptr);
        EXPECT_EQ(std::memcmp(g_parsed.record->further[WIM_CERT_SLOT_DIGEST], digest, 20), 0);
        // The length given to the callback is that of the whole structure, not of the certificate
        // inside it.
        EXPECT_EQ(g_parsed.length, structure.size());
    }
}

// A self-signed WTLS CA in a hashed structure must carry its own valid
// signature: the certificate library agrees on both.
TEST_F(CertParse, HashedSelfSignedWtlsNeedsItsOwnSignature) {
    Bytes good = File("wtls_ca.bin");
    Bytes bad = good;
    bad[bad.size() - 5] ^= 0x01;  // inside the signature
    for (const auto& [certificate, status, library] :
         {std::tuple{good, 0, CERT_OK}, std::tuple{bad, 22, CERT_ERR_SIGNATURE}}) {
        CertObject* cert = nullptr;
        // Both certificates must decode, the changed one too. This shows that status 22 below
        // comes from the signature and not from a broken layout, which would give 15.
        ASSERT_EQ(cert_create(CERT_TYPE_WTLS, static_cast<std::uint16_t>(certificate.size()), certificate.data(), &cert),
                  CERT_OK);
        EXPECT_EQ(cert_verify_self_signed(cert), library);
        cert_release(&cert);
        Hashed hashed;
        // For format 1 Build writes no certificate length, so the parse has to find the end of the
        // WTLS certificate from its own fields before it can read the extra text.
        hashed.format = 1;
        hashed.certificate = certificate;
        g_parsed = Parsed{};
        EXPECT_EQ(Parse(WIM_CERT_FORMAT_HASHED, hashed.Build()), status);
        if (status == 0) {
            ASSERT_NE(g_parsed.record, nullptr);
            EXPECT_EQ(wim_cert_record_type(g_parsed.record), WIM_CERT_TYPE_WTLS);
            EXPECT_EQ(Data(g_parsed.record), certificate);
        }
    }
    // A WTLS certificate issued by another is not checked here.
    Hashed issued;
    // Wtls gives this one the subject "Subject", the issuer "Issuer" and a signature of filler
    // bytes. Status 0 shows that the signature is not judged when the two names differ.
    issued.format = 1;
    issued.certificate = Wtls(Text("Subject"));
    EXPECT_EQ(Parse(WIM_CERT_FORMAT_HASHED, issued.Build()), 0);
}

// The signed structure: the signer must verify the signature and be
// trusted by the store, whose stored certificate confirms it.
TEST_F(CertParse, SignedStructureNeedsAStoredSigner) {
    const Bytes& structure = File("signed.bin");
    // Verified by the signer but the store holds nothing: 8.
    EXPECT_EQ(Parse(WIM_CERT_FORMAT_SIGNED, structure), 8);
    EXPECT_EQ(g_parsed.calls, 0);
    // A stored certificate of the signer's name but another key does not
    // confirm it.
    Store("twin.der");
    // The three outcomes differ by the store's content: 8 with nothing stored, 23 with a
    // certificate that does not confirm the signer, 0 with the signer's own.
    EXPECT_EQ(Parse(WIM_CERT_FORMAT_SIGNED, structure), 23);
    // Removes the twin, so the next parse finds the real signer's certificate as the one entry of
    // that name.
    ASSERT_EQ(wim_ds_clear_all(), 0);
    Store("ca.der");
    // The flags are passed through: 0x0100 goes in here and must be found in the record below.
    EXPECT_EQ(Parse(WIM_CERT_FORMAT_SIGNED, structure, 0x0100), 0);
    EXPECT_EQ(g_parsed.calls, 1);
    ASSERT_NE(g_parsed.record, nullptr);
    // The record carries the certificate the structure brings, not the signer's certificate that
    // vouches for it.
    EXPECT_EQ(Data(g_parsed.record), File("other.der"));
    EXPECT_EQ(wim_cert_record_flags(g_parsed.record), 0x0100);
    EXPECT_EQ(Display(g_parsed.record, WIM_CERT_SLOT_DISPLAY), Text("Other CA"));

    // Changed structures, the signer stored.
    const std::size_t algorithmAt = structure.size() - 2 - 128 - 1;
    // Guards the arithmetic: the signer offsets in the table are derived from this position, so a
    // different signature size must fail here and not change unrelated bytes.
    ASSERT_EQ(structure[algorithmAt], 2);
    // The signer's certificate ends right before the algorithm byte, with its format byte and
    // two-byte length in front. Subtracting its size and 3 therefore lands on the format, and
    // subtracting its size and adding 4 lands on its fifth byte. Damage to the signer gives 23,
    // while damage to the signed bytes or the signature gives 21.
    struct Case {
        const char* what;
        std::size_t at;
        std::uint8_t value;
        int status;
    } const cases[] = {
        {"signature changed", structure.size() - 1, static_cast<std::uint8_t>(structure.back() ^ 1), 21},
        {"signed byte changed", 5, 'X', 21},
        {"algorithm 3", algorithmAt, 3, 15},
        {"signer format 3", algorithmAt - File("ca.der").size() - 3, 3, 23},
        {"signer broken", algorithmAt - File("ca.der").size() + 4, 0xFF, 23},
    };
    for (const Case& c : cases) {
        Bytes changed = structure;
        changed[c.at] = c.value;
        EXPECT_EQ(Parse(WIM_CERT_FORMAT_SIGNED, changed), c.status) << c.what;
    }
    // One byte less makes the signature shorter than its declared length, so this is a malformed
    // structure (15) and not a failed signature (21).
    Bytes cut(structure.begin(), structure.end() - 1);
    EXPECT_EQ(Parse(WIM_CERT_FORMAT_SIGNED, cut), 15);
    // The tree's library agrees the signer is the structure's certificate's
    // peer, not its issuer: it does not sign other.der.
    CertObject* signer = nullptr;
    CertObject* brought = nullptr;
    ASSERT_EQ(cert_create(CERT_TYPE_X509, static_cast<std::uint16_t>(File("ca.der").size()), File("ca.der").data(),
                          &signer), CERT_OK);
    ASSERT_EQ(cert_create(CERT_TYPE_X509, static_cast<std::uint16_t>(File("other.der").size()),
                          File("other.der").data(), &brought), CERT_OK);
    // The parse above accepted other.der although this key did not sign it, so the acceptance
    // rests on the structure's signature and the stored signer, not on an issuer link between the
    // two certificates.
    EXPECT_EQ(cert_verify_signed_by(brought, signer), CERT_ERR_SIGNATURE);
    cert_release(&signer);
    cert_release(&brought);
}

// Follows both kinds of response, first the accepted form and then single changes to it. The key
// hash in the kind 1 response has to be computed from leaf.der, because the parse compares it with
// the key of the certificate it receives.
TEST_F(CertParse, CertificateResponse) {
    // Kind 0: the URL as type-4 data and subject.
    Response url;
    ASSERT_EQ(Parse(WIM_CERT_FORMAT_RESPONSE, url.Build()), 0);
    ASSERT_NE(g_parsed.record, nullptr);
    EXPECT_EQ(wim_cert_record_type(g_parsed.record), WIM_CERT_TYPE_DATA);
    EXPECT_EQ(Data(g_parsed.record), url.payload);
    EXPECT_EQ(Bytes(g_parsed.record->subject, g_parsed.record->subject + g_parsed.record->subjectLength), url.payload);
    EXPECT_EQ(g_parsed.record->subjectCharset, 3);
    EXPECT_EQ(Display(g_parsed.record, WIM_CERT_SLOT_DISPLAY), url.name);

    // Kind 1: the certificate whose key the response names.
    WimiCertInfo* leaf = nullptr;
    // This decoder returns nonzero on success, unlike the parse calls, where 0 is success. The
    // first call leaves out all optional outputs to show that they may be null; the second also
    // asks for the key.
    ASSERT_NE(wimi_ds_x509_cert_decode(File("leaf.der").data(), static_cast<std::uint16_t>(File("leaf.der").size()),
                                       &leaf, nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    wim_pemba_free_record(leaf);
    leaf = nullptr;
    WimiPublicKey key{};
    ASSERT_NE(wimi_ds_x509_cert_decode(File("leaf.der").data(), static_cast<std::uint16_t>(File("leaf.der").size()),
                                       &leaf, &key, nullptr, nullptr, nullptr, nullptr),
              0);
    std::uint8_t* hash = nullptr;
    std::uint16_t hashLength = 0;
    ASSERT_EQ(wim_cert_key_hash(CRYPTOLIB_SHA1, &key, &hash, &hashLength), 0);
    ASSERT_EQ(hashLength, 20);
    // The hash field is one tag byte, 254, followed by the 20 bytes of the SHA-1 digest, 21 bytes
    // together.
    Bytes keyHash{254};
    keyHash.insert(keyHash.end(), hash, hash + 20);
    // The decoder's own publicKeyHash must agree with wim_cert_key_hash, so the two ways to the
    // same value cannot drift apart.
    EXPECT_EQ(std::memcmp(hash, leaf->publicKeyHash, 20), 0);
    wim_pemba_free(hash);
    // key lives on the stack, so this call is for what the decoder put into it; the record is a
    // block of its own and is freed apart.
    wim_pemba_free_typed_record(&key);
    wim_pemba_free_record(leaf);

    Response cert;
    cert.kind = 1;
    cert.keyHash = keyHash;
    cert.payload = File("leaf.der");
    ASSERT_EQ(Parse(WIM_CERT_FORMAT_RESPONSE, cert.Build()), 0);
    EXPECT_EQ(wim_cert_record_type(g_parsed.record), WIM_CERT_TYPE_X509);
    EXPECT_EQ(Data(g_parsed.record), File("leaf.der"));

    // "certificate cut" shortens the payload before Build writes its length, so the length field
    // is consistent and the refusal comes from the certificate itself. The first hash may be
    // absent here, as a single 0 byte.
    struct Case {
        const char* what;
        void (*change)(Response&);
        int status;
    } const cases[] = {
        {"kind 1 without first hash", [](Response& r) { r.firstHash = {0}; }, 0},
        {"kind 2", [](Response& r) { r.kind = 2; }, 30},
        {"key hash of another key", [](Response& r) { r.keyHash[5] ^= 1; }, 15},
        {"key hash tag 253", [](Response& r) { r.keyHash[0] = 253; }, 15},
        {"first hash tag 1", [](Response& r) { r.firstHash[0] = 1; }, 15},
        {"certificate cut", [](Response& r) { r.payload.pop_back(); }, 15},
        {"charset 1015", [](Response& r) { r.charset = 1015; }, 24},
        {"empty name", [](Response& r) { r.name.clear(); }, 25},
        {"version 0", [](Response& r) { r.version = 0; }, 15},
    };
    for (const Case& c : cases) {
        // Works on a copy, so the changes do not add up from case to case.
        Response changed = cert;
        c.change(changed);
        EXPECT_EQ(Parse(WIM_CERT_FORMAT_RESPONSE, changed.Build()), c.status) << c.what;
    }
    // Kind 0 has no place for an absent first hash.
    Response urlWithout;
    urlWithout.firstHash = {0};
    EXPECT_EQ(Parse(WIM_CERT_FORMAT_RESPONSE, urlWithout.Build()), 15);
    // Here the byte is removed after Build, so the length byte still says 25 while 24 bytes of the
    // URL are left.
    Bytes cut = url.Build();
    cut.pop_back();
    EXPECT_EQ(Parse(WIM_CERT_FORMAT_RESPONSE, cut), 15);
}

TEST_F(CertParse, PlainCertificatesAndBadCalls) {
    EXPECT_EQ(Parse(WIM_CERT_FORMAT_X509, File("leaf.der"), 3), 0);
    EXPECT_EQ(wim_cert_record_type(g_parsed.record), 1);
    EXPECT_EQ(wim_cert_record_flags(g_parsed.record), 3);
    EXPECT_EQ(Parse(WIM_CERT_FORMAT_WTLS, File("wtls_ca.bin")), 0);
    EXPECT_EQ(wim_cert_record_type(g_parsed.record), 2);
    // Valid certificates under the other kind's format are refused: the format is taken at its
    // word and not guessed from the data.
    EXPECT_EQ(Parse(WIM_CERT_FORMAT_WTLS, File("leaf.der")), 15);
    EXPECT_EQ(Parse(WIM_CERT_FORMAT_X509, File("wtls_ca.bin")), 15);
    // The data is a good certificate, so these refusals can come only from the format number.
    for (std::uint8_t format : {0, 3, 31, 33, 63, 65, 127, 129, 255})
        EXPECT_EQ(Parse(format, File("leaf.der")), 15) << int(format);
    Bytes data = File("leaf.der");
    // Bad arguments give 11, apart from the 15 for bad content. The calls go straight to
    // wim_cert_parse because the Parse helper fills in the pointer, length and callback itself.
    EXPECT_EQ(wim_cert_parse(9, 0, 1, 0, data.data(), Keep), 11);
    EXPECT_EQ(wim_cert_parse(9, 0, 1, 5, nullptr, Keep), 11);
    EXPECT_EQ(wim_cert_parse(9, 0, 1, static_cast<std::uint16_t>(data.size()), data.data(), nullptr), 11);
}

TEST_F(CertParse, SignatureAndDigestFunctions) {
    WimiPublicKey key{};
    WimiCertInfo* record = nullptr;
    const Bytes& ca = File("ca.der");
    const std::uint8_t* tbs = nullptr;
    std::uint16_t tbsLength = 0;
    // The decoder delivers the signed bytes as a pointer and length, and puts the certificate's
    // signature into the key structure. As ca.der is signed with its own key, that one structure
    // is enough to verify it.
    ASSERT_NE(wimi_ds_x509_cert_decode(ca.data(), static_cast<std::uint16_t>(ca.size()), &record, &key, &tbs,
                                       &tbsLength, nullptr, nullptr),
              0);
    EXPECT_EQ(wim_cert_signature_verify(&key, tbs, tbsLength, key.signature, key.signatureLength), 0);
    Bytes changed(tbs, tbs + tbsLength);
    changed[10] ^= 1;
    // A mismatch gives 16 from this function; the parse reports its own codes, 21 or 22, for a bad
    // signature.
    EXPECT_EQ(wim_cert_signature_verify(&key, changed.data(), tbsLength, key.signature, key.signatureLength), 16);
    std::uint8_t* block = nullptr;
    std::uint16_t blockLength = 0;
    ASSERT_EQ(wim_cert_signature_recover(&key, key.signature, key.signatureLength, &block, &blockLength), 0);
    // 15 bytes of DigestInfo header and 20 of digest make 35; the padding is already removed.
    EXPECT_EQ(blockLength, 35);  // the SHA-1 DigestInfo and the digest
    wim_pemba_free(block);
    // Changes the key type and nothing else, so the two refusals with 16 below come from the type.
    // It is set back to 2 before the key is used again.
    key.keyType = 1;
    EXPECT_EQ(wim_cert_signature_verify(&key, tbs, tbsLength, key.signature, key.signatureLength), 16);
    std::uint8_t* hash = nullptr;
    std::uint16_t hashLength = 0;
    EXPECT_EQ(wim_cert_key_hash(CRYPTOLIB_SHA1, &key, &hash, &hashLength), 16);
    key.keyType = 2;
    ASSERT_EQ(wim_cert_key_hash(CRYPTOLIB_MD5, &key, &hash, &hashLength), 0);
    EXPECT_EQ(hashLength, 16);
    wim_pemba_free(hash);
    // A null input and an unknown algorithm number are both argument errors, 11, not 16.
    EXPECT_EQ(wim_cert_digest(CRYPTOLIB_SHA1, nullptr, 4, &hash, &hashLength), 11);
    EXPECT_EQ(wim_cert_digest(0x30, tbs, 4, &hash, &hashLength), 11);
    wim_pemba_free_typed_record(&key);
    wim_pemba_free_record(record);
}

}  // namespace

}  // namespace wim_cert_test

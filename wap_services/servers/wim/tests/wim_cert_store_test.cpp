// The certificate store on a fresh permanent-memory folder: the record and
// index layouts byte for byte, the rewrite of a certificate saved again,
// labels from subject names, listing by criteria, reading, information by
// position, deleting and the already-stored check; certificates made at
// test time, read back through the tree's certificate library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "wim_core_state.h"
#include "cert.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "wim_cert_store.h"
#include "wim_cert_struct.h"
#include "wim_cert_test_support.h"
#include "wim_pemba.h"
#include "wim_unsupported.h"
#include "wimi_ds.h"

namespace wim_cert_test {

namespace {

// Drives the certificate store through its own calls on a permanent-memory folder made anew for
// each test, and checks the answers as well as the raw records beneath them. The fixture's Save
// and List build the heap records handed to the store, while Status and Details catch its
// callbacks in file-wide variables. Expected hashes come from the tree's own decoder, so the
// layout tests check where a hash is stored and not how it is computed.
struct Answer {
    int calls = 0;
    std::uint8_t handle = 0;
    // No test expects 255, so a callback that never came cannot pass for a success.
    std::uint8_t status = 255;
};
Answer g_answer;

// Counts its calls besides keeping the values, so that Save can tell exactly one answer from none
// or two.
void Status(std::uint8_t handle, std::uint8_t, std::uint8_t status) {
    ++g_answer.calls;
    g_answer.handle = handle;
    g_answer.status = status;
}

// The record of the latest Details call, owned by the tests: the next call frees it, and TearDown
// frees the last one.
WimiCertInfo* g_details = nullptr;
// Takes over the record it is given. Pointers into the earlier record are dead after this call, so
// a test has to read what it needs before asking for the next details.
void Details(std::uint8_t, std::uint8_t status, WimiCertInfo* record) {
    EXPECT_EQ(status, 0);
    wim_pemba_free_record(g_details);
    g_details = record;
}

// One save request in plain values. The defaults give type 1 without flags; Save turns an empty
// data, label or reference into a null pointer, which is how a test leaves that part out.
struct SaveArgs {
    std::uint8_t type = 1;
    Bytes data;
    std::uint16_t flags = 0;
    Bytes label;
    Bytes reference;  // empty: none
    bool keyHash = false;
    bool keyIdHash = false;
};

// An arbitrary value, not computed from any key: finding it again in the index shows that the
// store keeps the hash as it was given.
const Bytes kKeyHash(20, 0x4B);
// The first byte counts the data bytes behind the kind, here the three from 0xA1 to 0xA3; zeros
// fill the reference up to 22 bytes.
const Bytes kKeyRef = {3, WIM_REF_KEY, 0xA1, 0xA2, 0xA3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// References are fixed blocks of WIM_REFERENCE_SIZE bytes, so a short literal must be filled
// before it is handed over or compared: {0, 9} becomes those two bytes and 20 zeros.
Bytes Padded(Bytes reference) {
    reference.resize(WIM_REFERENCE_SIZE, 0);
    return reference;
}

class CertStore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Files().empty());
        // The folder has to be renewed before the memory starts on it, or a test would find the
        // records of the one before.
        pmm_test_folder_anew();
        ASSERT_TRUE(pmm_test_start());
        // Puts the core back to its state before a start, which the cases expecting 14 from the
        // card depend on.
        wcs::reset();
        g_answer = Answer{};
    }
    void TearDown() override {
        wim_pemba_free_record(g_details);
        // The pointer outlives the test, so it is cleared; otherwise the next test's first Details
        // call would free the same record again.
        g_details = nullptr;
        pmm_stop();
    }

    // Builds the save record on the phone's heap, saves it under handle 6 and folds both ways of
    // answering into one status. A refusal comes as the direct return, and then no callback may
    // have run; otherwise the callback must have run exactly once before the call returned, and
    // its status counts. The record and its blocks are left to the store in both cases.
    static int Save(const SaveArgs& args) {
        auto* record = static_cast<WimCertSaveRecord*>(wim_pemba_calloc(sizeof(WimCertSaveRecord)));
        record->type = args.type;
        record->flags = args.flags;
        record->length = static_cast<std::uint16_t>(args.data.size());
        record->data = args.data.empty() ? nullptr : Block(args.data);
        record->labelLength = static_cast<std::uint8_t>(args.label.size());
        record->label = args.label.empty() ? nullptr : Block(args.label);
        record->reference = args.reference.empty() ? nullptr : Block(Padded(args.reference));
        if (args.keyHash) record->keyHash = Block(kKeyHash);
        if (args.keyIdHash) {
            record->keyIdHashLength = 20;
            record->keyIdHash = Block(Bytes(20, 0x1D));
        }
        // Cleared right before the call, so the count below covers this save alone.
        g_answer = Answer{};
        const std::uint8_t status = wim_ds_cert_save(record, 6, Status);
        if (status != WIM_STATUS_OK) {
            EXPECT_EQ(g_answer.calls, 0);
            return status;
        }
        EXPECT_EQ(g_answer.calls, 1);
        EXPECT_EQ(g_answer.handle, 6);
        return g_answer.status;
    }
    // Leaves the label empty, so the store makes one from the subject name: "o=Example;cn=Store
    // Test CA".
    static SaveArgs Ca() {
        SaveArgs args;
        args.data = File("ca.der");
        return args;
    }
    // Flag, reference and key hash belong together here: with the flag and reference but no key
    // hash the store answers 11, as SaveRefusals shows.
    static SaveArgs User(const std::string& name = "leaf.der") {
        SaveArgs args;
        args.data = File(name);
        args.flags = WIM_DS_FLAG_USER;
        args.reference = kKeyRef;
        args.keyHash = true;
        return args;
    }
    // Starts from PMM_CURSOR_NONE; each successful step leaves the cursor on a record, whose
    // number is collected. Any other status ends the walk, so an empty group gives an empty
    // vector.
    static std::vector<std::uint16_t> Records(std::uint8_t group) {
        std::vector<std::uint16_t> out;
        std::uint16_t cursor = PMM_CURSOR_NONE;
        while (wim_pemba_pmm_record_next(group, &cursor) == WIM_STATUS_OK) out.push_back(cursor);
        return out;
    }
    // Gives an empty vector when the record's size cannot be got. A failed read is reported as a
    // test failure, but the zero-filled buffer is still returned.
    static Bytes Raw(std::uint8_t group, std::uint16_t record) {
        std::uint32_t size = 0;
        if (wim_pemba_pmm_record_size_get(group, record, &size) != WIM_STATUS_OK) return {};
        Bytes out(size);
        EXPECT_EQ(wim_pemba_pmm_record_read(group, record, 0, size, out.data()), WIM_STATUS_OK);
        return out;
    }
    // The list by one criterion (the filter is taken over).
    static int List(std::uint8_t type, const Bytes& data, std::uint16_t flags, std::uint8_t kind,
                    std::vector<Bytes>* references, std::vector<Bytes>* labels = nullptr) {
        auto* filter = static_cast<WimCertFilter*>(wim_pemba_calloc(sizeof(WimCertFilter)));
        filter->keyIdType = type;
        // The value picks the kind of certificate: 0 finds those saved without flags, 0x21 the
        // user certificates on the phone, and 0x01 finds nothing there.
        filter->value = flags;
        filter->keyIdLength = static_cast<std::uint16_t>(data.size());
        filter->keyId = data.empty() ? nullptr : Block(data);
        // A reference without data bytes: only its kind matters, and it chooses the phone, the
        // card or, with WIM_REF_NONE, both.
        filter->reference = Block(Padded({0, kind}));
        WimListNode* list = nullptr;
        std::uint8_t count = 0;
        const std::uint8_t status = wim_ds_cert_list(filter, &list, &count);
        std::size_t seen = 0;
        for (WimListNode* node = list; node; node = node->next, ++seen) {
            if (references) references->emplace_back(node->reference, node->reference + WIM_REFERENCE_SIZE);
            if (labels) labels->emplace_back(node->label, node->label + node->labelLength);
        }
        // The nodes are counted by following the links, so the reported count is checked against
        // the real chain. This holds for failing calls too, where both must be 0.
        EXPECT_EQ(seen, count);
        // Freed only after the references and labels were copied out of the nodes.
        wim_pemba_free_store_list(list);
        return status;
    }
    static Bytes IssuerHash(const Bytes& der) {
        WimiCertInfo* record = nullptr;
        std::uint8_t subject[20], issuer[20];
        // The decoder answers nonzero for success, the opposite of the store's calls, where 0 is
        // success.
        EXPECT_NE(wimi_ds_x509_cert_decode(der.data(), static_cast<std::uint16_t>(der.size()), &record, nullptr,
                                           nullptr, nullptr, subject, issuer),
                  0);
        wim_pemba_free_record(record);
        return Bytes(issuer, issuer + 20);
    }
    // The same decode as in IssuerHash, keeping the other of the two hashes.
    static Bytes SubjectHash(const Bytes& der) {
        WimiCertInfo* record = nullptr;
        std::uint8_t subject[20], issuer[20];
        EXPECT_NE(wimi_ds_x509_cert_decode(der.data(), static_cast<std::uint16_t>(der.size()), &record, nullptr,
                                           nullptr, nullptr, subject, issuer),
                  0);
        wim_pemba_free_record(record);
        return Bytes(subject, subject + 20);
    }
};

// Label and certificate lengths stand low byte first in the certificate record, so 300 becomes
// 0x2C, 0x01. Record numbers in index elements and references are the other way round, high byte
// first.
Bytes Le16(std::size_t value) { return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)}; }

// Without flag bit 0: group 83, part A, three index elements; the record
// and the index byte for byte. The stored bytes read back through the
// tree's certificate library equal the certificate.
TEST_F(CertStore, CertificateRecordAndIndexLayout) {
    SaveArgs ca = Ca();
    ca.label = Text("Root");
    ASSERT_EQ(Save(ca), 0);
    const auto certs = Records(WIM_DS_GROUP_CERTS);
    ASSERT_EQ(certs.size(), 1u);
    EXPECT_TRUE(Records(WIM_DS_GROUP_USER_CERTS).empty());
    const std::uint16_t at = certs[0];

    // Byte 5 is the length of part A, the issuer hash, and byte 6 that of part B, absent here.
    // Bytes 8 and 9 hold the label's length, 10 and 11 the certificate's; from byte 12 follow the
    // hash, the label and the certificate.
    Bytes expected = {0, 0, 0, 0, 0, 20, 0, 0};
    Append(expected, Le16(4));
    Append(expected, Le16(File("ca.der").size()));
    Append(expected, IssuerHash(File("ca.der")));
    Append(expected, Text("Root"));
    Append(expected, File("ca.der"));
    EXPECT_EQ(Raw(WIM_DS_GROUP_CERTS, at), expected);

    const auto index = Records(WIM_DS_GROUP_INDEX);
    ASSERT_EQ(index.size(), 1u);
    // An element is its number, a two-byte length with the high byte first, and that many data
    // bytes. Element 0 names the certificate record and its group, so record 5 would read 0, 0, 3,
    // 0, 5, 83; element 2 holds the flags.
    const Bytes elements = {0, 0, 3, static_cast<std::uint8_t>(at >> 8), static_cast<std::uint8_t>(at), 83,
                            1, 0, 1, 1,
                            2, 0, 2, 0, 0};
    EXPECT_EQ(Raw(WIM_DS_GROUP_INDEX, index[0]), elements);

    // The reference the list gives: kind 1, the record index, the group.
    std::vector<Bytes> references;
    ASSERT_EQ(List(0, {}, 0, WIM_REF_PHONE, &references), 0);
    ASSERT_EQ(references.size(), 1u);
    EXPECT_EQ(references[0], Padded({3, 1, static_cast<std::uint8_t>(at >> 8), static_cast<std::uint8_t>(at), 83}));

    std::uint8_t type = 0;
    std::uint8_t* data = nullptr;
    std::uint16_t length = 0;
    // The bytes come back in a block that the caller has to free, done below once both certificate
    // objects are released.
    ASSERT_EQ(wim_ds_cert_data_get(references[0].data(), &type, &data, &length), 0);
    EXPECT_EQ(type, 1);
    CertObject* stored = nullptr;
    CertObject* original = nullptr;
    ASSERT_EQ(cert_create(CERT_TYPE_X509, length, data, &stored), CERT_OK);
    ASSERT_EQ(cert_create(CERT_TYPE_X509, static_cast<std::uint16_t>(File("ca.der").size()), File("ca.der").data(),
                          &original), CERT_OK);
    EXPECT_EQ(cert_compare(stored, original), CERT_OK);
    // The signature is checked besides the comparison, so the stored bytes must still be usable as
    // a certificate.
    EXPECT_EQ(cert_verify_self_signed(stored), CERT_OK);
    cert_release(&stored);
    cert_release(&original);
    wim_pemba_free(data);
    EXPECT_EQ(wim_ds_cert_type_get(references[0].data()), 1);
}

// With flag bit 0: group 205, part B, five index elements (the key hash and
// the card key reference's data).
TEST_F(CertStore, UserCertificateLayout) {
    ASSERT_EQ(Save(User()), 0);
    EXPECT_TRUE(Records(WIM_DS_GROUP_CERTS).empty());
    const auto certs = Records(WIM_DS_GROUP_USER_CERTS);
    ASSERT_EQ(certs.size(), 1u);
    const Bytes raw = Raw(WIM_DS_GROUP_USER_CERTS, certs[0]);
    ASSERT_GE(raw.size(), 32u);
    // The 20 has moved from byte 5 to byte 6: a user certificate carries its subject hash as part
    // B and no part A.
    EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 8), (Bytes{0, 0, 0, 0, 0, 0, 20, 0}));
    EXPECT_EQ(Bytes(raw.begin() + 12, raw.begin() + 32), SubjectHash(File("leaf.der")));
    const auto index = Records(WIM_DS_GROUP_INDEX);
    ASSERT_EQ(index.size(), 1u);
    const std::uint16_t at = certs[0];
    // Element 2 now ends in 1, the user flag. Element 4 keeps just the three counted data bytes of
    // the key reference, without its kind or padding, yet the lookup below must return the whole
    // 22-byte reference.
    Bytes elements = {0, 0, 3, static_cast<std::uint8_t>(at >> 8), static_cast<std::uint8_t>(at), 205,
                      1, 0, 1, 1,
                      2, 0, 2, 0, 1,
                      3, 0, 20};
    Append(elements, kKeyHash);
    Append(elements, {4, 0, 3, 0xA1, 0xA2, 0xA3});
    EXPECT_EQ(Raw(WIM_DS_GROUP_INDEX, index[0]), elements);

    std::vector<Bytes> references;
    ASSERT_EQ(List(0, {}, 0x21, WIM_REF_PHONE, &references), 0);
    ASSERT_EQ(references.size(), 1u);
    std::uint8_t* keyRef = wim_ds_keyref_get(Block(references[0]));
    ASSERT_NE(keyRef, nullptr);
    EXPECT_EQ(Bytes(keyRef, keyRef + WIM_REFERENCE_SIZE), kKeyRef);
    wim_pemba_free(keyRef);
}

// Saved twice: rewritten in place without flag bit 0, added with it.
TEST_F(CertStore, SavingTwice) {
    ASSERT_EQ(Save(Ca()), 0);
    SaveArgs again = Ca();
    again.label = Text("Renamed");
    ASSERT_EQ(Save(again), 0);
    // The rewrite also changes the record's size: the label made from the subject has 26 bytes,
    // "Renamed" only 7.
    ASSERT_EQ(Records(WIM_DS_GROUP_CERTS).size(), 1u);
    EXPECT_EQ(Records(WIM_DS_GROUP_INDEX).size(), 1u);
    std::vector<Bytes> labels;
    ASSERT_EQ(List(0, {}, 0, WIM_REF_PHONE, nullptr, &labels), 0);
    EXPECT_EQ(labels, std::vector<Bytes>{Text("Renamed")});
    // Another certificate of the same issuer is a record of its own.
    SaveArgs other;
    other.data = File("twin.der");
    ASSERT_EQ(Save(other), 0);
    EXPECT_EQ(Records(WIM_DS_GROUP_CERTS).size(), 2u);

    ASSERT_EQ(Save(User()), 0);
    ASSERT_EQ(Save(User()), 0);
    EXPECT_EQ(Records(WIM_DS_GROUP_USER_CERTS).size(), 2u);
    // Two certificates without the flag and two with it, each with an index record of its own.
    EXPECT_EQ(Records(WIM_DS_GROUP_INDEX).size(), 4u);
}

// A label made from the subject name: ISO 8859-1 to UTF-8, at most 255
// bytes and never half a character.
TEST_F(CertStore, LabelFromTheSubjectName) {
    // Each accented character grows from one byte to two, so 80 plain and 20 accented give 80 + 40
    // = 120. One plain and 127 accented fill 255 exactly, while 128 accented would need 256 and
    // stop at 254, since byte 255 would be half a character.
    struct Case {
        int plain;
        int accented;
        std::size_t labelLength;
    } const cases[] = {{80, 20, 120}, {0, 127, 254}, {1, 127, 255}, {0, 128, 254}, {255, 0, 255}};
    for (const Case& c : cases) {
        // Leaves one certificate per round, so the first label and the first record below belong
        // to this case.
        ASSERT_EQ(wim_ds_clear_all(), 0);
        Bytes name(static_cast<std::size_t>(c.plain), 'a');
        name.insert(name.end(), static_cast<std::size_t>(c.accented), 0xE9);  // é
        SaveArgs args;
        args.type = 2;
        args.data = Wtls(name);
        ASSERT_EQ(Save(args), 0) << c.plain << "+" << c.accented;
        std::vector<Bytes> labels;
        ASSERT_EQ(List(0, {}, 0, WIM_REF_PHONE, nullptr, &labels), 0);
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0].size(), c.labelLength) << c.plain << "+" << c.accented;
        Bytes expected(static_cast<std::size_t>(c.plain), 'a');
        for (int i = 0; i < c.accented; ++i) Append(expected, {0xC3, 0xA9});
        // Built in full and then cut: 128 accented characters give 256 bytes, and the cut to 254
        // drops one whole character.
        expected.resize(c.labelLength);
        EXPECT_EQ(labels[0], expected);
        const Bytes raw = Raw(WIM_DS_GROUP_CERTS, Records(WIM_DS_GROUP_CERTS)[0]);
        // The record must state the length of the label after the cut, not that of the full name.
        EXPECT_EQ(Bytes(raw.begin() + 8, raw.begin() + 10), Le16(c.labelLength));
    }
}

// A WTLS subject that declares UTF-8 (character set 106) is not converted
// again: "é" stays two bytes.
TEST_F(CertStore, LabelFromAUtf8SubjectStaysAsItIs) {
    SaveArgs args;
    args.type = 2;
    // Five bytes go in and five must come out; a second conversion would double both bytes of the
    // last character and give seven.
    args.data = Wtls({'C', 'a', 'f', 0xC3, 0xA9}, 106);
    ASSERT_EQ(Save(args), 0);
    std::vector<Bytes> labels;
    ASSERT_EQ(List(0, {}, 0, WIM_REF_PHONE, nullptr, &labels), 0);
    EXPECT_EQ(labels, std::vector<Bytes>{Bytes({'C', 'a', 'f', 0xC3, 0xA9})});
}

// Each row starts from valid CA arguments and changes what its name says. Missing or unsuitable
// arguments give 11, bytes that do not decode as the stated type give 15, and an unknown reference
// kind gives 7. The two rows expecting 0 keep the checks from growing too strict.
TEST_F(CertStore, SaveRefusals) {
    struct Case {
        const char* what;
        void (*change)(SaveArgs&);
        int status;
    } const cases[] = {
        {"type 3", [](SaveArgs& a) { a.type = 3; }, 11},
        {"type 0", [](SaveArgs& a) { a.type = 0; }, 11},
        {"no certificate", [](SaveArgs& a) { a.data.clear(); }, 11},
        {"broken certificate", [](SaveArgs& a) { a.data[4] ^= 0xFF; }, 15},
        {"WTLS type for X.509 bytes", [](SaveArgs& a) { a.type = 2; }, 15},
        {"user without key hash", [](SaveArgs& a) { a.flags = 1; a.reference = kKeyRef; }, 11},
        {"user kind 1 without key id hash",
         [](SaveArgs& a) { a.flags = 1; a.keyHash = true; a.reference = {3, 1, 0, 0, 205}; }, 11},
        {"reference kind 7", [](SaveArgs& a) { a.reference = {0, 7}; }, 7},
        {"type 4 stored as given", [](SaveArgs& a) { a.type = 4; a.data = Text("http://x"); }, 0},
        {"kind 1 target", [](SaveArgs& a) { a.reference = {3, 1, 0, 0, 83}; }, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(wim_ds_clear_all(), 0);
        SaveArgs args = Ca();
        c.change(args);
        EXPECT_EQ(Save(args), c.status) << c.what;
        // A refused save must leave no index record behind, and an accepted one exactly one.
        EXPECT_EQ(Records(WIM_DS_GROUP_INDEX).size(), c.status == 0 ? 1u : 0u) << c.what;
    }
    // The card's targets answer the core's availability while it is not
    // ready (14 before its start).
    SaveArgs card = Ca();
    card.reference = {0, WIM_REF_CARD};
    EXPECT_EQ(Save(card), 14);
}

// Saves two certificates without flags and one user certificate, then runs one search per row.
// Only "Other" gets a label of its own; the remaining two appear under the names made from their
// subjects.
TEST_F(CertStore, ListingByCriteria) {
    ASSERT_EQ(Save(Ca()), 0);
    SaveArgs other;
    other.data = File("other.der");
    other.label = Text("Other");
    ASSERT_EQ(Save(other), 0);
    ASSERT_EQ(Save(User()), 0);
    WimiCertInfo* leaf = nullptr;
    WimiPublicKey key{};
    ASSERT_NE(wimi_ds_x509_cert_decode(File("other.der").data(), static_cast<std::uint16_t>(File("other.der").size()),
                                       &leaf, &key, nullptr, nullptr, nullptr, nullptr),
              0);
    // Copied now because the decoded record is freed before the searches run.
    const Bytes otherKeyHash(leaf->publicKeyHash, leaf->publicKeyHash + 20);
    const Bytes otherSubject(leaf->subject, leaf->subject + leaf->subjectLength);
    wim_pemba_free_typed_record(&key);
    wim_pemba_free_record(leaf);
    // A criterion of 40 bytes holding two hashes, with the matching one second, so the search has
    // to look beyond the first. The row with 19 bytes is no whole hash and gives 11.
    Bytes twoHashes(20, 0);
    Append(twoHashes, otherKeyHash);
    Bytes identifier(4, 0);

    // The kind decides what an unready card does to the result: with both stores asked, the
    // phone's match is still listed with status 0, while the card asked alone passes on its 14.
    struct Case {
        const char* what;
        std::uint8_t type;
        Bytes data;
        std::uint16_t flags;
        std::uint8_t kind;
        int status;
        std::vector<Bytes> labels;
    } const cases[] = {
        {"all without a key", 0, {}, 0, WIM_REF_PHONE, 0, {Text("o=Example;cn=Store Test CA"), Text("Other")}},
        {"users", 0, {}, 0x21, WIM_REF_PHONE, 0, {Text("o=Leaf;cn=leaf.example")}},
        {"users of the WIMs: none", 0, {}, 0x01, WIM_REF_PHONE, 8, {}},
        {"key hash among two", 1, twoHashes, 0, WIM_REF_PHONE, 0, {Text("Other")}},
        {"key hash of 19 bytes", 1, Bytes(19, 0), 0, WIM_REF_PHONE, 11, {}},
        {"index key hash", 2, kKeyHash, 0x21, WIM_REF_PHONE, 0, {Text("o=Leaf;cn=leaf.example")}},
        {"subject", 3, otherSubject, 0, WIM_REF_PHONE, 0, {Text("Other")}},
        {"subject one byte short", 3, Bytes(otherSubject.begin(), otherSubject.end() - 1), 0, WIM_REF_PHONE, 8, {}},
        {"type 4", 4, {}, 0, WIM_REF_PHONE, 8, {}},
        {"issuer hash", 6, IssuerHash(File("other.der")), 0, WIM_REF_PHONE, 0, {Text("Other")}},
        {"subject hash", 7, SubjectHash(File("leaf.der")), 0x21, WIM_REF_PHONE, 0, {Text("o=Leaf;cn=leaf.example")}},
        {"identifier 0", 8, identifier, 0, WIM_REF_PHONE, 0, {Text("o=Example;cn=Store Test CA"), Text("Other")}},
        {"both stores, the core not ready", 6, IssuerHash(File("other.der")), 0, WIM_REF_NONE, 0, {Text("Other")}},
        {"the card alone", 0, {}, 0, WIM_REF_CARD, 14, {}},
        {"kind 9", 0, {}, 0, 9, 7, {}},
    };
    for (const Case& c : cases) {
        std::vector<Bytes> labels;
        EXPECT_EQ(List(c.type, c.data, c.flags, c.kind, nullptr, &labels), c.status) << c.what;
        // Compared for failing rows as well, so a refused or fruitless search must list nothing.
        // The order of the labels counts too.
        EXPECT_EQ(labels, c.labels) << c.what;
    }
    ASSERT_EQ(wim_ds_clear_all(), 0);
    EXPECT_EQ(List(0, {}, 0, WIM_REF_PHONE, nullptr), 8);
}

// Positions begin at 1, so 0 is refused with 11, while a position past the last certificate gives
// 8, as 1 does in an empty store.
TEST_F(CertStore, InformationByPosition) {
    WimDsCertInfo info{};
    EXPECT_EQ(wim_ds_cert_info_get(1, &info), 8);
    ASSERT_EQ(Save(Ca()), 0);
    ASSERT_EQ(Save(User()), 0);
    EXPECT_EQ(wim_ds_cert_info_get(0, &info), 11);
    EXPECT_EQ(wim_ds_cert_info_get(3, &info), 8);
    ASSERT_EQ(wim_ds_cert_info_get(2, &info), 0);
    EXPECT_EQ(info.type, 1);
    EXPECT_EQ(info.flags, 1);
    EXPECT_EQ(Bytes(info.certificate, info.certificate + info.length), File("leaf.der"));
    EXPECT_TRUE(info.hasKeyHash);
    EXPECT_EQ(Bytes(info.keyHash, info.keyHash + 20), kKeyHash);
    EXPECT_TRUE(info.hasKeyRef);
    EXPECT_EQ(Bytes(info.keyRef, info.keyRef + 22), kKeyRef);
    EXPECT_EQ(info.lengthA, 0);
    EXPECT_EQ(info.lengthB, 20);
    // The same structure is filled again below, so what it holds is freed first.
    wim_ds_cert_info_free(&info);
    ASSERT_EQ(wim_ds_cert_info_get(1, &info), 0);
    EXPECT_EQ(info.lengthA, 20);
    EXPECT_EQ(Bytes(info.partA, info.partA + 20), IssuerHash(File("ca.der")));
    EXPECT_FALSE(info.hasKeyHash);
    wim_ds_cert_info_free(&info);
}

TEST_F(CertStore, DeletingAndTheAlreadyStoredCheck) {
    // Only differences from this starting value are checked, as saves in earlier tests may have
    // raised the count.
    const unsigned notices = wim_unsupported_store_done_count();
    ASSERT_EQ(Save(Ca()), 0);
    EXPECT_EQ(wim_unsupported_store_done_count(), notices + 1) << "one end-of-operation notice per save";
    // Here 0 means stored and 16 not found. The bytes must match in full: a length one short finds
    // nothing, and neither does the twin, although it has the same issuer.
    EXPECT_EQ(wim_ds_cert_stored(0, File("ca.der").data(), static_cast<std::uint16_t>(File("ca.der").size())), 0);
    EXPECT_EQ(wim_ds_cert_stored(1, File("ca.der").data(), static_cast<std::uint16_t>(File("ca.der").size())), 16);
    EXPECT_EQ(wim_ds_cert_stored(0, File("ca.der").data(), static_cast<std::uint16_t>(File("ca.der").size() - 1)), 16);
    EXPECT_EQ(wim_ds_cert_stored(0, File("ca.der").data(), 0), 16);
    EXPECT_EQ(wim_ds_cert_stored(0, File("twin.der").data(), static_cast<std::uint16_t>(File("twin.der").size())), 16);

    std::vector<Bytes> references;
    ASSERT_EQ(List(0, {}, 0, WIM_REF_PHONE, &references), 0);
    ASSERT_EQ(references.size(), 1u);
    g_answer = Answer{};
    // A direct 0 only says that the request was taken. The outcome comes through the callback,
    // which has already run when the call returns, so a 0 here can go with a 16 there.
    ASSERT_EQ(wim_ds_cert_delete(Status, Block(references[0]), 4), 0);
    EXPECT_EQ(g_answer.calls, 1);
    EXPECT_EQ(g_answer.status, 0);
    EXPECT_EQ(wim_unsupported_store_done_count(), notices + 2) << "and per delete";
    EXPECT_TRUE(Records(WIM_DS_GROUP_CERTS).empty());
    EXPECT_TRUE(Records(WIM_DS_GROUP_INDEX).empty());
    EXPECT_EQ(wim_ds_cert_stored(0, File("ca.der").data(), static_cast<std::uint16_t>(File("ca.der").size())), 16);

    // The index record gone first: the certificate record still goes, 16.
    ASSERT_EQ(Save(Ca()), 0);
    references.clear();
    ASSERT_EQ(List(0, {}, 0, WIM_REF_PHONE, &references), 0);
    ASSERT_EQ(wim_pemba_pmm_record_delete(WIM_DS_GROUP_INDEX, Records(WIM_DS_GROUP_INDEX)[0]), 0);
    g_answer = Answer{};
    ASSERT_EQ(wim_ds_cert_delete(Status, Block(references[0]), 4), 0);
    EXPECT_EQ(g_answer.status, 16);
    EXPECT_TRUE(Records(WIM_DS_GROUP_CERTS).empty());
    // Again: the record is gone now.
    g_answer = Answer{};
    // The reference copied from the list still names the deleted record. Any failure status will
    // do here, as the test does not fix which one.
    ASSERT_EQ(wim_ds_cert_delete(Status, Block(references[0]), 4), 0);
    EXPECT_NE(g_answer.status, 0);
    // An unknown kind is refused by the direct return, with the same 7 that saving and listing
    // give.
    EXPECT_EQ(wim_ds_cert_delete(Status, Block(Padded({0, 9})), 4), 7);
}

TEST_F(CertStore, DetailsOfStoredCertificates) {
    ASSERT_EQ(Save(Ca()), 0);
    SaveArgs url;
    url.type = 4;
    // Type 4 is stored without being decoded, so its bytes must come back unchanged as the subject
    // of the details.
    url.data = Text("http://ca.example/c");
    url.label = Text("Pointer");
    ASSERT_EQ(Save(url), 0);
    std::vector<Bytes> references;
    ASSERT_EQ(List(0, {}, 0, WIM_REF_PHONE, &references), 0);
    ASSERT_EQ(references.size(), 2u);
    // Details has run by the time the call returns, so the record can be looked at straight away.
    ASSERT_EQ(wim_ds_cert_details(Block(references[0]), 2, Details), 0);
    ASSERT_NE(g_details, nullptr);
    EXPECT_EQ(wim_cert_record_type(g_details), 1);
    EXPECT_EQ(Bytes(g_details->subject, g_details->subject + g_details->subjectLength),
              Text("o=Example;cn=Store Test CA"));
    ASSERT_EQ(wim_ds_cert_details(Block(references[1]), 2, Details), 0);
    EXPECT_EQ(wim_cert_record_type(g_details), 4);
    EXPECT_EQ(Bytes(g_details->subject, g_details->subject + g_details->subjectLength), url.data);
    EXPECT_EQ(g_details->subjectCharset, 3);
    // The label given at the save comes back in the display slot, apart from the subject.
    const auto* display = static_cast<const WimCertText*>(g_details->further[WIM_CERT_SLOT_DISPLAY]);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(Bytes(display->text, display->text + display->length), url.label);
    // A reference to no record.
    EXPECT_EQ(wim_ds_cert_details(Block(Padded({3, 1, 0x12, 0x34, 83})), 2, Details), 16);
}

}  // namespace

}  // namespace wim_cert_test

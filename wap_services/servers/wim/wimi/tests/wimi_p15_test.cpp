// The PKCS#15 record decoders on directory files the tests build, entry by
// entry, with the fields in the order the WIM application writes them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "wimi_der.h"
#include "wimi_p15_records.h"

namespace wimi_p15_test {

namespace {

using namespace wimi_p15_records;

// Copies the viewed bytes into a vector, so that a decoded field can be compared as a whole. A
// null view gives an empty vector, which keeps the pointer arithmetic off a null pointer.
Bytes Of(WimiBuf view) { return view.data ? Bytes(view.data, view.data + view.length) : Bytes(); }
std::string Text(WimiBuf view) { return std::string(reinterpret_cast<const char*>(view.data), view.length); }

// A cursor over a whole directory file, as the card layer hands it over.
class Directory {
public:
    // Takes the bytes over and keeps them, since the cursor only points into them; the object must
    // outlive every use of its cursor. The size is narrowed to 16 bits, so a test file has to stay
    // below 65536 bytes. EXPECT rather than ASSERT, because ASSERT returns from the function and
    // cannot stand in a constructor.
    explicit Directory(Bytes bytes) : bytes_(std::move(bytes)) {
        EXPECT_EQ(wimi_der_open(&cursor_, WimiBuf{bytes_.data(), static_cast<std::uint16_t>(bytes_.size())}), 0);
    }
    // Gives the tests the cursor's own fields, such as position and remaining, while cursor() is
    // what the decoders take.
    WimiDerCursor* operator->() { return &cursor_; }
    WimiDerCursor* cursor() { return &cursor_; }
    const std::uint8_t* data() const { return bytes_.data(); }

private:
    Bytes bytes_;
    WimiDerCursor cursor_{};
};

// ---- Token information ----

TEST(WimiP15TokenInfo, FieldsAndSecurityEnvironmentsByArc) {
    // A named variable rather than a temporary, as the WimiBuf made from it carries just a pointer
    // and a length. In the environments checked last, the slot is the arc minus one and the value
    // the environment's number: 1 and then 7 go to slot 0, 2 goes to slot 2, and arc 9 lies past
    // the five slots.
    const Bytes file = TokenInfo();
    WimiP15TokenInfo info;
    ASSERT_EQ(wimi_p15_tokeninfo_decode(WimiBuf{file.data(), static_cast<std::uint16_t>(file.size())}, &info), 0);
    EXPECT_EQ(info.version, 0);
    EXPECT_EQ(Of(info.serialNumber), (Bytes{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(Text(info.manufacturer), "Maker");
    EXPECT_EQ(Text(info.label), "WIM");
    // Arc 1 twice (the later wins), arc 3, arc 9 ignored.
    EXPECT_EQ(Bytes(info.securityEnvironment, info.securityEnvironment + 5), (Bytes{7, 0, 2, 0, 0}));
}

TEST(WimiP15TokenInfo, OptionalAndRequiredFields) {
    const Bytes serial = E(0x04, {B({0x01})});
    const Bytes flags = E(0x03, {B({0x07, 0x80})});
    const Bytes se = E(0x30, {E(0x30, {E(0x02, {B({0x04})}), Oid(5)})});
    const Bytes algorithms = E(0xA2, {E(0x30, {E(0x02, {B({1})}), E(0x02, {B({0})}), E(0x05, {}), E(0x03, {B({0x06, 0x40})})})});
    struct Row {
        const char* what;
        Bytes file;
        int status;
    };
    // The status tells how a required field is missed. If another element stands in its place, the
    // tag is wrong: without tokenflags the 0x30 of the environments comes where 0x03 is due. If
    // the enclosing content ends there, nothing more is left: the algorithm without
    // supportedOperations stops after its NULL.
    const Row rows[] = {
        {"without manufacturer and label", E(0x30, {E(0x02, {B({1})}), serial, flags, se, algorithms}), 0},
        {"empty SecurityEnvironmentInfo list", E(0x30, {E(0x02, {B({1})}), serial, flags, E(0x30, {}), algorithms}), 0},
        {"a SecurityEnvironmentInfo that is no SEQUENCE",
         E(0x30, {E(0x02, {B({1})}), serial, flags, E(0x30, {E(0x02, {B({1})})}), algorithms}), WIMI_DER_WRONG_TAG},
        {"no supportedAlgorithms", E(0x30, {E(0x02, {B({1})}), serial, flags, se}), WIMI_DER_NO_MORE},
        {"supportedAlgorithms of another tag", E(0x30, {E(0x02, {B({1})}), serial, flags, se, E(0xA3, {})}),
         WIMI_DER_WRONG_TAG},
        {"an algorithm without supportedOperations",
         E(0x30, {E(0x02, {B({1})}), serial, flags, se, E(0xA2, {E(0x30, {E(0x02, {B({1})}), E(0x02, {B({0})}), E(0x05, {})})})}),
         WIMI_DER_NO_MORE},
        {"no tokenflags", E(0x30, {E(0x02, {B({1})}), serial, se, algorithms}), WIMI_DER_WRONG_TAG},
        {"no version", E(0x30, {serial, flags, se, algorithms}), WIMI_DER_WRONG_TAG},
        {"not a SEQUENCE", E(0x31, {}), WIMI_DER_WRONG_TAG},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WimiP15TokenInfo info;
        EXPECT_EQ(wimi_p15_tokeninfo_decode(WimiBuf{row.file.data(), static_cast<std::uint16_t>(row.file.size())}, &info),
                  row.status);
        // Both rows that succeed leave out manufacturer and label, and an absent field shows as
        // length 0. A new row with status 0 that carries either of them would fail here.
        if (row.status == 0) {
            EXPECT_EQ(info.manufacturer.length, 0);
            EXPECT_EQ(info.label.length, 0);
        }
    }
    WimiP15TokenInfo info;
    // An empty view has a status of its own, apart from the NO_MORE of a file that ends too early.
    EXPECT_EQ(wimi_p15_tokeninfo_decode(WimiBuf{nullptr, 0}, &info), WIMI_DER_NO_DATA);
}

// ---- Object directory ----

TEST(WimiP15Odf, EntriesOfAFileWithPaddingAndEnd) {
    // A8 06 30 04 04 02 44 01, then a direct [0] list (skipped), a PrKDF
    // path with index and length, a run of 0xFF, the end.
    Directory odf(Cat({B({0xA8, 0x06, 0x30, 0x04, 0x04, 0x02, 0x44, 0x01}), E(0xA1, {E(0xA0, {B({0x30, 0x00})})}),
                       E(0xA0, {PathOf({0x50, 0x31}, 2, 300)}), Bytes(4, 0xFF)}));
    // The type is the number in the entry's context tag: 0xA8 gives 8, 0xA1 gives 1, 0xA0 gives 0.
    // Since 0 is a real type, the call's status, not the type, has to tell an entry from padding.
    std::uint8_t type = 0xEE;
    WimiP15Path path;
    ASSERT_EQ(wimi_p15_odf_entry_decode(odf.cursor(), &type, &path), 0);
    EXPECT_EQ(type, 8);
    EXPECT_EQ(Of(path.path), (Bytes{0x44, 0x01}));
    // This Path holds nothing but its path bytes; index and length left out are read as 0, the
    // same as if they were written as 0.
    EXPECT_EQ(path.index, 0);
    EXPECT_EQ(path.length, 0);
    // SKIP is no failure: the type is still reported for the direct object list, and the cursor
    // has moved on, so the next call reads the PrKDF entry.
    EXPECT_EQ(wimi_p15_odf_entry_decode(odf.cursor(), &type, &path), WIMI_P15_SKIP);
    EXPECT_EQ(type, 1);
    ASSERT_EQ(wimi_p15_odf_entry_decode(odf.cursor(), &type, &path), 0);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(Of(path.path), (Bytes{0x50, 0x31}));
    EXPECT_EQ(path.index, 2);
    EXPECT_EQ(path.length, 300);
    // The four 0xFF bytes are consumed by one call, not one call per byte; only then is the end
    // reported.
    EXPECT_EQ(wimi_p15_odf_entry_decode(odf.cursor(), &type, &path), WIMI_P15_SKIP);
    EXPECT_EQ(wimi_p15_odf_entry_decode(odf.cursor(), &type, &path), WIMI_P15_END);
}

TEST(WimiP15Odf, ContentNeitherPathNorObjectsFails) {
    // The path bytes stand directly in the entry, without the SEQUENCE of a Path around them. The
    // two files after it differ in kind: an entry with no content, and one whose header promises
    // six bytes where three follow. Both run out of data instead of meeting a wrong tag.
    Directory odf(E(0xA4, {E(0x04, {B({0x44, 0x01})})}));
    std::uint8_t type = 0;
    WimiP15Path path;
    EXPECT_EQ(wimi_p15_odf_entry_decode(odf.cursor(), &type, &path), WIMI_DER_WRONG_TAG);
    Directory empty(E(0xA4, {}));
    EXPECT_EQ(wimi_p15_odf_entry_decode(empty.cursor(), &type, &path), WIMI_DER_NO_MORE);
    Directory cut(B({0xA8, 0x06, 0x30, 0x04, 0x04}));
    EXPECT_EQ(wimi_p15_odf_entry_decode(cut.cursor(), &type, &path), WIMI_DER_NO_MORE);
}

// ---- Path ----

// The offset output is where the length's value lies, counted from the
// cursor the Path was read from, so that the value can be rewritten there.
TEST(WimiP15Path, OffsetOfTheLengthValue) {
    // The file is 01 01 03, then 30 0B 04 02 50 31 02 01 00 80 02 01 2C. The value 01 2C (300)
    // starts at 3 + 2 + 4 + 3 + 2 = 14 from the file's first byte, so the three bytes skipped
    // beforehand count in the offset.
    Directory file(Cat({B({0x01, 0x01, 0x03}), PathOf({0x50, 0x31}, 0, 300)}));
    // The Path three bytes into the file.
    ASSERT_EQ(wimi_der_skip(file.cursor(), 0x01), 0);
    WimiP15Path path;
    std::uint16_t offset = 0;
    std::uint16_t contentLength = 0;
    ASSERT_EQ(wimi_p15_path_decode(file.cursor(), &path, 0x30, &offset, &contentLength), 0);
    // The size of the value alone, without its tag and length bytes; together with the offset it
    // bounds what may be rewritten in place.
    EXPECT_EQ(contentLength, 2);
    EXPECT_EQ(Bytes(file.data() + offset, file.data() + offset + contentLength), (Bytes{0x01, 0x2C}));
    EXPECT_EQ(path.index, 0);
    EXPECT_EQ(path.length, 300);
}

TEST(WimiP15Path, OptionalIndexAndLength) {
    struct Row {
        const char* what;
        Bytes der;
        int status;
        std::uint16_t index;
        std::uint16_t length;
        bool offsetSet;
    };
    // Index and length are optional independently of each other, told apart by their tags 0x02 and
    // 0x80. Values are big-endian: 01 00 is 256.
    const Row rows[] = {
        {"path only", E(0x30, {E(0x04, {B({0x3F, 0x00})})}), 0, 0, 0, false},
        {"path and index", E(0x30, {E(0x04, {B({0x3F, 0x00})}), E(0x02, {B({0x01, 0x00})})}), 0, 256, 0, false},
        {"path and length", E(0x30, {E(0x04, {B({0x3F, 0x00})}), E(0x80, {B({0x20})})}), 0, 0, 32, true},
        {"no path", E(0x30, {E(0x02, {B({0x01})})}), WIMI_DER_WRONG_TAG, 0, 0, false},
        {"another tag", E(0x31, {E(0x04, {B({0x3F, 0x00})})}), WIMI_DER_WRONG_TAG, 0, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Directory file(row.der);
        WimiP15Path path;
        // A marker no offset in these short files can reach. It must survive when the Path has no
        // length element, so a caller can't take the offset as written just because the status is
        // 0.
        std::uint16_t offset = 0xEEEE;
        std::uint16_t contentLength = 0xEEEE;
        EXPECT_EQ(wimi_p15_path_decode(file.cursor(), &path, 0x30, &offset, &contentLength), row.status);
        // Checked for the failing rows as well: index and length are 0 after a refusal, not left
        // as they were. The path bytes are compared only on success.
        EXPECT_EQ(path.index, row.index);
        EXPECT_EQ(path.length, row.length);
        EXPECT_EQ(offset != 0xEEEE, row.offsetSet);
        if (row.status == 0) EXPECT_EQ(Of(path.path), (Bytes{0x3F, 0x00}));
    }
}

// ---- Authentication objects ----

TEST(WimiP15Aodf, PinObjectFields) {
    Directory aodf(Cat({PinObject(), Bytes(3, 0xFF)}));
    WimiP15Pin pin;
    ASSERT_EQ(wimi_p15_aodf_entry_decode(aodf.cursor(), &pin), 0);
    EXPECT_EQ(pin.type, 1);
    EXPECT_EQ(Text(pin.label), "PIN-G");
    // A BIT STRING's first content byte counts its unused bits and is dropped; the next byte
    // becomes the high half of the 16-bit value. So 07 80 is read as 0x8000, and the pinFlags 04
    // 0C as 0x0C00.
    EXPECT_EQ(pin.flags, 0x8000);
    EXPECT_EQ(pin.authId, 0x01);
    EXPECT_EQ(pin.pinFlags, 0x0C00);
    EXPECT_EQ(pin.pinType, 1);
    EXPECT_EQ(pin.minLength, 4);
    EXPECT_EQ(pin.storedLength, 8);
    EXPECT_EQ(pin.pinReference, 0x02);
    EXPECT_EQ(pin.padChar, 0xFF);
    EXPECT_EQ(Of(pin.path.path), (Bytes{0x3F, 0x00, 0x50, 0x15}));
    // The same record is passed again, so the type of 0 shows that the PIN's values do not stay
    // behind when padding is skipped.
    EXPECT_EQ(wimi_p15_aodf_entry_decode(aodf.cursor(), &pin), WIMI_P15_SKIP);
    EXPECT_EQ(pin.type, 0);
    EXPECT_EQ(wimi_p15_aodf_entry_decode(aodf.cursor(), &pin), WIMI_P15_END);
}

TEST(WimiP15Aodf, RequiredFieldsInTheirOrder) {
    struct Row {
        const char* what;
        Bytes entry;
        int status;
    };
    // The decoder expects one fixed sequence. With a maxLength, its INTEGER (0x02) comes where
    // pinReference (0x80) is due; without padChar, the Path's 0x30 comes where 0x04 is due. The
    // entry cut to ten bytes keeps its full length in the header, so the data ends first.
    const Row rows[] = {
        {"a maxLength before pinReference", PinObject(true), WIMI_DER_WRONG_TAG},
        {"no padChar", PinObject(false, false), WIMI_DER_WRONG_TAG},
        {"another entry tag", Retag(PinObject(), 0xA0), WIMI_DER_WRONG_TAG},
        {"entry cut short", Cut(PinObject(), 10), WIMI_DER_NO_MORE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Directory aodf(row.entry);
        WimiP15Pin pin;
        EXPECT_EQ(wimi_p15_aodf_entry_decode(aodf.cursor(), &pin), row.status);
    }
}

// ---- Private keys ----

TEST(WimiP15Prkdf, RsaKeyAndContextTaggedKeys) {
    // Both entries have the same body and differ only in their tag. A SEQUENCE gives type 1 and
    // 0xA1 gives type 3; the certificate and data object tests fit the same rule, a context tag's
    // number plus 2 (0xA3 gives 5).
    Directory prkdf(Cat({PrivateKey(0x30), PrivateKey(0xA1)}));
    WimiP15Key key;
    ASSERT_EQ(wimi_p15_prkdf_entry_decode(prkdf.cursor(), &key), 0);
    EXPECT_EQ(key.type, 1);
    EXPECT_EQ(Text(key.label), "Sign key");
    EXPECT_EQ(key.flags, 0x8000);
    EXPECT_EQ(key.authId, 0x02);
    EXPECT_EQ(Of(key.id), (Bytes{0xA1, 0xB2, 0xC3}));
    EXPECT_EQ(key.usage, 0x2000);
    EXPECT_EQ(key.keyReference, 0x10);
    EXPECT_EQ(Of(key.path.path), (Bytes{0x3F, 0x00, 0x52, 0x01}));
    EXPECT_EQ(key.modulusLength, 1024);
    ASSERT_EQ(wimi_p15_prkdf_entry_decode(prkdf.cursor(), &key), 0);
    EXPECT_EQ(key.type, 3);
    EXPECT_EQ(wimi_p15_prkdf_entry_decode(prkdf.cursor(), &key), WIMI_P15_END);
}

TEST(WimiP15Prkdf, RefusedTagsAndFields) {
    struct Row {
        const char* what;
        Bytes entry;
        int status;
    };
    // 0x81 has the number of the accepted 0xA1 but lacks the constructed bit 0x20. The extra
    // BOOLEAN shows that keyReference must follow usage directly. Without modulusLength the
    // content ends after the Path, hence NO_MORE and not a wrong tag.
    const Row rows[] = {
        {"a SET", PrivateKey(0x31), WIMI_DER_WRONG_TAG},
        {"a primitive context tag", PrivateKey(0x81), WIMI_DER_WRONG_TAG},
        {"keyReference not next to usage", PrivateKey(0x30, true), WIMI_DER_WRONG_TAG},
        {"no modulusLength", PrivateKey(0x30, false, false), WIMI_DER_NO_MORE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Directory prkdf(row.entry);
        WimiP15Key key;
        EXPECT_EQ(wimi_p15_prkdf_entry_decode(prkdf.cursor(), &key), row.status);
    }
}

// ---- Certificates ----

TEST(WimiP15Cdf, X509WithIdentifiersWtlsByUrlAndAFreeArea) {
    // Four kinds of content in one file, read through one cursor and into one record, so each call
    // also has to clear what the call before it left.
    Directory cdf(Cat({Certificate(), WtlsCertificate(), B({0x00, 0x03, 0x00, 0x00, 0x00}), Bytes(30, 0xFF)}));
    WimiP15Cert cert;
    ASSERT_EQ(wimi_p15_cdf_entry_decode(cdf.cursor(), &cert), 0);
    EXPECT_EQ(cert.type, 1);
    EXPECT_EQ(Text(cert.label), "CA cert");
    EXPECT_EQ(cert.flags, 0x4000);
    EXPECT_EQ(Of(cert.id), (Bytes{0x0A, 0x0B}));
    // The BOOLEAN's content byte as it stands in the file, not reduced to 1; test it against 0
    // rather than comparing it with 1.
    EXPECT_EQ(cert.authority, 0xFF);
    // Each identifier's value is its type number repeated twenty times, so a hash stored in the
    // wrong field would show at once. Type 4 lies between 6 and 7 and must not disturb either.
    EXPECT_EQ(Of(cert.issuerKeyHash), Bytes(20, 0x05));
    EXPECT_EQ(Of(cert.issuerNameHash), Bytes(20, 0x06));
    EXPECT_EQ(Of(cert.subjectNameHash), Bytes(20, 0x07));
    EXPECT_EQ(Of(cert.path.path), (Bytes{0x3F, 0x00, 0x53, 0x01}));
    EXPECT_EQ(cert.path.length, 700);
    EXPECT_EQ(cert.url.length, 0);

    // The value is a string of tag 0x16 instead of a Path, so the URL is filled and the path stays
    // empty. Authority and flags are absent from this entry and must not keep the X.509 entry's
    // values.
    ASSERT_EQ(wimi_p15_cdf_entry_decode(cdf.cursor(), &cert), 0);
    EXPECT_EQ(cert.type, 5);
    EXPECT_EQ(Text(cert.url), "http://ca.example.com/c");
    EXPECT_EQ(cert.path.path.length, 0);
    EXPECT_EQ(cert.authority, 0);
    EXPECT_EQ(cert.flags, 0);

    EXPECT_EQ(wimi_p15_cdf_entry_decode(cdf.cursor(), &cert), WIMI_P15_SKIP);
    // The free area's size counts its two header bytes: 00 03 and three bytes make 5.
    EXPECT_EQ(cert.freeSize, 5);
    EXPECT_EQ(cert.type, 0);
    // Thirty bytes of 0xFF: one run, then the end.
    EXPECT_EQ(wimi_p15_cdf_entry_decode(cdf.cursor(), &cert), WIMI_P15_SKIP);
    EXPECT_EQ(cert.freeSize, 30);
    EXPECT_EQ(wimi_p15_cdf_entry_decode(cdf.cursor(), &cert), WIMI_P15_END);
    EXPECT_EQ(cert.freeSize, 0);
}

TEST(WimiP15Cdf, RefusedEntries) {
    struct Row {
        const char* what;
        Bytes entry;
        int status;
    };
    // Without a label, the flags' 0x03 comes where the label's 0x0C is due. A broken identifier
    // fails the whole entry; it isn't read over as one of type 4 is. The last row announces five
    // bytes and holds one, so it is an error and not a SKIP.
    const Row rows[] = {
        {"an OCTET STRING entry", E(0x04, {B({0x01})}), WIMI_DER_WRONG_TAG},
        {"no label", E(0x30, {E(0x30, {E(0x03, {B({0x06, 0x40})})})}), WIMI_DER_WRONG_TAG},
        {"an identifier without idValue", Certificate(1), WIMI_DER_NO_MORE},
        {"an identifier with an OCTET STRING idType", Certificate(2), WIMI_DER_WRONG_TAG},
        {"the value an OCTET STRING", Certificate(3), WIMI_DER_WRONG_TAG},
        {"a free area longer than the file", B({0x00, 0x05, 0x00}), WIMI_DER_NO_MORE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Directory cdf(row.entry);
        WimiP15Cert cert;
        EXPECT_EQ(wimi_p15_cdf_entry_decode(cdf.cursor(), &cert), row.status);
    }
}

// ---- Data objects ----

TEST(WimiP15Dodf, OpaqueObjectAndOtherKinds) {
    // The second entry has a context tag and next to nothing inside; it succeeds with just its
    // type set. The SET after it is refused.
    Directory dodf(Cat({DataObject(), E(0xA1, {B({0x30, 0x00})}), E(0x31, {})}));
    WimiP15Data object;
    ASSERT_EQ(wimi_p15_dodf_entry_decode(dodf.cursor(), &object), 0);
    EXPECT_EQ(object.type, 1);
    EXPECT_EQ(Text(object.label), "Trust");
    EXPECT_EQ(object.flags, 0x8000);
    EXPECT_EQ(object.authId, 0x03);
    EXPECT_EQ(Of(object.oid), (Bytes{0x67, 0x2B, 0x09, 0x02}));
    EXPECT_EQ(Of(object.path.path), (Bytes{0x3F, 0x00, 0x54, 0x01}));
    ASSERT_EQ(wimi_p15_dodf_entry_decode(dodf.cursor(), &object), 0);
    EXPECT_EQ(object.type, 3);
    EXPECT_EQ(object.oid.length, 0);
    EXPECT_EQ(wimi_p15_dodf_entry_decode(dodf.cursor(), &object), WIMI_DER_WRONG_TAG);

    // Common attributes all left out, no application name.
    Directory bare(E(0x30, {E(0x30, {}), E(0x30, {Oid(2)}), E(0xA1, {PathOf({0x54, 0x02})})}));
    ASSERT_EQ(wimi_p15_dodf_entry_decode(bare.cursor(), &object), 0);
    EXPECT_EQ(object.label.length, 0);
    EXPECT_EQ(object.authId, 0);
    EXPECT_EQ(Of(object.path.path), (Bytes{0x54, 0x02}));
    // The OID is required.
    Directory noOid(E(0x30, {E(0x30, {}), E(0x30, {E(0x04, {B({1})})}), E(0xA1, {PathOf({0x54, 0x02})})}));
    // The OCTET STRING is taken as the optional application name, and the content ends where the
    // OID is due, so the status is NO_MORE.
    EXPECT_EQ(wimi_p15_dodf_entry_decode(noOid.cursor(), &object), WIMI_DER_NO_MORE);
}

// ---- Entry size and unused space ----

TEST(WimiP15EntrySize, EachKindOfEntry) {
    // The content 01 02 03 is no well-formed DER, yet the entry counts as 5 bytes: only the header
    // is used, and what lies inside is not looked at.
    Directory file(Cat({E(0x30, {B({1, 2, 3})}), E(0xA3, {}), B({0x00, 0x02, 0x00, 0x00}), Bytes(3, 0xFF),
                        E(0x04, {B({0x01})})}));
    struct Row {
        int status;
        std::uint16_t size;
    };
    // A refused tag still yields its size, 2 + 1 = 3, and the cursor passes it, since the next
    // call reports the end. The end itself sets the size to 0.
    const Row rows[] = {{0, 5}, {0, 2}, {WIMI_P15_SKIP, 4}, {WIMI_P15_SKIP, 3}, {WIMI_DER_WRONG_TAG, 3}, {WIMI_P15_END, 0}};
    for (const Row& row : rows) {
        std::uint16_t size = 0xEEEE;
        EXPECT_EQ(wimi_p15_entry_size(file.cursor(), &size), row.status);
        EXPECT_EQ(size, row.size);
    }
}

TEST(WimiP15UnusedSpace, PaddingFreeAreaAndAPathWithItsOffset) {
    // UnusedSpace { path Path { 3F00 5301, index 0x100, length 0x40 }, authId }.
    const Bytes unused = E(0x30, {PathOf({0x3F, 0x00, 0x53, 0x01}, 0x100, 0x40), E(0x04, {B({0x01})})});
    Directory file(Cat({Bytes(2, 0xFF), B({0x00, 0x01, 0x00}), unused, E(0x31, {})}));
    WimiP15Path path;
    std::uint16_t offset = 0;
    std::uint16_t contentLength = 0;
    EXPECT_EQ(wimi_p15_unused_space_entry_decode(file.cursor(), &path, &offset, &contentLength), WIMI_P15_SKIP);
    // For skipped bytes the record's length field carries their number: 2 for the padding, then 3
    // for the free area 00 01 00, header included.
    EXPECT_EQ(path.length, 2);
    EXPECT_EQ(wimi_p15_unused_space_entry_decode(file.cursor(), &path, &offset, &contentLength), WIMI_P15_SKIP);
    EXPECT_EQ(path.length, 3);
    // Taken before the call, because decoding moves the cursor on. The offset here counts from the
    // entry, unlike that of wimi_p15_path_decode, which counts from where the cursor was opened.
    const std::uint8_t* entry = file->position;
    ASSERT_EQ(wimi_p15_unused_space_entry_decode(file.cursor(), &path, &offset, &contentLength), 0);
    EXPECT_EQ(Of(path.path), (Bytes{0x3F, 0x00, 0x53, 0x01}));
    EXPECT_EQ(path.index, 0x100);
    EXPECT_EQ(path.length, 0x40);
    ASSERT_EQ(contentLength, 1);
    EXPECT_EQ(entry[offset], 0x40);
    // Offsets are counted from the entry's first byte: the Path's own
    // header (2) and the entry's (2) before the length element.
    EXPECT_EQ(offset, 2 + 2 + 6 + 4 + 2);
    EXPECT_EQ(wimi_p15_unused_space_entry_decode(file.cursor(), &path, &offset, &contentLength), WIMI_DER_WRONG_TAG);
    Directory end(Bytes(1, 0xFF));
    // Callers that don't need the offset may pass null for both outputs; here that is exercised on
    // padding and at the end.
    EXPECT_EQ(wimi_p15_unused_space_entry_decode(end.cursor(), &path, nullptr, nullptr), WIMI_P15_SKIP);
    EXPECT_EQ(wimi_p15_unused_space_entry_decode(end.cursor(), &path, nullptr, nullptr), WIMI_P15_END);
}

// Every entry decoder: thirty bytes of 0xFF are one padding run, then the
// end of the data; the record is cleared on each call.
TEST(WimiP15Padding, ThirtyBytesOfFfThenTheEndForEveryDecoder) {
    using Decode = int (*)(WimiDerCursor*);
    // Captureless lambdas, so that they convert to the plain function pointer and decoders of
    // different record types fit one table. Each fills its record with 0xEE where it checks for
    // clearing, and returns -100 if a check fails; that value must stay distinct from SKIP and
    // END.
    const Decode decoders[] = {
        [](WimiDerCursor* c) {
            std::uint8_t type = 0xEE;
            WimiP15Path p;
            std::memset(&p, 0xEE, sizeof p);
            const int s = wimi_p15_odf_entry_decode(c, &type, &p);
            return (type == 0 && p.path.data == nullptr) ? s : -100;
        },
        [](WimiDerCursor* c) {
            WimiP15Pin r;
            std::memset(&r, 0xEE, sizeof r);
            const int s = wimi_p15_aodf_entry_decode(c, &r);
            return (r.type == 0 && r.label.data == nullptr) ? s : -100;
        },
        [](WimiDerCursor* c) {
            WimiP15Key r;
            std::memset(&r, 0xEE, sizeof r);
            const int s = wimi_p15_prkdf_entry_decode(c, &r);
            return (r.type == 0 && r.label.data == nullptr) ? s : -100;
        },
        [](WimiDerCursor* c) {
            WimiP15Cert r;
            std::memset(&r, 0xEE, sizeof r);
            const int s = wimi_p15_cdf_entry_decode(c, &r);
            // The size of 30 is asked for only on SKIP, as the second call, at the end of the
            // data, has no run to measure.
            return (r.type == 0 && r.label.data == nullptr && (s != WIMI_P15_SKIP || r.freeSize == 30)) ? s : -100;
        },
        [](WimiDerCursor* c) {
            WimiP15Data r;
            std::memset(&r, 0xEE, sizeof r);
            const int s = wimi_p15_dodf_entry_decode(c, &r);
            return (r.type == 0 && r.oid.data == nullptr) ? s : -100;
        },
        [](WimiDerCursor* c) {
            std::uint16_t size = 0;
            const int s = wimi_p15_entry_size(c, &size);
            return (s != WIMI_P15_SKIP || size == 30) ? s : -100;
        },
        [](WimiDerCursor* c) {
            WimiP15Path p;
            const int s = wimi_p15_unused_space_entry_decode(c, &p, nullptr, nullptr);
            return (s != WIMI_P15_SKIP || p.length == 30) ? s : -100;
        },
    };
    for (std::size_t i = 0; i < std::size(decoders); ++i) {
        SCOPED_TRACE(i);
        // A new file for each decoder, because the one before has used its cursor up.
        Directory file(Bytes(30, 0xFF));
        EXPECT_EQ(decoders[i](file.cursor()), WIMI_P15_SKIP);
        // The first call must take the whole run; a remainder would give a second SKIP in place of
        // the end.
        EXPECT_EQ(file->remaining, 0);
        EXPECT_EQ(decoders[i](file.cursor()), WIMI_P15_END);
    }
}

}  // namespace

}  // namespace wimi_p15_test

// The MMS header field classes: each class's wire form written (measure
// mode equal to the octets written, one octet less refused) and read back
// from a block of exactly its octets, the accessors' limits, and Detach.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "mms_header_fields.h"
#include "mms_pdu_samples.h"
#include "mms_time.h"
#include "time_lib.h"

namespace mms_header_fields_test {
namespace {

using mms_samples::Bytes;

using mms_samples::Cat;
using mms_samples::Text;

// Gives the expected length prefix. Up to 30 the length is a single octet; above that 0x1F
// announces a separate length, so 31 becomes 0x1F 0x1F. Only one octet follows 0x1F here, and it
// carries seven bits, so values of 128 and more fail the expectation rather than producing a wrong
// prefix quietly.
Bytes ValueLength(std::size_t n) {
    if (n <= 30) return {static_cast<std::uint8_t>(n)};
    EXPECT_LT(n, 128u);
    return {0x1F, static_cast<std::uint8_t>(n)};
}

// The octets are empty when the result is an error, so a test that compares them has to assert the
// result first.
struct Written {
    MmsResult result;
    Bytes octets;
};

// Measures, then writes into exactly the measured room and into one octet
// less.
Written Write(MmsHeaderField& field, bool part = false) {
    // A recognisable non-zero start value shows whether Encode really sets the count, both on
    // success and when it refuses.
    std::uint32_t measured = 0xA5A5A5A5u;
    const MmsResult r = field.Encode(nullptr, true, 0, measured, part);
    // A refusal while measuring must be repeated by a real write with 256 octets of room. That
    // shows the refusal comes from the field's content or name and not from the null buffer or the
    // zero room passed above. Both calls must also report a count of 0.
    if (r != MMS_OK) {
        EXPECT_EQ(measured, 0u);
        Bytes room(256);
        std::uint32_t written = 0xA5A5A5A5u;
        EXPECT_EQ(field.Encode(room.data(), false, static_cast<std::uint32_t>(room.size()), written, part), r);
        EXPECT_EQ(written, 0u);
        return {r, {}};
    }
    // The heap block ends exactly where the measured form ends, so a write past the measured
    // length leaves the block instead of landing in spare room.
    auto exact = std::make_unique<std::uint8_t[]>(measured);
    std::uint32_t written = 0;
    EXPECT_EQ(field.Encode(exact.get(), false, measured, written, part), MMS_OK);
    EXPECT_EQ(written, measured);
    // With a measured length of 0 the subtraction below would wrap to 0xFFFFFFFF and claim a huge
    // room, so the short write is tried only when there is an octet to take away.
    if (measured > 0) {
        std::uint32_t short_length = 0xA5A5A5A5u;
        EXPECT_EQ(field.Encode(exact.get(), false, measured - 1, short_length, part), MMS_ERR_SPACE);
        EXPECT_EQ(short_length, 0u);
    }
    // The octets are copied out after the refused shorter write into the same block, so anything
    // that call changed there would show in the caller's comparison too.
    return {MMS_OK, Bytes(exact.get(), exact.get() + written)};
}

// The source of a decode, in a block of exactly its octets, kept while the
// decoded field borrows from it.
struct Source {
    // The initialisers run in declaration order, n before data. An empty value still gets a
    // non-null pointer with n equal to 0, and the copy is skipped because an empty vector may hand
    // memcpy a null pointer.
    explicit Source(const Bytes& b) : n(static_cast<std::uint32_t>(b.size())), data(new std::uint8_t[b.size()]) {
        if (!b.empty()) std::memcpy(data.get(), b.data(), b.size());
    }
    std::uint32_t n;
    // A decoded field may point into this block, so a test can use the field's strings only while
    // the Source lives, or after Detach. Most tests declare the field first, which frees the
    // octets before the field is destroyed; a field's destructor must therefore not read borrowed
    // text.
    std::unique_ptr<std::uint8_t[]> data;
};

// Checks the rule for failures, that consumed is reset to 0, in one place. On success the count is
// left to the caller, which normally compares it with src.n to prove that no octet was left over.
MmsResult Read(MmsHeaderField& field, const Source& src, std::uint32_t& consumed, bool part = false) {
    consumed = 0xA5A5A5A5u;
    const MmsResult r = field.Decode(src.data.get(), src.n, consumed, part);
    if (r != MMS_OK) EXPECT_EQ(consumed, 0u);
    return r;
}

// Creates a field of the given class and names it. The name matters beyond the label: it decides
// the wire code, the permitted range and whether the field may be written as a message header or
// as a part header.
template <typename Field>
std::unique_ptr<Field> Named(const char* name) {
    std::unique_ptr<Field> field(new Field());
    EXPECT_TRUE(field->SetName(name)) << name;
    return field;
}

// Tells whether a string lies inside the source block, which means the field kept a pointer and
// made no copy. The end is exclusive, and the terminating zero belongs to the block. A null text
// does not count as borrowed.
bool Borrowed(const char* text, const Source& src) {
    const auto* at = reinterpret_cast<const std::uint8_t*>(text);
    return at >= src.data.get() && at < src.data.get() + src.n;
}

class MmsHeaderFields : public engine_test::EngineHeapCase {};

// ---- Names ----

TEST_F(MmsHeaderFields, NamesAreTheTwentyEightFieldNamesWithoutRegardToCase) {
    MmsTextField field;
    EXPECT_EQ(field.GetName(), nullptr);
    EXPECT_EQ(field.NameId(), MMS_FIELD_NONE);
    // The lookup ignores case, but the field keeps the table's spelling, so a name set as
    // "content-type" is returned as "Content-Type". A refused SetName, for an unknown or null
    // name, leaves the earlier name in place.
    ASSERT_TRUE(field.SetName("content-type"));
    EXPECT_STREQ(field.GetName(), "Content-Type");
    EXPECT_FALSE(field.SetName("X-Mms-Unknown"));
    EXPECT_FALSE(field.SetName(nullptr));
    EXPECT_STREQ(field.GetName(), "Content-Type");
    EXPECT_EQ(mms_field_name_id("Bcc"), 1);
    EXPECT_EQ(mms_field_name_id("X-MMS-TRANSACTION-ID"), 28);
    // A name that lacks only its last letter is not found: the whole name is compared, not a
    // prefix.
    EXPECT_EQ(mms_field_name_id("X-Mms-Transaction-I"), MMS_FIELD_NONE);
    EXPECT_EQ(field.Reserved2(), 0);
    EXPECT_EQ(field.Reserved3(), 0);
}

// ---- Address split ----

TEST_F(MmsHeaderFields, AddressTextsSplitIntoDisplayNameAndAddress) {
    struct Case {
        const char* text;
        bool splits;
        std::string name;
        std::string address;
    };
    // A quoted name hides brackets, so in "A<B" the bracket belongs to the name and the
    // unbracketed tail is dropped. An opening quote that is never closed is the one form that
    // fails here. An address ends at a blank or line feed, and a missing ">" is tolerated. Without
    // an opening "<" a ">" is an ordinary character, as in a>b. Blank text splits successfully
    // into two empty parts.
    const std::vector<Case> cases = {
        {"Bob <bob@example.com>", true, "Bob", "bob@example.com"},
        {"Bob \t <bob@example.com>", true, "Bob", "bob@example.com"},
        {" \t<bob@example.com>", true, "", "bob@example.com"},
        {"\"Bob, Jr.\" <bob@example.com>", true, "Bob, Jr.", "bob@example.com"},
        {"\"Bob <bob@example.com>", false, "", ""},
        {"\"A<B\" tail", true, "A<B", ""},
        {"<a@b c>", true, "", "a@b"},
        {"<a@b\nc>", true, "", "a@b"},
        {"Bob <a@b", true, "Bob", "a@b"},
        {"+358401234567/TYPE=PLMN", true, "", "+358401234567/TYPE=PLMN"},
        {"a@b c", true, "", "a@b"},
        {"a@b\nc", true, "", "a@b"},
        {"a>b", true, "", "a>b"},
        {"  ", true, "", ""},
        {"<>", true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MmsAddressParts parts{};
        ASSERT_EQ(mms_address_split(c.text, parts), c.splits);
        if (!c.splits) continue;
        // The parts are pointers with lengths into the text and need not end in a zero, so the
        // strings are built from both. A missing part may have a null pointer, which std::string
        // does not accept, hence the empty literal in its place.
        EXPECT_EQ(std::string(parts.name ? parts.name : "", parts.name_length), c.name);
        EXPECT_EQ(std::string(parts.address ? parts.address : "", parts.address_length), c.address);
    }
}

// ---- "To", "Cc", "Bcc" ----

TEST_F(MmsHeaderFields, AnAddressWithDisplayNameIsWrittenWholeAndReadBackWithoutTheName) {
    auto to = Named<MmsAddressField>("To");
    // The entry is made with new and never deleted here. After a successful Append it belongs to
    // the field, and the raw pointer stays usable only as long as the field keeps the entry.
    auto* entry = new MmsAddress();
    ASSERT_TRUE(entry->SetName("Bob"));
    ASSERT_TRUE(entry->SetAddress("+358401234567/TYPE=PLMN"));
    ASSERT_TRUE(entry->SetCharset("UTF-8"));
    ASSERT_TRUE(to->Append(entry));
    const std::string text = "Bob <+358401234567/TYPE=PLMN>";
    const Written w = Write(*to);
    ASSERT_EQ(w.result, MMS_OK);
    // The text has 29 characters; with the charset octet and the closing zero the length is 31,
    // one more than the single-octet form can hold. This case therefore also covers the prefix
    // 0x1F 0x1F.
    EXPECT_EQ(w.octets, Cat({{0x97}, ValueLength(1 + text.size() + 1), {0xEA}, Text(text)}));

    auto back = Named<MmsAddressField>("To");
    // The address fields and "From" write their own name octet first, here 0x97, but Decode
    // expects the value alone, so the first octet is skipped. The other field classes tested below
    // write only the value.
    const Bytes value(w.octets.begin() + 1, w.octets.end());
    const Source src(value);
    std::uint32_t consumed = 0;
    ASSERT_EQ(Read(*back, src, consumed), MMS_OK);
    EXPECT_EQ(consumed, src.n);
    ASSERT_EQ(back->Count(), 1u);
    // Reading splits the text and keeps just the address, so the display name does not survive a
    // round trip while the address and the charset do.
    EXPECT_EQ(back->Entry(0)->GetName(), nullptr);
    EXPECT_STREQ(back->Entry(0)->GetAddress(), "+358401234567/TYPE=PLMN");
    EXPECT_STREQ(back->Entry(0)->GetCharset(), "UTF-8");
}

TEST_F(MmsHeaderFields, EveryAddressEntryIsAFieldOfItsOwnAndOtherKindsAreLeftOut) {
    auto cc = Named<MmsAddressField>("Cc");
    for (const char* address : {"a@b", "c@d"}) {
        auto* entry = new MmsAddress();
        ASSERT_TRUE(entry->SetAddress(address));
        ASSERT_TRUE(cc->Append(entry));
    }
    // An entry built with a kind other than the default is accepted by Append but contributes no
    // octets. The write still succeeds because the two default entries remain.
    auto* other = new MmsAddress(1);
    ASSERT_TRUE(other->SetAddress("x@y"));
    ASSERT_TRUE(cc->Append(other));
    const Written w = Write(*cc);
    ASSERT_EQ(w.result, MMS_OK);
    // The name octet 0x82 is repeated for each address instead of one field holding a list.
    // Without a charset the address is plain zero-terminated text and needs no length in front.
    EXPECT_EQ(w.octets, Cat({{0x82}, Text("a@b"), {0x82}, Text("c@d")}));
}

TEST_F(MmsHeaderFields, AddressFieldsRefuseWhatCannotBeWritten) {
    // No entries.
    auto bcc = Named<MmsAddressField>("Bcc");
    EXPECT_EQ(Write(*bcc).result, MMS_ERR_UNKNOWN);
    // An entry without an address.
    auto* entry = new MmsAddress();
    // The setter accepts null and leaves the entry without an address. The refusal comes only from
    // Encode, and the display name set next does not make up for the missing address.
    ASSERT_TRUE(entry->SetAddress(nullptr));
    ASSERT_TRUE(entry->SetName("Bob"));
    ASSERT_TRUE(bcc->Append(entry));
    EXPECT_EQ(Write(*bcc).result, MMS_ERR_UNKNOWN);
    // The entry is changed through the pointer kept from before Append, and the field's next write
    // sees it: the list holds the object itself, not a copy.
    ASSERT_TRUE(entry->SetAddress("a@b"));
    EXPECT_EQ(Write(*bcc).result, MMS_OK);
    // Not a message header name, and not a part header.
    EXPECT_EQ(Write(*bcc, true).result, MMS_ERR_UNKNOWN);
    // SetName accepts any name from the table, even one that does not suit the class. The mismatch
    // comes out at Encode, so a successful SetName does not mean the field can be written.
    ASSERT_TRUE(bcc->SetName("Content-Id"));
    EXPECT_EQ(Write(*bcc).result, MMS_ERR_UNKNOWN);
    // An unknown charset.
    ASSERT_TRUE(bcc->SetName("Bcc"));
    // SetCharset likewise takes a charset that has no wire code; only the write refuses it.
    ASSERT_TRUE(entry->SetCharset("KOI8-R"));
    EXPECT_EQ(Write(*bcc).result, MMS_ERR_UNKNOWN);
}

// Covers what becomes of an address value on reading. Damaged input fails and leaves no entry
// behind, whereas input that is well formed but cannot be represented in full still yields an
// entry with the affected part missing or marked.
TEST_F(MmsHeaderFields, AddressValuesAreReadIntoEntries) {
    struct Case {
        const char* what;
        Bytes value;
        MmsResult result;
        const char* address;  // null: the entry has none
        const char* charset;
    };
    // The table below keeps a pointer into at_limit, so the string has to outlive the table and
    // stay unchanged.
    const std::string at_limit(MMS_ADDRESS_MAX, 'a'), past_limit(MMS_ADDRESS_MAX + 1, 'a');
    // An address one character over the limit is consumed whole and the read succeeds, but the
    // entry has no address; callers must check for null even after MMS_OK. An unlisted charset
    // such as 0x91 is reported as "UNKNOWN" and the address is kept. In that case the length 5
    // covers the charset octet and the four octets of a@b with its zero.
    const std::vector<Case> cases = {
        {"plain address", Text("a@b"), MMS_OK, "a@b", nullptr},
        {"quoted name with its closing quote", Text("\"Bob\" <a@b>"), MMS_OK, "a@b", nullptr},
        {"quoted name without its closing quote", Text("\"Bob <a@b>"), MMS_ERR_FORM, nullptr, nullptr},
        {"name without address", Text("\"Bob\" <>"), MMS_OK, nullptr, nullptr},
        {"neither name nor address", Text("   "), MMS_ERR_FORM, nullptr, nullptr},
        {"address of 320 characters", Text(at_limit), MMS_OK, at_limit.c_str(), nullptr},
        {"address of 321 characters", Text(past_limit), MMS_OK, nullptr, nullptr},
        {"charset not in the table", Cat({{0x05, 0x91}, Text("a@b")}), MMS_OK, "a@b", "UNKNOWN"},
        {"cut short", {0x61, 0x40}, MMS_ERR_SPACE, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto to = Named<MmsAddressField>("To");
        const Source src(c.value);
        std::uint32_t consumed = 0;
        ASSERT_EQ(Read(*to, src, consumed), c.result);
        if (c.result != MMS_OK) {
            // A failed read must not leave a half-filled entry in the list.
            EXPECT_EQ(to->Count(), 0u);
            continue;
        }
        EXPECT_EQ(consumed, src.n);
        ASSERT_EQ(to->Count(), 1u);
        MmsAddress* entry = to->Entry(0);
        if (c.address) {
            ASSERT_NE(entry->GetAddress(), nullptr);
            EXPECT_STREQ(entry->GetAddress(), c.address);
        } else {
            EXPECT_EQ(entry->GetAddress(), nullptr);
        }
        if (c.charset) {
            EXPECT_STREQ(entry->GetCharset(), c.charset);
        } else {
            EXPECT_EQ(entry->GetCharset(), nullptr);
        }
    }
}

// ---- "From" ----

TEST_F(MmsHeaderFields, FromIsWrittenWithItsLengthAndAddressToken) {
    auto from = Named<MmsFromField>("From");
    auto* entry = new MmsAddress();
    ASSERT_TRUE(entry->SetAddress("a@b"));
    ASSERT_TRUE(from->Append(entry));
    Written w = Write(*from);
    ASSERT_EQ(w.result, MMS_OK);
    // The length 5 counts the token 0x80 and the four octets of the zero-terminated address. With
    // a charset, below, the address becomes a counted value of its own: its inner length 5 covers
    // 0xEA and the text, and the outer 7 covers the token, the inner length octet and those five.
    EXPECT_EQ(w.octets, Cat({{0x89, 0x05, 0x80}, Text("a@b")}));
    ASSERT_TRUE(entry->SetCharset("utf-8"));
    w = Write(*from);
    ASSERT_EQ(w.result, MMS_OK);
    EXPECT_EQ(w.octets, Cat({{0x89, 0x07, 0x80, 0x05, 0xEA}, Text("a@b")}));

    auto back = Named<MmsFromField>("From");
    const Source src(Bytes(w.octets.begin() + 1, w.octets.end()));
    std::uint32_t consumed = 0;
    ASSERT_EQ(Read(*back, src, consumed), MMS_OK);
    EXPECT_EQ(consumed, src.n);
    ASSERT_EQ(back->Count(), 1u);
    EXPECT_STREQ(back->Entry(0)->GetAddress(), "a@b");
    EXPECT_STREQ(back->Entry(0)->GetCharset(), "UTF-8");

    // An entry without an address is refused, as in the other address
    // fields: its empty value would not read back.
    ASSERT_TRUE(entry->SetAddress(nullptr));
    EXPECT_EQ(Write(*from).result, MMS_ERR_UNKNOWN);
}

TEST_F(MmsHeaderFields, FromValuesOtherThanAPresentAddressAreRefused) {
    struct Case {
        const char* what;
        Bytes value;
        MmsResult result;
    };
    // The results separate the kinds of damage. A first octet that is no length, or a length with
    // no room for the token, gives MMS_ERR_FORM; a known shape with an unaccepted token gives
    // MMS_ERR_RANGE; missing octets give MMS_ERR_SPACE. In "address cut by the length" the length
    // 3 covers only the token and "a@", so the terminator lies outside it and must not be used,
    // although the block does contain it.
    const std::vector<Case> cases = {
        {"insert-address token", {0x01, 0x81}, MMS_ERR_RANGE},
        {"length 0", {0x00}, MMS_ERR_FORM},
        {"length past the octets", Cat({{0x06, 0x80}, Text("a@b")}), MMS_ERR_SPACE},
        {"address cut by the length", Cat({{0x03, 0x80}, Text("a@b")}), MMS_ERR_SPACE},
        {"not a length", {0x80, 0x80}, MMS_ERR_FORM},
        {"present address", Cat({{0x05, 0x80}, Text("a@b")}), MMS_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto from = Named<MmsFromField>("From");
        const Source src(c.value);
        std::uint32_t consumed = 0;
        EXPECT_EQ(Read(*from, src, consumed), c.result);
        EXPECT_EQ(from->Count(), c.result == MMS_OK ? 1u : 0u);
    }
}

// ---- "Content-Type" ----

TEST_F(MmsHeaderFields, ContentTypesAreWrittenAsCodesOrTextsWithTheirParameters) {
    auto type = Named<MmsContentTypeField>("Content-Type");
    ASSERT_TRUE(type->SetType("image"));
    ASSERT_TRUE(type->SetSubtype("jpeg", true));
    Written w = Write(*type);
    ASSERT_EQ(w.result, MMS_OK);
    // A type with a code and no parameters is that single octet, without a length. As soon as
    // there is a parameter, the general form with a length in front is needed.
    EXPECT_EQ(w.octets, Bytes({0x9E}));

    ASSERT_TRUE(type->Params().Set("Name", "photo.jpg", true, true));
    w = Write(*type);
    ASSERT_EQ(w.result, MMS_OK);
    // The length 0x0C is 12: one octet for the type, one for the parameter name 0x85, and ten for
    // "photo.jpg" with its zero.
    EXPECT_EQ(w.octets, Cat({{0x0C, 0x9E, 0x85}, Text("photo.jpg")}));

    auto related = Named<MmsContentTypeField>("Content-Type");
    ASSERT_TRUE(related->SetType("Multipart"));
    EXPECT_STREQ(related->GetType(), "multipart");
    ASSERT_TRUE(related->SetSubtype("related", false));
    ASSERT_TRUE(related->Params().Set("Type", "application/smil", false, false));
    ASSERT_TRUE(related->Params().Set("Start", "<s>", false, false));
    w = Write(*related, true);
    ASSERT_EQ(w.result, MMS_OK);
    // The parameters follow in the order they were set. The sum is 1 + 1 + 17 + 1 + 4 = 24, still
    // within 30, so the single length octet built below is enough; a longer value would need the
    // 0x1F form.
    const Bytes params = Cat({{0xB3, 0x89}, Text("application/smil"), {0x8A}, Text("<s>")});
    EXPECT_EQ(w.octets, Cat({{static_cast<std::uint8_t>(params.size())}, params}));

    auto custom = Named<MmsContentTypeField>("Content-Type");
    ASSERT_TRUE(custom->SetType("text"));
    ASSERT_TRUE(custom->SetSubtype("x-custom", false));
    w = Write(*custom);
    ASSERT_EQ(w.result, MMS_OK);
    EXPECT_EQ(w.octets, Text("text/x-custom"));
    // An empty subtype, a null subtype and a null type are all accepted by the setters and refused
    // when writing. Each is tried with the other half valid, so the refusal can only come from the
    // missing half.
    ASSERT_TRUE(custom->SetSubtype("", false));
    EXPECT_EQ(Write(*custom).result, MMS_ERR_UNKNOWN);
    ASSERT_TRUE(custom->SetSubtype(nullptr, false));
    EXPECT_EQ(Write(*custom).result, MMS_ERR_UNKNOWN);
    ASSERT_TRUE(custom->SetSubtype("plain", false));
    ASSERT_TRUE(custom->SetType(nullptr));
    EXPECT_EQ(Write(*custom).result, MMS_ERR_UNKNOWN);
}

// The known types are stored in lower case whatever the given case, and another short type is kept
// as given. The limit is 19 characters: the name ending in "s" fits, and the one ending in "t",
// with 20, is replaced by the word "TRUNCATED" while SetType still returns true.
TEST_F(MmsHeaderFields, SettingATypeKeepsTheSevenMediaTypesAndTruncatesLongOnes) {
    MmsContentTypeField field;
    struct Case {
        const char* given;
        const char* kept;
    };
    for (const Case& c : {Case{"TEXT", "text"}, Case{"Image", "image"}, Case{"audio", "audio"},
                          Case{"VIDEO", "video"}, Case{"Application", "application"},
                          Case{"multipart", "multipart"}, Case{"Message", "message"}, Case{"x-own", "x-own"},
                          Case{"abcdefghijklmnopqrs", "abcdefghijklmnopqrs"},
                          Case{"abcdefghijklmnopqrst", "TRUNCATED"}}) {
        ASSERT_TRUE(field.SetType(c.given));
        EXPECT_STREQ(field.GetType(), c.kept) << c.given;
    }
}

TEST_F(MmsHeaderFields, ContentTypesAreReadWithTheirParameters) {
    struct Case {
        const char* what;
        Bytes value;
        MmsResult result;
        const char* type;
        const char* subtype;
        std::vector<std::pair<std::string, std::string>> params;
    };
    // Parameter values are always handed out as text: 0x01 0x2C is a one-octet integer, 0x2C, and
    // reads as "44". An unwanted parameter such as 0x84 0x80 is stepped over, still counts as
    // consumed, and does not appear in the list. An unlisted type code falls back to
    // application/octet-stream and is no error. In "parameter past the length" the length 3 ends
    // after the "a", so the terminator beyond it does not count.
    const std::vector<Case> cases = {
        {"image/jpeg", {0x9E}, MMS_OK, "image", "jpeg", {}},
        {"multipart/mixed under 0x0C", {0x8C}, MMS_OK, "multipart", "mixed", {}},
        {"code not in the table", {0xFF}, MMS_OK, "application", "octet-stream", {}},
        {"text form", Text("text/x-Own"), MMS_OK, "text", "x-Own", {}},
        {"text without a slash", Text("textplain"), MMS_ERR_FORM, nullptr, nullptr, {}},
        {"with a name", Cat({{0x0C, 0x9E, 0x85}, Text("photo.jpg")}), MMS_OK, "image", "jpeg",
         {{"Name", "photo.jpg"}}},
        {"related with type and start",
         Cat({{0x18, 0xB3, 0x89}, Text("application/smil"), {0x8A}, Text("<s>")}), MMS_OK, "multipart",
         "related", {{"Type", "application/smil"}, {"Start", "<s>"}}},
        {"charset and a passed-over parameter", {0x05, 0x83, 0x81, 0xEA, 0x84, 0x80}, MMS_OK, "text", "plain",
         {{"Charset", "UTF-8"}}},
        {"a number as text", {0x04, 0x83, 0x88, 0x01, 0x2C}, MMS_OK, "text", "plain", {{"Padding", "44"}}},
        {"the same name twice keeps the last", {0x05, 0x83, 0x81, 0xEA, 0x81, 0x84}, MMS_OK, "text", "plain",
         {{"Charset", "ISO-8859-1"}}},
        {"length past the octets", {0x03, 0x9E, 0x85}, MMS_ERR_SPACE, nullptr, nullptr, {}},
        {"parameter past the length", Cat({{0x03, 0x9E, 0x85}, Text("ab")}), MMS_ERR_SPACE, nullptr, nullptr, {}},
        {"nothing", {}, MMS_ERR_SPACE, nullptr, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto field = Named<MmsContentTypeField>("Content-Type");
        const Source src(c.value);
        std::uint32_t consumed = 0;
        ASSERT_EQ(Read(*field, src, consumed), c.result);
        if (c.result != MMS_OK) continue;
        EXPECT_EQ(consumed, src.n);
        EXPECT_STREQ(field->GetType(), c.type);
        EXPECT_STREQ(field->GetSubtype(), c.subtype);
        // The count is asserted before the loop, because the loop compares by index up to the
        // expected number and would not notice surplus parameters.
        ASSERT_EQ(field->Params().Count(), c.params.size());
        for (std::uint32_t i = 0; i < c.params.size(); ++i) {
            EXPECT_STREQ(field->Params().NameAt(i), c.params[i].first.c_str());
            EXPECT_STREQ(field->Params().ValueAt(i), c.params[i].second.c_str());
        }
        // The index one past the last parameter is valid to ask for and gives null.
        EXPECT_EQ(field->Params().NameAt(field->Params().Count()), nullptr);
    }
}

TEST_F(MmsHeaderFields, ParameterListsReplaceByNameAndRemoveByIndex) {
    MmsParamList list;
    ASSERT_TRUE(list.Set("Name", "a", true, true));
    ASSERT_TRUE(list.Set("Start", "<s>", true, true));
    // The name matches without regard to case, so only the value is replaced. The parameter keeps
    // its index and its first spelling, "Name".
    ASSERT_TRUE(list.Set("name", "b", false, true));
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_STREQ(list.Get("NAME"), "b");
    EXPECT_STREQ(list.NameAt(0), "Name");
    EXPECT_EQ(list.Get("Type"), nullptr);
    EXPECT_EQ(list.ValueAt(2), nullptr);
    EXPECT_FALSE(list.Set(nullptr, "x", true, true));
    // Removing index 0 moves "Start" down to index 0. Index 1 then no longer exists, and the
    // second Remove reports false. Code that removes while walking the list by index has to allow
    // for this shift.
    EXPECT_TRUE(list.Remove(0));
    EXPECT_FALSE(list.Remove(1));
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_STREQ(list.NameAt(0), "Start");
}

// ---- "Date" and the time values ----

// A local date as a phone time.
std::uint32_t PhoneTime(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hours) {
    const time_date date{year, month, day};
    // The time is kept off the full hour, so a conversion that lost anything below an hour would
    // fail the round trips.
    const time_of_day time{hours, 30, 15};
    return time_date_time_to_secs(&time, &date, nullptr);
}

// Builds the expected octets with the library's own writer: a length octet and up to four value
// octets, which is why five octets of room suffice. Comparisons against it check that the field
// passes on the right number; the literal octets in the relative-time and number tests pin down
// the form itself.
Bytes LongInteger(std::uint32_t value) {
    std::uint32_t n = 0;
    Bytes out(5);
    EXPECT_EQ(mms_put_long_integer(out.data(), 5, value, n, false), MMS_OK);
    out.resize(n);
    return out;
}

TEST_F(MmsHeaderFields, DatesGoOutAsUnixSecondsAndComeBackToTheSamePhoneTime) {
    // One date in January and one in July, so that where local time has daylight saving both
    // offsets are exercised.
    for (const std::uint32_t phone : {PhoneTime(2007, 1, 15, 9), PhoneTime(2007, 7, 15, 21)}) {
        SCOPED_TRACE(phone);
        auto date = Named<MmsDateField>("Date");
        date->SetTime(phone);
        const Written w = Write(*date);
        ASSERT_EQ(w.result, MMS_OK);
        EXPECT_EQ(w.octets, LongInteger(mms_time_to_unix(phone)));
        EXPECT_EQ(mms_time_from_unix(mms_time_to_unix(phone)), phone);

        auto back = Named<MmsDateField>("Date");
        const Source src(w.octets);
        std::uint32_t consumed = 0;
        ASSERT_EQ(Read(*back, src, consumed), MMS_OK);
        EXPECT_EQ(consumed, src.n);
        EXPECT_EQ(back->GetTime(), phone);
    }
    auto date = Named<MmsDateField>("Date");
    // All five announced octets are present, so the refusal comes from a number wider than 32 bits
    // and not from missing input.
    const Source five({0x05, 1, 2, 3, 4, 5});
    std::uint32_t consumed = 0;
    EXPECT_EQ(Read(*date, five, consumed), MMS_ERR_RANGE);
}

TEST_F(MmsHeaderFields, TimeValuesAreAbsoluteDatesOrRelativeSeconds) {
    auto expiry = Named<MmsTimeField>("X-Mms-Expiry");
    expiry->Set(false, 3600);
    Written w = Write(*expiry);
    ASSERT_EQ(w.result, MMS_OK);
    // 3600 is 0x0E10. The number takes three octets, 0x02 0x0E 0x10, and with the token 0x81 for
    // relative time the length becomes 4. A relative value is written as it stands; only an
    // absolute one, with token 0x80, is converted to Unix seconds.
    EXPECT_EQ(w.octets, Bytes({0x04, 0x81, 0x02, 0x0E, 0x10}));

    const std::uint32_t phone = PhoneTime(2008, 6, 1, 12);
    expiry->Set(true, phone);
    w = Write(*expiry);
    ASSERT_EQ(w.result, MMS_OK);
    const Bytes date = LongInteger(mms_time_to_unix(phone));
    EXPECT_EQ(w.octets, Cat({{static_cast<std::uint8_t>(1 + date.size()), 0x80}, date}));
    // The value is read under a different name from the one it was written with: both names share
    // the same form, and the name itself is not part of the value.
    auto back = Named<MmsTimeField>("X-Mms-Delivery-Time");
    const Source src(w.octets);
    std::uint32_t consumed = 0;
    ASSERT_EQ(Read(*back, src, consumed), MMS_OK);
    EXPECT_EQ(consumed, src.n);
    EXPECT_TRUE(back->IsAbsolute());
    EXPECT_EQ(back->GetTime(), phone);

    struct Case {
        const char* what;
        Bytes value;
        MmsResult result;
    };
    // "Number past the length" has its octets in the block, but the length 2 covers only the token
    // and the number's own length octet. The number must be bounded by the field's length, not by
    // the end of the input.
    for (const Case& c : {Case{"token 0x82", {0x03, 0x82, 0x01, 0x00}, MMS_ERR_RANGE},
                          Case{"length past the octets", {0x04, 0x81, 0x01, 0x00}, MMS_ERR_SPACE},
                          Case{"number past the length", {0x02, 0x81, 0x02, 0x01, 0x00}, MMS_ERR_SPACE},
                          Case{"not a length", {0x81, 0x01, 0x00}, MMS_ERR_FORM}}) {
        SCOPED_TRACE(c.what);
        auto field = Named<MmsTimeField>("X-Mms-Expiry");
        const Source bad(c.value);
        EXPECT_EQ(Read(*field, bad, consumed), c.result);
    }
}

// ---- Tokens ----

TEST_F(MmsHeaderFields, TokensAreCheckedAgainstTheRangeOfTheirName) {
    struct Case {
        const char* name;
        // The highest octet the name permits; every permitted range starts at 0x80.
        std::uint8_t top;  // 0: the name has no range
    };
    for (const Case& c : {Case{"X-Mms-Delivery-Report", 0x81}, Case{"X-Mms-Read-Reply", 0x81},
                          Case{"X-Mms-Report-Allowed", 0x81}, Case{"X-Mms-Sender-Visibility", 0x81},
                          Case{"X-Mms-Message-Type", 0x86}, Case{"X-Mms-Priority", 0x82},
                          Case{"X-Mms-Response-Status", 0x88}, Case{"X-Mms-Status", 0x84}, Case{"Subject", 0}}) {
        SCOPED_TRACE(c.name);
        auto token = Named<MmsTokenField>(c.name);
        std::uint32_t consumed = 0;
        // The probes include each name's top value and values above it. Set and Decode must agree
        // on every one, so neither way of storing a token is laxer than the other.
        for (const std::uint8_t octet : {0x80, 0x81, 0x82, 0x84, 0x86, 0x88, 0x89, 0xFF}) {
            const bool inside = c.top != 0 && octet <= c.top;
            EXPECT_EQ(token->Set(octet), inside) << int(octet);
            const Source src({octet});
            EXPECT_EQ(Read(*token, src, consumed), inside ? MMS_OK : MMS_ERR_RANGE) << int(octet);
        }
        // An octet below 0x80 is no token at all and gives MMS_ERR_FORM, even for "Subject", which
        // has no range. The form is therefore judged before the range.
        const Source low({0x7F});
        EXPECT_EQ(Read(*token, low, consumed), MMS_ERR_FORM);
        const Source none(Bytes{});
        EXPECT_EQ(Read(*token, none, consumed), MMS_ERR_SPACE);
    }
}

TEST_F(MmsHeaderFields, AStoredStatusOutsideItsRangeIsWrittenUnchecked) {
    auto status = Named<MmsTokenField>("X-Mms-Status");
    std::uint32_t consumed = 0;
    const Source src({0x85});
    EXPECT_EQ(Read(*status, src, consumed), MMS_ERR_RANGE);
    EXPECT_FALSE(status->Set(0x85));
    // A value stored under a name of a wider range stays when renamed.
    ASSERT_TRUE(status->SetName("X-Mms-Message-Type"));
    ASSERT_TRUE(status->Set(0x85));
    ASSERT_TRUE(status->SetName("X-Mms-Status"));
    const Written w = Write(*status);
    ASSERT_EQ(w.result, MMS_OK);
    EXPECT_EQ(w.octets, Bytes({0x85}));
}

// ---- "Content-Disposition" ----

TEST_F(MmsHeaderFields, DispositionsAreWrittenWithTheirFilename) {
    auto disposition = Named<MmsContentDispositionField>("Content-Disposition");
    // A new field has no disposition and cannot be written until one is set.
    EXPECT_EQ(Write(*disposition, true).result, MMS_ERR_UNKNOWN);
    ASSERT_TRUE(disposition->SetDisposition("form-data", false));
    Written w = Write(*disposition, true);
    ASSERT_EQ(w.result, MMS_OK);
    // Even without a filename the disposition has a length in front, unlike a content type without
    // parameters.
    EXPECT_EQ(w.octets, Bytes({0x01, 0x80}));
    ASSERT_TRUE(disposition->SetDisposition("inline", true));
    ASSERT_TRUE(disposition->SetFilename("photo.jpg", true));
    w = Write(*disposition, true);
    ASSERT_EQ(w.result, MMS_OK);
    // The length 12 covers the disposition octet, the filename code 0x86 and the ten octets of
    // "photo.jpg" with its zero.
    EXPECT_EQ(w.octets, Cat({{0x0C, 0x81, 0x86}, Text("photo.jpg")}));

    auto back = Named<MmsContentDispositionField>("Content-Disposition");
    const Source src(w.octets);
    std::uint32_t consumed = 0;
    ASSERT_EQ(Read(*back, src, consumed, true), MMS_OK);
    EXPECT_EQ(consumed, src.n);
    // The text set before writing does not come back: "inline" goes out as 0x81, and that octet is
    // read as "Attachment".
    EXPECT_STREQ(back->GetDisposition(), "Attachment");
    EXPECT_STREQ(back->GetFilename(), "photo.jpg");
    EXPECT_TRUE(Borrowed(back->GetFilename(), src));
}

TEST_F(MmsHeaderFields, DispositionsKeepOnlyTheFilenameParameter) {
    struct Case {
        const char* what;
        Bytes value;
        MmsResult result;
        const char* disposition;
        const char* filename;
    };
    // Other parameters are parsed only to find where the next one starts, whether their values are
    // texts or numbers. The filename is recognised by its code 0x86 and also by its name spelt
    // out, and a number is turned into text: 0x87 is the short integer 7 and reads as "7". A
    // length of 0 gives MMS_ERR_SPACE here, where "From" gives MMS_ERR_FORM.
    const std::vector<Case> cases = {
        {"form-data alone", {0x01, 0x80}, MMS_OK, "Form-data", nullptr},
        {"a name before the filename", Cat({{0x07, 0x81, 0x85}, Text("n"), {0x86}, Text("f")}), MMS_OK,
         "Attachment", "f"},
        {"an untyped filename", Cat({{0x0C, 0x81}, Text("filename"), Text("f")}), MMS_OK, "Attachment", "f"},
        {"a number as filename", {0x03, 0x81, 0x86, 0x87}, MMS_OK, "Attachment", "7"},
        {"a number under another name", {0x03, 0x81, 0x88, 0x87}, MMS_OK, "Attachment", nullptr},
        {"disposition 0x82", {0x01, 0x82}, MMS_ERR_RANGE, nullptr, nullptr},
        {"disposition 0x7F", {0x01, 0x7F}, MMS_ERR_RANGE, nullptr, nullptr},
        {"length past the octets", {0x02, 0x81}, MMS_ERR_SPACE, nullptr, nullptr},
        {"length 0", {0x00}, MMS_ERR_SPACE, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto field = Named<MmsContentDispositionField>("Content-Disposition");
        const Source src(c.value);
        std::uint32_t consumed = 0;
        ASSERT_EQ(Read(*field, src, consumed, true), c.result);
        if (c.result != MMS_OK) continue;
        EXPECT_EQ(consumed, src.n);
        EXPECT_STREQ(field->GetDisposition(), c.disposition);
        if (c.filename) {
            EXPECT_STREQ(field->GetFilename(), c.filename);
        } else {
            EXPECT_EQ(field->GetFilename(), nullptr);
        }
    }
}

// ---- Numbers ----

TEST_F(MmsHeaderFields, NumbersAreLongIntegersAndADurationIsDecimalDigits) {
    auto size = Named<MmsNumericField>("X-Mms-Message-Size");
    size->Set(1000);
    Written w = Write(*size);
    ASSERT_EQ(w.result, MMS_OK);
    // 1000 is 0x03E8, written in the two octets it needs after their count.
    EXPECT_EQ(w.octets, Bytes({0x02, 0x03, 0xE8}));
    auto duration = Named<MmsNumericField>("Content-Duration");
    // The value is above the largest signed 32-bit number, so a signed conversion on the way to
    // digits would show up as a minus sign.
    duration->Set(4000000000u);
    w = Write(*duration, true);
    ASSERT_EQ(w.result, MMS_OK);
    EXPECT_EQ(w.octets, Text("4000000000"));

    struct Case {
        const char* what;
        Bytes value;
        MmsResult result;
        std::uint32_t number;
    };
    // Reading accepts both the integer and the digit form. Digits beyond 32 bits stop at
    // 0xFFFFFFFF, and text without digits reads as 0 with MMS_OK, so a caller cannot tell it from
    // a real 0. A short integer such as 0x83 is not accepted.
    for (const Case& c : {Case{"long integer", {0x02, 0x03, 0xE8}, MMS_OK, 1000},
                          Case{"digits", Text("4000000000"), MMS_OK, 4000000000u},
                          Case{"digits past 32 bits", Text("99999999999"), MMS_OK, 0xFFFFFFFFu},
                          Case{"not digits", Text("abc"), MMS_OK, 0},
                          Case{"long integer of 5 octets", {0x05, 1, 2, 3, 4, 5}, MMS_ERR_RANGE, 0},
                          Case{"a short integer", {0x83}, MMS_ERR_FORM, 0}}) {
        SCOPED_TRACE(c.what);
        auto field = Named<MmsNumericField>("Content-Duration");
        const Source src(c.value);
        std::uint32_t consumed = 0;
        ASSERT_EQ(Read(*field, src, consumed, true), c.result);
        if (c.result != MMS_OK) continue;
        EXPECT_EQ(consumed, src.n);
        EXPECT_EQ(field->Get(), c.number);
    }
}

// ---- Texts ----

TEST_F(MmsHeaderFields, TextsTakeTheFormOfTheirWireCode) {
    struct Case {
        const char* name;
        bool part;
        const char* value;
        const char* charset;
        MmsResult result;
        Bytes octets;
    };
    // A message class with a code becomes one octet, whatever its case, and any other class goes
    // out as text. A charset turns a subject into a counted value: 0x04 covers 0xEA, "H", "i" and
    // the zero. "Content-Id" gets a leading quote, 0x22, and no closing one. The last two names
    // have no text form, and their MMS_ERR_SPACE does not mean a small buffer, as Write gets the
    // same result with 256 octets of room.
    const std::vector<Case> cases = {
        {"X-Mms-Message-Class", false, "informational", nullptr, MMS_OK, {0x82}},
        {"X-Mms-Message-Class", false, "Personal", nullptr, MMS_OK, {0x80}},
        {"X-Mms-Message-Class", false, "Private", nullptr, MMS_OK, Text("Private")},
        {"X-Mms-Transaction-Id", false, "T1", nullptr, MMS_OK, Text("T1")},
        {"Message-Id", false, "M1", nullptr, MMS_OK, Text("M1")},
        {"X-Mms-Content-Location", false, "http://h/m", nullptr, MMS_OK, Text("http://h/m")},
        {"Subject", false, "Hi", "UTF-8", MMS_OK, {0x04, 0xEA, 0x48, 0x69, 0x00}},
        {"Subject", false, "Hi", nullptr, MMS_OK, Text("Hi")},
        {"X-Mms-Response-Text", false, "Ok", "us-ascii", MMS_OK, {0x04, 0x83, 0x4F, 0x6B, 0x00}},
        {"Subject", false, "Hi", "KOI8-R", MMS_ERR_UNKNOWN, {}},
        {"Content-Id", true, "<c1>", nullptr, MMS_OK, Cat({{0x22}, Text("<c1>")})},
        {"Content-Location", true, "a.jpg", nullptr, MMS_OK, Text("a.jpg")},
        {"Content-Location", false, "a.jpg", nullptr, MMS_ERR_UNKNOWN, {}},
        {"Content-Type", true, "x", nullptr, MMS_ERR_SPACE, {}},
        {"To", false, "x", nullptr, MMS_ERR_SPACE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.value);
        auto field = Named<MmsTextField>(c.name);
        ASSERT_TRUE(field->SetValue(c.value, true));
        ASSERT_TRUE(field->SetCharset(c.charset, true));
        const Written w = Write(*field, c.part);
        ASSERT_EQ(w.result, c.result);
        if (c.result == MMS_OK) EXPECT_EQ(w.octets, c.octets);
    }
}

TEST_F(MmsHeaderFields, TextsAreReadBorrowedFromTheOctets) {
    struct Case {
        const char* name;
        bool part;
        Bytes value;
        MmsResult result;
        const char* text;
        const char* charset;
    };
    // Reading reverses the written forms: class codes become their names, and the leading quote of
    // "Content-Id" is not part of the value. The octets 0x54 0x31 are "T1" without its zero and
    // are refused, since a borrowed string is handed out as a C string and must find its
    // terminator inside the input.
    const std::vector<Case> cases = {
        {"X-Mms-Message-Class", false, {0x82}, MMS_OK, "Informational", nullptr},
        {"X-Mms-Message-Class", false, {0x83}, MMS_OK, "Auto", nullptr},
        {"X-Mms-Message-Class", false, {0x84}, MMS_ERR_RANGE, nullptr, nullptr},
        {"X-Mms-Message-Class", false, Text("Private"), MMS_OK, "Private", nullptr},
        {"Subject", false, {0x04, 0xEA, 0x48, 0x69, 0x00}, MMS_OK, "Hi", "UTF-8"},
        {"Subject", false, {0x04, 0x91, 0x48, 0x69, 0x00}, MMS_OK, "Hi", "UNKNOWN"},
        {"X-Mms-Transaction-Id", false, Text("T1"), MMS_OK, "T1", nullptr},
        {"X-Mms-Transaction-Id", false, {0x54, 0x31}, MMS_ERR_SPACE, nullptr, nullptr},
        {"Content-Id", true, Cat({{0x22}, Text("<c1>")}), MMS_OK, "<c1>", nullptr},
        {"Content-Location", true, Text("a.jpg"), MMS_OK, "a.jpg", nullptr},
        {"Content-Location", false, Text("a.jpg"), MMS_ERR_UNKNOWN, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto field = Named<MmsTextField>(c.name);
        const Source src(c.value);
        std::uint32_t consumed = 0;
        ASSERT_EQ(Read(*field, src, consumed, c.part), c.result);
        if (c.result != MMS_OK) continue;
        EXPECT_EQ(consumed, src.n);
        EXPECT_STREQ(field->GetValue(), c.text);
        if (c.charset) {
            EXPECT_STREQ(field->GetCharset(), c.charset);
        } else {
            EXPECT_EQ(field->GetCharset(), nullptr);
        }
    }
}

// ---- "X-Mms-Mms-Version" ----

TEST_F(MmsHeaderFields, VersionsHoldMajorAndMinorWithinTheirLimits) {
    auto version = Named<MmsVersionField>("X-Mms-Mms-Version");
    EXPECT_TRUE(version->MinorAbsent());
    Written w = Write(*version);
    ASSERT_EQ(w.result, MMS_OK);
    // The octet is the top bit, the major number in the next three bits and the minor in the low
    // four. A new field is major 1 with the minor marked absent by 15: 0x80 + 0x10 + 0x0F = 0x9F.
    EXPECT_EQ(w.octets, Bytes({0x9F}));
    ASSERT_TRUE(version->SetMajor(1));
    ASSERT_TRUE(version->SetMinor(0));
    w = Write(*version);
    ASSERT_EQ(w.result, MMS_OK);
    EXPECT_EQ(w.octets, Bytes({0x90}));
    EXPECT_FALSE(version->SetMajor(8));
    EXPECT_FALSE(version->SetMajor(0));
    // 15 is refused as a minor number because that value marks an absent minor. After the three
    // refusals the stored octet is still 0x10, version 1.0 without the top bit that is added when
    // writing.
    EXPECT_FALSE(version->SetMinor(15));
    EXPECT_EQ(version->Octet(), 0x10);
    ASSERT_TRUE(version->SetMajor(7));
    ASSERT_TRUE(version->SetMinor(14));
    EXPECT_EQ(version->GetMajor(), 7);
    EXPECT_EQ(version->GetMinor(), 14);
    EXPECT_FALSE(version->MinorAbsent());
    w = Write(*version);
    // The upper limits 7 and 14 give 0x7E, and with the top bit 0xFE.
    EXPECT_EQ(w.octets, Bytes({0xFE}));

    struct Case {
        Bytes value;
        MmsResult result;
    };
    // 0x8F and 0x80 both carry major 0 and fall outside the range, whatever the minor. 0x10 holds
    // a valid version but lacks the top bit, so its form is refused.
    for (const Case& c : {Case{{0x90}, MMS_OK}, Case{{0x8F}, MMS_ERR_RANGE}, Case{{0x80}, MMS_ERR_RANGE},
                          Case{{0x10}, MMS_ERR_FORM}, Case{{}, MMS_ERR_SPACE}}) {
        auto field = Named<MmsVersionField>("X-Mms-Mms-Version");
        const Source src(c.value);
        std::uint32_t consumed = 0;
        EXPECT_EQ(Read(*field, src, consumed), c.result);
        if (c.result == MMS_OK) EXPECT_EQ(field->Octet(), 0x10);
    }
}

// ---- Detach ----

TEST_F(MmsHeaderFields, DetachMakesEveryBorrowedStringTheFieldsOwn) {
    Bytes subject = {0x04, 0xEA, 0x48, 0x69, 0x00};
    // The length is 18 + 1 + 11 + 2 = 32, too much for one octet, so 0x1F comes first. The last
    // parameter, 0x8A, has an empty text as its value.
    Bytes type = Cat({{0x1F, 0x20}, Text("multipart/related"), {0x89}, Text("text/plain"), {0x8A, 0x00}});
    Bytes disposition = Cat({{0x05, 0x81, 0x86}, Text("ab")});
    auto text = Named<MmsTextField>("Subject");
    auto content = Named<MmsContentTypeField>("Content-Type");
    auto attachment = Named<MmsContentDispositionField>("Content-Disposition");
    {
        // The sources live only in this inner block while the fields live outside it, so the
        // checks after the block run once the octets have been freed.
        const Source a(subject), b(type), c(disposition);
        std::uint32_t consumed = 0;
        ASSERT_EQ(Read(*text, a, consumed), MMS_OK);
        ASSERT_EQ(Read(*content, b, consumed), MMS_OK);
        ASSERT_EQ(Read(*attachment, c, consumed, true), MMS_OK);
        EXPECT_TRUE(Borrowed(text->GetValue(), a));
        EXPECT_TRUE(Borrowed(content->GetSubtype(), b));
        EXPECT_TRUE(Borrowed(content->Params().ValueAt(0), b));
        ASSERT_EQ(text->Detach(), 1);
        ASSERT_EQ(content->Detach(), 1);
        ASSERT_EQ(attachment->Detach(), 1);
        // Twice changes nothing.
        const std::uint64_t after_first = live_blocks_taken();
        ASSERT_EQ(text->Detach(), 1);
        ASSERT_EQ(content->Detach(), 1);
        EXPECT_EQ(live_blocks_taken(), after_first);
        // The octets are cleared before they are freed. Freed memory often keeps its old content,
        // so a string still borrowed could otherwise go on looking right in the checks below.
        std::memset(a.data.get(), 0, a.n);
        std::memset(b.data.get(), 0, b.n);
        std::memset(c.data.get(), 0, c.n);
    }
    // The sources are gone; the values stay.
    EXPECT_STREQ(text->GetValue(), "Hi");
    EXPECT_STREQ(text->GetCharset(), "UTF-8");
    EXPECT_STREQ(content->GetType(), "multipart");
    EXPECT_STREQ(content->GetSubtype(), "related");
    EXPECT_STREQ(content->Params().Get("type"), "text/plain");
    EXPECT_STREQ(content->Params().NameAt(1), "Start");
    // The parameter with the empty value stays in the list under its name, but its value is null
    // after Detach, so code that walks the parameters must allow for a name without a value.
    EXPECT_EQ(content->Params().ValueAt(1), nullptr);
    EXPECT_STREQ(attachment->GetDisposition(), "Attachment");
    EXPECT_STREQ(attachment->GetFilename(), "ab");
}

}  // namespace

}  // namespace mms_header_fields_test

// The folder and message list's reply readers and line rules over replies
// laid out as the SMS memory server, the SIM server and the phonebook send
// them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sms_alphabet.h"
#include "sms_fcd_fuzz_entry.h"
#include "sms_fcd_lines.h"
#include "sms_mem_msg.h"
#include "text.h"

namespace {

// A null pointer reads as an empty string, and a non-null one must end in a zero unit because the
// string constructor scans for it.
std::u16string Str(const ucs2_char* s) { return s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : u""; }
std::u16string TextOf(std::uint16_t id) { return Str(text_get(TEXT_ID(id), text_current_language)); }

// A header reply 0x0F: status 0, count 1, the header from byte 4.
struct HeaderReply {
    // The all-zero header is the baseline: a test sets just the fields it is about, and the others
    // read as type 0, status 0, location 0, no sender and no stored name.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(4 + SMS_HEADER_LENGTH, 0);
    HeaderReply() {
        bytes[1] = 0x0F;
        bytes[3] = 1;
        h(1) = SMS_HEADER_LENGTH;
    }
    // Takes an offset within the header, not within the reply: h(3) is reply byte 7. The index is
    // unchecked, so i must stay below SMS_HEADER_LENGTH.
    std::uint8_t& h(std::size_t i) { return bytes[4 + i]; }
    // The setters write in place and return the object itself, so they chain on a temporary. That
    // temporary dies at the end of the full expression, which is why Read() hands back a copy.
    HeaderReply& Type(std::uint8_t t) { h(3) = t; return *this; }
    HeaderReply& Status(std::uint8_t s) { h(7) = s; return *this; }
    HeaderReply& Memory(std::uint8_t m) { h(2) = m; return *this; }
    // High byte first: location 0x0100 puts 1 in h(4) and 0 in h(5).
    HeaderReply& Location(std::uint16_t l) { h(4) = static_cast<std::uint8_t>(l >> 8); h(5) = static_cast<std::uint8_t>(l); return *this; }
    HeaderReply& Pid(std::uint8_t p) { h(9) = p; return *this; }
    // Packs into the same bytes at h(22) that Party() fills, so the later of the two calls wins.
    HeaderReply& Sender(const char* digits) {
        std::u16string n(digits, digits + std::strlen(digits));
        n.push_back(0);
        sms_address_pack(&h(22), reinterpret_cast<const ucs2_char*>(n.c_str()), SMS_ADDRESS_TP);
        return *this;
    }
    // Puts the address bytes in raw, without the packer, for senders that are not plain digits.
    // The array reference makes the compiler refuse anything but exactly 8 bytes.
    HeaderReply& Party(const std::uint8_t (&a)[8]) { std::memcpy(&h(22), a, 8); return *this; }
    // The stored name, big-endian as on the wire.
    HeaderReply& Name(std::uint8_t kind, const char* name) {
        h(44) = kind;
        // The characters start at h(46), and just the low byte of each is written, the high byte
        // being zero already. "Bob" lands in h(47), h(49) and h(51). No terminator or length is
        // stored, so the reader depends on the zeros that follow, and the name has to fit in the
        // header.
        for (std::size_t k = 0; name[k]; ++k) h(47 + 2 * k) = static_cast<std::uint8_t>(name[k]);
        return *this;
    }
    SmsMessageHeader Read() const {
        SmsMessageHeader out{};
        // A refused header marks the test as failed but does not stop it; the caller then goes on
        // with the zeroed structure.
        EXPECT_TRUE(sms_fcd_header_read(bytes.data(), bytes.size(), &out));
        return out;
    }
};

TEST(SmsFcdHeader, ReadOnlyWhenWholeAndGood) {
    HeaderReply ok;
    SmsMessageHeader h;
    EXPECT_TRUE(sms_fcd_header_read(ok.bytes.data(), ok.bytes.size(), &h));
    EXPECT_FALSE(sms_fcd_header_read(ok.bytes.data(), ok.bytes.size() - 1, &h));  // one byte short
    // Each of the three bad replies differs from the good one in a single byte: the status, the
    // count, or the header's first byte. A refusal can therefore be put down to that byte alone.
    HeaderReply failed; failed.bytes[2] = 1;
    HeaderReply none; none.bytes[3] = 0;
    HeaderReply not_a_header; not_a_header.h(0) = 5;
    for (auto* r : {&failed, &none, &not_a_header}) EXPECT_FALSE(sms_fcd_header_read(r->bytes.data(), r->bytes.size(), &h));
}

TEST(SmsFcdFilter, KindsMemoryAndTheLocationLimit) {
    // The rows for filter 3 pin the limit from both sides: a picture in memory 2 is kept at
    // location 21 and dropped at 20. Location 0x0100 read with its bytes swapped would be 1 and be
    // dropped, so that row also guards the byte order.
    struct Case { std::uint32_t filter; std::uint8_t type, memory; std::uint16_t location; bool kept; };
    const Case cases[] = {
        {3, SMS_TYPE_PICTURE, 2, 21, true},   {3, SMS_TYPE_PICTURE, 2, 20, false},
        {3, SMS_TYPE_PICTURE, 1, 21, false},  {3, SMS_TYPE_DELIVER, 2, 21, false},
        {3, SMS_TYPE_PICTURE, 2, 0x0100, true},  // big-endian: 256
        {2, SMS_TYPE_PICTURE, 1, 1, true},    {2, SMS_TYPE_DELIVER, 1, 1, false},
        {1, SMS_TYPE_PICTURE, 1, 1, false},   {1, SMS_TYPE_SUBMIT, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "filter " << c.filter << " type " << int(c.type) << " location " << c.location);
        const SmsMessageHeader h = HeaderReply().Type(c.type).Memory(c.memory).Location(c.location).Read();
        EXPECT_EQ(sms_fcd_filter_keeps(c.filter, h), c.kept);
    }
}

TEST(SmsFcdIcon, Folder5ByKindOthersByStatus) {
    // Folder 5 has to give the same icon for every status here, including 9, which gives no icon
    // in folder 1.
    for (std::uint8_t status : {1, 3, 5, 7, 9}) {
        EXPECT_EQ(sms_fcd_line_icon(5, HeaderReply().Type(SMS_TYPE_PICTURE).Status(status).Read()), SMS_FCD_ICON_PICTURE);
        EXPECT_EQ(sms_fcd_line_icon(5, HeaderReply().Type(SMS_TYPE_DELIVER).Status(status).Read()), SMS_FCD_ICON_TEMPLATE);
    }
    struct Case { std::uint8_t type, status; std::uint32_t icon; };
    // Status 3 means unread for type 0 but gives the report icon for type 1, so the type has to be
    // looked at as well as the status. An unmatched status such as 9 gives 0.
    const Case cases[] = {{0, 1, SMS_FCD_ICON_READ},    {0, 3, SMS_FCD_ICON_UNREAD}, {2, 5, SMS_FCD_ICON_SENT},
                          {2, 7, SMS_FCD_ICON_TO_SEND}, {0, 9, 0},                  {1, 3, SMS_FCD_ICON_REPORT}};
    for (const Case& c : cases) EXPECT_EQ(sms_fcd_line_icon(1, HeaderReply().Type(c.type).Status(c.status).Read()), c.icon);
}

// Holds its own copies of the strings, because the buffers they come from are locals of
// LineText().
struct TextResult {
    SmsFcdNext next;
    std::u16string text, sender;
};
TextResult LineText(const HeaderReply& r, const ucs2_char* gateway = nullptr) {
    ucs2_char text[SMS_FCD_TEXT_CHARS + 1] = {0};
    // Zeroed beforehand, so a sender that the reader leaves unset comes back as an empty string.
    ucs2_char sender[SMS_ADDRESS_CHARS] = {0};
    const SmsFcdNext next = sms_fcd_line_text(r.Read(), gateway, text, sender);
    return {next, Str(text), Str(sender)};
}

TEST(SmsFcdLineText, StoredNamesKindsAndDefaults) {
    // Kind 2: the stored name stays; kind 3: shown unless the phonebook names the sender.
    auto two = LineText(HeaderReply().Sender("12345").Name(2, "Bob"));
    EXPECT_EQ(two.next, SMS_FCD_NEXT_DONE);
    EXPECT_EQ(two.text, u"Bob");
    auto three = LineText(HeaderReply().Sender("12345").Name(3, "Hello there"));
    EXPECT_EQ(three.next, SMS_FCD_NEXT_NAME);
    EXPECT_EQ(three.text, u"Hello there");
    // The sender is handed back next to the text because the following step, the name lookup,
    // needs the number while the line already shows the stored name.
    EXPECT_EQ(three.sender, u"12345");
    // No stored name: the number, then the name lookup.
    auto plain = LineText(HeaderReply().Sender("12345"));
    EXPECT_EQ(plain.next, SMS_FCD_NEXT_NAME);
    EXPECT_EQ(plain.text, u"12345");
    // Kinds with fixed texts.
    EXPECT_EQ(LineText(HeaderReply().Type(SMS_TYPE_STATUS_REPORT).Sender("1")).text, TextOf(SMS_FCD_TXT_REPORT));
    EXPECT_EQ(LineText(HeaderReply().Type(SMS_TYPE_STATUS_REPORT)).next, SMS_FCD_NEXT_DONE);
    EXPECT_EQ(LineText(HeaderReply().Type(SMS_TYPE_COMMAND)).text, TextOf(SMS_FCD_TXT_MESSAGE));
    // No sender: the picture text or the no-sender text, no lookup.
    auto picture = LineText(HeaderReply().Type(SMS_TYPE_PICTURE));
    EXPECT_EQ(picture.text, TextOf(SMS_FCD_TXT_PICTURE));
    // The next step is SMS_FCD_NEXT_NAME even without a sender, so that value alone does not
    // promise a number to look up. The empty sender is what tells the two cases apart.
    EXPECT_EQ(picture.next, SMS_FCD_NEXT_NAME);
    EXPECT_TRUE(picture.sender.empty());
    EXPECT_EQ(LineText(HeaderReply()).text, TextOf(SMS_FCD_TXT_NO_SENDER));
    // A stored name of 40 characters is kept whole.
    std::string forty(40, 'n');
    EXPECT_EQ(LineText(HeaderReply().Name(2, forty.c_str())).text.size(), 40u);
}

TEST(SmsFcdLineText, MarkedSenderAndEmail) {
    EXPECT_EQ(LineText(HeaderReply().Party(sms_fcd_marked_address)).next, SMS_FCD_NEXT_SIM_STRING);
    // One byte different: an ordinary alphanumeric sender.
    std::uint8_t other[8];
    std::memcpy(other, sms_fcd_marked_address, 8);
    other[7] = 1;
    EXPECT_EQ(LineText(HeaderReply().Party(other)).next, SMS_FCD_NEXT_NAME);
    // E-mail by its protocol, or a delivered message from the gateway's number.
    EXPECT_EQ(LineText(HeaderReply().Sender("555").Pid(0x32)).next, SMS_FCD_NEXT_EMAIL);
    // The gateway string has one more leading character than the sender: "9555" matches "555",
    // while "556" does not. A plain comparison of the whole strings would miss the match. The type
    // matters too, as a submitted message with the same number still goes to the name lookup.
    const ucs2_char gateway[] = {'9', '5', '5', '5', 0};
    EXPECT_EQ(LineText(HeaderReply().Sender("555"), gateway).next, SMS_FCD_NEXT_EMAIL);
    EXPECT_EQ(LineText(HeaderReply().Sender("556"), gateway).next, SMS_FCD_NEXT_NAME);
    EXPECT_EQ(LineText(HeaderReply().Type(SMS_TYPE_SUBMIT).Sender("555"), gateway).next, SMS_FCD_NEXT_NAME);
}

// Builds a four-byte head with the success flag in byte 3, then two bytes per character, high byte
// first, and a zero character. SimReply(1, "Op") gives 0, 0x34, 0, 1, 0, 'O', 0, 'p', 0, 0.
std::vector<std::uint8_t> SimReply(std::uint8_t ok, const char* s) {
    std::vector<std::uint8_t> r = {0, 0x34, 0, ok};
    for (std::size_t k = 0; s[k]; ++k) r.insert(r.end(), {0, static_cast<std::uint8_t>(s[k])});
    r.insert(r.end(), {0, 0});
    return r;
}

TEST(SmsFcdSimString, EmptyOrFailedFallsBackToTheName) {
    // The "k" stands for text already on the line. It must survive an empty reply, since the name
    // lookup that follows may find nothing better.
    ucs2_char text[SMS_FCD_TEXT_CHARS + 1] = {'k', 0};
    auto empty = SimReply(1, "");
    EXPECT_EQ(sms_fcd_sim_string_read(empty.data(), empty.size(), text), SMS_FCD_NEXT_NAME);
    EXPECT_EQ(Str(text), u"k");
    // This reply carries a usable string, so the zero flag in byte 3 is the sole reason to refuse
    // it.
    auto failed = SimReply(0, "Op");
    EXPECT_EQ(sms_fcd_sim_string_read(failed.data(), failed.size(), text), SMS_FCD_NEXT_NAME);
    auto good = SimReply(1, "Operator");
    EXPECT_EQ(sms_fcd_sim_string_read(good.data(), good.size(), text), SMS_FCD_NEXT_DONE);
    EXPECT_EQ(Str(text), u"Operator");
    // At most 24 characters.
    auto longer = SimReply(1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(sms_fcd_sim_string_read(longer.data(), longer.size(), text), SMS_FCD_NEXT_DONE);
    EXPECT_EQ(Str(text), u"ABCDEFGHIJKLMNOPQRSTUVWX");
}

TEST(SmsFcdEmail, UnreadableTextGivesTheEmailText) {
    // The number placed here beforehand shows that a failed read replaces the line's text, unlike
    // the SIM string reader, which leaves it alone.
    ucs2_char text[SMS_FCD_TEXT_CHARS + 1] = {'5', '5', '5', 0};
    const std::uint8_t failed[12] = {0, 0x23, 1};
    sms_fcd_email_subject_read(failed, sizeof failed, text);
    EXPECT_EQ(Str(text), TextOf(SMS_FCD_TXT_EMAIL));
    ucs2_char text2[SMS_FCD_TEXT_CHARS + 1] = {'5', 0};
    sms_fcd_email_subject_read(failed, 11, text2);  // shorter than the fixed part
    EXPECT_EQ(Str(text2), TextOf(SMS_FCD_TXT_EMAIL));
}

TEST(SmsFcdNumbers, CountLowByteFirstBoundedByTheReply) {
    // Two byte orders meet in one reply: the count in bytes 4 and 5 is low byte first, so 2, 0 is
    // 2, while the locations from byte 6 are high byte first, so 0x01, 0x02 is 0x0102.
    std::vector<std::uint8_t> r = {0, 0x21, 0, 0, 2, 0, 0x01, 0x02, 0x00, 0x07};
    std::vector<std::uint16_t> loc(SMS_FCD_MAX_MESSAGES);
    std::uint16_t n = 0;
    ASSERT_TRUE(sms_fcd_numbers_read(r.data(), r.size(), loc.data(), &n));
    ASSERT_EQ(n, 2);
    EXPECT_EQ(loc[0], 0x0102);
    EXPECT_EQ(loc[1], 7);
    // A count the bytes do not hold: only the whole locations there.
    r[4] = 0; r[5] = 1;  // 256
    ASSERT_TRUE(sms_fcd_numbers_read(r.data(), r.size(), loc.data(), &n));
    EXPECT_EQ(n, 2);
    // 405 taken, 406 cut to 405.
    std::vector<std::uint8_t> full(6 + 2 * 406, 0);
    full[1] = 0x21;
    for (std::uint16_t c : {405, 406}) {
        full[4] = static_cast<std::uint8_t>(c); full[5] = static_cast<std::uint8_t>(c >> 8);
        ASSERT_TRUE(sms_fcd_numbers_read(full.data(), full.size(), loc.data(), &n));
        EXPECT_EQ(n, 405);
    }
    r[2] = 1;
    EXPECT_FALSE(sms_fcd_numbers_read(r.data(), r.size(), loc.data(), &n));
    EXPECT_FALSE(sms_fcd_numbers_read(r.data(), 5, loc.data(), &n));
}

// Entries have a fixed length whatever the name: byte 2 is the id, byte 3 the number of
// characters, and the name follows from byte 4, high byte first. For "Mine" the 'M' is in e[5] and
// the 'i' in e[7]. A name must fit in the rest of the entry.
std::vector<std::uint8_t> FolderReply(std::initializer_list<std::pair<std::uint8_t, const char*>> folders) {
    std::vector<std::uint8_t> r = {0, 0x13, 0, static_cast<std::uint8_t>(folders.size())};
    for (auto [id, name] : folders) {
        std::vector<std::uint8_t> e(SMS_MEM_FOLDER_SB_LENGTH, 0);
        e[0] = 1;
        e[1] = SMS_MEM_FOLDER_SB_LENGTH;
        e[2] = id;
        e[3] = static_cast<std::uint8_t>(std::strlen(name));
        for (std::size_t k = 0; name[k]; ++k) e[5 + 2 * k] = static_cast<std::uint8_t>(name[k]);
        r.insert(r.end(), e.begin(), e.end());
    }
    return r;
}

TEST(SmsFcdFolders, TableEntriesAndTheKindsTests) {
    auto r = FolderReply({{1, "Inbox"}, {6, "Mine"}, {5, "Templates"}});
    auto t = std::make_unique<SmsFcdFolderTable>();
    ASSERT_TRUE(sms_fcd_folder_table_read(r.data(), r.size(), t.get()));
    ASSERT_EQ(t->count, 3);
    // The table keeps the order of the reply and does not sort by id: 1, 6, 5.
    EXPECT_EQ(t->ids[1], 6);
    EXPECT_EQ(Str(t->names[1]), u"Mine");
    // A cut last entry and an entry whose byte 0 is not 1 end the table.
    ASSERT_TRUE(sms_fcd_folder_table_read(r.data(), r.size() - 1, t.get()));
    EXPECT_EQ(t->count, 2);
    // This is byte 0 of the second entry. The third is still whole but is not reached, so one
    // folder is left.
    r[4 + SMS_MEM_FOLDER_SB_LENGTH] = 2;
    ASSERT_TRUE(sms_fcd_folder_table_read(r.data(), r.size(), t.get()));
    EXPECT_EQ(t->count, 1);
    r[2] = 1;
    EXPECT_FALSE(sms_fcd_folder_table_read(r.data(), r.size(), t.get()));
    // A failed reply also clears the count left by the previous read, so stale folders are not
    // listed.
    EXPECT_EQ(t->count, 0);

    struct Case { std::uint16_t kind; std::uint8_t id; bool listed; };
    // For kind 0x100 the rows mark both ends of the listed range: ids 6 and 25 are in, 5 and 26
    // are out. The other kinds are each shown to leave out a particular id.
    const Case cases[] = {{0x100, 5, false}, {0x100, 6, true},   {0x100, 25, true},  {0x100, 26, false},
                          {0x101, 6, false}, {0x106, 1, false},  {0x107, 2, false},  {0x107, 5, true},
                          {0x108, 3, false}, {0x108, 1, true},   {0x109, 5, false},  {0x109, 4, true}};
    for (const Case& c : cases) EXPECT_EQ(sms_fcd_kind_lists(c.kind, c.id), c.listed) << c.kind << " " << int(c.id);
    EXPECT_TRUE(sms_fcd_kind_is_folder_list(0x109));
    EXPECT_FALSE(sms_fcd_kind_is_folder_list(0x10A));
    EXPECT_FALSE(sms_fcd_kind_is_folder_list(0x001));
}

TEST(SmsFcdFuzzReplay, CutAtEveryLengthAndRandomBytes) {
    std::vector<std::vector<std::uint8_t>> seeds;
    for (std::uint8_t kind : {0x0F, 0x13, 0x21, 0x34, 0x23}) {
        // The kind goes in front of the reply as an extra byte, so a seed is one byte longer than
        // its body and the reply's own offsets are shifted by one.
        std::vector<std::uint8_t> s = {kind};
        std::vector<std::uint8_t> body;
        if (kind == 0x0F) body = HeaderReply().Party(sms_fcd_marked_address).Name(3, "Ann").bytes;
        if (kind == 0x13) body = FolderReply({{6, "A"}, {7, "B"}});
        if (kind == 0x21) body = {0, 0x21, 0, 0, 3, 0, 0, 1, 0, 2, 0, 3};
        if (kind == 0x34) body = SimReply(1, "Op");
        if (kind == 0x23) body = std::vector<std::uint8_t>(40, 0x23);
        s.insert(s.end(), body.begin(), body.end());
        seeds.push_back(s);
    }
    // A fixed start makes the run repeatable, so a failing input comes up again. The value carries
    // on across seeds and rounds, which gives each round different changes.
    std::uint32_t x = 12345;
    for (const auto& s : seeds) {
        // Covers every length from zero to the whole seed. Nothing is compared here or below: the
        // test passes if the calls return without a crash.
        for (std::size_t n = 0; n <= s.size(); ++n) sms_fcd_fuzz_one(s.data(), n);
        for (int k = 0; k < 200; ++k) {
            // Each round starts from a fresh copy, so changes do not pile up and the input stays
            // close to a well-formed reply.
            auto m = s;
            for (auto& b : m) {
                x = x * 1103515245u + 12345u;
                // The top byte decides whether to change this one, at 40 in 256 or about one byte
                // in six. The new value comes from bits 8 to 15, since the lowest bits of such a
                // generator repeat quickly.
                if ((x >> 24) < 40) b = static_cast<std::uint8_t>(x >> 8);
            }
            sms_fcd_fuzz_one(m.data(), m.size());
        }
    }
}

}  // namespace

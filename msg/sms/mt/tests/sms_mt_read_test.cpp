// The messages application's readers of outside input on their own: the
// new-message decision of indications 0x04 and 0x05, and the folder table
// and index list read from the memory server's stored data at their limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sms_mt.h"
#include "sms_mt_tpdu.h"

namespace sms_mt_read_test {
namespace {

using namespace smsmt_test;

// Turns a decision into its word, so that a failed EXPECT_STREQ prints "notify" or "class0"
// instead of a raw enumerator. A value outside the four gives "?", which matches no expected word
// and so fails the check.
const char* Name(SmsMtNew w) {
    switch (w) {
    case SmsMtNew::nothing: return "nothing";
    case SmsMtNew::notify: return "notify";
    case SmsMtNew::report: return "report";
    case SmsMtNew::class0: return "class0";
    }
    return "?";
}

// Runs the decision over exactly the bytes given, so a shortened indication is seen with its
// shortened length. The GSM table is installed before each call, which keeps the tests independent
// of their order. The caller passes `waiting` separately from the identifier byte in `ind`: true
// asks for the stricter rules of 0x05, false for those of 0x04.
SmsMtDecision Decide(const Bytes& ind, bool waiting) {
    UseGsmTable();
    return smsmt_new_message_decide(ind.data(), static_cast<std::uint32_t>(ind.size()), waiting);
}

// Class 0 (coding AND 0xD3 = 0x10, or AND 0xFB = 0xF0) is the class-0
// application's; any other coding goes to the notifier.
TEST(SmsMtDecision, ClassZeroCodingsAreLeftAlone) {
    // The first row meets the masks and the second just misses them. 0x18 AND 0xD3 is 0x10, and
    // 0xF4 AND 0xFB is 0xF0, so both are class 0; 0x11 AND 0xD3 stays 0x11, and 0xF1 AND 0xFB
    // stays 0xF1, so both go to the notifier.
    struct Case {
        std::uint8_t dcs;
        SmsMtNew what;
    } const cases[] = {
        {0x10, SmsMtNew::class0}, {0x18, SmsMtNew::class0}, {0xF4, SmsMtNew::class0}, {0xF0, SmsMtNew::class0},
        {0x11, SmsMtNew::notify}, {0xF1, SmsMtNew::notify}, {0x00, SmsMtNew::notify}, {0x12, SmsMtNew::notify},
    };
    for (const Case& c : cases) {
        DeliverFields d;
        d.dcs = c.dcs;
        const SmsMtDecision r = Decide(Indication(0x04, 0x0107, DeliverSubblock(d)), false);
        EXPECT_STREQ(Name(r.what), Name(c.what)) << std::hex << int(c.dcs);
        // The location has to be filled in for class 0 too, not only when the notifier is to be
        // told.
        EXPECT_EQ(r.location, 0x0107);
    }
}

// Indication 0x05: the originator must not be empty or a dialable number and
// the text neither missing nor one space, unless the PID is 0x5F.
TEST(SmsMtDecision, WaitingIndicationRules) {
    // The text rule is about exactly one space: two spaces count as a text. PID 0x5F lifts both
    // the originator and the text rule, so even a message with neither is notified.
    struct Case {
        const char* what;
        std::string originator, text;
        std::uint8_t pid;
        SmsMtNew result;
    } const cases[] = {
        {"international number", "+447700900123", "Hello", 0, SmsMtNew::nothing},
        {"national number", "0700900123", "Hello", 0, SmsMtNew::nothing},
        {"alphanumeric with a text", "Voicemail", "Hello", 0, SmsMtNew::notify},
        {"alphanumeric, one space", "Voicemail", " ", 0, SmsMtNew::nothing},
        {"alphanumeric, two spaces", "Voicemail", "  ", 0, SmsMtNew::notify},
        {"alphanumeric, no text", "Voicemail", "", 0, SmsMtNew::nothing},
        {"PID 0x5F, a number", "+447700900123", "Hello", 0x5F, SmsMtNew::notify},
        {"PID 0x5F, one space", "+447700900123", " ", 0x5F, SmsMtNew::notify},
        {"PID 0x5F, no originator", "", "", 0x5F, SmsMtNew::notify},
        {"no originator", "", "Hello", 0, SmsMtNew::nothing},
    };
    for (const Case& c : cases) {
        DeliverFields d;
        d.originator = c.originator;
        d.text = c.text;
        d.pid = c.pid;
        const Bytes sb = DeliverSubblock(d);
        EXPECT_STREQ(Name(Decide(Indication(0x05, 3, sb), true).what), Name(c.result)) << c.what;
        // The same sub-block under 0x04 is notified in every case, which shows that the originator
        // and text rules belong to 0x05 alone.
        EXPECT_STREQ(Name(Decide(Indication(0x04, 3, sb), false).what), "notify") << c.what << ": 0x04 checks none";
    }
}

// A plus counts only in front and needs something after it. The limit of 48 characters leaves that
// plus out: 48 digits pass with or without it, while 49 digits fail. The characters *, #, p and w
// are taken, but the letter a is not.
TEST(SmsMtDecision, DialableNumbers) {
    struct Case {
        std::u16string text;
        bool dialable;
    } const cases[] = {
        {u"+358401234", true}, {u"*31#123p4w5", true}, {u"", false}, {u"+", false}, {u"12a", false},
        {u"1+2", false}, {std::u16string(48, u'1'), true}, {std::u16string(49, u'1'), false},
        {u"+" + std::u16string(48, u'1'), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(smsmt_dialable(reinterpret_cast<const ucs2_char*>(c.text.c_str())), c.dialable)
            << std::string(c.text.begin(), c.text.end());
}

TEST(SmsMtDecision, SubblockKindsCountsAndParts) {
    DeliverFields two;
    two.parts = 2;
    two.text = "abc";
    SmsMtDecision r = Decide(Indication(0x04, 9, DeliverSubblock(two)), false);
    EXPECT_STREQ(Name(r.what), "notify");
    EXPECT_EQ(r.concatenated, 1);
    r = Decide(Indication(0x04, 9, DeliverSubblock(DeliverFields{})), false);
    EXPECT_EQ(r.concatenated, 0);
    EXPECT_STREQ(Name(Decide(Indication(0x04, 9, ReportSubblock(0, "+4412")), false).what), "report");
    // The last argument puts 2 in the count, and an indication that does not announce exactly one
    // sub-block leads to nothing, even though its message is a valid deliver.
    EXPECT_STREQ(Name(Decide(Indication(0x04, 9, DeliverSubblock(DeliverFields{}), 2), false).what), "nothing")
        << "two sub-blocks";
    // The first byte of a sub-block is its kind. Only that byte is changed here, so the differing
    // results for 2 and 4 come from the kind alone.
    Bytes other = DeliverSubblock(DeliverFields{});
    other[0] = 2;  // a submit
    EXPECT_STREQ(Name(Decide(Indication(0x04, 9, other), false).what), "nothing");
    other[0] = 4;
    EXPECT_STREQ(Name(Decide(Indication(0x04, 9, other), false).what), "notify");
    // A deliver whose length runs past the indication is not class 0.
    DeliverFields c0;
    c0.dcs = 0x10;
    Bytes cut = Indication(0x04, 9, DeliverSubblock(c0));
    // Four bytes are taken off the end while the sub-block keeps its stated length. Its coding
    // 0x10 must then not be used: under 0x04 the user is still told, while 0x05 needs the
    // originator and text and gives up.
    cut.resize(cut.size() - 4);
    EXPECT_STREQ(Name(Decide(cut, false).what), "notify");
    EXPECT_STREQ(Name(Decide(cut, true).what), "nothing") << "0x05 drops what it cannot parse";
    EXPECT_STREQ(Name(Decide(Bytes{0, 4, 2, 0, 0, 1, 0}, false).what), "nothing") << "no count byte";
}

// ---- The folder table and the index list ----

Bytes FolderAnswer(std::uint8_t count, std::size_t entries) {
    // Names in the answer's byte order (big-endian).
    Bytes b = {0, 0x13, 0, count};
    // `count` is what the answer claims and `entries` what it carries, so the two can be made to
    // disagree.
    for (std::size_t i = 0; i < entries; ++i) {
        Bytes e(88, 0);
        e[0] = 1;
        e[1] = 88;
        // Ids run on from 6, so the entry at position 24 has id 30 and the name "F24", the values
        // the limit test looks for.
        e[2] = static_cast<std::uint8_t>(6 + i);
        const std::string name = "F" + std::to_string(i);
        e[3] = static_cast<std::uint8_t>(name.size());
        // Each character takes two bytes, high byte first. The high byte stays zero from the fill,
        // which is enough for these ASCII names.
        for (std::size_t c = 0; c < name.size(); ++c) e[4 + 2 * c + 1] = static_cast<std::uint8_t>(name[c]);
        b.insert(b.end(), e.begin(), e.end());
    }
    return b;
}

TEST(SmsMtStoredData, FolderTableTakesAtMost25) {
    // One count at the limit and two above it. With 26 or 30 complete entries the read still
    // succeeds and keeps the first 25, so entry 24 is the last one in each case.
    for (std::size_t n : {25u, 26u, 30u}) {
        const Bytes a = FolderAnswer(static_cast<std::uint8_t>(n), n);
        SmsMtFolderTable t;
        ASSERT_TRUE(smsmt_folder_table_read(a.data(), static_cast<std::uint32_t>(a.size()), &t));
        EXPECT_EQ(t.count, 25) << n;
        EXPECT_EQ(t.ids[24], 30) << n;
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(t.names[24])), u"F24") << n;
    }
    const Bytes a = FolderAnswer(24, 24);
    SmsMtFolderTable t;
    ASSERT_TRUE(smsmt_folder_table_read(a.data(), static_cast<std::uint32_t>(a.size()), &t));
    EXPECT_EQ(t.count, 24);
    // A count beyond the entries sent: only those within the answer.
    const Bytes short_answer = FolderAnswer(5, 3);
    // The table still holds 24 entries from the read before, so a count of 3 also shows that a new
    // read replaces the old contents.
    ASSERT_TRUE(smsmt_folder_table_read(short_answer.data(), static_cast<std::uint32_t>(short_answer.size()), &t));
    EXPECT_EQ(t.count, 3);
    Bytes failed = FolderAnswer(1, 1);
    // Byte 2 is the status. A nonzero one makes the read fail and must also empty the table, which
    // held three folders until now; otherwise a caller could go on with old entries.
    failed[2] = 1;
    EXPECT_FALSE(smsmt_folder_table_read(failed.data(), static_cast<std::uint32_t>(failed.size()), &t));
    EXPECT_EQ(t.count, 0);
}

Bytes BrowseAnswer(std::uint16_t count, std::size_t indexes) {
    // The count goes low byte first but the indexes high byte first: 405 is written 0x95, 0x01 as
    // a count and 0x01, 0x95 as an index. A reader using one order for both would fail here.
    Bytes b = {0, 0x21, 0, 0, static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8)};
    for (std::size_t i = 0; i < indexes; ++i) {
        b.push_back(static_cast<std::uint8_t>((i + 1) >> 8));
        b.push_back(static_cast<std::uint8_t>(i + 1));
    }
    return b;
}

TEST(SmsMtStoredData, IndexListTakesAtMost405) {
    // `taken` is the smallest of the stated count, the indexes sent and 405. So 404 stated with
    // 406 sent gives 404, and 10 stated with 4 sent gives 4.
    struct Case {
        std::uint16_t count;
        std::size_t sent, taken;
    } const cases[] = {{405, 405, 405}, {406, 406, 405}, {404, 406, 404}, {10, 4, 4}, {0, 3, 0}};
    for (const Case& c : cases) {
        const Bytes a = BrowseAnswer(c.count, c.sent);
        SmsMtIndexList l;
        ASSERT_TRUE(smsmt_index_list_read(a.data(), static_cast<std::uint32_t>(a.size()), &l));
        EXPECT_EQ(l.count, c.taken) << c.count;
        // Indexes are numbered from 1, so the last one taken equals the number taken. The guard
        // keeps the empty list from being read at position -1.
        if (c.taken) EXPECT_EQ(l.indexes[c.taken - 1], c.taken) << c.count;
    }
    Bytes failed = BrowseAnswer(1, 1);
    failed[2] = 3;
    SmsMtIndexList l;
    EXPECT_FALSE(smsmt_index_list_read(failed.data(), static_cast<std::uint32_t>(failed.size()), &l));
}

// ---- Unique folder names ----

SmsMtFolderTable Table(const std::vector<Folder>& folders) {
    // The table is built through the real reader, so the names compared later are in the form the
    // application itself holds.
    const Bytes a = FoldersAnswer(folders);
    SmsMtFolderTable t;
    EXPECT_TRUE(smsmt_folder_table_read(a.data(), static_cast<std::uint32_t>(a.size()), &t));
    return t;
}

// `target` is the id of the folder being renamed, or 0 for a new one. The name is changed in place
// in the buffer, and at most 40 characters are copied in.
std::u16string Unique(const SmsMtFolderTable& t, std::uint8_t target, const std::u16string& name) {
    ucs2_char buffer[SMSMT_FOLDER_NAME_UNITS] = {};
    for (std::size_t i = 0; i < name.size() && i < 40; ++i) buffer[i] = name[i];
    smsmt_unique_folder_name(&t, target, buffer);
    return std::u16string(reinterpret_cast<const char16_t*>(buffer));
}

TEST(SmsMtFolderNames, MadeUnique) {
    const std::u16string forty(40, u'x');
    const std::u16string forty_2 = forty.substr(0, 39) + u"2";
    // Folders 9 and 10 hold forty x's, and 39 x's with a 2. A new name of forty x's clashes with
    // both, so the digit replaces the last character and becomes 3, leaving the length at 40.
    const SmsMtFolderTable t = Table({{2, u"Work"}, {6, u"Work"}, {7, u"Work2"}, {8, u"Home"}, {9, forty}, {10, forty_2}});
    EXPECT_EQ(Unique(t, 0, u"Work"), u"Work3");
    EXPECT_EQ(Unique(t, 0, u"Home"), u"Home2");
    EXPECT_EQ(Unique(t, 0, u"Inbox"), u"Inbox") << "only user folders count";
    EXPECT_EQ(Unique(t, 0, u"work"), u"work") << "an exact comparison";
    // Folder 2 is also named Work, yet the name is kept: neither the target's own entry nor folder
    // 2 counts as a clash.
    EXPECT_EQ(Unique(t, 6, u"Work"), u"Work") << "a folder renamed to its own name";
    EXPECT_EQ(Unique(t, 8, u"Work"), u"Work3");
    EXPECT_EQ(Unique(t, 0, forty), forty.substr(0, 39) + u"3") << "the digits over the end";
    EXPECT_EQ(Unique(t, 0, forty.substr(0, 39)), forty.substr(0, 39)) << "39 characters are no clash";
    // Every number taken up to 19: 20 is kept unchecked.
    std::vector<Folder> many = {{6, u"A"}};
    // Adds A2 to A19 under ids 7 to 24, next to A itself under 6. The lambda only widens the
    // decimal digits to UTF-16.
    for (std::uint8_t i = 2; i <= 19; ++i) many.push_back({static_cast<std::uint8_t>(5 + i), u"A" + [](std::string d) { return std::u16string(d.begin(), d.end()); }(std::to_string(i))});
    EXPECT_EQ(Unique(Table(many), 0, u"A"), u"A20");
}

}  // namespace
}  // namespace sms_mt_read_test

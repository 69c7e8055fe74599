// The use-details collectors: what each finds in a text, in which order,
// with its limits one step inside and outside, and the flush between parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/fatal.h"
#include "os_mem.h"
#include "udd_coll.h"

namespace udd_coll_test {
namespace {

using Text = std::u16string;
using Items = std::vector<Text>;

// Holds copies of the items, so the result stays valid after the collection is freed.
struct Found {
    Items items;
    bool cut = false;
};

// The scan needs a 0 unit at the end, which the iterator range of a u16string does not include.
std::vector<ucs2_char> Units(const Text& s) {
    std::vector<ucs2_char> u(s.begin(), s.end());
    u.push_back(0);
    return u;
}

// Scans the parts with a flush after each, as the owner does between the
// parts of a message; the collection, once freed, leaves no block behind.
Found Collect(std::uint32_t kind, const std::vector<Text>& parts) {
    // Taken before the collection exists; the count after the free must come back to exactly this
    // value.
    const std::size_t live = os_live_blocks_for_test().size();
    udd_attr_coll* coll = udd_coll_new(kind);
    EXPECT_NE(coll, nullptr);
    // EXPECT_NE only records a failure and goes on, so the null case has to return here.
    if (!coll) return {};
    EXPECT_TRUE(udd_coll_is_empty(coll));
    for (const Text& part : parts) {
        // The temporary vector lives until the end of this statement, so the text is valid only
        // during the scan. The collection must not need it afterwards, not even in the flush.
        udd_coll_scan(coll, Units(part).data());
        udd_coll_flush(coll);
    }
    Found found;
    // Stops at the first null item, so index UDD_MAX_ITEMS of a full collection must give null for
    // the loop to end after ten.
    for (std::uint32_t i = 0; const ucs2_char* item = udd_coll_item(coll, i); ++i)
        found.items.emplace_back(item, item + ucs2_strlen(item));
    EXPECT_LE(found.items.size(), UDD_MAX_ITEMS);
    EXPECT_EQ(udd_coll_is_empty(coll), found.items.empty());
    // Read before the free, since the flag belongs to the collection.
    found.cut = udd_coll_has_cut(coll);
    udd_coll_free(coll);
    EXPECT_EQ(os_live_blocks_for_test().size(), live) << "blocks left after the free";
    return found;
}

// A row that leaves out cut still checks it: the default demands that nothing was cut.
struct Case {
    const char* name;
    std::vector<Text> parts;
    Items want;
    bool cut = false;
};

// Each row gets a fresh collection, so no row depends on the one before. The trace adds the row's
// name to a failure, and the remaining rows still run.
void RunCases(std::uint32_t kind, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Found found = Collect(kind, c.parts);
        EXPECT_EQ(found.items, c.want);
        EXPECT_EQ(found.cut, c.cut);
    }
}

Text Repeat(char16_t c, std::size_t n) { return Text(n, c); }

// The digits count up and wrap after 9, so a string's start shows how much was dropped. Digits(49)
// is "1234..."; without its first digit it equals Digits(48, u'2'), and the last 48 of Digits(50)
// equal Digits(48, u'3').
Text Digits(std::size_t n, char16_t first = u'1') {
    Text s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char16_t>(u'0' + (first - u'0' + i) % 10);
    return s;
}

// The numbers 1000, 1001, ... written between words.
Text Numbers(int from, int to) {
    // Numbers(0, 2) gives "n 1000 n 1001 ". The letter is needed: a space alone groups digits, so
    // "1000 1001" would be read as the one number 10001001.
    Text s;
    for (int i = from; i < to; ++i) {
        std::string n = std::to_string(1000 + i);
        s += u"n " + Text(n.begin(), n.end()) + u" ";
    }
    return s;
}

// The items expected from Numbers with the same range; index i - from holds the number 1000 + i,
// which the replacement rows below rely on.
Items NumberItems(int from, int to) {
    Items out;
    for (int i = from; i < to; ++i) {
        std::string n = std::to_string(1000 + i);
        out.emplace_back(n.begin(), n.end());
    }
    return out;
}

// Space, '-', '.' and the no-break space join digits, while '/', ',' and letters end a run.
// "12/34,56" is therefore three runs of 2, each below the minimum of 3, and not one number of 6.
TEST(UddNumberColl, GroupsSeparatorsAndRuns) {
    RunCases(UDD_KIND_NUMBERS, {
        {"groups by space, '-', '.' and no-break space", {u"call 040 123-45.67\u00A089 now"}, {u"040123456789"}},
        {"a leading '+' kept", {u"+358 40 1234567"}, {u"+358401234567"}},
        {"star and hash", {u"code *#06# now"}, {u"*#06#"}},
        {"short runs across '/' and ',' give none", {u"12/34,56"}, {}},
        {"a run of 3 after them", {u"12/34,567"}, {u"567"}},
        {"2 characters are no number", {u"tel 12."}, {}},
        {"3 characters are one", {u"tel 123."}, {u"123"}},
        {"letters end a number", {u"123abc4567"}, {u"123", u"4567"}},
        {"the same number spaced and unspaced once", {u"040 123 4567 or 0401234567, 040-1234567"}, {u"0401234567"}},
        {"in the order found", {u"999 then 111 then 555"}, {u"999", u"111", u"555"}},
        {"no text", {u""}, {}},
    });
}

// A long number loses its front, not its end. In the last row the 49 digits shrink to the 48
// already stored, so no second item appears, yet the cut flag must still be set.
TEST(UddNumberColl, KeepsTheLast48Digits) {
    RunCases(UDD_KIND_NUMBERS, {
        {"48 digits whole", {Digits(48)}, {Digits(48)}, false},
        {"49 digits: the last 48, cut", {Digits(49)}, {Digits(48, u'2')}, true},
        {"50 digits: the last 48, cut", {Digits(50)}, {Digits(48, u'3')}, true},
        // The cut mark of a longer writing of a stored number.
        {"stored whole, then seen cut", {Digits(48, u'2') + u", " + Digits(49)}, {Digits(48, u'2')}, true},
    });
}

// Replacement needs three things at once: ten stored numbers, a new one in quotes, and a stored
// one marked as quoted. The rows take these away one at a time, and the new number takes the old
// one's index instead of moving to the end.
TEST(UddNumberColl, TenNumbersAndTheQuotedEleventh) {
    RunCases(UDD_KIND_NUMBERS, {
        {"10 stored", {Numbers(0, 10)}, NumberItems(0, 10)},
        {"the eleventh dropped", {Numbers(0, 11)}, NumberItems(0, 10)},
        {"a quoted eleventh without a quoted one stored: dropped", {Numbers(0, 10) + u"\"1010\""}, NumberItems(0, 10)},
        {"a quoted eleventh replaces the quoted one", {u"\"1000\" " + Numbers(1, 10) + u"\"1010\""},
         [] {
             // 1000 is the only quoted number, so index 0 is the one that changes.
             Items want = NumberItems(0, 10);
             want[0] = u"1010";
             return want;
         }()},
        {"it replaces the last of two quoted ones",
         {Numbers(0, 2) + u"\"1002\"" + Numbers(3, 6) + u"\"- 1006\"" + Numbers(7, 10) + u"\" 1010\""},
         [] {
             // 1002 and 1006 are quoted, at indexes 2 and 6, and the later one gives way. Its "-
             // and the space before 1010 also show that separators between the quotation mark and
             // the first digit do not end the quote.
             Items want = NumberItems(0, 10);
             want[6] = u"1010";
             return want;
         }()},
        {"an unquoted eleventh does not replace", {u"\"1000\" " + Numbers(1, 10) + u"n 1010"}, NumberItems(0, 10)},
        {"a letter after the quotation mark: not quoted", {u"\"1000\" " + Numbers(1, 10) + u"\"x1010\""},
         NumberItems(0, 10)},
        {"a quoted repeat marks the stored number", {Numbers(0, 10) + u"\"1003\" \"1010\""},
         [] {
             // The second 1003 is not stored again, but its quotation mark passes to the stored
             // one at index 3, which 1010 then replaces.
             Items want = NumberItems(0, 10);
             want[3] = u"1010";
             return want;
         }()},
        {"the quote ends with the number", {u"\"1000\" " + Numbers(1, 10) + u"\"1011\" 1010"},
         [] {
             // 1011 takes index 0. The 1010 after it has no quotation mark of its own and is
             // dropped, even though a quoted number is stored.
             Items want = NumberItems(0, 10);
             want[0] = u"1011";
             return want;
         }()},
    });
}

TEST(UddEmailColl, Addresses) {
    RunCases(UDD_KIND_EMAILS, {
        {"capitals and a final full stop", {u"Write to A@B.COM."}, {u"a@b.com"}},
        {"one character each side", {u"a@b"}, {u"a@b"}},
        {"ends in '@'", {u"a@ b"}, {}},
        {"starts with '@'", {u"@b"}, {}},
        {"'@' then only a full stop", {u"a@."}, {}},
        {"'#' ends one, the next character starts a scan", {u"a@b.com#x@y.z"}, {u"a@b.com", u"x@y.z"}},
        {"a second '@' ends one", {u"a@b@c.d"}, {u"a@b"}},
        {"after another character none", {u"x#a@b.c"}, {}},
        {"separators around", {u"(a@b.c),[d@e.f];\"g@h.i\"\na@k.l\u00A0m@n.o"},
         {u"a@b.c", u"d@e.f", u"g@h.i", u"a@k.l", u"m@n.o"}},
        {"a word ended by a separator", {u"mail:x-y_z.1@host-2.example"}, {u"x-y_z.1@host-2.example"}},
        {"the same address once", {u"a@b.c and A@B.C, a@b.c."}, {u"a@b.c"}},
    });
}

// The local part has its own limit: 58 characters with "@b" make 60, which would fit the whole
// length, and are still refused. Cutting works on the domain: 57 + 1 + 3 = 61 loses one character,
// and "a@" keeps 58 of its 70 domain characters.
TEST(UddEmailColl, LocalPartAndLengthLimits) {
    RunCases(UDD_KIND_EMAILS, {
        {"a local part of 57", {Repeat(u'a', 57) + u"@b"}, {Repeat(u'a', 57) + u"@b"}},
        {"a local part of 58", {Repeat(u'a', 58) + u"@b"}, {}},
        {"60 characters whole", {Repeat(u'a', 57) + u"@bc"}, {Repeat(u'a', 57) + u"@bc"}, false},
        {"61 characters: the first 60, cut", {Repeat(u'a', 57) + u"@bcd"}, {Repeat(u'a', 57) + u"@bc"}, true},
        {"a long domain", {u"a@" + Repeat(u'b', 70)}, {u"a@" + Repeat(u'b', 58)}, true},
    });
}

// Addresses(0, 2, u'x') gives "a@x b@x "; the local part is a single letter, so the range must
// stay within 0 to 26.
Text Addresses(int from, int to, char16_t domain) {
    Text s;
    for (int i = from; i < to; ++i) s += static_cast<char16_t>(u'a' + i) + Text(u"@") + domain + u" ";
    return s;
}

Items AddressItems(int from, int to, char16_t domain) {
    Items out;
    for (int i = from; i < to; ++i) out.push_back(static_cast<char16_t>(u'a' + i) + Text(u"@") + domain);
    return out;
}

TEST(UddEmailColl, TenAddresses) {
    RunCases(UDD_KIND_EMAILS, {
        {"10 stored", {Addresses(0, 10, u'x')}, AddressItems(0, 10, u'x')},
        {"the eleventh dropped", {Addresses(0, 11, u'x')}, AddressItems(0, 10, u'x')},
    });
}

TEST(UddWebColl, Addresses) {
    RunCases(UDD_KIND_WEB, {
        {"lower case up to the first '/', a final full stop removed", {u"see WWW.X.Y/AbC."}, {u"www.x.y/AbC"}},
        {"the scheme lower-cased", {u"HTTP://X.Y/Z"}, {u"http://x.y/Z"}},
        {"the secure prefix", {u"https://x.y"}, {u"https://x.y"}},
        {"wap", {u"wap.x.y"}, {u"wap.x.y"}},
        {"another scheme", {u"ftp://x.y"}, {}},
        {"after '('", {u"(www.x.y)"}, {}},
        {"after a letter", {u"awww.x.y"}, {}},
        {"a line feed without a space before", {u"line\nwww.x.y"}, {}},
        {"a line feed and a space before", {u"line\n www.x.y"}, {u"www.x.y"}},
        {"a word first", {u"hello www.x.y"}, {u"www.x.y"}},
        {"8 characters without a prefix", {u"hhhhhhhhwww.x.y"}, {}},
        {"separators end one", {u"www.a.b;www.c.d{www.e.f}\u00A0www.g.h"}, {u"www.a.b", u"www.c.d", u"www.e.f", u"www.g.h"}},
        {"a character outside the web set", {u"www.x\"y www.z.w"}, {u"www.z.w"}},
        {"web characters kept", {u"http://x.y/a?b=c&d=%20#e"}, {u"http://x.y/a?b=c&d=%20#e"}},
        {"the prefix alone", {u"www. http:// x"}, {}},
        {"the same address once", {u"www.x.y WWW.X.Y www.x.y."}, {u"www.x.y"}},
    });
}

TEST(UddWebColl, LengthLimit) {
    const Text head = u"www.x.y/";
    const Text whole = head + Repeat(u'a', UDD_WEB_MAX - head.size());
    RunCases(UDD_KIND_WEB, {
        {"256 characters whole", {whole}, {whole}, false},
        {"257 characters: cut before the last '/'", {whole + u"b"}, {u"www.x.y"}, true},
        {"cut before the last of several '/'", {head + u"c/" + Repeat(u'a', 300)}, {head + u"c"}, true},
        {"too long without '/': nothing", {u"www." + Repeat(u'a', 300) + u" www.q.r"}, {u"www.q.r"}, false},
        {"the rest after the cut is skipped", {whole + u"b.c www.q.r"}, {u"www.x.y", u"www.q.r"}, true},
        // Ends at a '/' with more behind it: the first 256 kept, still cut.
        {"256 characters then '/'", {whole + u"/more"}, {whole}, true},
    });
}

TEST(UddWebColl, TenAddressesThenFull) {
    Text text;
    Items want;
    for (int i = 0; i < 11; ++i) {
        Text a = u"www." + Text(1, static_cast<char16_t>(u'a' + i)) + u".b";
        text += a + u" ";
        if (i < 10) want.push_back(a);
    }
    RunCases(UDD_KIND_WEB, {
        {"10 stored, the eleventh dropped", {text}, want},
        {"nothing after the tenth, across flushes", {text, u"www.z.z"}, want},
    });
}

// Characters never join across a flush.
TEST(UddColl, NoItemAcrossAFlush) {
    struct FlushCase {
        std::uint32_t kind;
        std::vector<Text> parts;
        Items want;
    };
    // Each pair would give another result if joined: "12" and "3" would be the number 123, "ww"
    // and "w.x.y" a web address. In the last row the flush helps instead, as '(' directly before
    // the prefix would block it.
    const FlushCase cases[] = {
        {UDD_KIND_NUMBERS, {u"123", u"456"}, {u"123", u"456"}},
        {UDD_KIND_NUMBERS, {u"12", u"3"}, {}},
        {UDD_KIND_EMAILS, {u"a@b", u".com"}, {u"a@b"}},
        {UDD_KIND_EMAILS, {u"a", u"@b"}, {}},
        {UDD_KIND_EMAILS, {u"a@", u"b"}, {}},
        {UDD_KIND_WEB, {u"www.x", u".y"}, {u"www.x"}},
        {UDD_KIND_WEB, {u"ww", u"w.x.y"}, {}},
        {UDD_KIND_WEB, {u"(", u"www.x.y"}, {u"www.x.y"}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const FlushCase& c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i);
        EXPECT_EQ(Collect(c.kind, c.parts).items, c.want);
    }
}

// The quotation flag does not outlive a flush: a quoted eleventh number in
// the next part is not taken for quoted.
TEST(UddNumberColl, QuotesEndAtAFlush) {
    // The first part fills the collection, has 1000 marked as quoted and ends in an open quotation
    // mark. If that mark outlived the flush, 1010 would replace 1000 at index 0.
    const Found found = Collect(UDD_KIND_NUMBERS, {u"\"1000\" " + Numbers(1, 10) + u"\"", u"1010"});
    EXPECT_EQ(found.items, NumberItems(0, 10));
}

TEST(UddColl, UnknownKindIsReportedAndDoesNothing) {
    // Compared as a difference, because earlier tests in the same program may have raised the
    // count.
    const unsigned long before = host::assert_report_count();
    EXPECT_EQ(udd_coll_new(3), nullptr);
    EXPECT_EQ(host::assert_report_count(), before + 1);
    const ucs2_char text[] = {'1', '2', '3', 0};
    // The remaining calls pass a null collection, which each of them must accept without effect.
    udd_coll_scan(nullptr, text);
    udd_coll_flush(nullptr);
    EXPECT_TRUE(udd_coll_is_empty(nullptr));
    EXPECT_FALSE(udd_coll_has_cut(nullptr));
    EXPECT_EQ(udd_coll_item(nullptr, 0), nullptr);
    udd_coll_free(nullptr);
}

TEST(UddColl, WebPrefixesInOrder) {
    // A prefix added to the table needs its entry here at the same index.
    const Text want[] = {u"http://", u"https://", u"www.", u"wap."};
    for (int i = 0; i < UDD_WEB_PREFIX_COUNT; ++i) {
        const ucs2_char* p = udd_web_prefixes[i];
        EXPECT_EQ(Text(p, p + ucs2_strlen(p)), want[i]);
    }
}

}  // namespace
}  // namespace udd_coll_test

// The SMS history text collector: parts collected under their reference in
// any order, the placeholder of missing parts, refused parts, late parts of
// dropped messages, and what rendering keeps and drops.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "os_mem.h"
#include "sms_history.h"
#include "text.h"

namespace sms_history_test {

namespace {

// A language record (16-bit units) holding only the texts given.
std::vector<std::uint8_t> TextRecord(std::uint8_t language, const std::map<std::uint16_t, std::u16string>& texts) {
    // Lays out a 16-byte header, one length byte for each text and then the characters of all
    // texts in a row. A text has no offset of its own: its place follows from the lengths before
    // it.
    constexpr std::size_t count = 3062;  // texts of a language record without the extension flag
    std::vector<std::uint8_t> lengths(count, 0), data;
    // Slot 0 belongs to id TEXT_COMMON_COUNT, so lower ids must not be passed. The length counts
    // characters, not bytes, and has to fit one byte.
    for (const auto& [id, text] : texts) lengths[id - TEXT_COMMON_COUNT] = static_cast<std::uint8_t>(text.size());
    // The map runs in rising id order, which is the order of the length bytes. Data in another
    // order would give the texts each other's characters.
    for (const auto& [id, text] : texts)
        for (char16_t c : text) {
            data.push_back(static_cast<std::uint8_t>(c));
            data.push_back(static_cast<std::uint8_t>(c >> 8));
        }
    std::vector<std::uint8_t> r(16, 0);
    r[0] = language;
    r[12] = 0x80;  // 16-bit units, no compression
    r.insert(r.end(), lengths.begin(), lengths.end());
    r.insert(r.end(), data.begin(), data.end());
    // Taken once everything is appended, then put low byte first into bytes 4 to 7. For the
    // fixture's texts of 1, 2 and 5 characters it is 16 + 3062 + 16 = 3094, or 0x0C16, stored as
    // 16 0C 00 00.
    const auto size = static_cast<std::uint32_t>(r.size());
    for (int i = 0; i < 4; ++i) r[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    return r;
}

// Puts a record with three short texts in place of the real ones, so the tests can spell out
// prefixes and placeholder exactly. The record and its pointer table are members because the text
// module is given pointers to them until TearDown takes them back.
class SmsHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        record_ = TextRecord(35, {{SMS_HISTORY_TEXT_PREFIX_1, u">"},
                                  {SMS_HISTORY_TEXT_PREFIX_2, u"<<"},
                                  {SMS_HISTORY_TEXT_MISSING, u"[...]"}});
        records_[0] = record_.data();
        // Text records and language are global, so the language is kept here and put back in
        // TearDown for other tests.
        language_ = text_current_language;
        text_current_language = 35;
        text_records_use_for_test(records_, 1);
        // The argument is an option, not the starting value of the flag: the bit stays clear until
        // a rendering really drops an entry.
        history_ = sms_history_new(SMS_HISTORY_DROPPED);
        ASSERT_NE(history_, nullptr);
    }
    void TearDown() override {
        sms_history_free(history_);
        text_records_use_for_test(nullptr, 0);
        text_current_language = language_;
    }

    // A text block as the history takes it.
    static ucs2_char* T(const std::u16string& s) {
        // One character more than the text, for the terminator. Add passes the block on and does
        // not free it, not even after a refusal.
        auto* t = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>(2 * (s.size() + 1))));
        for (std::size_t i = 0; i < s.size(); ++i) t[i] = s[i];
        t[s.size()] = 0;
        return t;
    }
    int Add(std::uint16_t reference, std::uint8_t direction, std::uint8_t part, std::uint8_t parts,
            const std::u16string& text, std::uint8_t* entry_parts = nullptr) {
        return sms_history_add(history_, reference, direction, part, parts, T(text), entry_parts);
    }
    // `max` includes the terminator, so 8 gives at most 7 characters. Rendering also changes the
    // history, since entries it does not reach are removed; the order of Render and Add calls in a
    // test therefore matters.
    std::u16string Render(std::size_t max = 4000) {
        // The filler and the one extra element make a write past the room visible.
        std::vector<ucs2_char> out(max + 1, 0xBEEF);
        EXPECT_TRUE(sms_history_render(history_, out.data(), max));
        EXPECT_EQ(out[max], 0xBEEF);  // nothing past the buffer's `max` characters
        return std::u16string(out.begin(), out.begin() + ucs2_strlen(out.data()));
    }
    std::size_t Entries() const {
        std::size_t n = 0;
        for (const SmsHistoryEntry* e = history_->head; e; e = e->next) ++n;
        return n;
    }

    std::vector<std::uint8_t> record_;
    const std::uint8_t* records_[1] = {};
    std::uint8_t language_ = 0;
    SmsHistory* history_ = nullptr;
};

// The part count reported back is that of the entry. A gap is a run of missing parts, so the lone
// second part has one gap and the first part closes it.
TEST_F(SmsHistoryTest, SecondPartBeforeTheFirstShowsThePlaceholderUntilTheFirstJoins) {
    std::uint8_t parts = 0;
    EXPECT_EQ(Add(5, 1, 2, 2, u"world", &parts), SMS_HISTORY_NEW);
    EXPECT_EQ(parts, 2);
    EXPECT_EQ(history_->head->gaps, 1);
    EXPECT_EQ(Render(), u">[...]world");
    EXPECT_EQ(Add(5, 1, 1, 2, u"hello ", &parts), SMS_HISTORY_JOINED);
    EXPECT_EQ(parts, 2);
    EXPECT_EQ(Entries(), 1u);
    EXPECT_EQ(history_->head->gaps, 0);
    // 6 characters of "hello " and 5 of "world"; the prefix is not counted.
    EXPECT_EQ(history_->head->length, 11);
    EXPECT_EQ(Render(), u">hello world");
}

TEST_F(SmsHistoryTest, PlaceholderStandsOncePerRunOfMissingParts) {
    EXPECT_EQ(Add(1, 2, 2, 3, u"B"), SMS_HISTORY_NEW);  // parts 1 and 3 missing: two gaps
    EXPECT_EQ(history_->head->gaps, 2);
    EXPECT_EQ(Add(2, 0, 4, 4, u"D"), SMS_HISTORY_NEW);  // parts 1 to 3 missing: one gap
    EXPECT_EQ(history_->head->gaps, 1);
    EXPECT_EQ(Add(0, 1, 1, 1, u"single"), SMS_HISTORY_NEW);
    // Newest entry first. Direction 1 gets ">", direction 2 gets "<<" and direction 0 no prefix.
    EXPECT_EQ(Render(), u">single\n[...]D\n<<[...]B[...]");
}

TEST_F(SmsHistoryTest, PartsWithoutAFreeSlotOfTheirEntryAreRefused) {
    ASSERT_EQ(Add(9, 1, 1, 3, u"one"), SMS_HISTORY_NEW);
    std::uint8_t parts = 0;
    const struct {
        const char* name;
        std::uint16_t reference;
        std::uint8_t part, parts;
        int want;
    } cases[] = {
        {"the slot already filled", 9, 1, 3, SMS_HISTORY_REFUSED},
        {"another part count", 9, 2, 2, SMS_HISTORY_REFUSED},
        {"a part above the entry's count", 9, 4, 3, SMS_HISTORY_REFUSED},
        {"part 0 of the entry", 9, 0, 3, SMS_HISTORY_REFUSED},
        {"the last slot", 9, 3, 3, SMS_HISTORY_JOINED},
        {"part 0 of a new message", 10, 0, 2, SMS_HISTORY_REFUSED},
        {"a part above a new message's count", 11, 3, 2, SMS_HISTORY_REFUSED},
        {"a single message of no parts", 0, 1, 0, SMS_HISTORY_REFUSED},
    };
    // The cases share one history and build on each other: the refusals for reference 9 must leave
    // slot 3 free for the part that joins it later.
    for (const auto& c : cases) EXPECT_EQ(Add(c.reference, 1, c.part, c.parts, u"x", &parts), c.want) << c.name;
    // The refused parts of references 10, 11 and 0 left no empty entry behind.
    EXPECT_EQ(Entries(), 1u);
    EXPECT_EQ(Render(), u">one[...]x");
    // Messages of reference 0 never join: each is an entry of its own.
    EXPECT_EQ(Add(0, 1, 1, 1, u"a"), SMS_HISTORY_NEW);
    EXPECT_EQ(Add(0, 1, 1, 1, u"b"), SMS_HISTORY_NEW);
    EXPECT_EQ(Entries(), 3u);
}

TEST_F(SmsHistoryTest, RenderingCutsAtTheRoomLeftAndDropsWhatDidNotStart) {
    // "world" first: 6 characters with its line end; the older "hello"
    // starts while 6 + 1 (the shortest prefix) is below the room.
    auto fill = [&] {
        // Added first and therefore rendered last, which makes "hello" the one that runs out of
        // room.
        Add(0, 0, 1, 1, u"hello");
        Add(0, 0, 1, 1, u"world");
    };
    fill();
    EXPECT_EQ(Render(8), u"world\nh");  // 7 characters and the terminator
    EXPECT_EQ(Entries(), 2u);
    // An entry cut short still counts as rendered, so it stays and nothing is reported as dropped.
    EXPECT_EQ(history_->flags & SMS_HISTORY_DROPPED, 0);
    sms_history_free(history_);
    history_ = sms_history_new(SMS_HISTORY_DROPPED);
    fill();
    // After "world" and its line end 6 + 1 = 7 is no longer below the room of 7, so "hello" does
    // not start and is removed.
    EXPECT_EQ(Render(7), u"world");  // the final line end goes
    EXPECT_EQ(Entries(), 1u);
    EXPECT_EQ(history_->flags & SMS_HISTORY_DROPPED, SMS_HISTORY_DROPPED);
}

TEST_F(SmsHistoryTest, LatePartOfADroppedMessageIsRefused) {
    ASSERT_EQ(Add(7, 1, 1, 2, u"old"), SMS_HISTORY_NEW);
    ASSERT_EQ(Add(0, 1, 1, 1, u"newer"), SMS_HISTORY_NEW);
    // ">newer" and the terminator fill the 7, so the unfinished message 7 is dropped and its
    // reference remembered.
    EXPECT_EQ(Render(7), u">newer");
    ASSERT_EQ(Entries(), 1u);
    // Without the memory of dropped references this would start a new entry holding only the
    // second half.
    EXPECT_EQ(Add(7, 1, 2, 2, u"late"), SMS_HISTORY_REFUSED);
    EXPECT_EQ(Add(8, 1, 2, 2, u"other"), SMS_HISTORY_NEW);  // a reference never dropped
}

TEST_F(SmsHistoryTest, RingRemembersTheLastTenDroppedReferences) {
    // References 1 to 11 dropped one after the other: the ring of ten
    // forgets the first.
    for (std::uint16_t r = 1; r <= 11; ++r) {
        ASSERT_EQ(Add(r, 1, 1, 2, u"a"), SMS_HISTORY_NEW);
        // A room of 1 holds just the terminator, so the entry cannot start and is dropped at once.
        EXPECT_EQ(Render(1), u"");
        ASSERT_EQ(Entries(), 0u);
    }
    // Reference 1 was pushed out by the eleventh, so its late part passes for a new message; 2 to
    // 11 are still known.
    EXPECT_EQ(Add(1, 1, 2, 2, u"b"), SMS_HISTORY_NEW);
    EXPECT_EQ(Add(2, 1, 2, 2, u"b"), SMS_HISTORY_REFUSED);
    EXPECT_EQ(Add(11, 1, 2, 2, u"b"), SMS_HISTORY_REFUSED);
}

TEST_F(SmsHistoryTest, SixtyMessagesRenderFiftyAndFreeTheRest) {
    for (int i = 0; i < 60; ++i) {
        const std::string s = "m" + std::to_string(i);
        ASSERT_EQ(Add(static_cast<std::uint16_t>(100 + i), 2, 1, 1, std::u16string(s.begin(), s.end())),
                  SMS_HISTORY_NEW);
    }
    const std::u16string out = Render();
    // Starts at 1 because the last line has no line end.
    std::size_t lines = 1;
    for (char16_t c : out) lines += c == u'\n';
    // The number of messages is the limit here, not the room: fifty lines of six characters are
    // far below 4000.
    EXPECT_EQ(lines, SMS_HISTORY_RENDER_MAX);
    EXPECT_EQ(out.substr(0, 6), u"<<m59\n");
    EXPECT_EQ(out.substr(out.size() - 5), u"<<m10");
    EXPECT_EQ(Entries(), 50u);
    EXPECT_EQ(history_->flags & SMS_HISTORY_DROPPED, SMS_HISTORY_DROPPED);
    EXPECT_EQ(Render(), out);  // the fifty kept render again alike
}

TEST_F(SmsHistoryTest, DroppingWithoutTheOptionLeavesTheFlagClear) {
    sms_history_free(history_);
    // Replaces the fixture's history, which had to be freed first; TearDown frees this one.
    history_ = sms_history_new(0);
    // 51 is one more than a rendering keeps, so one entry is dropped without the flag being set.
    for (int i = 0; i < 51; ++i) Add(0, 1, 1, 1, u"x");
    Render();
    EXPECT_EQ(Entries(), 50u);
    EXPECT_EQ(history_->flags, 0);
}

}  // namespace

}  // namespace sms_history_test

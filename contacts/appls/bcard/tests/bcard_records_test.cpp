// The business card's record helpers: whether an entry holds more than a
// name and one number, the pruning to the name and the first number, and
// the list's title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bcard.h"
#include "kmf_params.h"
#include "pb_entry.h"
#include "pb_field.h"
#include "pb_protocol.h"

namespace bcard_records_test {

struct Field {
    std::uint8_t type;
    std::u16string text;
};
const std::vector<Field> kAnn = {{PB_FT_NAME, u"Ann"}, {PB_FT_NUMBER, u"0301234"}};

kmf_sb_node* Seq(const std::vector<Field>& fields) {
    kmf_sb_node* seq = kmf_sb_seq_new();
    std::uint8_t id = 1;
    for (const Field& f : fields)
        kmf_sb_seq_append(seq, PbCard_TextSb(f.type, id++, reinterpret_cast<const ucs2_char*>(f.text.c_str()),
                                              static_cast<std::uint32_t>(f.text.size()), 0));
    return seq;
}

TEST(BcardRecords, MoreThanNameAndNumberAndPruning) {
    struct Case {
        std::vector<Field> fields;
        bool more;
        std::vector<std::uint8_t> kept;
    };
    const Case cases[] = {
        {{}, false, {}},
        {{{PB_FT_NUMBER, u"1"}}, false, {PB_FT_NUMBER}},
        {kAnn, false, {PB_FT_NAME, PB_FT_NUMBER}},
        {{{PB_FT_NAME, u"A"}, {PB_FT_NUMBER, u"1"}, {PB_FT_NUMBER, u"2"}}, true, {PB_FT_NAME, PB_FT_NUMBER}},
        {{{PB_FT_NAME, u"A"}, {9, u"x"}}, true, {PB_FT_NAME}},
        {{{10, u"x"}, {PB_FT_NUMBER, u"1"}}, true, {PB_FT_NUMBER}},
        {{{44, u"x"}}, true, {}},
        {{{8, u"x"}, {PB_FT_NAME, u"A"}, {PB_FT_NAME, u"B"}}, true, {PB_FT_NAME}},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i++);
        kmf_sb_node* seq = Seq(c.fields);
        EXPECT_EQ(bcard_has_more(seq), c.more);
        bcard_prune(seq);
        std::vector<std::uint8_t> kept;
        for (kmf_sb_node* f = kmf_sb_seq_first(seq); f; f = f->next) kept.push_back(kmf_sb_id(f));
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(kmf_sb_bytes(seq)[PB_REC_COUNT], c.kept.size());
        kmf_sb_seq_free(seq);
    }
}

TEST(BcardRecords, TitleIsTheNameElseTheFirstNumber) {
    ucs2_char out[BCARD_NAME_UNITS];
    kmf_sb_node* seq = Seq({{PB_FT_NUMBER, u"0401"}, {PB_FT_NAME, u"Ann"}});
    bcard_entry_title(seq, out);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out)), u"Ann");
    kmf_sb_seq_free(seq);
    seq = Seq({{PB_FT_NUMBER, u"0401"}, {PB_FT_NUMBER, u"0402"}});
    bcard_entry_title(seq, out);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out)), u"0401");
    kmf_sb_seq_free(seq);
    seq = Seq({{8, u"x"}});
    bcard_entry_title(seq, out);
    EXPECT_EQ(out[0], 0);
    kmf_sb_seq_free(seq);
}

}  // namespace bcard_records_test

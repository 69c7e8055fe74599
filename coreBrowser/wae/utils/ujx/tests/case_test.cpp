// Case transformation of UCS-2 text: the Part's table of examples, capitals
// at word starts, and every mapping the tables make checked against the C
// library's own case mapping.
#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>

#include "browser_test_support.h"
#include "rzx_string.h"
#include "ucs2_transformation_ujx.h"

namespace {

using bt::P;
using bt::S;
using bt::U;

using BrowserCase = bt::BrowserTest;

// Runs the transformation on a heap copy, because it writes into the string it is given, and
// checks that the pointer comes back unchanged.
std::string Transformed(const char* text, RZ_Status_t (*transform)(RZ_Ucs2**), RZ_Status_t* status = nullptr) {
    RZ_Ucs2* s = RZ_Str_Strdup(P(U(text)));
    RZ_Ucs2* before = s;
    const RZ_Status_t st = transform(&s);
    EXPECT_EQ(s, before) << "in place";
    if (status) *status = st;
    std::string out = S(s);
    RZ_Str_Delete(s);
    return out;
}

TEST_F(BrowserCase, Strings) {
    EXPECT_EQ(Transformed("straße", RZ_Ucs2_ToUpperString), "STRAßE");
    EXPECT_EQ(Transformed("İ K Å", RZ_Ucs2_ToLowerString), "i k å");
    EXPECT_EQ(Transformed("ā Ā ĺ", RZ_Ucs2_ToUpperString), "Ā Ā Ĺ");
    EXPECT_EQ(Transformed("Ĺ", RZ_Ucs2_ToLowerString), "ĺ");
    // A digit does not belong to a word here, so the s after the 1 counts as a word start.
    EXPECT_EQ(Transformed("hello wORLD 1st", RZ_Ucs2_CapitalizeString), "Hello World 1St");
    EXPECT_EQ(Transformed("αβγ абв", RZ_Ucs2_ToUpperString), "αβγ абв") << "Greek and Cyrillic stay";
    EXPECT_EQ(Transformed("ｗｉｄｅ", RZ_Ucs2_ToUpperString), "ＷＩＤＥ");
    RZ_Status_t status = 0;
    // An empty text is reported as a failure, though the string itself stays as it was.
    EXPECT_EQ(Transformed("", RZ_Ucs2_ToUpperString, &status), "");
    EXPECT_EQ(status, RZ_STAT_FAILURE);
    EXPECT_EQ(Transformed("a", RZ_Ucs2_ToUpperString, &status), "A");
    EXPECT_EQ(status, RZ_STAT_SUCCESS);
    std::u16string tooLong(32768, u'a');
    // The text belongs to the test's own string and is not freed here; the call must refuse its
    // 32768 characters and leave them unchanged.
    RZ_Ucs2* s = const_cast<RZ_Ucs2*>(P(tooLong));
    EXPECT_EQ(RZ_Ucs2_ToUpperString(&s), RZ_STAT_FAILURE);
    EXPECT_EQ(tooLong[0], u'a');
}

TEST_F(BrowserCase, EngineCountsAndLimits) {
    const std::u16string text = U("Hello World");
    RZ_Ucs2 out[32];
    int capacity = 32;
    // The four letters ello and the four letters orld change. The capacity goes in as the room in
    // out and comes back as the 11 characters written.
    EXPECT_EQ(RZ_Case_TransformUpper(P(text), out, 100, &capacity), 8) << "characters that changed";
    EXPECT_EQ(capacity, 11);
    EXPECT_EQ(S(out), "HELLO WORLD");
    capacity = 5;
    EXPECT_EQ(RZ_Case_TransformLower(P(text), out, 100, &capacity), -1) << "no room";
    // Set again before the next call, since the calls use the same variable for input and output.
    capacity = 32;
    // The limit of 3 takes only Hel, where just the H changes, and the result is still terminated.
    EXPECT_EQ(RZ_Case_TransformLower(P(text), out, 3, &capacity), 1);
    EXPECT_EQ(S(out), "hel");
    EXPECT_EQ(RZ_Case_Transform(nullptr, out, 1, &capacity, RZ_CASE_UPPER), -2);
    EXPECT_EQ(RZ_Case_CountUpper(P(text), 100), 3) << "H, W and the space need no change";
    // The counts are of characters already in the wanted case: 11 less H and W.
    EXPECT_EQ(RZ_Case_CountLower(P(text), 100), 9);
    EXPECT_EQ(RZ_Case_CountCapitalized(P(text), 100), 11);
    EXPECT_EQ(RZ_Case_Count(nullptr, 1, RZ_CASE_LOWER), -2);
    EXPECT_TRUE(RZ_Case_IsInCase('a', RZ_CASE_CASED, 0));
    EXPECT_FALSE(RZ_Case_IsInCase('1', RZ_CASE_CASED, 0));
    // For a case value such as 9 a character counts as being in case, and the transformation gives
    // it back unchanged.
    EXPECT_TRUE(RZ_Case_IsInCase('a', 9, 0));
    EXPECT_EQ(RZ_Case_TransformChar('a', 9, 0), 'a');
}

// Checks one direction only: a character for which the tables have no partner is passed over, even
// if the library would map it.
TEST_F(BrowserCase, EveryMappingIsTheLibraryCaseMapping) {
    // In the plain C locale the library would not map letters beyond ASCII, so the comparison
    // needs this one.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    int mapped = 0;
    // The counter is 32 bits wide because a 16-bit one would wrap at 0xFFFF and the loop would not
    // end.
    for (RZ_Uint32 c = 0; c <= 0xFFFF; ++c) {
        RZ_Ucs2 partner = 0;
        if (RZ_Case_ToUpperChar(static_cast<RZ_Ucs2>(c), &partner)) {
            EXPECT_EQ(partner, static_cast<RZ_Ucs2>(std::towupper(c))) << std::hex << c;
            ++mapped;
        }
        if (RZ_Case_ToLowerChar(static_cast<RZ_Ucs2>(c), &partner)) {
            EXPECT_EQ(partner, static_cast<RZ_Ucs2>(std::towlower(c))) << std::hex << c;
            ++mapped;
        }
    }
    // The locale is process-wide, so it is put back for the tests that follow.
    std::setlocale(LC_CTYPE, "C");
    // Without this floor, empty tables would pass, as the loop would then compare nothing.
    EXPECT_GT(mapped, 700);
}

}  // namespace

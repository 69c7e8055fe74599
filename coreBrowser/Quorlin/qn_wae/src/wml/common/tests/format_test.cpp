// Input format masks: which masks are well formed, and which values a mask
// accepts, finished or partial, with each emptyok setting; the classes of
// the format codes; neither string is touched.
#include <gtest/gtest.h>

#include <string>

#include "browser_test_support.h"
#include "rz_wml_format.h"

namespace format_test {

namespace {

TEST(WmlFormat, WellFormedMasks) {
    struct Case {
        const char* mask;
        bool wellFormed;
    };
    // A count or star must belong to the last code: N2N is well formed, 2N3N and N*NN are not. A
    // count is one digit from 1 to 9, so 0N and 12N fail. A backslash makes the next character a
    // literal, so \*N is a star followed by one digit, but a backslash at the very end has nothing
    // to escape.
    const Case cases[] = {
        {"", true},         {"NNN", true},      {"3N", true},       {"*N", true},      {"A*a", true},
        {"N2N", true},      {"\\(NNN\\)", true}, {"NN\\-NN", true}, {"\\*N", true},    {"\\\\", true},
        {"\\9", true},      {"AaNnXxMm", true}, {"9m", true},
        {"NN*", false},     {"2N3N", false},    {"0N", false},      {"**N", false},    {"NQ", false},
        {"2*N", false},     {"12N", false},     {"*2N", false},     {"N*NN", false},   {"N\\", false},
        {"*\\N", false},    {"3", false},       {"*", false},       {"N N", false},    {"nN*n\\", false},
    };
    for (const Case& c : cases) {
        const std::u16string mask = bt::U(c.mask);
        EXPECT_EQ(RZ_Wml_IsValidFormat(bt::P(mask)) != 0, c.wellFormed) << c.mask;
    }
    // No mask counts as well formed, just like the empty one.
    EXPECT_TRUE(RZ_Wml_IsValidFormat(nullptr));
}

// One value tried against one mask, with the result expected for every public id.
struct ValueCase {
    const char* mask;  // null: no mask at all
    const char* value;
    // 0 leaves an empty value to the mask: NNN refuses it, *N takes it. 1 accepts it even under
    // NNN. 2 refuses it even under *N, and a partial check does not lift that.
    RZ_Uint32 emptyOk;
    // A partial value may stop early but must fit so far: under NNN, "12" passes and "12a" does
    // not.
    bool partial;
    bool accepted;
};

// Runs each case for decks of every public id (WML 1.0 and 1.1 refuse an
// overlong value early, the others in the walk: the result is the same) and
// checks that neither string changed.
void RunValueCases(const ValueCase* cases, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const ValueCase& c = cases[i];
        const std::u16string mask = c.mask ? bt::U(c.mask) : std::u16string();
        const std::u16string value = bt::U(c.value);
        for (RZ_Uint32 publicId : {0u, 2u, 4u, 9u}) {
            // The calls get fresh copies, so the originals stay untouched for the comparison
            // afterwards and a change made in one round cannot reach the next.
            std::u16string maskCopy = mask, valueCopy = value;
            // Keeps a missing mask apart from an empty one: the first goes in as a null pointer,
            // the second as an empty string.
            const RZ_Ucs2* maskArg = c.mask ? bt::P(maskCopy) : nullptr;
            EXPECT_EQ(RZ_Wml_ValidateInput(bt::P(valueCopy), maskArg, c.emptyOk, c.partial, publicId) != 0,
                      c.accepted)
                << (c.mask ? c.mask : "<no mask>") << " / \"" << c.value << "\" emptyok " << c.emptyOk
                << (c.partial ? " partial" : "") << " public id " << publicId;
            EXPECT_EQ(maskCopy, mask);
            EXPECT_EQ(valueCopy, value);
        }
    }
}

TEST(WmlFormat, ValuesUnderMasks) {
    // A count is an upper limit, not an exact number: 3N takes one to three digits. In N2N the
    // first digit is required and up to two more may follow, so "1" and "123" pass and "1234"
    // fails. Literals must match exactly, so "[123)" fails under \(NNN\), while "(12" passes only
    // as a partial value.
    const ValueCase cases[] = {
        {"NNN", "123", 0, false, true},
        {"NNN", "12", 0, false, false},
        {"NNN", "12", 0, true, true},
        {"NNN", "1234", 0, false, false},
        {"NNN", "1234", 0, true, false},
        {"NNN", "12a", 0, false, false},
        {"NNN", "12a", 0, true, false},
        {"NNN", "", 0, false, false},
        {"NNN", "", 1, false, true},
        {"NNN", "", 2, true, false},
        {"3N", "1", 0, false, true},
        {"3N", "12", 0, false, true},
        {"3N", "123", 0, false, true},
        {"3N", "1234", 0, false, false},
        {"3N", "1a", 0, false, false},
        {"3N", "", 0, false, false},
        {"*N", "", 0, false, true},
        {"*N", "", 1, false, true},
        {"*N", "", 2, false, false},
        {"*N", "0815", 0, false, true},
        {"*N", "08x", 0, false, false},
        {"A*a", "Hello", 0, false, true},
        {"A*a", "H", 0, false, true},
        {"A*a", "hello", 0, false, false},
        {"A*a", "H3", 0, false, false},
        {"\\(NNN\\)", "(123)", 0, false, true},
        {"\\(NNN\\)", "[123)", 0, false, false},
        {"\\(NNN\\)", "(12", 0, true, true},
        {"\\(NNN\\)", "(12", 0, false, false},
        {"\\(NNN\\)", "(1234)", 0, false, false},
        {"\\a", "a", 0, false, true},
        {"\\a", "A", 0, false, false},
        {"NN\\-NN", "12-34", 0, false, true},
        {"N2N", "1", 0, false, true},
        {"N2N", "12", 0, false, true},
        {"N2N", "123", 0, false, true},
        {"N2N", "1234", 0, false, false},
        {"N*N", "1", 0, false, true},
        // Without a mask only emptyok counts.
        {nullptr, "", 0, false, true},
        {nullptr, "", 2, false, false},
        {nullptr, "", 1, false, true},
        {nullptr, "anything", 2, false, true},
        {"", "", 2, false, false},
        {"", "x y", 0, false, true},
    };
    RunValueCases(cases, std::size(cases));
}

TEST(WmlFormat, IllFormedMasksAcceptEveryValue) {
    // Each of these is refused by IsValidFormat, and such a mask then restricts nothing: letters,
    // spaces and ten characters pass under a mask that looks like one or two digits.
    const char* const masks[] = {"NN*", "2N3N", "0N", "**N", "NQ", "N\\"};
    const char* const values[] = {"", "1", "12", "abc", "x y", "!!!!!!!!!!"};
    for (const char* mask : masks) {
        for (const char* value : values) {
            // Goes through RunValueCases as an array of one, so each pair is also tried with every
            // public id.
            const ValueCase c{mask, value, 0, false, true};
            RunValueCases(&c, 1);
        }
    }
    // emptyok 2 still refuses the empty value before the mask is looked at.
    const ValueCase refused{"NN*", "", 2, false, false};
    RunValueCases(&refused, 1);
}

TEST(WmlFormat, ClassesOfTheFormatCodes) {
    // Masks of a single code show one class at a time. A and a differ only in the case they
    // refuse; U+02B0 has neither case and passes both. N takes digits of other scripts too, n adds
    // symbols but no letters, X and x add digits to one case. M and m take blanks, tab and
    // carriage return, but not the other control characters tried. The escapes are UTF-8: bytes CA
    // B0 carry the bits 01010 110000, which is 2B0.
    const ValueCase cases[] = {
        {"A", "Q", 0, false, true},
        {"A", "1", 0, false, false},
        {"A", "-", 0, false, true},
        {"A", "\xCA\xB0", 0, false, true},  // U+02B0, a modifier letter
        {"A", "q", 0, false, false},
        {"A", " ", 0, false, false},
        {"a", "q", 0, false, true},
        {"a", "Q", 0, false, false},
        {"a", "\xCA\xB0", 0, false, true},
        {"a", "$", 0, false, true},
        {"N", "7", 0, false, true},
        {"N", "\xD9\xA3", 0, false, true},  // U+0663, an Arabic-Indic digit
        {"N", "+", 0, false, false},
        {"n", "q", 0, false, false},
        {"n", "Q", 0, false, false},
        {"n", "5", 0, false, true},
        {"n", "+", 0, false, true},
        {"X", "Q", 0, false, true},
        {"X", "5", 0, false, true},
        {"X", "q", 0, false, false},
        {"x", "q", 0, false, true},
        {"x", "5", 0, false, true},
        {"x", "Q", 0, false, false},
        {"M", " ", 0, false, true},
        {"M", "\t", 0, false, true},
        {"M", "\r", 0, false, true},
        {"M", "Q", 0, false, true},
        {"M", "\x01", 0, false, false},
        {"M", "\x08", 0, false, false},
        {"M", "\x0E", 0, false, false},
        {"M", "\x1B", 0, false, false},
        {"M", "\x1F", 0, false, false},
        {"m", " ", 0, false, true},
        {"m", "\x1B", 0, false, false},
        {"*M", "two words", 0, false, true},
        {"*m", "a\x01", 0, false, false},
    };
    RunValueCases(cases, std::size(cases));
}

}  // namespace

}  // namespace format_test

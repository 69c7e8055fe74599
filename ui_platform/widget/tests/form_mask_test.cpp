// Input formats: masks made into the view's template and the kinds of the
// positions, what each position allows, and masks from any page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form_mask.h"

namespace form_mask_test {

namespace {

// A mask in the page's letters: A a N X x M m * \ n become the codes.
std::u16string Codes(const std::string& letters) {
    // Turns readable test letters into format units, so that "N\\-" becomes the digit code,
    // FORM_ESCAPE and a plain dash.
    std::u16string out;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const char c = letters[i];
        // The place in this string is the offset from FORM_UPPER_LETTER: A gives 0, a gives 1, N
        // gives 2. The order of the letters has to match the order of the codes.
        const std::string codes = "AaNXxMm*\\n";
        const auto at = codes.find(c);
        // Tested before the lookup, because the backslash is in the string too. The character
        // after it is copied unconverted; a backslash at the very end falls through to the lookup.
        if (c == '\\' && i + 1 < letters.size()) {
            out += FORM_ESCAPE;
            out += static_cast<char16_t>(letters[++i]);
        } else if (at != std::string::npos) {
            out += static_cast<char16_t>(FORM_UPPER_LETTER + at);
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

// Owns the two buffers that the mask points into. A copy's mask would still point into the buffers
// of the original, so the object is used where it is made.
struct Parsed {
    std::vector<char16_t> units, kinds;
    FormMask mask{};
    // Two more units than the format has: one for the leading 0 and one for the 0 that ends the
    // template.
    explicit Parsed(const std::u16string& form) : units(form.size() + 2), kinds(form.size() + 2) {
        mask.template_units = units.data();
        mask.kinds = kinds.data();
        form_mask_parse(form.data(), form.size(), &mask);
    }
    // The template between the leading 0 and the end: P a position, R a
    // repeat, others the fixed characters.
    std::string Template() const {
        std::string t;
        // Starts at 1 to pass the leading 0, and last_entry is included. For an empty format the
        // loop does not run.
        for (int i = 1; i <= mask.last_entry; ++i) {
            const char16_t u = units[static_cast<std::size_t>(i)];
            t += u == FORM_TEMPLATE_POSITION ? 'P' : u == FORM_TEMPLATE_REPEAT ? 'R' : static_cast<char>(u);
        }
        return t;
    }
};

TEST(FormMask, TemplatesAndPositions) {
    struct Case {
        const char* name;
        std::u16string form;
        std::string template_text;
        int positions;
    };
    // A fixed character takes a template entry but no position: the phone number has eight entries
    // and seven positions. A repeat and the unit after it share one entry and one position.
    const Case cases[] = {
        {"a phone number with a fixed dash", Codes("NNN\\-NNNN"), "PPP-PPPP", 7},
        {"upper then lower letter", Codes("Aa"), "PP", 2},
        {"any number of lower-first characters", Codes("*m"), "R", 1},
        {"an escape with nothing after it is dropped", Codes("N") + static_cast<char16_t>(FORM_ESCAPE), "P", 1},
        {"a repeat with nothing after it is dropped", Codes("N") + static_cast<char16_t>(FORM_REPEAT), "P", 1},
        {"other units are fixed characters", u"Q" + Codes("N"), "QP", 1},
        {"an empty format", u"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed p(c.form);
        EXPECT_EQ(p.Template(), c.template_text);
        EXPECT_EQ(p.mask.positions, c.positions);
        // last_kind is an index, so an empty format gives -1.
        EXPECT_EQ(p.mask.last_kind, c.positions - 1);
        EXPECT_EQ(p.units[static_cast<std::size_t>(p.mask.last_entry + 1)], 0);
    }
    // A long mask is cut at the view's count.
    const Parsed p(std::u16string(300, FORM_DIGIT));
    // 300 digits are more than the view holds. Since a digit is one entry and one position, both
    // counts stop at the same number.
    EXPECT_EQ(p.mask.entries, FORM_MAX_ENTRIES);
    EXPECT_EQ(p.mask.positions, FORM_MAX_ENTRIES);
}

TEST(FormMask, WhatEachPositionAllows) {
    struct Case {
        const char* name;
        std::string letters;
        int p;
        std::uint8_t kept_before;
        FormPosition want;
        std::uint8_t kept_after;
    };
    // Positions count from 0, and one past the end uses the last kind. "*m" at 6 therefore gives
    // group 4, but the repeat also sets the kept flag, so the result is upper although m alone
    // asks for lower. "Aa" at 5 gives what a gives and leaves the flag at 0.
    const Case cases[] = {
        {"N: digits", "NNN\\-NNNN", 4, 0, {1, 1, FORM_TABLE_NUMERIC}, 0},
        {"A: upper letters", "Aa", 0, 0, {3, 1, FORM_TABLE_LETTERS}, 0},
        {"a: lower letters", "Aa", 1, 0, {3, 0, FORM_TABLE_LETTERS}, 0},
        {"x: lower characters", "x", 0, 0, {2, 0, FORM_TABLE_ANY}, 0},
        {"X: upper characters", "X", 0, 0, {2, 1, FORM_TABLE_ANY}, 0},
        {"n: digits or symbols", "n", 0, 0, {5, 1, FORM_TABLE_NUMERIC}, 0},
        {"m: lower first", "*m", 0, 0, {4, 0, FORM_TABLE_ANY}, 0},
        {"M: upper first", "M", 0, 0, {4, 1, FORM_TABLE_ANY}, 0},
        {"m with the case kept keeps it", "*m", 0, 1, {4, 1, FORM_TABLE_ANY}, 1},
        {"past a repeating mask the case is kept", "*m", 6, 0, {4, 1, FORM_TABLE_ANY}, 1},
        {"past a plain mask the last position", "Aa", 5, 0, {3, 0, FORM_TABLE_LETTERS}, 0},
        {"no positions: group 0, any table", "", 0, 0, {0, 1, FORM_TABLE_ANY}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed p(Codes(c.letters));
        // The flag is read and written through the pointer, so a copy is passed and checked
        // afterwards.
        std::uint8_t kept = c.kept_before;
        // The starting group 9 is expected by no case, so the group in the result has to come from
        // the mask.
        const FormPosition r = form_position(p.mask, c.p, &kept, 9, 1);
        EXPECT_EQ(r.group, c.want.group);
        EXPECT_EQ(r.upper, c.want.upper);
        EXPECT_EQ(r.table, c.want.table);
        EXPECT_EQ(kept, c.kept_after);
    }
    // A repeat of a unit that is no code keeps the group and selects no
    // table.
    const Parsed odd(std::u16string{static_cast<char16_t>(FORM_REPEAT), u'Z'});
    std::uint8_t kept = 0;
    const FormPosition r = form_position(odd.mask, 0, &kept, 3, 0);
    EXPECT_EQ(r.group, 3);
    EXPECT_EQ(r.table, FORM_TABLE_NONE);
}

}  // namespace

}  // namespace form_mask_test

// A TextBox's text as MIDP asks for it, without the phone's editor (the box
// is never shown): the maximum size at and beyond the editor's capacity, the
// constraints' character rules, invalid constraints, contents cut by a
// smaller maximum or emptied by new constraints, insert and delete at and
// beyond the ends, the array checks of setChars and getChars, and the
// library's phonebook command for numbers and addresses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_natives_support.h"

namespace tbx_text_handler_test {

namespace {

// The probe prints one line per case, "name: result". check turns a RuntimeException into its
// class name without the package, so a refused argument is a result like any other and the
// following cases still run. An Error is not caught there and ends the whole run. Each case makes
// its own box, so no text, size or constraint carries over to the next one. "insert overflows"
// catches its exception itself, because it has to show that the refused insert left "abc" in
// place. A new case needs its line in the expected list at the same position.
const char kProbe[] = R"(
import javax.microedition.lcdui.*;

public class TbxProbe {
    interface Case { String run(); }

    static void check(String name, Case c) {
        String out;
        try {
            out = c.run();
        } catch (RuntimeException e) {
            String n = e.getClass().getName();
            out = n.substring(n.lastIndexOf('.') + 1);
        }
        System.out.println(name + ": " + out);
    }

    static TextBox box(String text, int max, int constraints) {
        return new TextBox(null, text, max, constraints);
    }

    static void run() {
        check("max 5 holds 5", new Case() { public String run() { return box("12345", 5, TextField.ANY).getString(); } });
        check("max 5 refuses 6", new Case() { public String run() { return box("123456", 5, TextField.ANY).getString(); } });
        check("max 0", new Case() { public String run() { return "" + box("", 0, TextField.ANY).getMaxSize(); } });
        check("max 1", new Case() { public String run() { return "" + box("", 1, TextField.ANY).getMaxSize(); } });
        check("max 900", new Case() { public String run() { return "" + box("", 900, TextField.ANY).getMaxSize(); } });
        check("max 901", new Case() { public String run() { return "" + box("", 901, TextField.ANY).getMaxSize(); } });
        check("null text", new Case() { public String run() { return "[" + box(null, 4, TextField.ANY).getString() + "]"; } });
        check("constraints 4", new Case() { public String run() { return "" + box("", 4, TextField.URL).getConstraints(); } });
        check("constraints 5", new Case() { public String run() { return "" + box("", 4, 5).getConstraints(); } });
        check("constraints 0x20000", new Case() { public String run() { return "" + box("", 4, 0x20000).getConstraints(); } });
        check("numeric -12", new Case() { public String run() { return box("-12", 4, TextField.NUMERIC).getString(); } });
        check("numeric 1-2", new Case() { public String run() { return box("1-2", 4, TextField.NUMERIC).getString(); } });
        check("numeric 1a", new Case() { public String run() { return box("1a", 4, TextField.NUMERIC).getString(); } });
        check("phone +4*#", new Case() { public String run() { return box("+4*#", 4, TextField.PHONENUMBER).getString(); } });
        check("phone 1a", new Case() { public String run() { return box("1a", 4, TextField.PHONENUMBER).getString(); } });
        check("password numeric 12", new Case() { public String run() {
            return box("12", 4, TextField.PASSWORD | TextField.NUMERIC).getString(); } });
        check("setMaxSize cuts", new Case() { public String run() {
            TextBox b = box("12345", 5, TextField.ANY);
            int n = b.setMaxSize(3);
            return n + " " + b.getString() + " " + b.size(); } });
        check("setConstraints empties", new Case() { public String run() {
            TextBox b = box("abc", 5, TextField.ANY);
            b.setConstraints(TextField.NUMERIC);
            return "[" + b.getString() + "] " + b.getConstraints(); } });
        check("setConstraints keeps", new Case() { public String run() {
            TextBox b = box("123", 5, TextField.ANY);
            b.setConstraints(TextField.NUMERIC);
            return b.getString(); } });
        check("insert before start", new Case() { public String run() {
            TextBox b = box("bc", 5, TextField.ANY);
            b.insert("a", -3);
            return b.getString(); } });
        check("insert past end", new Case() { public String run() {
            TextBox b = box("ab", 5, TextField.ANY);
            b.insert("c", 99);
            return b.getString(); } });
        check("insert fills", new Case() { public String run() {
            TextBox b = box("abc", 5, TextField.ANY);
            b.insert("de", 3);
            return b.getString(); } });
        check("insert overflows", new Case() { public String run() {
            TextBox b = box("abc", 5, TextField.ANY);
            try {
                b.insert("def", 3);
            } catch (IllegalArgumentException e) {
                return "refused, " + b.getString();
            }
            return b.getString(); } });
        check("insert chars range", new Case() { public String run() {
            TextBox b = box("", 5, TextField.ANY);
            b.insert(new char[] {'x', 'y'}, 1, 2, 0);
            return b.getString(); } });
        check("insert null", new Case() { public String run() {
            box("", 5, TextField.ANY).insert((String) null, 0);
            return "inserted"; } });
        check("delete middle", new Case() { public String run() {
            TextBox b = box("abcde", 5, TextField.ANY);
            b.delete(1, 3);
            return b.getString(); } });
        check("delete to the end", new Case() { public String run() {
            TextBox b = box("abcde", 5, TextField.ANY);
            b.delete(2, 3);
            return b.getString(); } });
        check("delete past the end", new Case() { public String run() {
            box("abcde", 5, TextField.ANY).delete(2, 4);
            return "deleted"; } });
        check("delete the minus", new Case() { public String run() {
            TextBox b = box("-12", 5, TextField.NUMERIC);
            b.delete(0, 1);
            return b.getString(); } });
        check("setChars null", new Case() { public String run() {
            TextBox b = box("abc", 5, TextField.ANY);
            b.setChars(null, 7, 9);
            return "[" + b.getString() + "]"; } });
        check("setChars range", new Case() { public String run() {
            TextBox b = box("", 5, TextField.ANY);
            b.setChars(new char[] {'a', 'b', 'c'}, 1, 3);
            return b.getString(); } });
        check("getChars short", new Case() { public String run() {
            return "" + box("abc", 5, TextField.ANY).getChars(new char[2]); } });
        check("getChars", new Case() { public String run() {
            char[] out = new char[4];
            int n = box("abc", 5, TextField.ANY).getChars(out);
            return n + " " + new String(out, 0, n); } });
        check("caret after set", new Case() { public String run() {
            TextBox b = box("", 5, TextField.ANY);
            b.setString("abcd");
            b.delete(0, 2);
            return "" + b.getCaretPosition(); } });
    }
}
)";

// The cases come in pairs around a limit, so that a rule is seen to hold on one side and to end on
// the other. Five characters fit a maximum of 5 and six do not; constraint 4 (URL) is taken and 5
// is refused; a minus is accepted at the start of a number but not inside it. 0x20000 is the bit
// above PASSWORD (0x10000) and is refused, while PASSWORD together with NUMERIC is accepted for
// "12". A phone number may hold +, * and #, but no letter.
TEST(TbxTextHandler, TheTextFollowsMidpRulesForSizesConstraintsAndRanges) {
    // The compile needs no phone, so it is done before one starts. On failure the path is empty
    // and the test stops here, as there would be no TbxProbe class to run.
    const std::string classes = ui_test::CompileJava({{"TbxProbe", kProbe}});
    ASSERT_FALSE(classes.empty());
    // A maximum of 901 is lowered to 900, not refused, but 0 is refused. Insert positions are
    // clamped: -3 acts as 0 and 99 as the end. Ranges of delete are not: in "abcde", 2 + 3 = 5
    // just reaches the end, and 2 + 4 = 6 throws. The array ranges are checked likewise: offset 1
    // with length 2 needs three elements where two exist. A null array empties the box, whatever
    // offset and length (7 and 9) come with it. The caret result of 2 fits a caret behind "abcd",
    // at 4, moved back by the two deleted characters.
    const std::vector<std::string> expected = {
        "max 5 holds 5: 12345",
        "max 5 refuses 6: IllegalArgumentException",
        "max 0: IllegalArgumentException",
        "max 1: 1",
        "max 900: 900",
        "max 901: 900",
        "null text: []",
        "constraints 4: 4",
        "constraints 5: IllegalArgumentException",
        "constraints 0x20000: IllegalArgumentException",
        "numeric -12: -12",
        "numeric 1-2: IllegalArgumentException",
        "numeric 1a: IllegalArgumentException",
        "phone +4*#: +4*#",
        "phone 1a: IllegalArgumentException",
        "password numeric 12: 12",
        "setMaxSize cuts: 3 123 3",
        "setConstraints empties: [] 2",
        "setConstraints keeps: 123",
        "insert before start: abc",
        "insert past end: abc",
        "insert fills: abcde",
        "insert overflows: refused, abc",
        "insert chars range: ArrayIndexOutOfBoundsException",
        "insert null: NullPointerException",
        "delete middle: ae",
        "delete to the end: ab",
        "delete past the end: StringIndexOutOfBoundsException",
        "delete the minus: 12",
        "setChars null: []",
        "setChars range: ArrayIndexOutOfBoundsException",
        "getChars short: ArrayIndexOutOfBoundsException",
        "getChars: 3 abc",
        "caret after set: 2",
    };
    // The lambda holds classes and expected by reference. This is sound because RunOnPhone runs
    // the body before it returns, while both are still in scope.
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        // RunStatic adds the CLDC and UI natives to the VM itself, so the probe can use the lcdui
        // classes without an installed suite or a running MIDlet.
        const ui_test::JavaRun r = ui_test::RunStatic(classes, "TbxProbe", "run", "()V");
        // Checked apart from the lines, since an Error that escapes check could come after the
        // last expected line. It does not stop the test, so the comparison below still shows how
        // far the probe got.
        EXPECT_TRUE(r.finished()) << r;
        // The whole list is compared, so a missing, additional or reordered case fails as well as
        // a wrong result. The streamed run adds the full console and any uncaught exception, which
        // tells at which case the probe stopped.
        EXPECT_EQ(r.lines, expected) << r;
    }), 0);
}

}  // namespace

}  // namespace tbx_text_handler_test

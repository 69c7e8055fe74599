// A MIDlet's Form on a booted phone, met the way a user meets it: opened
// from the PC as a descriptor file, keys through the keyboard server. Its
// commands reach the Java widget as soft key labels (the most important on
// the left, "Options" on the right when there are more than two), scrolling
// the long form with the down key sends the scroll number, the options
// screen lists the other commands and fires the chosen one; the Java zone
// of the scrolled form equals the golden picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "golden.h"
#include "java_phone_harness.h"
#include "java_suite_support.h"
#include "pmm_test_folder.h"
#include "textbox_natives.h"
#include "wgt_java.h"

namespace java_screen_boot_test {

namespace {

using java_test::JavaPhone;

constexpr std::uint16_t kLeftSoftKey = 0xE003;
constexpr std::uint16_t kRightSoftKey = 0xE004;
constexpr std::uint16_t kDownKey = 0xE008;
constexpr std::uint16_t kSelectKey = 0xE00C;
constexpr std::uint16_t kAcceptKey = kRightSoftKey;  // in the editor: accept the text

const char kMidlet[] =
    "import javax.microedition.lcdui.*;\n"
    "public class ScreenBoot extends javax.microedition.midlet.MIDlet implements CommandListener {\n"
    " private Form form;\n"
    " protected void startApp() {\n"
    "  if (form != null) return;\n"
    "  form = new Form(\"Rows\");\n"
    "  for (int i = 0; i < 16; i++) form.append(\"Row \" + i + \" of the form\");\n"
    "  form.addCommand(new Command(\"Quit\", Command.EXIT, 3));\n"
    "  form.addCommand(new Command(\"Open\", Command.OK, 1));\n"
    "  form.addCommand(new Command(\"Next\", Command.SCREEN, 2));\n"
    "  form.setCommandListener(this);\n"
    "  Display.getDisplay(this).setCurrent(form);\n"
    "  System.out.println(\"form shown \" + form.isShown());\n"
    " }\n"
    " public void commandAction(Command c, Displayable d) {\n"
    "  System.out.println(\"command \" + c.getLabel() + \" \" + (d == form) + \" \" + form.isShown());\n"
    "  if (c.getCommandType() == Command.EXIT) notifyDestroyed();\n"
    " }\n"
    " protected void pauseApp() {}\n"
    " protected void destroyApp(boolean u) {}\n"
    "}\n";

// The label the widget last reported for a soft key (the phone's labels: 0
// left, 2 right).
std::u16string Label(const JavaPhone& phone, OocWord index) {
    std::u16string label;
    for (const JavaPhone::Note& n : phone.Notes())
        if (n.code == JAVA_NOTE_SOFT_KEY && n.value == index) label = n.text;
    return label;
}

// The scroll numbers the widget reported, in order.
std::vector<std::int32_t> ScrollNumbers(const JavaPhone& phone) {
    std::vector<std::int32_t> out;
    for (const JavaPhone::Note& n : phone.Notes())
        if (n.code == JAVA_NOTE_VALUE) out.push_back(static_cast<std::int32_t>(n.value));
    return out;
}

TEST(JavaScreenBoot, AFormsCommandsAndScrollingReachTheWidget) {
    PmmTestFolder folder;
    const java_test::SuiteFiles suite =
        java_test::MakeSuite(folder.path + "/screen", "ScreenBoot", kMidlet, false, {}, "screen_boot");
    if (HasFailure()) return;
    JavaPhone::RunPhone([&](JavaPhone& phone) {
        java_test::RemoveMirror(suite.jad);
        ASSERT_TRUE(phone.OpenFromPc(suite.jad));
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("form shown true"); }, "the form shown"));

        // Three commands: the most important on the left soft key, the
        // options on the right.
        ASSERT_TRUE(phone.Until([&] { return Label(phone, 0) == u"Open" && Label(phone, 2) == u"Options"; },
                                "the form's soft key labels"));
        // The long form at its top.
        ASSERT_TRUE(phone.Until([&] { return !ScrollNumbers(phone).empty(); }, "the first scroll number"));
        EXPECT_EQ(ScrollNumbers(phone).back(), 0);

        // The down key scrolls a line at a time up to the end (100); each
        // press waits for its number.
        for (int i = 0; i < 60 && ScrollNumbers(phone).back() != 100; ++i) {
            const std::size_t seen = ScrollNumbers(phone).size();
            phone.Key(kDownKey);
            ASSERT_TRUE(phone.Until([&] { return ScrollNumbers(phone).size() > seen; }, "the next scroll number"));
        }
        const std::vector<std::int32_t> numbers = ScrollNumbers(phone);
        ASSERT_EQ(numbers.back(), 100);
        EXPECT_GT(numbers.size(), 3u) << "the form scrolls in steps";
        for (std::size_t i = 1; i < numbers.size(); ++i) EXPECT_GT(numbers[i], numbers[i - 1]);
        EXPECT_TRUE(golden::MatchesGolden("screen_boot_form_end", phone.JavaArea()));

        // Options: Select and Back on the soft keys; down to the second
        // option (Quit, after Next) and select fires it on the form, shown
        // again first; the MIDlet ends.
        phone.Key(kRightSoftKey);
        ASSERT_TRUE(phone.Until([&] { return Label(phone, 0) == u"Select" && Label(phone, 2) == u"Back"; },
                                "the options' soft key labels"));
        phone.Key(kDownKey);
        phone.Key(kLeftSoftKey);
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("command Quit true true"); }, "Quit chosen"));
        EXPECT_EQ(phone.Out().find("command Next"), std::string::npos) << phone.Out();
        EXPECT_TRUE(phone.WaitEnded());
        EXPECT_TRUE(phone.Close());
    });
    java_test::RemoveMirror(suite.jad);
}

// A TextField of a form is edited in the phone's own editor: select opens it
// with the field's label as its prompt, the digits typed become the field's
// text and the form's listener hears the change.
const char kFieldMidlet[] =
    "import javax.microedition.lcdui.*;\n"
    "public class FieldBoot extends javax.microedition.midlet.MIDlet implements ItemStateListener {\n"
    " private Form form;\n"
    " private TextField field;\n"
    " protected void startApp() {\n"
    "  if (form != null) return;\n"
    "  form = new Form(\"Call\");\n"
    "  field = new TextField(\"Number\", \"\", 8, TextField.NUMERIC);\n"
    "  form.append(field);\n"
    "  form.append(new StringItem(\"Note\", \"Type a number\"));\n"
    "  form.setItemStateListener(this);\n"
    "  Display.getDisplay(this).setCurrent(form);\n"
    "  System.out.println(\"field form shown\");\n"
    " }\n"
    " public void itemStateChanged(Item item) {\n"
    "  System.out.println(\"field \" + field.getString() + \" \" + (item == field) + \" \" + form.isShown());\n"
    "  if (field.getString().equals(\"42\")) notifyDestroyed();\n"
    " }\n"
    " protected void pauseApp() {}\n"
    " protected void destroyApp(boolean u) {}\n"
    "}\n";

TEST(JavaScreenBoot, ATextFieldIsEditedInThePhonesEditorAndTheFormHearsIt) {
    PmmTestFolder folder;
    const java_test::SuiteFiles suite =
        java_test::MakeSuite(folder.path + "/field", "FieldBoot", kFieldMidlet, false, {}, "screen_field_boot");
    if (HasFailure()) return;
    JavaPhone::RunPhone([&](JavaPhone& phone) {
        java_test::RemoveMirror(suite.jad);
        ASSERT_TRUE(phone.OpenFromPc(suite.jad));
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("field form shown"); }, "the form shown"));

        // Select on the focused field: the editor with the label as its
        // prompt, numeric input and the field's maximum size.
        phone.Key(kSelectKey);
        eldric_ui::CtbView v;
        ASSERT_TRUE(phone.Until([&] { return eldric_ui::ctb_view(&v) && v.editor && v.prompt == u"Number" && v.editing; },
                                "the field's editor"));
        EXPECT_EQ(v.input_mode, 19);
        EXPECT_EQ(v.maximum, 8);
        // What is typed reaches the TextBox's text on the Java side at once
        // (the editor's start buffer is not updated while typing).
        phone.Key('4');
        phone.Key('2');
        ASSERT_TRUE(phone.Until([&] { return eldric_ui::ctb_view(&v) && v.java_text == u"42"; }, "the digits typed"));

        // Accepting ends the editor: the form again, its listener hearing
        // the new text.
        phone.Key(kAcceptKey);
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("field 42 true true"); }, "the listener"));
        EXPECT_TRUE(phone.WaitEnded());
        EXPECT_FALSE(eldric_ui::ctb_view(&v)) << "no editor is left";
        EXPECT_TRUE(phone.Close());
    });
    java_test::RemoveMirror(suite.jad);
}


}  // namespace

}  // namespace java_screen_boot_test

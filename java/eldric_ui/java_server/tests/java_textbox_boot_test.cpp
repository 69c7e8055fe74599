// A MIDlet's TextBox on a booted phone, edited with the phone's own text
// editor delegate and the keys through the keyboard server: the editor's
// input mode, prompt and options follow the TextBox (PASSWORD|NUMERIC opens
// mode 27 without predictive input, 20 commands give 15 options, no title
// an empty prompt); digits typed come back through getString, also those
// typed while the thread that showed the box waited; the MIDlet's own text
// reaches the editor; a command chosen in
// the options reaches commandAction; the library's phonebook command of a
// number box fetches a number through the number fetch and the browser
// stand-in, cut to the box's maximum size, and of an address box an
// address; the editor's end resumes the thread that showed the box.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PhonebookBrowser.h"
#include "edit_app.h"
#include "java_phone_harness.h"
#include "java_suite_support.h"
#include "pmm_test_folder.h"
#include "textbox_natives.h"

namespace java_textbox_boot_test {

namespace {

using java_test::JavaPhone;

constexpr std::uint16_t kOptionsKey = 0xE003;  // left soft key: the options, and choose in them
constexpr std::uint16_t kAcceptKey = 0xE004;   // right soft key: accept the text
constexpr std::uint16_t kUpKey = 0xE007;
constexpr std::uint16_t kDownKey = 0xE008;

// Box A: no title, PASSWORD|NUMERIC, 20 commands, shown from a thread of
// its own. C0 shows box B (a phone number with a "Done" command), Done box
// D (a password address with "Next"), Next shows box C from another thread
// once D is shown again; C's end ends the MIDlet.
const char kMidlet[] =
    "import javax.microedition.lcdui.*;\n"
    "public class TbxBoot extends javax.microedition.midlet.MIDlet implements CommandListener {\n"
    " private boolean started;\n"
    " private TextBox a, b, mail;\n"
    " private Command done = new Command(\"Done\", Command.OK, 1);\n"
    " private Command next = new Command(\"Next\", Command.OK, 1);\n"
    " protected void startApp() {\n"
    "  if (started) return;\n"
    "  started = true;\n"
    "  final Display d = Display.getDisplay(this);\n"
    "  a = new TextBox(null, \"\", 10, TextField.PASSWORD | TextField.NUMERIC);\n"
    "  for (int i = 0; i < 20; i++) a.addCommand(new Command(\"C\" + i, Command.SCREEN, i));\n"
    "  a.setCommandListener(this);\n"
    "  new Thread() { public void run() {\n"
    "   d.setCurrent(a);\n"
    "   System.out.println(\"A resumed \" + a.getString());\n"
    "   a.setString(\"4567\");\n"
    "   System.out.println(\"A set \" + a.getString());\n"
    "  } }.start();\n"
    "  System.out.println(\"tbx started\");\n"
    " }\n"
    " public void commandAction(Command c, Displayable s) {\n"
    "  System.out.println(\"command \" + c.getLabel() + \" \" + ((TextBox) s).getString());\n"
    "  final Display d = Display.getDisplay(this);\n"
    "  if (s == a && c.getLabel().equals(\"C0\")) {\n"
    "   b = new TextBox(\"Phone\", \"\", 5, TextField.PHONENUMBER);\n"
    "   b.addCommand(done);\n"
    "   b.setCommandListener(this);\n"
    "   d.setCurrent(b);\n"
    "  } else if (c == done) {\n"
    "   mail = new TextBox(\"Mail\", \"\", 30, TextField.EMAILADDR | TextField.PASSWORD);\n"
    "   mail.addCommand(next);\n"
    "   mail.setCommandListener(this);\n"
    "   d.setCurrent(mail);\n"
    "  } else if (c == next) {\n"
    "   new Thread() { public void run() {\n"
    "    try {\n"
    "     for (int i = 0; i < 3000 && !mail.isShown(); i++) Thread.sleep(10);\n"
    "    } catch (InterruptedException e) {}\n"
    "    final TextBox box = new TextBox(\"End\", \"\", 10, TextField.ANY);\n"
    "    d.setCurrent(box);\n"
    "    System.out.println(\"C resumed \" + box.getString());\n"
    "    notifyDestroyed();\n"
    "   } }.start();\n"
    "  }\n"
    " }\n"
    " protected void pauseApp() {}\n"
    " protected void destroyApp(boolean u) {}\n"
    "}\n";

// The live editor's view, once it shows `prompt` with an editor running.
bool EditorFor(const std::u16string& prompt, eldric_ui::CtbView* view) {
    return eldric_ui::ctb_view(view) && view->editor && view->prompt == prompt;
}

TEST(JavaTextBoxBoot, ATextBoxIsEditedWithThePhonesEditorAndItsOptionsReachTheMidlet) {
    PmmTestFolder folder;
    const java_test::SuiteFiles suite =
        java_test::MakeSuite(folder.path + "/tbx", "TbxBoot", kMidlet, false, {}, "textbox_boot");
    if (HasFailure()) return;
    mbr_standin_reset();
    JavaPhone::RunPhone([&](JavaPhone& phone) {
        java_test::RemoveMirror(suite.jad);
        ASSERT_TRUE(phone.OpenFromPc(suite.jad));
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("tbx started"); }, "the MIDlet's start"));

        // Box A: mode 27 without predictive input, an empty prompt, the
        // first 15 of its 20 commands; the thread that showed it waits.
        eldric_ui::CtbView v;
        ASSERT_TRUE(phone.Until([&] { return EditorFor(u"", &v) && v.waiting && v.editing; }, "box A's editor"));
        EXPECT_EQ(v.input_mode, 27);
        EXPECT_EQ(v.predictive, 0);
        EXPECT_EQ(v.maximum, 10);
        ASSERT_EQ(v.labels.size(), 15u);
        EXPECT_EQ(v.labels.front(), u"C0");
        EXPECT_EQ(v.labels.back(), u"C14");
        EXPECT_FALSE(phone.Printed("A resumed "));

        // Digits typed while the thread waits are the box's text once the
        // options open and the thread goes on.
        phone.Key('1');
        phone.Key('2');
        phone.Key('3');
        phone.Key(kOptionsKey);
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("A resumed 123"); }, "A's thread going on"));
        ASSERT_TRUE(phone.Until([&] { return eldric_ui::ctb_view(&v) && v.options_shown; }, "A's options"));

        // The MIDlet's own text goes to the editor; its thread waits until
        // the editor has it.
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("A set 4567"); }, "setString"));
        ASSERT_TRUE(eldric_ui::ctb_view(&v));
        EXPECT_EQ(v.text, u"4567");
        EXPECT_FALSE(v.waiting);
        phone.Key(kOptionsKey);
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("command C0 4567"); }, "C0 through commandAction"));

        // Box B: a phone number with its title as the prompt, predictive
        // input, the MIDlet's command and the library's phonebook command.
        ASSERT_TRUE(phone.Until([&] { return EditorFor(u"Phone", &v) && v.editing; }, "box B's editor"));
        EXPECT_EQ(v.input_mode, 11);
        EXPECT_EQ(v.predictive, 1);
        EXPECT_EQ(v.labels, (std::vector<std::u16string>{u"Done", u"Phonebook"}));

        // A reported change longer than the box's 5 characters fills them and
        // no more.
        static const char16_t kLong[] = u"9876543210";
        ASSERT_TRUE(eldric_ui::ctb_send(EDIT_DELEG_CHANGED, 10, ooc_ptr(kLong)));
        ASSERT_TRUE(phone.Until([&] { return eldric_ui::ctb_view(&v) && v.java_text == u"98765"; }, "the cut change"));

        // The phonebook command: the browser stand-in's number, longer than
        // the box's 5 characters, arrives cut to 5.
        MbrScripted contact{};
        contact.with_data = true;
        contact.numbers = {{11, 4}};
        contact.texts = {u"0123456789"};
        mbr_standin_queue(contact);
        phone.Key(kOptionsKey);
        ASSERT_TRUE(phone.Until([&] { return eldric_ui::ctb_view(&v) && v.options_shown; }, "B's options"));
        phone.Key(kDownKey);
        phone.Key(kOptionsKey);
        ASSERT_TRUE(phone.Until([&] { return eldric_ui::ctb_view(&v) && v.text == u"01234" && !v.fetch; },
                                "the fetched number"));
        EXPECT_EQ(v.fetch_mode, 1u) << "a number, not an address";
        EXPECT_EQ(mbr_standin_starts().size(), 1u);
        ASSERT_TRUE(phone.Until([&] { return eldric_ui::ctb_view(&v) && v.editing; }, "B's editor again"));
        phone.Key(kOptionsKey);
        ASSERT_TRUE(phone.Until([&] { return eldric_ui::ctb_view(&v) && v.options_shown; }, "B's options again"));
        phone.Key(kUpKey);  // the list opens on the option chosen last
        phone.Key(kOptionsKey);
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("command Done 01234"); }, "Done with the number"));

        // Box D, a password address: mode 26 without predictive input; the
        // phonebook command fetches an address (the contact's number of the
        // same index is not taken).
        ASSERT_TRUE(phone.Until([&] { return EditorFor(u"Mail", &v) && v.editing; }, "box D's editor"));
        EXPECT_EQ(v.input_mode, 26);
        EXPECT_EQ(v.predictive, 0);
        EXPECT_EQ(v.labels, (std::vector<std::u16string>{u"Next", u"Phonebook"}));
        MbrScripted address{};
        address.with_data = true;
        address.numbers = {{11, 2}, {8, 2}};
        address.texts = {u"555", u"me@example.org"};
        mbr_standin_queue(address);
        phone.Key(kOptionsKey);
        ASSERT_TRUE(phone.Until([&] { return eldric_ui::ctb_view(&v) && v.options_shown; }, "D's options"));
        phone.Key(kDownKey);
        phone.Key(kOptionsKey);
        ASSERT_TRUE(phone.Until([&] { return eldric_ui::ctb_view(&v) && v.text == u"me@example.org" && !v.fetch; },
                                "the fetched address"));
        EXPECT_EQ(v.fetch_mode, 2u) << "an address";
        ASSERT_TRUE(phone.Until([&] { return eldric_ui::ctb_view(&v) && v.editing; }, "D's editor again"));
        phone.Key(kOptionsKey);
        ASSERT_TRUE(phone.Until([&] { return eldric_ui::ctb_view(&v) && v.options_shown; }, "D's options again"));
        phone.Key(kUpKey);
        phone.Key(kOptionsKey);
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("command Next me@example.org"); }, "Next with the address"));

        // Accepting D ends its editor; then box C opens from another thread,
        // which waits until C's editor ends.
        ASSERT_TRUE(phone.Until([&] { return eldric_ui::ctb_view(&v) && v.editing; }, "D's editor after Next"));
        phone.Key(kAcceptKey);
        ASSERT_TRUE(phone.Until([&] { return EditorFor(u"End", &v) && v.waiting && v.editing; }, "box C's editor"));
        EXPECT_EQ(v.input_mode, 2);
        EXPECT_EQ(v.predictive, 1);
        EXPECT_TRUE(v.labels.empty());
        // Any text: letters by multi-tap (7 then 8, two keys: two letters).
        phone.Key('7');
        phone.Key('8');
        ASSERT_TRUE(phone.Until([&] { return eldric_ui::ctb_view(&v) && v.java_text == u"pt"; },
                                "C's letters"));
        EXPECT_FALSE(phone.Printed("C resumed pt"));
        phone.Key(kAcceptKey);
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("C resumed pt"); }, "the end resuming C's thread"));
        EXPECT_TRUE(phone.WaitEnded());
        EXPECT_FALSE(eldric_ui::ctb_view(&v)) << "no editor is left";
        EXPECT_TRUE(phone.Close());
    });
    java_test::RemoveMirror(suite.jad);
}

}  // namespace

}  // namespace java_textbox_boot_test

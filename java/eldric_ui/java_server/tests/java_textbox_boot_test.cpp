// A MIDlet's TextBox on a booted phone, edited with the phone's own text
// editor delegate and the keys through the keyboard server: the editor's
// input mode, prompt and options follow the TextBox (PASSWORD|NUMERIC opens
// mode 27 without predictive input, 20 commands give 15 options, no title
// an empty prompt); digits typed come back through getString, also those
// typed while the thread that showed the box waited; the MIDlet's own text
// reaches the editor; a command chosen in
// the options reaches commandAction; the library's phonebook command of a
// number box fetches a number through the number fetch and the phonebook
// browser from the phone's contacts (the phonebook server in the phone, its
// entries written through its write request), cut to the box's maximum
// size, and of an address box an address; the editor's end resumes the
// thread that showed the box.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <atomic>
#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "collation_tables.h"
#include "contacts_frame.h"
#include "edit_app.h"
#include "java_phone_harness.h"
#include "java_suite_support.h"
#include "kmf_params.h"
#include "mbr_browser.h"
#include "mfetch_browser_hook.h"
#include "mfetch_deleg.h"
#include "pb_collate.h"
#include "pb_entry.h"
#include "pb_lmem.h"
#include "pb_memif.h"
#include "pb_notes.h"
#include "pb_protocol.h"
#include "pb_server.h"
#include "pb_wiring.h"
#include "pmm_test_folder.h"
#include "textbox_natives.h"

namespace java_textbox_boot_test {

namespace {

using java_test::JavaPhone;

constexpr std::uint16_t kOptionsKey = 0xE003;  // left soft key: the options, and choose in them
constexpr std::uint16_t kAcceptKey = 0xE004;   // right soft key: accept the text
constexpr std::uint16_t kUpKey = 0xE007;
constexpr std::uint16_t kDownKey = 0xE008;
constexpr std::uint16_t kBrowserSelectKey = 0xE003;  // the browser's list: choose the highlighted contact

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

// ---- The phone's phonebook: the server in the core low task, contacts
// written through its write request, the phone's contacts as the memory
// in use ----

constexpr std::uint16_t kWriterObject = 0x29;
std::atomic<int> g_pb_answers{0}, g_pb_status{0};
OocWord WriterIn(void*, std::uint16_t, OocWord, OocWord payload, OocWord key) {
    auto* p = ooc_as<std::uint8_t>(payload);
    if (key == CFrameKey(CFRAME_RES_PHONEBOOK, PB_WRITE_RESP) ||
        key == CFrameKey(CFRAME_RES_PHONEBOOK, PB_PROPERTY_SET_RESP)) {
        kmf_msg_node* n = nullptr;
        int status = -1;
        if (kmf_msg_parse(p, &n) && n) {
            kmf_sb_node* st = kmf_sb_find(n, PB_SB_STATUS, nullptr);
            status = st ? kmf_sb_bytes(st)[4] : 0;
        }
        if (n) kmf_msg_node_free(n);
        g_pb_status = status;
        ++g_pb_answers;
    }
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kWriterEvents[] = {{CL_MESSAGE_IN, WriterIn}, {0, nullptr}};
const OocClass kWriterClass = {&kWriterClass, &ConnLayer_Class, kWriterEvents, 1, sizeof(ConnLayer), "TbxPbWriter"};
ConnLayer g_writer{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

// A request to the server and its answer: its status (-1 none).
int Ask(JavaPhone& phone, kmf_msg_node* n, const char* what) {
    std::uint8_t* m = nullptr;
    if (!kmf_msg_build(n, &m)) {
        kmf_msg_node_free(n);
        return -1;
    }
    kmf_msg_node_free(n);
    g_pb_answers = 0;
    CM_ComMgr_SendToResource(CFRAME_RES_PHONEBOOK, &g_writer, m);
    if (!phone.Until([] { return g_pb_answers >= 1; }, what)) return -1;
    return g_pb_status;
}

struct Contact {
    std::u16string name, number, address;
};
// Status 46 (the memories still starting) is waited out.
bool Write(JavaPhone& phone, const Contact& c) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        kmf_msg_node* n = kmf_msg_node_new(PB_WRITE_REQ);
        kmf_sb_node* seq = kmf_sb_seq_new();
        std::uint8_t* h = kmf_sb_bytes(seq);
        h[4] = 2, h[5] = PB_MEM_PHONE;
        const std::uint16_t any = 0xFFFF;
        std::memcpy(h + 6, &any, 2);
        pb_sb_name_to_seq(reinterpret_cast<const ucs2_char*>(c.name.c_str()), seq, 0x80);
        if (!c.number.empty()) pb_sb_number_to_seq(reinterpret_cast<const ucs2_char*>(c.number.c_str()), 1, seq, 0x80);
        if (!c.address.empty())
            pb_sb_text_to_seq(reinterpret_cast<const ucs2_char*>(c.address.c_str()), MFETCH_ADDRESS_BLOCK, seq, 0x80);
        kmf_sb_append(n, seq);
        const int status = Ask(phone, n, "the write answer");
        if (status == 0) return true;
        if (status != 46) break;
    }
    ADD_FAILURE() << "not written";
    return false;
}

// The server as the phone's, made once the phone's file system is up.
bool PhonebookUp(JavaPhone& phone, const std::vector<Contact>& contacts) {
    std::vector<std::uint8_t> collation;
    for (auto& [id, t] : ppmgen::pack_collation_tables())
        if (collation.empty() || id == 1) collation = t;
    static std::vector<std::uint8_t> kept;
    kept = collation;
    pb_collate_use_tables(kept.data(), kept.size(), nullptr, 0, nullptr, 0);
    pb_lmem_config_reset();
    pb_wiring_tables_set(&PbMemoryTablesConfig);
    void* server = Phonebook_create(PHONEBOOK_SERVER_OBJECT);
    if (!server) return false;
    CM_ComMgr_SetReady(server);
    ooc_send0(server, CL_START);
    g_writer = ConnLayer{&kWriterClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    if (CM_ComMgr_Register(&g_writer, kWriterObject, 0) == 0) return false;
    CM_ComMgr_SetReady(&g_writer);
    if (!phone.Until([] { return CM_ComMgr_FindServer(CFRAME_RES_PHONEBOOK) != nullptr; }, "the phonebook server"))
        return false;
    // The memories switched on as the security server's report would.
    PbLogicalMemory* m = nullptr;
    for (std::uint8_t i = 0; pb_mem_by_index(i, PB_ACCESS_NONE_5, &m) == PB_STATUS_OK && m; ++i)
        ooc_send(m, PB_MEM_SET_OPTION, PB_MEM_OPTION_ON, 1, 0);
    for (const Contact& c : contacts)
        if (!Write(phone, c)) return false;
    kmf_msg_node* n = kmf_msg_node_new(PB_PROPERTY_SET_REQ);
    kmf_sb_node* d = kmf_sb_new(PB_SB_DEFAULT_MEMORY);
    kmf_sb_bytes(d)[PB_SB_VALUE] = PB_MEM_PHONE;
    kmf_sb_append(n, d);
    return Ask(phone, n, "the memory in use set") == 0;
}

// The browser the number fetch started (through the UI task's creation
// hook), and its list shown and ready for keys.
MfetchBrowserCreate g_real_create = nullptr;
std::atomic<mbrApplication*> g_browser{nullptr};
void* SeenCreate(OocWord object, void* owner) {
    void* b = g_real_create(object, owner);
    if (b) g_browser = static_cast<mbrApplication*>(b);
    return b;
}
bool BrowserIdle() {
    const mbrApplication* b = g_browser;
    return b && mbr_exists() && b->g.state == MBR_S_IDLE && !b->busy && b->panel_ready;
}
std::u16string Highlighted() {
    const mbrApplication* b = g_browser;
    if (!b || !mbr_exists()) return u"";
    return reinterpret_cast<const char16_t*>(b->rows[b->highlight].name);
}

// The live editor's view, once it shows `prompt` with an editor running.
bool EditorFor(const std::u16string& prompt, eldric_ui::CtbView* view) {
    return eldric_ui::ctb_view(view) && view->editor && view->prompt == prompt;
}

TEST(JavaTextBoxBoot, ATextBoxIsEditedWithThePhonesEditorAndItsOptionsReachTheMidlet) {
    PmmTestFolder folder;
    const java_test::SuiteFiles suite =
        java_test::MakeSuite(folder.path + "/tbx", "TbxBoot", kMidlet, false, {}, "textbox_boot");
    if (HasFailure()) return;
    JavaPhone::Options options;
    options.core_lo_objects = {PHONEBOOK_SERVER_OBJECT, kWriterObject};
    JavaPhone::RunPhone([&](JavaPhone& phone) {
        ASSERT_TRUE(PhonebookUp(phone, {{u"Ann", u"0123456789", u""}, {u"Dan", u"555", u"me@example.org"}}));
        g_real_create = mfetch_browser_hook();
        ASSERT_NE(g_real_create, nullptr) << "the UI task registered the phonebook's browser";
        mfetch_browser_hook_set(SeenCreate);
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

        // The phonebook command: the browser's list of the phone's
        // contacts; Ann's number, longer than the box's 5 characters,
        // chosen with the select key, arrives cut to 5.
        phone.Key(kOptionsKey);
        ASSERT_TRUE(phone.Until([&] { return eldric_ui::ctb_view(&v) && v.options_shown; }, "B's options"));
        g_browser = nullptr;
        phone.Key(kDownKey);
        phone.Key(kOptionsKey);
        ASSERT_TRUE(phone.Until(BrowserIdle, "the browser's list"));
        EXPECT_EQ(g_browser.load()->memory, PB_MEM_PHONE) << "the memory in use";
        EXPECT_EQ(Highlighted(), u"Ann");
        phone.Key(kBrowserSelectKey);
        ASSERT_TRUE(phone.Until([&] { return eldric_ui::ctb_view(&v) && v.text == u"01234" && !v.fetch; },
                                "the fetched number"));
        EXPECT_EQ(v.fetch_mode, 1u) << "a number, not an address";
        EXPECT_FALSE(mbr_exists());
        ASSERT_TRUE(phone.Until([&] { return eldric_ui::ctb_view(&v) && v.editing; }, "B's editor again"));
        phone.Key(kOptionsKey);
        ASSERT_TRUE(phone.Until([&] { return eldric_ui::ctb_view(&v) && v.options_shown; }, "B's options again"));
        phone.Key(kUpKey);  // the list opens on the option chosen last
        phone.Key(kOptionsKey);
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("command Done 01234"); }, "Done with the number"));

        // Box D, a password address: mode 26 without predictive input; the
        // phonebook command fetches an address (Dan's, not his number).
        ASSERT_TRUE(phone.Until([&] { return EditorFor(u"Mail", &v) && v.editing; }, "box D's editor"));
        EXPECT_EQ(v.input_mode, 26);
        EXPECT_EQ(v.predictive, 0);
        EXPECT_EQ(v.labels, (std::vector<std::u16string>{u"Next", u"Phonebook"}));
        phone.Key(kOptionsKey);
        ASSERT_TRUE(phone.Until([&] { return eldric_ui::ctb_view(&v) && v.options_shown; }, "D's options"));
        g_browser = nullptr;
        phone.Key(kDownKey);
        phone.Key(kOptionsKey);
        ASSERT_TRUE(phone.Until(BrowserIdle, "the browser's list again"));
        phone.Key(kDownKey);
        ASSERT_TRUE(phone.Until([] { return BrowserIdle() && Highlighted() == u"Dan"; }, "Dan highlighted"));
        phone.Key(kBrowserSelectKey);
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
        mfetch_browser_hook_set(g_real_create);
    }, options);
    java_test::RemoveMirror(suite.jad);
}

}  // namespace

}  // namespace java_textbox_boot_test

// The engine settings application on a running UI task with the panel
// server: its start registers and fills the menu, the option items write
// their own byte and show their note, the code editor's text is cut and
// stored (after the query when an address is stored), the games list in
// the MIDlet explorer leaves the menu on its end key and the memory shown by
// the MIDlet info delegate goes back to the menu; menu items chosen while a
// dialog is open change nothing. The menu server is a recorder, the query
// and the companions stand-ins, the explorer and the info delegate the
// Java applications' own.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "wap_companions.h"
#include "dialog_harness.h"
#include "engine_app.h"
#include "eng_recorder.h"
#include "host/fatal.h"
#include "java_deleg.h"
#include "java_explorer.h"
#include "java_info_deleg.h"
#include "menu_server.h"
#include "pmm.h"
#include "pmm_defrec.h"
#include "text.h"
#include "wapsett_records.h"

namespace engine_app_test {

namespace {

using namespace dialog_test;
namespace et = eng_test;
using Bytes = std::vector<std::uint8_t>;

engine_app_ujxApplication* E() { return engine_app_ujxApplication_get(); }

// The engine option record as stored.
EngineSettRecord Stored() {
    EngineSettRecord r{};
    InUi([&] { EXPECT_EQ(engine_sett_read(&r), 0); });
    return r;
}

// The stored start address (record 0 of group 195); null stores an empty
// one.
void SetAddress(const char16_t* text) {
    std::u16string t = text ? text : u"";
    t.push_back(0);
    pmm_defrec_request write{0, 0, static_cast<std::uint16_t>(t.size() * 2), 0, t.data()};
    EXPECT_EQ(wta_group195_record_access(1, &write), 0);
}

void Make(bool registered = false) {
    InUi([=] {
        et::Begin();
        // No option record and the stored strings' defaults.
        pmm_record_delete(ENGINE_SETT_GROUP, 0);
        pmm_record_delete(ENGINE_STRINGS_GROUP, 0);
        pmm_record_delete(ENGINE_STRINGS_GROUP, 1);
        engine_menu_set_registered(registered);
        confq_test::Mark();
        engine_app_ujxApplication_create(ENGINE_APP_OBJECT);
        ooc_send0(E(), CL_START);
    });
}

void Choose(std::uint16_t item) {
    InUi([=] {
        et::SendFrom(et::kMenu, MENU_SERVER_RESOURCE, ENGINE_APP_OBJECT,
                     {0, 0, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), 3});
    });
}

// The menu server's requests by kind: item texts (item, text id or -1 for a
// string), current-item marks (their item) and the others whole.
struct MenuSeen {
    std::vector<std::pair<int, int>> texts;
    std::vector<int> marks;
    std::vector<Bytes> others;
};
MenuSeen Menu() {
    MenuSeen out;
    for (const et::Message& m : et::Messages(et::kMenu)) {
        if (m.payload.size() >= sizeof(MENU_ITEM_VALUE_REQ) && m.payload[1] == MENU_REQ_ITEM_VALUE) {
            MENU_ITEM_VALUE_REQ r;
            std::memcpy(&r, m.payload.data(), sizeof r);
            const auto* t = ooc_as<const std::uint16_t>(r.value);
            out.texts.push_back({r.item[0] << 8 | r.item[1], text_is_id(t) ? static_cast<int>(t - TEXT_ID(0)) : -1});
        } else if (m.payload.size() == 6 && m.payload[1] == MENU_REQ_CURRENT) {
            out.marks.push_back(m.payload[2] << 8 | m.payload[3]);
        } else {
            out.others.push_back(m.payload);
        }
    }
    return out;
}

std::vector<int> NoteIds() {
    std::vector<int> out;
    for (const et::Note& n : et::Notes()) out.push_back(n.text);
    return out;
}

void StartFillsTheMenu() {
    for (bool registered : {false, true}) {
        SCOPED_TRACE(registered ? "registered" : "not registered");
        Make(registered);
        EXPECT_EQ(E()->state, ENGINE_READY);
        const MenuSeen m = Menu();
        const std::vector<Bytes> others = registered ? std::vector<Bytes>{} : std::vector<Bytes>{{0, 5, 0, 10, 1}};
        EXPECT_EQ(m.others, others);
        // The start writes the option record's defaults: options 0 and 1 on.
        const std::vector<std::pair<int, int>> texts = {{6, 1978}, {7, 1974}, {8, 2347}, {10, 1980}};
        EXPECT_EQ(m.texts, texts);
        EXPECT_EQ(m.marks, (std::vector<int>{11, 13, 16}));
        const EngineSettRecord r = Stored();
        EXPECT_EQ(r.options[0] << 16 | r.options[1] << 8 | r.options[2], 0x010100);
    }
}

struct OptionCase {
    const char* name;
    std::uint16_t item;
    bool failWrite;
    EngineSettRecord before;
    std::array<std::uint8_t, 3> after;
    int note;  // -1 none
    int mark;  // -1 none
};

// Each option item writes its byte only; a failed write shows nothing.
void OptionItems() {
    const EngineSettRecord mixed = {{1, 0, 1}, 0x5A, {'4', '2', 0}};
    const OptionCase cases[] = {
        {"option 0 on", 11, false, {}, {1, 0, 0}, 1978, 11},
        {"option 0 off", 12, false, mixed, {0, 0, 1}, 1977, 12},
        {"option 1 on", 13, false, mixed, {1, 1, 1}, 1974, 13},
        {"option 1 off", 14, false, mixed, {1, 0, 1}, 1973, 14},
        {"option 2 on", 15, false, {}, {0, 0, 1}, 2348, 15},
        {"option 2 off", 16, false, mixed, {1, 0, 0}, 2347, 16},
        {"a failed write", 13, true, mixed, {1, 0, 1}, -1, -1},
        {"an item of no option", 17, false, mixed, {1, 0, 1}, -1, -1},
    };
    Make(true);
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        InUi([&] {
            engine_sett_write(&c.before);
            // With the permanent memory manager stopped nothing is read or
            // written.
            if (c.failWrite) pmm_stop();
            et::Clear();
        });
        Choose(c.item);
        if (c.failWrite) InUi([] { pmm_init(); });
        const EngineSettRecord after = Stored();
        const std::array<std::uint8_t, 3> options = {after.options[0], after.options[1], after.options[2]};
        EXPECT_EQ(options, c.after);
        EXPECT_EQ(after.reserved, c.before.reserved) << "the other bytes stay";
        EXPECT_EQ(after.code[0], c.before.code[0]);
        EXPECT_EQ(after.code[1], c.before.code[1]);
        EXPECT_EQ(NoteIds(), c.note < 0 ? std::vector<int>{} : std::vector<int>{c.note});
        EXPECT_EQ(Menu().marks, c.mark < 0 ? std::vector<int>{} : std::vector<int>{c.mark});
        EXPECT_EQ(E()->state, ENGINE_READY);
    }
}

std::u16string Code() {
    const EngineSettRecord r = Stored();
    std::u16string s;
    for (std::size_t i = 0; i < std::size(r.code) && r.code[i]; ++i) s += static_cast<char16_t>(r.code[i]);
    return s;
}

void Enter(const std::u16string& text) {
    InUi([&] {
        std::vector<ucs2_char> t(text.begin(), text.end());
        t.push_back(0);
        ooc_send(E(), PANELAPP_NOTIFIED, ENGINE_NTF_ACCEPT, ooc_ptr(t.data()), 0);
    });
}

struct CodeCase {
    const char* name;
    const char16_t* address;   // null: none stored
    OocWord answer;            // the query's answer
    std::u16string entered;
    std::u16string stored;
    bool asked;
};

// The entered code: cut to 10, stored at once without an address, else
// only when the query is answered yes.
void TheCode() {
    const CodeCase cases[] = {
        {"12 characters, no address", nullptr, 0, u"123456789012", u"1234567890", false},
        {"10 characters, no address", nullptr, 0, u"abcdefghij", u"abcdefghij", false},
        {"11 characters, no address", nullptr, 0, u"abcdefghijk", u"abcdefghij", false},
        {"an empty address counts as none", u"", 0, u"777", u"777", false},
        {"an address, answered yes", u"http://a.example/", CONFQ_QUESTION_YES, u"123456789012", u"1234567890", true},
        {"an address, answered back", u"http://a.example/", CONFQ_QUESTION_BACK, u"555", u"", true},
        {"an address, ended by the End key", u"http://a.example/", CONFQ_END_KEY, u"555", u"", true},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Make(true);
        InUi([&] {
            SetAddress(c.address);
            et::Clear();
        });
        Choose(ENGINE_ITEM_EDIT_CODE);
        EXPECT_EQ(E()->state, ENGINE_EDITING);
        Enter(c.entered);
        // The user answers the question by the key giving the case's answer.
        if (c.asked) ASSERT_TRUE(confq_test::AnswerResult(c.answer));
        EXPECT_TRUE(SettleUntil([] { return E()->state == ENGINE_READY; }));
        EXPECT_EQ(Code(), c.stored);
        EXPECT_EQ(confq_test::Asked(), c.asked ? 1 : 0);
        EXPECT_TRUE(SettleUntil([] { return confq_test::Alive() == 0; })) << "the query is freed";
        EXPECT_EQ(E()->address, nullptr);
        EXPECT_EQ(NoteIds(), c.stored.empty() ? std::vector<int>{} : std::vector<int>{ENGINE_TEXT_CODE_STORED});
    }
}

// The end key and back leave the editor without storing.
void TheEditorLeft() {
    for (std::uint16_t code : {ENGINE_NTF_END, ENGINE_NTF_BACK}) {
        SCOPED_TRACE(code);
        Make(true);
        InUi([] { SetAddress(u"http://a.example/"); });
        Choose(ENGINE_ITEM_EDIT_CODE);
        ASSERT_EQ(E()->state, ENGINE_EDITING);
        InUi([=] { ooc_send(E(), PANELAPP_NOTIFIED, code, 0, 0); });
        EXPECT_EQ(E()->state, ENGINE_READY);
        EXPECT_EQ(Code(), u"");
        EXPECT_EQ(E()->address, nullptr);
        EXPECT_EQ(confq_test::Asked(), 0);
    }
}

// The explorer reports `value` (as its report would) and is ended.
void ExplorerEnds(std::uint8_t value) {
    InUi([=] {
        void* explorer = E()->yesNo;
        std::uint8_t v = value;
        ooc_send1(E(), JAVA_EXPLORER_REPORT, ooc_ptr(&v));
        if (explorer) ooc_send0(explorer, JAVA_DELEG_KILL);
    });
    EXPECT_TRUE(SettleUntil([] { return !java_explorer_exists(); }));
}

// The info delegate, left with back on its panel, reports and ends itself.
void InfoLeft() {
    InUi([] {
        if (void* info = E()->noteDeleg) ooc_send(info, PANELAPP_NOTIFIED, JINFO_NTF_BACK, 0, 0);
    });
    EXPECT_TRUE(SettleUntil([] { return !java_info_exists(); }));
}

// While the explorer, the info delegate or the editor is open, menu items
// change nothing; the explorer's end key leaves the menu.
void MenuItemsWhileADialogIsOpen() {
    Make(true);
    // Without an explorer the games item goes back to the menu at once.
    bool explorer = false;
    InUi([&] {
        if (void* x = java_explorer_delegApplication_Create(0, E())) {
            explorer = true;
            ooc_send0(x, JAVA_DELEG_KILL);
        }
    });
    EXPECT_TRUE(SettleUntil([] { return !java_explorer_exists(); }));
    Choose(ENGINE_ITEM_QUESTION);
    if (!explorer) {
        EXPECT_EQ(E()->state, ENGINE_READY);
        EXPECT_EQ(E()->answer, nullptr);
    } else {
        ASSERT_EQ(E()->state, ENGINE_YES_NO);
        InUi([] {
            ASSERT_NE(E()->answer, nullptr);
            EXPECT_EQ(*E()->answer, JAVA_EXPLORER_GAMES) << "the games list";
            EXPECT_NE(E()->yesNo, nullptr);
            et::Clear();
        });
        EXPECT_TRUE(java_explorer_exists());
        Choose(12);
        Choose(ENGINE_ITEM_MEMORY);
        EXPECT_EQ(E()->state, ENGINE_YES_NO);
        EXPECT_EQ(Stored().options[0], 1) << "option 0 stays on";
        EXPECT_TRUE(NoteIds().empty());
        EXPECT_FALSE(java_info_exists());
        ExplorerEnds(JAVA_EXPLORER_EXIT_END);
        EXPECT_EQ(E()->state, ENGINE_READY);
        const std::vector<Bytes> leave = {{0, 6}};
        EXPECT_EQ(Menu().others, leave) << "the end key leaves the menu";
        EXPECT_EQ(E()->answer, nullptr);
        EXPECT_EQ(E()->yesNo, nullptr);

        // Back: the menu stays.
        Choose(ENGINE_ITEM_QUESTION);
        ASSERT_EQ(E()->state, ENGINE_YES_NO);
        InUi([] { et::Clear(); });
        ExplorerEnds(JAVA_EXPLORER_EXIT_BACK);
        EXPECT_EQ(E()->state, ENGINE_READY);
        EXPECT_TRUE(Menu().others.empty());
    }

    // The editor open.
    Choose(ENGINE_ITEM_EDIT_CODE);
    Choose(15);
    EXPECT_EQ(E()->state, ENGINE_EDITING);
    EXPECT_EQ(Stored().options[2], 0);
    InUi([] { ooc_send(E(), PANELAPP_NOTIFIED, ENGINE_NTF_BACK, 0, 0); });

    // The memory shown.
    Choose(ENGINE_ITEM_MEMORY);
    ASSERT_EQ(E()->state, ENGINE_NOTE);
    Choose(14);
    EXPECT_EQ(Stored().options[1], 1);
    InfoLeft();
    EXPECT_EQ(E()->state, ENGINE_READY);
    Choose(14);
    EXPECT_EQ(Stored().options[1], 0) << "back in the menu";
}

// The marks of the cached options (option 3 has no menu item of the
// application, it is marked by the companions only), the option texts and
// the notes of strings.
void MarksTextsAndNotes() {
    Make(true);
    struct Mark {
        std::uint8_t option, value;
        int mark;  // -1 none
    };
    const Mark marks[] = {{3, 1, 18}, {3, 0, 17}, {0, 1, 11}, {0, 0, 12}, {2, 1, 15}, {4, 1, -1}};
    for (const Mark& c : marks) {
        SCOPED_TRACE(c.option * 10 + c.value);
        InUi([&] {
            if (c.option < 4) EXPECT_EQ(engine_option_write(c.option, c.value), 0);
            et::Clear();
            engine_menu_item_mark(E(), c.option);
        });
        EXPECT_EQ(Menu().marks, c.mark < 0 ? std::vector<int>{} : std::vector<int>{c.mark});
        if (c.option < 4) EXPECT_EQ(engine_option_get(c.option), c.value) << "the cache follows the record";
    }
    EXPECT_EQ(Stored().reserved, 0) << "option 3 is the record's fourth byte";
    EXPECT_EQ(engine_option_text(3, 1), 0);
    EXPECT_EQ(engine_option_text(1, 7), 1974);

    // A string shorter than 40 characters is shown, 40 are not.
    const std::u16string shown(39, u'x'), tooLong(40, u'y');
    InUi([&] {
        et::Clear();
        EXPECT_EQ(engine_note_text(E(), reinterpret_cast<const std::uint16_t*>(shown.c_str())), 1);
        EXPECT_EQ(engine_note_text(E(), reinterpret_cast<const std::uint16_t*>(tooLong.c_str())), 0);
        EXPECT_EQ(engine_note_text(E(), nullptr), 0);
    });
    const std::vector<et::Note> notes = et::Notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].string, shown);

    // The menu rebuilt without the application, as the settings records
    // ask for it: sent from the application last given.
    InUi([] {
        et::Clear();
        engine_menu_build();
    });
    const std::vector<std::pair<int, int>> texts = {{6, 1977}, {7, 1974}, {8, 2348}, {10, 1980}};
    EXPECT_EQ(Menu().texts, texts);
}

std::u16string Shown(const ucs2_char* t) {
    std::u16string s;
    for (; t && *t && s.size() < 200; ++t) s += static_cast<char16_t>(*t);
    return s;
}

// The memory in the info delegate: its title and the two sizes in
// kilobytes; when it has ended, its texts are freed.
void TheMemoryNote() {
    Make(true);
    Choose(ENGINE_ITEM_MEMORY);
    ASSERT_EQ(E()->state, ENGINE_NOTE);
    EXPECT_TRUE(java_info_exists());
    auto kilobytes = [](const std::u16string& s) {
        return s.size() > 3 && s.substr(s.size() - 3) == u" kB" && s[0] >= u'0' && s[0] <= u'9';
    };
    InUi([&] {
        const JavaInfoStartParam& n = E()->note;
        EXPECT_EQ(n.title, TEXT_ID(ENGINE_TEXT_MEMORY));
        EXPECT_EQ(n.count, 2);
        EXPECT_TRUE(kilobytes(Shown(n.texts[0])));
        EXPECT_TRUE(kilobytes(Shown(n.texts[1])));
        EXPECT_EQ(n.texts[2], nullptr);
    });
    InfoLeft();
    EXPECT_EQ(E()->state, ENGINE_READY);
    EXPECT_EQ(E()->noteTexts[0], nullptr);
    EXPECT_EQ(E()->noteTexts[1], nullptr);
    EXPECT_EQ(E()->noteDeleg, nullptr);
}

// Answers no dialog was opened for are reported and change nothing.
void UnexpectedAnswers() {
    Make(true);
    for (std::uint16_t event : {CONFQ_DELEG_ANSWER, JAVA_EXPLORER_REPORT, JAVA_INFO_REPORT}) {
        SCOPED_TRACE(event);
        InUi([] { et::Clear(); });
        const unsigned long before = host::assert_report_count();
        const EngineSettRecord stored = Stored();
        InUi([=] { ooc_send1(E(), event, CONFQ_QUESTION_YES); });
        EXPECT_EQ(host::assert_report_count(), before + 1);
        EXPECT_EQ(E()->state, ENGINE_READY);
        const EngineSettRecord after = Stored();
        EXPECT_EQ(std::memcmp(&after, &stored, sizeof after), 0) << "nothing written";
        EXPECT_TRUE(et::Messages(et::kMenu).empty());
    }
}

TEST(EngineApp, StartFillsTheMenu) { dialog_test::Run(StartFillsTheMenu); }
TEST(EngineApp, OptionItems) { dialog_test::Run(OptionItems); }
TEST(EngineApp, TheCode) { dialog_test::Run(TheCode); }
TEST(EngineApp, TheEditorLeft) { dialog_test::Run(TheEditorLeft); }
TEST(EngineApp, MenuItemsWhileADialogIsOpen) { dialog_test::Run(MenuItemsWhileADialogIsOpen); }
TEST(EngineApp, TheMemoryNote) { dialog_test::Run(TheMemoryNote); }
TEST(EngineApp, UnexpectedAnswers) { dialog_test::Run(UnexpectedAnswers); }
TEST(EngineApp, MarksTextsAndNotes) { dialog_test::Run(MarksTextsAndNotes); }

}  // namespace

}  // namespace engine_app_test

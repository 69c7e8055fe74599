// The text setting application on a running UI task with the panel
// server: the menu's entry fetches the stored text (cut to the language's
// edit limit), the editor's text goes through the save menu to the store
// (emptied by the clearing item), the note's closing ends the application;
// an end while an answer is awaited ends it when the answer came. The menu
// server and the stored-text server are recorders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wap_companions.h"
#include "dialog_harness.h"
#include "eng_recorder.h"
#include "menu_server.h"
#include "text.h"
#include "uwnappl_app.h"

namespace uwnappl_test {

namespace {

using namespace dialog_test;
namespace et = eng_test;
using Bytes = std::vector<std::uint8_t>;

uwnapplApplication* U() { return uwnapplApplication_get(); }
// Whether the application is registered in the UI task.
bool Exists() {
    bool exists = false;
    InUi([&] { exists = uwnapplApplication_exists(); });
    return exists;
}

void Make(std::uint8_t language) {
    InUi([=] {
        et::Begin();
        text_current_language = language;
        uwnapplApplication_create(UWNAPPL_OBJECT);
        ooc_send0(U(), CL_START);
    });
}

void Menu(std::uint16_t item, std::uint8_t byte4) {
    InUi([=] {
        et::SendFrom(et::kMenu, MENU_SERVER_RESOURCE, UWNAPPL_OBJECT,
                     {0, 0, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), byte4});
    });
}

Bytes Big(const std::u16string& text) {
    Bytes b;
    for (char16_t c : text) {
        b.push_back(static_cast<std::uint8_t>(c >> 8));
        b.push_back(static_cast<std::uint8_t>(c));
    }
    return b;
}

// The fetch answer: {0, 3, item, status, text big-endian}, with or without
// its terminator.
void Fetched(const std::u16string& text, bool terminated = true) {
    Bytes p = {0, 3, 1, 0};
    const Bytes t = Big(text);
    p.insert(p.end(), t.begin(), t.end());
    if (terminated) p.insert(p.end(), {0, 0});
    InUi([=] { et::SendFrom(et::kStore, et::kStoreResource, UWNAPPL_OBJECT, p); });
}
void Stored() {
    InUi([] { et::SendFrom(et::kStore, et::kStoreResource, UWNAPPL_OBJECT, {0, 5, 1, 0}); });
}

std::u16string Text() {
    std::u16string s;
    for (const ucs2_char* t = U()->text; t && *t; ++t) s += static_cast<char16_t>(*t);
    return s;
}

void Accept(const std::u16string& text) {
    InUi([&] {
        std::vector<ucs2_char> t(text.begin(), text.end());
        t.push_back(0);
        ooc_send(U(), PANELAPP_NOTIFIED, UWNAPPL_NTF_ACCEPT, ooc_ptr(t.data()), 0);
    });
}

std::vector<int> NoteIds() {
    std::vector<int> out;
    for (const et::Note& n : et::Notes()) out.push_back(n.text);
    return out;
}

struct FetchCase {
    const char* name;
    std::uint8_t language;
    std::u16string text;
    bool terminated;
    std::size_t kept;
};

// The fetched text is kept up to the edit limit of the language.
void TheFetchedText() {
    const std::u16string twenty = u"abcdefghijklmnopqrst";
    const std::u16string fifty = u"0123456789012345678901234567890123456789012345678X";
    const FetchCase cases[] = {
        {"language 17, 20 characters", 17, twenty, true, 12},
        {"language 44, 12 characters", 44, twenty.substr(0, 12), true, 12},
        {"language 34, 13 characters", 34, twenty.substr(0, 13), true, 12},
        {"language 1, 50 characters", 1, fifty, true, 44},
        {"language 1, 44 characters", 1, fifty.substr(0, 44), true, 44},
        {"language 1, 45 characters", 1, fifty.substr(0, 45), true, 44},
        {"language 35, 20 characters", 35, twenty, true, 20},
        {"unterminated at the payload's end", 1, u"abc", false, 3},
        {"empty", 1, u"", true, 0},
    };
    for (const FetchCase& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.language);
        EXPECT_EQ(U()->state, UWNAPPL_STARTED);
        EXPECT_EQ(U()->editLimit, c.language == 17 || c.language == 44 || c.language == 34 ? 12 : 44);
        Menu(UWNAPPL_ITEM_EDIT, 1);
        EXPECT_EQ(U()->state, UWNAPPL_FETCH_WAIT);
        const std::vector<et::Message> asked = et::Messages(et::kStore);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].payload, (Bytes{0, 2, 1}));
        Fetched(c.text, c.terminated);
        EXPECT_EQ(U()->state, UWNAPPL_EDITING);
        EXPECT_EQ(Text(), c.text.substr(0, c.kept));
        // Leaving the editor ends the application.
        InUi([] { ooc_send(U(), PANELAPP_NOTIFIED, UWNAPPL_NTF_END, 0, 0); });
        EXPECT_EQ(U()->state, UWNAPPL_IDLE);
        EXPECT_FALSE(Exists());
        EXPECT_EQ(U()->text, nullptr);
    }
    InUi([] { text_current_language = 1; });
}

struct StoreCase {
    const char* name;
    std::uint16_t item;
    std::u16string entered;
    Bytes stored;
    int note;
};

// From the editor through the save menu to the store and the note.
void Storing() {
    const StoreCase cases[] = {
        {"the clearing item stores an empty text", UWNAPPL_ITEM_CLEAR, u"keep me", {0, 4, 1, 0, 0}, UWNAPPL_TEXT_CLEARED},
        {"another item stores the text", 0x01D2, u"Hi", {0, 4, 1, 0, 'H', 0, 'i', 0, 0}, UWNAPPL_TEXT_STORED},
        {"an empty text is stored too", 0x01D2, u"", {0, 4, 1, 0, 0}, UWNAPPL_TEXT_CLEARED},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        Make(1);
        Menu(UWNAPPL_ITEM_EDIT, 1);
        Fetched(u"old");
        InUi([] { et::Clear(); });
        Accept(c.entered);
        EXPECT_EQ(U()->state, UWNAPPL_MENU_WAIT);
        EXPECT_EQ(U()->menuMode, UWNAPPL_MODE_SAVE);
        const std::vector<et::Message> menu = et::Messages(et::kMenu);
        ASSERT_EQ(menu.size(), 1u);
        EXPECT_EQ(menu[0].payload, (Bytes{0, 4, 0x01, 0xD0})) << "the save menu";
        // The entry item in the save menu does nothing.
        Menu(UWNAPPL_ITEM_EDIT, 3);
        EXPECT_EQ(U()->state, UWNAPPL_MENU_WAIT);
        Menu(c.item, 3);
        EXPECT_EQ(U()->state, UWNAPPL_STORE_WAIT);
        const std::vector<et::Message> store = et::Messages(et::kStore);
        ASSERT_EQ(store.size(), 1u);
        EXPECT_EQ(store[0].payload, c.stored);
        Stored();
        EXPECT_EQ(U()->state, UWNAPPL_NOTE_SHOWN);
        EXPECT_EQ(NoteIds(), std::vector<int>{c.note});
        InUi([] { ooc_send(U(), PANELAPP_NOTIFIED, UWNAPPL_NTF_NOTE_CLOSED, 0, 0); });
        EXPECT_EQ(U()->state, UWNAPPL_IDLE);
        EXPECT_FALSE(Exists());
    }
}

// Back in the save menu reopens the editor; the menu key offers the save
// menu without taking a text; back in the editor leaves the menu too.
void BackAndTheMenuKey() {
    Make(1);
    Menu(UWNAPPL_ITEM_EDIT, 1);
    Fetched(u"old");
    Accept(u"new");
    Menu(0x01D2, UWNAPPL_MENU_BACK);
    EXPECT_EQ(U()->state, UWNAPPL_EDITING);
    EXPECT_TRUE(et::Messages(et::kStore).size() == 1u) << "only the fetch";
    InUi([] { et::Clear(); });
    InUi([] { ooc_send(U(), PANELAPP_NOTIFIED, UWNAPPL_NTF_MENU, 0, 0); });
    EXPECT_EQ(U()->state, UWNAPPL_MENU_WAIT);
    EXPECT_EQ(Text(), u"new");
    Menu(0x01D2, UWNAPPL_MENU_BACK);
    InUi([] { et::Clear(); });
    InUi([] { ooc_send(U(), PANELAPP_NOTIFIED, UWNAPPL_NTF_BACK, 0, 0); });
    EXPECT_EQ(U()->state, UWNAPPL_IDLE);
    const std::vector<et::Message> menu = et::Messages(et::kMenu);
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].payload, (Bytes{0, 6})) << "the pending menu cancelled";
}

// The entry outside menu mode 2 or without its selection byte is ignored.
void TheEntryItem() {
    Make(1);
    Menu(UWNAPPL_ITEM_EDIT, 3);
    EXPECT_EQ(U()->state, UWNAPPL_STARTED);
    Menu(0x01D2, 1);
    EXPECT_EQ(U()->state, UWNAPPL_STARTED);
    EXPECT_TRUE(et::Messages(et::kStore).empty());
    InUi([] { ooc_send0(U(), UWNAPPL_TERMINATE); });
    EXPECT_FALSE(Exists());
}

// Ended while the fetch or the store is outstanding: the application stays
// until the answer, then ends without going on.
void EndedWhileWaiting() {
    Make(1);
    Menu(UWNAPPL_ITEM_EDIT, 1);
    InUi([] { ooc_send0(U(), UWNAPPL_TERMINATE); });
    EXPECT_TRUE(Exists());
    EXPECT_EQ(U()->state, UWNAPPL_FETCH_WAIT);
    Fetched(u"old");
    EXPECT_FALSE(Exists());
    EXPECT_EQ(U()->text, nullptr);

    Make(1);
    Menu(UWNAPPL_ITEM_EDIT, 1);
    Fetched(u"old");
    Accept(u"new");
    Menu(0x01D2, 3);
    ASSERT_EQ(U()->state, UWNAPPL_STORE_WAIT);
    InUi([] { ooc_send0(U(), UWNAPPL_TERMINATE); });
    EXPECT_TRUE(Exists());
    InUi([] { et::Clear(); });
    Stored();
    EXPECT_FALSE(Exists());
    EXPECT_TRUE(NoteIds().empty());
}

TEST(Uwnappl, TheFetchedText) { dialog_test::Run(TheFetchedText); }
TEST(Uwnappl, Storing) { dialog_test::Run(Storing); }
TEST(Uwnappl, BackAndTheMenuKey) { dialog_test::Run(BackAndTheMenuKey); }
TEST(Uwnappl, TheEntryItem) { dialog_test::Run(TheEntryItem); }
TEST(Uwnappl, EndedWhileWaiting) { dialog_test::Run(EndedWhileWaiting); }

}  // namespace

}  // namespace uwnappl_test

// The two-choice setting application on a running UI task with the panel
// server: its start and the non-volatile data server's indication show the
// stored choice through the companions, a pick of either item shows its
// note and stores it; what it sends the menu server is recorded in the
// menu server's place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wap_companions.h"
#include "cm_connlayer.h"
#include "dialog_harness.h"
#include "menu_server.h"
#include "settings_recorder.h"
#include "text.h"
#include "wutappl_app.h"

namespace wutappl_test {

namespace {

using namespace dialog_test;
namespace st = settings_test;
using Bytes = std::vector<std::uint8_t>;

wutapplApplication* W() { return wutapplApplication_get(); }

void Make(bool begin) {
    InUi([begin] {
        st::Setup();
        wutapplApplication_create(WUTAPPL_OBJECT);
        if (begin) ooc_send0(W(), CL_START);
    });
}

// The menu server's requests: the current-item update (0x0C) and the item
// text request (3, its text id).
struct MenuRequests {
    std::vector<Bytes> updates;
    std::vector<int> texts;
};
MenuRequests Menu() {
    MenuRequests out;
    for (const st::Message& m : st::Messages(st::kMenu)) {
        if (m.payload.size() >= 2 && m.payload[1] == MENU_REQ_CURRENT) {
            out.updates.push_back(m.payload);
        } else if (m.payload.size() >= sizeof(MENU_ITEM_VALUE_REQ) && m.payload[1] == MENU_REQ_ITEM_VALUE) {
            MENU_ITEM_VALUE_REQ r;
            std::memcpy(&r, m.payload.data(), sizeof r);
            EXPECT_EQ(r.item[0] << 8 | r.item[1], WUTAPPL_ITEM_LIST);
            EXPECT_EQ(r.slot, 2);
            EXPECT_EQ(r.value_type, 1);
            out.texts.push_back(static_cast<int>(ooc_as<const std::uint16_t>(r.value) - TEXT_ID(0)));
        }
    }
    return out;
}
const Bytes kShowFirst = {0, 0x0C, 0x06, 0x82, 0x06, 0x81};
const Bytes kShowSecond = {0, 0x0C, 0x06, 0x83, 0x06, 0x81};

void Pick(std::uint16_t item, std::uint8_t byte4 = 3) {
    InUi([=] {
        st::SendFrom(st::kMenu, MENU_SERVER_RESOURCE, WUTAPPL_OBJECT,
                     {0, 0, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), byte4});
    });
}
void NvdIndication() {
    InUi([] { st::SendFrom(st::kNvd, 0x43, WUTAPPL_OBJECT, {0, 9, 0, 0}); });
}

// The start without a stored record shows the first choice; the indication
// refreshes it only once the menu was built.
void StartAndIndication() {
    Make(false);
    NvdIndication();
    EXPECT_TRUE(st::Messages(st::kMenu).empty()) << "before the menu was built";
    InUi([] { ooc_send0(W(), CL_START); });
    MenuRequests m = Menu();
    EXPECT_EQ(m.updates, std::vector<Bytes>{kShowFirst});
    EXPECT_EQ(m.texts, std::vector<int>{WUTAPPL_TEXT_ON});
    EXPECT_EQ(W()->menuActive, 1);
    EXPECT_EQ(W()->running, 1);

    // A stored second choice, then the indication.
    Pick(WUTAPPL_ITEM_SECOND);
    InUi([] { st::Clear(); });
    NvdIndication();
    m = Menu();
    EXPECT_EQ(m.updates, std::vector<Bytes>{kShowSecond});
    EXPECT_EQ(m.texts, std::vector<int>{WUTAPPL_TEXT_OFF});
}

struct PickCase {
    const char* name;
    std::uint16_t item;
    std::uint8_t byte4;
    bool running;
    int note;            // its text id, -1 none
    std::uint8_t stored;  // the stored byte afterwards
    std::uint16_t choice;
};

void Picks() {
    const PickCase cases[] = {
        {"the second item", WUTAPPL_ITEM_SECOND, 3, true, WUTAPPL_TEXT_OFF, 0, WUTAPPL_CHOICE_SECOND},
        {"the second again", WUTAPPL_ITEM_SECOND, 3, true, WUTAPPL_TEXT_OFF, 0, WUTAPPL_CHOICE_SECOND},
        {"the first item", WUTAPPL_ITEM_FIRST, 3, true, WUTAPPL_TEXT_ON, 1, WUTAPPL_CHOICE_FIRST},
        {"the first, already active", WUTAPPL_ITEM_FIRST, 3, true, WUTAPPL_TEXT_ON, 1, WUTAPPL_CHOICE_FIRST},
        {"not a selection", WUTAPPL_ITEM_SECOND, 2, true, -1, 1, WUTAPPL_CHOICE_FIRST},
        {"another item", WUTAPPL_ITEM_LIST, 3, true, -1, 1, WUTAPPL_CHOICE_FIRST},
        {"while not running", WUTAPPL_ITEM_SECOND, 3, false, -1, 1, WUTAPPL_CHOICE_FIRST},
    };
    Make(true);
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.name);
        InUi([&] {
            st::Clear();
            W()->running = c.running;
        });
        Pick(c.item, c.byte4);
        EXPECT_EQ(st::NoteTexts(), c.note < 0 ? std::vector<int>{} : std::vector<int>{c.note});
        EXPECT_EQ(wutappl_setting_read(), c.stored);
        EXPECT_EQ(W()->choice, c.choice);
        const MenuRequests m = Menu();
        EXPECT_EQ(m.texts, c.note < 0 ? std::vector<int>{} : std::vector<int>{c.note}) << "the item's new text";
    }
}

// The menu server's message 1 with byte 5 = 1 asks for the item text again
// while running; message 2 changes nothing.
void TheMenusOtherMessages() {
    Make(true);
    InUi([] { st::Clear(); });
    InUi([] { st::SendFrom(st::kMenu, MENU_SERVER_RESOURCE, WUTAPPL_OBJECT, {0, 1, 0x06, 0x81, 0, 1}); });
    EXPECT_EQ(Menu().texts, std::vector<int>{WUTAPPL_TEXT_ON});
    InUi([] { st::SendFrom(st::kMenu, MENU_SERVER_RESOURCE, WUTAPPL_OBJECT, {0, 1, 0x06, 0x81, 0, 0}); });
    InUi([] { st::SendFrom(st::kMenu, MENU_SERVER_RESOURCE, WUTAPPL_OBJECT, {0, 2, 0x06, 0x81}); });
    EXPECT_EQ(Menu().texts.size(), 1u);
    EXPECT_TRUE(st::NoteTexts().empty());
}

TEST(Wutappl, StartAndIndication) { dialog_test::Run(StartAndIndication); }
TEST(Wutappl, Picks) { dialog_test::Run(Picks); }
TEST(Wutappl, TheMenusOtherMessages) { dialog_test::Run(TheMenusOtherMessages); }

}  // namespace

}  // namespace wutappl_test

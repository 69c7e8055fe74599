// A page's phonebook link as the user meets it: the i-mode extensions on a
// running UI task with the phonebook server's task on a fresh data folder
// and the contacts' save dialog with its text query; the entry the user
// confirms is written by the server and read back from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "SettingsChanged.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "contacts_frame.h"
#include "dialog_harness.h"
#include "imode_extns.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "msave_dlg.h"
#include "msave_dlg_app.h"
#include "msave_dlg_hook.h"
#include "object_recorder.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_protocol.h"
#include "pb_test_phone.h"
#include "query_deleg_driver.h"
#include "text.h"
#include "ui_scenario.h"

namespace imode_save_test {

using namespace dialog_test;

constexpr std::uint16_t kSettingsObject = 0x41;

ucs2_char* Heap(const std::u16string& s) {
    auto* p = static_cast<ucs2_char*>(os_block_alloc((s.size() + 1) * sizeof(ucs2_char)));
    for (std::size_t i = 0; i < s.size(); ++i) p[i] = s[i];
    p[s.size()] = 0;
    return p;
}

// ---- The entry as the server holds it ----

struct FieldSeen {
    std::uint8_t id;
    std::u16string text;
    std::uint8_t number_type = 0;  // a number's
    bool operator==(const FieldSeen&) const = default;
};
std::vector<FieldSeen> g_read;
bool g_read_done = false;
OocWord ReaderIn(void*, std::uint16_t, OocWord, OocWord payload, OocWord key) {
    auto* p = ooc_as<std::uint8_t>(payload);
    if (key == CFrameKey(CFRAME_RES_PHONEBOOK, PB_READ_RESP)) {
        g_read.clear();
        kmf_msg_node* n = nullptr;
        if (kmf_msg_parse(p, &n) && n)
            if (kmf_sb_node* seq = kmf_sb_find(n, 1, nullptr))
                for (kmf_sb_node* f = kmf_sb_seq_first(seq); f; f = f->next) {
                    const std::uint8_t id = kmf_sb_id(f);
                    if (id != 7 && id != 8 && id != 11) continue;
                    ucs2_char t[MSAVE_OTHER_UNITS];
                    msave_field_text(f, t, MSAVE_OTHER_UNITS);
                    g_read.push_back({id, reinterpret_cast<const char16_t*>(t),
                                      id == 11 ? kmf_sb_bytes(f)[5] : std::uint8_t{0}});
                }
        if (n) kmf_msg_node_free(n);
        g_read_done = true;
    }
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kReaderEvents[] = {{CL_MESSAGE_IN, ReaderIn}, {0, nullptr}};
const OocClass kReaderClass = {&kReaderClass, &ConnLayer_Class, kReaderEvents, 1, sizeof(ConnLayer), "PbReader"};
ConnLayer g_reader{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

// The first entry of the phone memory in location order.
std::vector<FieldSeen> FirstStored() {
    InUi([] {
        g_read_done = false;
        kmf_msg_node* n = kmf_msg_node_new(PB_READ_REQ);
        n->header[PB_READ_HDR_WALK_MODE] = 2;
        n->header[PB_READ_HDR_ORDER_KIND] = 1;
        n->header[5] = 1;
        n->header[PB_READ_HDR_MEMORY] = PB_MEM_PHONE;
        const std::uint16_t none = 0xFFFF;
        std::memcpy(n->header + PB_READ_HDR_LOCATION, &none, 2);
        std::uint8_t* m = nullptr;
        ASSERT_TRUE(kmf_msg_build(n, &m));
        kmf_msg_node_free(n);
        CM_ComMgr_SendToResource(CFRAME_RES_PHONEBOOK, &g_reader, m);
    });
    EXPECT_TRUE(SettleUntil([] {
        bool done = false;
        InUi([&] { done = g_read_done; });
        return done;
    }, 40)) << "the read answered";
    std::vector<FieldSeen> out;
    InUi([&] { out = g_read; });
    return out;
}

void Up() {
    pb_test_phone::UiUp(kSettingsObject);
    InUi([] {
        msave_dlg_hook_set(msave_dlgApplication_create);
        g_reader = ConnLayer{&kReaderClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_reader, 0, 0), 0);
        CM_ComMgr_SetReady(&g_reader);
    });
    pb_test_phone::Up();
    // The phone memory in use.
    InUi([] {
        kmf_msg_node* node = kmf_msg_node_new(PB_PROPERTY_SET_REQ);
        kmf_sb_node* sb = kmf_sb_new(PB_SB_DEFAULT_MEMORY);
        kmf_sb_bytes(sb)[4] = PB_MEM_PHONE;
        kmf_sb_append(node, sb);
        std::uint8_t* m = nullptr;
        ASSERT_TRUE(kmf_msg_build(node, &m));
        kmf_msg_node_free(node);
        CM_ComMgr_SendToResource(PB_RESOURCE, pb_test_phone::Writer(), m);
        if (ImodeExtApp* made = ImodeExtApp_Get()) CM_ComMgr_Unregister(made);
        ImodeExtApp_Create(IMODE_EXT_APP_OBJECT);
    });
    Settle();
}
void OnPhone(void (*body)()) { pb_test_phone::OnPhone(Up, body, nullptr, kSettingsObject); }

msave_dlgApplication* Dialog() {
    msave_dlgApplication* d = nullptr;
    InUi([&] { d = msave_dlg_exists() ? static_cast<msave_dlgApplication*>(ImodeExtApp_Get()->saveDialog) : nullptr; });
    return d;
}
// The save dialog's editor with `prompt` showing `shown`, accepted as it is.
void Confirm(std::uint16_t prompt, const std::u16string& shown, const char* what) {
    ASSERT_TRUE(SettleUntil(query_driver::Shown, 40)) << what;
    InUi([&] {
        const QueryParams* q = query_driver::Params();
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->prompt, TEXT_ID(prompt)) << what;
    });
    EXPECT_EQ(query_driver::ShownText(), shown) << what;
    bool ok = false;
    InUi([&] { ok = query_driver::Accept(shown); });
    ASSERT_TRUE(ok) << what;
}

// The link's name, number and e-mail address offered one after the other,
// confirmed, saved as one phone entry (the saved note), read back from the
// server; the browser has its focus again and the records are freed.
void LinkSavesTheEntry() {
    object_recorder::Clear();
    InUi([] {
        ooc_send(ImodeExtApp_Get(), IMODE_EXT_ADD_PHONEBOOK, ooc_ptr(Heap(u"Ann")), ooc_ptr(Heap(u"0123")),
                 ooc_ptr(Heap(u"ann@x.test")));
    });
    Confirm(MSAVE_TXT_NAME_PROMPT, u"Ann", "the name");
    Confirm(MSAVE_TXT_NUMBER_PROMPT, u"0123", "the number");
    Confirm(905, u"ann@x.test", "the e-mail address");
    ASSERT_TRUE(SettleUntil([] {
        msave_dlgApplication* d = Dialog();
        bool note = false;
        if (d) InUi([&] { note = d->g.state == MSAVE_S_NOTE; });
        return note && !object_recorder::Notes().empty();
    }, 40)) << "the saved note";
    EXPECT_EQ(object_recorder::Notes().back().text, MSAVE_TXT_SAVED);
    msave_dlgApplication* d = Dialog();
    InUi([d] { ooc_send(d, PANELAPP_NOTIFIED, 65, 2, 2); });
    ASSERT_TRUE(SettleUntil([] {
        bool gone = false;
        InUi([&] { gone = !msave_dlg_exists() && ImodeExtApp_Get()->saveDialog == nullptr; });
        return gone;
    }, 40)) << "the save dialog ended";
    InUi([] {
        EXPECT_EQ(ImodeExtApp_Get()->saveRequest, nullptr);
        EXPECT_EQ(ImodeExtApp_Get()->saveFields, nullptr);
    });
    // The number keeps the type the link gave it (1), not the address's (8).
    const std::vector<FieldSeen> want = {{7, u"Ann"}, {8, u"ann@x.test"}, {11, u"0123", 1}};
    auto stored = FirstStored();
    std::sort(stored.begin(), stored.end(), [](const FieldSeen& a, const FieldSeen& b) { return a.id < b.id; });
    EXPECT_EQ(stored, want);
}
TEST(ImodeSave, PhonebookLinkSavesTheEntryInThePhonebook) { OnPhone(LinkSavesTheEntry); }

}  // namespace imode_save_test

// The MMS folder dialog on the running phone: the UI task with the panel
// server, the note service and the real options list, the message engine's
// store in MESSAGING_TASK over the file services of a fresh data folder.
// Messages are message files put straight into the folders (their names
// carry status, subject and address); the tests' phonebook answers the
// name lookups from its table; a test object stands in for the viewer. The
// dialog's wait before it reads the folder is ended by its timer's expiry
// sent once the timer runs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pb_test_responder.h"
#include "SimConfig.h"
#include "boot_test_support.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "dialog_harness.h"
#include "engine_dialog_phone.h"
#include "engine_phone_support.h"
#include "engine_runner.h"
#include "engine_tasks.h"
#include "fs.h"
#include "gdi.h"
#include "golden.h"
#include "kernel_harness.h"
#include "message_attributes.h"
#include "message_name_codec.h"
#include "message_reference.h"
#include "mms_folder_deleg.h"
#include "msg_engine_interface.h"
#include "note_app.h"
#include "opt_app.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "text.h"
#include "ui_services.h"

namespace {

using dialog_test::InUi;
using dialog_test::Result;
using dialog_test::SettleUntil;
using engine_phone::kMessagingTask;
using engine_phone::kUiTask;

// ---- The phone ----

void* g_viewer_fake_create(OocWord, void* owner);

void RunWithEngine(void (*scenario)()) {
    engine_dialog_phone::Options options;
    options.ui_objects = {PHONEBOOK_SERVER_OBJECT};
    engine_dialog_phone::Run(scenario, options);
}

// The tests' phonebook in the UI task, with a clean table.
void PhonebookUp() {
    InUi([] {
        pb_test_responder_reset();
        ASSERT_NE(pb_test_responder_create(PHONEBOOK_SERVER_OBJECT), nullptr);
    });
}
void PhonebookDown() {
    InUi([] { pb_test_responder_delete(); });
}

// ---- Messages ----

std::u16string U(const ucs2_char* p) {
    std::u16string s;
    while (p && *p) s += static_cast<char16_t>(*p++);
    return s;
}
const ucs2_char* W(const std::u16string& s) { return reinterpret_cast<const ucs2_char*>(s.c_str()); }

struct Stored {
    std::uint32_t status;
    const char16_t* subject;  // or none
    const char16_t* address;  // or none
};

// A message file in `folder`, newer ones first by `time`.
void Put(fs_id folder, std::uint32_t number, std::uint32_t time, const Stored& m) {
    const std::u16string subject = m.subject ? m.subject : u"";
    const std::u16string address = m.address ? m.address : u"";
    ucs2_char* name = MessageNameCodec::Name(number, time, m.status, 2, m.subject ? W(subject) : nullptr,
                                             m.address ? W(address) : nullptr);
    ASSERT_NE(name, nullptr);
    fs_entry e{};
    for (std::size_t k = 0; name[k] && k < FS_NAME_UNITS; ++k) e.name[k] = name[k];
    e.type = 1;
    std::vector<std::uint8_t> data(64, 0x8C);
    fs_id id = FS_NO_FILE;
    ASSERT_EQ(fs_file_create(&id, folder, &e, static_cast<std::uint32_t>(data.size()), data.data()), FS_OK);
    engine_free(name);
}

void PutAll(fs_id folder, const std::vector<Stored>& messages, std::uint32_t first_number) {
    std::uint32_t time = 0x5A3C2000;
    for (std::size_t i = 0; i < messages.size(); ++i) Put(folder, first_number + static_cast<std::uint32_t>(i), time - 0x100 * static_cast<std::uint32_t>(i), messages[i]);
}

// The events the test's own views send the caller.
constexpr std::uint16_t kFilled = 0x3190, kListFailed = 0x3191;

std::vector<Result> Of(std::uint16_t event) {
    std::vector<Result> out;
    for (const Result& r : dialog_test::Results())
        if (r.event == event) out.push_back(r);
    return out;
}

// A copy of the reference at `index` of a folder as the store lists it
// (the caller's), with the statuses of all its messages.
MessageReference* Listed(std::uint8_t folder, std::uint32_t index, std::vector<std::uint32_t>* statuses = nullptr) {
    static MessagesView* view = nullptr;
    static std::uint8_t which = 0;
    which = folder;
    dialog_test::ClearResults();
    InUi([] {
        MessageStorage* s = msgeng_storage_get();
        Folder* f = which == 0 ? msgeng_inbox_folder(s) : which == 1 ? msgeng_outbox_folder(s)
                    : which == 2 ? msgeng_sent_folder(s) : msgeng_drafts_folder(s);
        view = msgeng_folder_view_create(f);
        msgeng_folder_release(f);
        msgeng_view_refresh(view, dialog_test::Caller(), kFilled, kListFailed);
    });
    EXPECT_TRUE(SettleUntil([] { return !Of(kFilled).empty() || !Of(kListFailed).empty(); }));
    MessageReference* copy = nullptr;
    InUi([&] {
        if (statuses) {
            statuses->clear();
            for (std::uint32_t i = 0; i < msgeng_view_count(view); ++i)
                statuses->push_back(msgeng_ref_type(msgeng_view_at(view, i)));
        }
        MessageReference* r = index < msgeng_view_count(view) ? msgeng_view_at(view, index) : nullptr;
        copy = r ? new MessageReference(*r) : nullptr;
        msgeng_view_delete(view);
        view = nullptr;
    });
    dialog_test::ClearResults();
    return copy;
}

// A phonebook that never answers: it keeps count of the requests.
struct SilentPhonebook {
    ConnLayer cl;
};
SilentPhonebook g_silent;
int g_silent_requests = 0;
OocWord SilentIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    ++g_silent_requests;
    return 0;
}
const OocEvent kSilentEvents[] = {{CL_MESSAGE_IN, SilentIn}, {0, nullptr}};
const OocClass kSilentClass = {&kSilentClass, &ConnLayer_Class, kSilentEvents, 1, sizeof(SilentPhonebook),
                               "SilentPhonebook"};

// ---- The viewer's stand-in ----

struct FakeViewer {
    ConnLayer cl;
};
FakeViewer g_fake_viewer;
MmsViewStart g_viewer_block{};
int g_viewer_starts = 0;
bool g_viewer_created = false;

OocWord FakeViewerStart(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (const auto* b = ooc_as<const MmsViewStart>(a1)) g_viewer_block = *b;
    ++g_viewer_starts;
    return 0;
}
const OocEvent kFakeViewerEvents[] = {{MMS_VIEW_START, FakeViewerStart}, {0, nullptr}};
const OocClass kFakeViewerClass = {&kFakeViewerClass, &ConnLayer_Class, kFakeViewerEvents, 1, sizeof(FakeViewer),
                                   "FakeMmsViewer"};

void* g_viewer_fake_create(OocWord, void*) {
    g_fake_viewer.cl.cls = &kFakeViewerClass;
    g_viewer_created = true;
    return &g_fake_viewer;
}

// ---- The dialog ----

mms_folder_delegApplication* g_d = nullptr;
MmsFolderStart g_start{};

void StartDialog(std::uint8_t mode, std::uint8_t folder, MessageReference* preselect = nullptr) {
    dialog_test::ClearResults();
    g_start = MmsFolderStart{mode, folder, preselect};
    InUi([] {
        g_d = static_cast<mms_folder_delegApplication*>(mms_folder_delegApplication_create(0, dialog_test::Caller()));
        ASSERT_NE(g_d, nullptr);
        ooc_send1(g_d, MMS_FOLDER_START, ooc_ptr(&g_start));
    });
}

std::uint8_t State() {
    std::uint8_t s = 0;
    InUi([&] { s = g_d->g.state; });
    return s;
}

// The wait before the folder is read, cut short once its timer runs.
void OpenWaitOver() {
    ASSERT_TRUE(SettleUntil([] {
        return g_d->g.state == FOLDER_OPENING && g_d->g.timer_purpose == MMS_FOLDER_TIMER_OPEN &&
               g_d->g.panel_state == SM_PANEL_OPEN_RELEASABLE;
    })) << "the wait panel and its timer";
    InUi([] { ooc_send(g_d, CM_TIMER_EXPIRY, g_d->g.timer, 1, 0); });
}

void ListShown() {
    ASSERT_TRUE(SettleUntil([] {
        return g_d->g.state == FOLDER_LIST && g_d->g.panel_owner == FOLDER_LIST_OPENING &&
               g_d->g.panel_state == SM_PANEL_OPEN_RELEASABLE;
    })) << "the list panel, which has asked for its rows";
}

void Notify(std::uint16_t code, OocWord a = 0, OocWord b = 0) {
    InUi([=] { ooc_send(g_d, PANELAPP_NOTIFIED, code, a, b); });
}

// The final result: (code, read count); the dialog is gone.
std::pair<OocWord, OocWord> Finished() {
    EXPECT_TRUE(SettleUntil([] { return !Of(MMS_FOLDER_RESULT).empty(); }));
    const std::vector<Result> r = Of(MMS_FOLDER_RESULT);
    EXPECT_EQ(r.size(), 1u);
    g_d = nullptr;
    EXPECT_TRUE(SettleUntil([] {
        bool gone = false;
        InUi([&] { gone = dialog_test::DialogOfClass(&mms_folder_delegApplication_Class) == nullptr; });
        return gone;
    })) << "the dialog frees itself";
    return r.empty() ? std::pair<OocWord, OocWord>{0xFFFF, 0xFFFF} : std::pair<OocWord, OocWord>{r[0].a1, r[0].a2};
}

std::vector<std::u16string> Rows() {
    std::vector<std::u16string> out;
    InUi([&] {
        for (std::uint32_t i = 0; i < g_d->row_count; ++i)
            out.push_back(U(text_get(mms_folder_row_text(g_d, i), text_current_language)));
    });
    return out;
}

std::vector<std::uint32_t> Icons() {
    std::vector<std::uint32_t> out;
    InUi([&] {
        for (std::uint32_t i = 0; g_d->icons && i < g_d->row_count; ++i) out.push_back(g_d->icons[i]);
    });
    return out;
}

// The options list the dialog started, shown with its items.
void OptionsShown() {
    ASSERT_TRUE(SettleUntil([] {
        auto* o = static_cast<opt_delegApplication*>(g_d->options);
        if (!o || o->frame.panel_state != SM_PANEL_OPEN_REPLACEABLE) return false;
        auto* list = static_cast<ListPanel*>(dialog_test::ChildOf(o, OPT_CHILD_LIST));
        return list && list->valid.count > 0;
    })) << "the options list";
}

std::u16string Text(std::uint16_t id) { return U(text_get(TEXT_ID(id), text_current_language)); }

// ---- Scenarios ----

// The inbox: rows in the view's order (unread first), icons by status, the
// subject, else the phonebook's name for the number, else the address;
// the e-mail lookup asks order kind 9 and keeps the address; text 863
// without subject and address. The list panel's requests; Back gives 7.
void InboxRows() {
    PhonebookUp();
    InUi([] { pb_test_responder_names({{u"+4912345678", u"Anna Berg"}}); });
    InUi([] {
        PutAll(FS_INBOX,
               {{4, u"Lunch", u"+4911111/TYPE=PLMN"},
                {4, nullptr, u"+4912345678/TYPE=PLMN"},
                {5, u"   ", u"bob@example.org"},
                {2, nullptr, nullptr},
                {6, nullptr, u"+4999999/TYPE=PLMN"},
                {3, u"Failed", u"+4911111/TYPE=PLMN"},
                {1, u"Waiting", u"+4911111/TYPE=PLMN"}},
               0x100);
    });
    StartDialog(MMS_FOLDER_MODE_OPEN, 0);
    EXPECT_EQ(State(), FOLDER_OPENING);
    ASSERT_TRUE(SettleUntil([] { return g_d->g.panel_state == SM_PANEL_OPEN_RELEASABLE; }));
    dialog_test::Settle();
    EXPECT_TRUE(golden::MatchesGolden("mms_folder_wait", gdi_lcd_disp));
    OpenWaitOver();
    ListShown();
    dialog_test::Settle();
    EXPECT_TRUE(golden::MatchesGolden("mms_folder_inbox_list", gdi_lcd_disp));
    // Every text the dialog names has an English text.
    for (std::uint16_t id : {850, 456, 457, 399, 1086, 2610, 462, 464, 463, 1959, 863, 2630, 1051, 2317, 2776, 2731,
                             2746, 2765}) {
        SCOPED_TRACE(id);
        const std::u16string t = Text(id);
        EXPECT_FALSE(t.empty());
        EXPECT_EQ(t.find(u"[text "), std::u16string::npos) << "a placeholder";
    }
    EXPECT_EQ(Text(MMS_FOLDER_TXT_NO_ADDRESS), u"No subject");
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"Lunch", u"Anna Berg", u"bob@example.org",
                                                   Text(MMS_FOLDER_TXT_NO_ADDRESS), u"+4999999", u"Failed",
                                                   u"Waiting"}));
    EXPECT_EQ(Icons(), (std::vector<std::uint32_t>{MMS_FOLDER_ICON_UNREAD, MMS_FOLDER_ICON_UNREAD,
                                                   MMS_FOLDER_ICON_READ, MMS_FOLDER_ICON_2, MMS_FOLDER_ICON_1,
                                                   MMS_FOLDER_ICON_3, MMS_FOLDER_ICON_1}));
    // One lookup per row without subject, in the rows' order: the numbers
    // by order kind 3 and field 11, the e-mail address by 9 and field 8.
    const std::vector<PbTestRequestSeen> q = pb_test_responder_requests();
    ASSERT_EQ(q.size(), 3u);
    const struct {
        std::uint8_t order, field;
        const char16_t* text;
    } asked[] = {{3, PB_FT_NUMBER, u"+4912345678"}, {9, PB_FT_EMAIL, u"bob@example.org"}, {3, PB_FT_NUMBER, u"+4999999"}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(q[i].id, PB_READ_REQ);
        ASSERT_GE(q[i].header.size(), 14u);
        EXPECT_EQ(q[i].header[2], 1);
        EXPECT_EQ(q[i].header[3], asked[i].order);
        EXPECT_EQ(q[i].header[5], 2);
        EXPECT_EQ(q[i].header[6], 0xFF);
        EXPECT_EQ(q[i].header[7], PB_MEM_DEFAULT);
        EXPECT_EQ(q[i].header[12], 0xFF);
        EXPECT_EQ(q[i].header[13], 0xFF);
        ASSERT_EQ(q[i].fields.size(), 1u);
        EXPECT_EQ(q[i].fields[0].type, asked[i].field);
        EXPECT_EQ(q[i].fields[0].text, asked[i].text);
    }

    // The down key moves the focus: the dialog takes the row and shows its
    // number.
    dialog_test::Key(0xE008);
    ASSERT_TRUE(SettleUntil([] { return g_d->focused == 1; }));
    InUi([] {
        ASSERT_NE(g_d->current, nullptr);
        EXPECT_EQ(U(msgeng_ref_address(g_d->current)), u"+4912345678/TYPE=PLMN");
    });
    dialog_test::Key(0xE007);
    ASSERT_TRUE(SettleUntil([] { return g_d->focused == 0; }));

    // The panel asks for rows, a window and the focus.
    Notify(MMS_FOLDER_NTF_ROWS, 0, 7);
    InUi([] {
        EXPECT_EQ(g_d->g.state, FOLDER_LIST);
        ASSERT_NE(g_d->row_record, nullptr);
        EXPECT_EQ(g_d->row_record->kind, 0xA9);
        EXPECT_EQ(g_d->row_record->marker, 0x7DCB);
        EXPECT_EQ(g_d->row_record->icon, MMS_FOLDER_ICON_1);
        EXPECT_EQ(U(g_d->row_record->text), u"Waiting");
    });
    Notify(MMS_FOLDER_NTF_WINDOW, 2, 3);
    InUi([] {
        ASSERT_NE(g_d->window, nullptr);
        EXPECT_EQ(g_d->window->start, 2u);
        EXPECT_EQ(g_d->window->count, 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(g_d->window->entries[i], &g_d->empty_row);
        ooc_send(g_d, PANELAPP_NOTIFIED, MMS_FOLDER_NTF_RELEASE, MMS_FOLDER_RELEASE_WINDOW, ooc_ptr(g_d->window));
        EXPECT_EQ(g_d->window, nullptr) << "given back and freed";
    });
    // A string the panel gives back is freed, a row's own text is kept.
    InUi([] {
        const unsigned before = dialog_test::LiveBlocks();
        auto* given = static_cast<ucs2_char*>(os_block_alloc(8));
        ASSERT_NE(given, nullptr);
        ooc_send(g_d, PANELAPP_NOTIFIED, MMS_FOLDER_NTF_RELEASE, MMS_FOLDER_RELEASE_TEXT, ooc_ptr(given));
        EXPECT_EQ(dialog_test::LiveBlocks(), before);
        ooc_send(g_d, PANELAPP_NOTIFIED, MMS_FOLDER_NTF_RELEASE, MMS_FOLDER_RELEASE_TEXT, ooc_ptr(g_d->texts[0]));
        EXPECT_EQ(U(g_d->texts[0]), u"Lunch");
    });
    Notify(MMS_FOLDER_NTF_FOCUS, 9);  // outside the rows: dropped
    InUi([] { EXPECT_EQ(g_d->focused, 0); });
    Notify(MMS_FOLDER_NTF_FOCUS, 2);
    InUi([] {
        EXPECT_EQ(g_d->focused, 2);
        EXPECT_EQ(U(g_d->position_text + (g_d->position_text[0] == '0' && g_d->position_text[1] ? 1 : 0)), u"3");
        ASSERT_NE(g_d->current, nullptr);
        EXPECT_EQ(U(msgeng_ref_address(g_d->current)), u"bob@example.org");
    });
    Notify(MMS_FOLDER_NTF_BACK);
    EXPECT_EQ(Finished(), (std::pair<OocWord, OocWord>{MMS_FOLDER_NOTHING, 0}));
    PhonebookDown();
}

// The viewer's returns: an unread message viewed to its end (result 5) is
// marked read and stored so; result 4 on an unread one ends the dialog
// with 8 and a read count of 1; a failed status save leaves the message
// unread in the list, the store and the count; result 1 focuses the
// message it hands back; the viewer's block carries the message and the
// folder's viewer mode.
void ViewerReturns() {
    PhonebookUp();
    mms_folder_viewer_create_set(g_viewer_fake_create);
    InUi([] {
        PutAll(FS_INBOX, {{4, u"First", u"+4911111/TYPE=PLMN"}, {4, u"Second", u"+4911111/TYPE=PLMN"},
                          {5, u"Third", u"+4911111/TYPE=PLMN"}}, 0x200);
    });

    // Result 5 on the unread first message.
    StartDialog(MMS_FOLDER_MODE_OPEN, 0);
    OpenWaitOver();
    ListShown();
    g_viewer_starts = 0;
    Notify(MMS_FOLDER_NTF_SELECT);
    EXPECT_EQ(State(), FOLDER_VIEWER);
    EXPECT_EQ(g_viewer_starts, 1);
    EXPECT_EQ(g_viewer_block.folder_kind, 2u) << "the inbox's viewer mode";
    EXPECT_EQ(g_viewer_block.message, nullptr);
    InUi([] {
        EXPECT_EQ(g_viewer_block.reference, g_d->current);
        EXPECT_EQ(U(msgeng_ref_subject(g_d->current)), u"First");
        static MessageReference* none = nullptr;
        ooc_send(g_d, MMS_VIEW_RESULT, 5, ooc_ptr(&none), 0);
        EXPECT_EQ(g_d->g.state, FOLDER_VIEWER_ENDING);
        ooc_send0(g_d, MMS_VIEW_ENDED);
        EXPECT_EQ(g_d->g.state, FOLDER_MARKING);
        EXPECT_EQ(g_d->icons[0], MMS_FOLDER_ICON_READ);
        EXPECT_EQ(g_d->read_count, 1);
    });
    // Stored, then the folder read again (text 1051).
    OpenWaitOver();
    InUi([] { EXPECT_EQ(g_d->reread, 1); });
    ListShown();
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"Second", u"First", u"Third"})) << "the unread first";
    EXPECT_EQ(Icons(), (std::vector<std::uint32_t>{MMS_FOLDER_ICON_UNREAD, MMS_FOLDER_ICON_READ, MMS_FOLDER_ICON_READ}));
    Notify(MMS_FOLDER_NTF_BACK);
    EXPECT_EQ(Finished(), (std::pair<OocWord, OocWord>{MMS_FOLDER_NOTHING, 1}));
    std::vector<std::uint32_t> statuses;
    InUi([] {});
    MessageReference* r = Listed(0, 0, &statuses);
    EXPECT_EQ(statuses, (std::vector<std::uint32_t>{4, 5, 5})) << "stored read";
    InUi([&] { msgeng_ref_delete_object(r); });

    // Result 4 on the remaining unread one: 8 with the read count 1.
    StartDialog(MMS_FOLDER_MODE_OPEN, 0);
    OpenWaitOver();
    ListShown();
    Notify(MMS_FOLDER_NTF_SELECT);
    InUi([] {
        static MessageReference* none = nullptr;
        ooc_send(g_d, MMS_VIEW_RESULT, 4, ooc_ptr(&none), 0);
        ooc_send0(g_d, MMS_VIEW_ENDED);
    });
    EXPECT_EQ(Finished(), (std::pair<OocWord, OocWord>{MMS_FOLDER_EXIT, 1}));
    r = Listed(0, 0, &statuses);
    EXPECT_EQ(statuses, (std::vector<std::uint32_t>{5, 5, 5}));
    InUi([&] { msgeng_ref_delete_object(r); });

    // An unread message the viewer deleted (result 2): out of the unread
    // count, and the folder read again without it.
    InUi([] { Put(FS_INBOX, 0x2FE, 0x5A3C2800, {4, u"Deleted", u"+4911111/TYPE=PLMN"}); });
    StartDialog(MMS_FOLDER_MODE_OPEN, 0);
    OpenWaitOver();
    ListShown();
    EXPECT_EQ(Rows().front(), u"Deleted");
    Notify(MMS_FOLDER_NTF_SELECT);
    InUi([] {
        EXPECT_EQ(fs_entry_delete(g_d->current->key().file_id), FS_OK);
        static MessageReference* none = nullptr;
        ooc_send(g_d, MMS_VIEW_RESULT, 2, ooc_ptr(&none), 0);
        ooc_send0(g_d, MMS_VIEW_ENDED);
        EXPECT_EQ(g_d->g.state, FOLDER_OPENING) << "nothing to mark";
        EXPECT_EQ(g_d->read_count, 1);
    });
    OpenWaitOver();
    ListShown();
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"First", u"Second", u"Third"}));
    Notify(MMS_FOLDER_NTF_BACK);
    EXPECT_EQ(Finished(), (std::pair<OocWord, OocWord>{MMS_FOLDER_NOTHING, 1}));

    // A failed status save: a new unread message whose file is gone before
    // the save.
    InUi([] { Put(FS_INBOX, 0x2FF, 0x5A3C3000, {4, u"Gone", u"+4911111/TYPE=PLMN"}); });
    StartDialog(MMS_FOLDER_MODE_OPEN, 0);
    OpenWaitOver();
    ListShown();
    EXPECT_EQ(Rows().front(), u"Gone");
    Notify(MMS_FOLDER_NTF_SELECT);
    InUi([] {
        ASSERT_NE(g_d->current, nullptr);
        EXPECT_EQ(fs_entry_delete(g_d->current->key().file_id), FS_OK);
        static MessageReference* none = nullptr;
        ooc_send(g_d, MMS_VIEW_RESULT, 5, ooc_ptr(&none), 0);
        ooc_send0(g_d, MMS_VIEW_ENDED);
        EXPECT_EQ(g_d->g.state, FOLDER_MARKING);
    });
    ASSERT_TRUE(SettleUntil([] { return g_d->g.state != FOLDER_MARKING; })) << "the save answered";
    InUi([] {
        EXPECT_EQ(g_d->g.state, FOLDER_OPENING) << "goes on as after a success: the folder read again";
        EXPECT_EQ(g_d->read_count, 0) << "out of the read count";
        EXPECT_EQ(g_d->icons[0], MMS_FOLDER_ICON_UNREAD) << "shown unread again";
        EXPECT_NE(g_d->failure_code, 0u);
    });
    OpenWaitOver();
    ListShown();

    // Result 1 hands back the third message: it is focused.
    MessageReference* third = Listed(0, 2);
    ASSERT_NE(third, nullptr);
    Notify(MMS_FOLDER_NTF_SELECT);
    static MessageReference* slot = nullptr;
    slot = third;
    InUi([] {
        ooc_send(g_d, MMS_VIEW_RESULT, 1, ooc_ptr(&slot), 0);
        EXPECT_EQ(slot, nullptr) << "taken over";
        ooc_send0(g_d, MMS_VIEW_ENDED);
    });
    OpenWaitOver();
    ListShown();
    InUi([] {
        EXPECT_EQ(g_d->focused, 2);
        EXPECT_EQ(g_d->preselect, nullptr) << "released once located";
    });
    Notify(MMS_FOLDER_NTF_END);
    EXPECT_EQ(Finished(), (std::pair<OocWord, OocWord>{MMS_FOLDER_EXIT, 0}));
    mms_folder_viewer_create_set(nullptr);
    PhonebookDown();
}

// Mode 4 focuses the message given, and row 0 when it is no longer in
// the folder; mode 3 labels key B 2746. Without a viewer the selection
// reads the folder again (text 1051) and counts nothing.
void Preselect() {
    PhonebookUp();
    InUi([] {
        PutAll(FS_DRAFTS, {{6, u"One", u"+4911111/TYPE=PLMN"}, {6, u"Two", u"+4911111/TYPE=PLMN"},
                           {6, u"Three", u"+4911111/TYPE=PLMN"}}, 0x300);
        PutAll(FS_SENT, {{2, u"Elsewhere", u"+4911111/TYPE=PLMN"}}, 0x400);
    });
    // Mode 3: key B labelled 2746.
    StartDialog(MMS_FOLDER_MODE_OPEN_NEW, 3);
    OpenWaitOver();
    ListShown();
    EXPECT_TRUE(golden::MatchesGolden("mms_folder_drafts_key_b_2746", gdi_lcd_disp));
    Notify(MMS_FOLDER_NTF_BACK);
    EXPECT_EQ(Finished(), (std::pair<OocWord, OocWord>{MMS_FOLDER_NOTHING, 0}));

    StartDialog(MMS_FOLDER_MODE_PRESELECT, 3, Listed(3, 1));
    OpenWaitOver();
    ListShown();
    InUi([] {
        EXPECT_EQ(g_d->focused, 1);
        EXPECT_EQ(g_d->preselect, nullptr);
    });
    Notify(MMS_FOLDER_NTF_BACK);
    EXPECT_EQ(Finished(), (std::pair<OocWord, OocWord>{MMS_FOLDER_NOTHING, 0}));

    StartDialog(MMS_FOLDER_MODE_PRESELECT, 3, Listed(2, 0));
    OpenWaitOver();
    ListShown();
    InUi([] { EXPECT_EQ(g_d->focused, 0) << "not in the folder: row 0"; });
    Notify(MMS_FOLDER_NTF_FOCUS, 2);
    // A viewer that cannot be made.
    mms_folder_viewer_create_set([](OocWord, void*) -> void* { return nullptr; });
    Notify(MMS_FOLDER_NTF_SELECT);
    InUi([] {
        EXPECT_EQ(g_d->g.state, FOLDER_OPENING);
        EXPECT_EQ(g_d->reread, 1);
        EXPECT_EQ(g_d->read_count, 0);
    });
    OpenWaitOver();
    ListShown();
    InUi([] { EXPECT_EQ(g_d->focused, 2) << "the focus kept"; });
    Notify(MMS_FOLDER_NTF_END);
    EXPECT_EQ(Finished(), (std::pair<OocWord, OocWord>{MMS_FOLDER_EXIT, 0}));
    mms_folder_viewer_create_set(nullptr);
    PhonebookDown();
}

// Mode 2: the folder choice by keys on the real options list; an empty
// folder's one-item list, back to the choice with that folder focused;
// back from the choice searches the folders: the drafts have a message
// (11); with all folders empty 7. Exit from the choice gives 8.
void ChooseAndSearch() {
    PhonebookUp();
    StartDialog(MMS_FOLDER_MODE_CHOOSE, 0);
    ASSERT_TRUE(SettleUntil([] { return g_d->g.state == FOLDER_CHOICE; }));
    InUi([] {
        const OptListDelegStart* r = g_d->options_request;
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->count, 4);
        EXPECT_EQ(r->items[0], TEXT_ID(2610));
        EXPECT_EQ(r->items[1], TEXT_ID(462));
        EXPECT_EQ(r->items[2], TEXT_ID(464));
        EXPECT_EQ(r->items[3], TEXT_ID(463));
        EXPECT_EQ(r->title, TEXT_ID(1086));
        EXPECT_EQ(r->selected, 0);
    });
    OptionsShown();
    dialog_test::Key(0xE008);
    dialog_test::Key(0xE008);
    dialog_test::Key(0xE003);
    OpenWaitOver();
    ASSERT_TRUE(SettleUntil([] { return g_d->g.state == FOLDER_EMPTY; })) << "the sent folder is empty";
    InUi([] {
        EXPECT_EQ(g_d->folder_index, 2);
        const OptListDelegStart* r = g_d->options_request;
        EXPECT_EQ(r->count, 1);
        EXPECT_EQ(r->items[0], TEXT_ID(1959));
        EXPECT_EQ(r->title, TEXT_ID(457));
        EXPECT_EQ(r->flags, 0x181u);
    });
    OptionsShown();
    dialog_test::Key(0xE004);  // back
    ASSERT_TRUE(SettleUntil([] { return g_d->g.state == FOLDER_CHOICE; }));
    InUi([] { EXPECT_EQ(g_d->options_request->selected, 2) << "the folder shown preselected"; });
    OptionsShown();
    // A message in the drafts; back searches the folders in turn.
    InUi([] { Put(FS_DRAFTS, 0x500, 0x5A3C2000, {6, u"Draft", u"+4911111/TYPE=PLMN"}); });
    dialog_test::Key(0xE004);
    EXPECT_EQ(Finished(), (std::pair<OocWord, OocWord>{MMS_FOLDER_FOUND, 0}));

    // Exit from the choice (the End key).
    StartDialog(MMS_FOLDER_MODE_CHOOSE, 0);
    OptionsShown();
    InUi([] { ooc_send(g_d, OPT_DELEG_KEY, OPT_DELEG_END_KEY, 0, 0); });
    InUi([] {
        EXPECT_EQ(g_d->g.state, FOLDER_CHOICE_EXIT);
        ooc_send0(g_d->options, OPT_DELEG_WITHDRAW);
    });
    EXPECT_EQ(Finished(), (std::pair<OocWord, OocWord>{MMS_FOLDER_EXIT, 0}));
    PhonebookDown();
}

// The End key while a row's name is awaited: no further lookups, the list
// shown at once with the addresses.
void EndDuringLookup() {
    InUi([] {
        g_silent = SilentPhonebook{};
        g_silent.cl.cls = &kSilentClass;
        g_silent.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
        ASSERT_NE(CM_ComMgr_Register(&g_silent, PHONEBOOK_SERVER_OBJECT, PHONEBOOK_RESOURCE), 0);
        CM_ComMgr_SetReady(&g_silent);
        PutAll(FS_INBOX, {{4, nullptr, u"+4912345678/TYPE=PLMN"}, {4, nullptr, u"+4987654321/TYPE=PLMN"}}, 0x700);
    });
    StartDialog(MMS_FOLDER_MODE_OPEN, 0);
    OpenWaitOver();
    ASSERT_TRUE(SettleUntil([] { return g_d->g.state == FOLDER_LOOKUP_NUMBER; }));
    EXPECT_EQ(g_silent_requests, 1);
    Notify(MMS_FOLDER_NTF_END_KEY);
    ListShown();
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"+4912345678", u"+4987654321"}));
    EXPECT_EQ(g_silent_requests, 1) << "no further lookup";
    Notify(MMS_FOLDER_NTF_BACK);
    EXPECT_EQ(Finished(), (std::pair<OocWord, OocWord>{MMS_FOLDER_NOTHING, 0}));
    InUi([] { CM_ComMgr_Unregister(&g_silent); });
}

// The owner dismisses the dialog while its folder choice is shown: both
// go, without a result.
void DismissedDuringChoice() {
    StartDialog(MMS_FOLDER_MODE_CHOOSE, 0);
    OptionsShown();
    InUi([] { ooc_send0(g_d, GEN_APP_TERMINATE); });
    ASSERT_TRUE(SettleUntil([] {
        bool gone = false;
        InUi([&] {
            gone = dialog_test::DialogOfClass(&mms_folder_delegApplication_Class) == nullptr &&
                   dialog_test::DialogOfClass(&opt_delegApplication_Class) == nullptr;
        });
        return gone;
    }));
    EXPECT_TRUE(dialog_test::Results().empty());
    g_d = nullptr;
}

// An empty folder opened in mode 1: its one-item list; its item chosen
// goes back as Back does (7).
void EmptyFolderChosen() {
    StartDialog(MMS_FOLDER_MODE_OPEN, 0);
    OpenWaitOver();
    ASSERT_TRUE(SettleUntil([] { return g_d->g.state == FOLDER_EMPTY; }));
    InUi([] { EXPECT_EQ(g_d->empty, 1); });
    OptionsShown();
    // The list's flags leave it no key that chooses: its report is sent
    // for it, and the list withdrawn.
    InUi([] {
        ooc_send(g_d, OPT_DELEG_CHOSEN, 0, OPT_DELEG_SOFTKEY_A, 0);
        EXPECT_EQ(g_d->g.state, FOLDER_EMPTY_OK);
        ooc_send0(g_d->options, OPT_DELEG_WITHDRAW);
    });
    EXPECT_EQ(Finished(), (std::pair<OocWord, OocWord>{MMS_FOLDER_NOTHING, 0}));
}

// Every folder empty: the search ends with 7.
void SearchFindsNothing() {
    PhonebookUp();
    StartDialog(MMS_FOLDER_MODE_CHOOSE, 0);
    OptionsShown();
    dialog_test::Key(0xE004);
    EXPECT_EQ(Finished(), (std::pair<OocWord, OocWord>{MMS_FOLDER_NOTHING, 0}));
    PhonebookDown();
}

// Without the message engine the folder cannot be read: the information
// note 2317, ended by a key (10) or by the End key (8); End during the
// update waits for its answer and gives 8.
void WithoutEngine() {
    const struct {
        std::uint16_t key;
        OocWord result;
    } cases[] = {{0xE003, MMS_FOLDER_FAILED}, {0xE002, MMS_FOLDER_EXIT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        StartDialog(MMS_FOLDER_MODE_OPEN, 1);
        OpenWaitOver();
        ASSERT_TRUE(SettleUntil([] { return g_d->g.state == FOLDER_NOTE && NoteApp_state() == 2; }));
        if (c.key == 0xE003) EXPECT_TRUE(golden::MatchesGolden("mms_folder_not_done_note", gdi_lcd_disp));
        dialog_test::Key(c.key);
        EXPECT_EQ(Finished(), (std::pair<OocWord, OocWord>{c.result, 0}));
    }
}

void EndDuringUpdate() {
    InUi([] { PutAll(FS_INBOX, {{4, u"One", u"+4911111/TYPE=PLMN"}}, 0x600); });
    StartDialog(MMS_FOLDER_MODE_OPEN, 0);
    ASSERT_TRUE(SettleUntil([] { return g_d->g.timer_purpose == MMS_FOLDER_TIMER_OPEN; }));
    InUi([] {
        ooc_send(g_d, CM_TIMER_EXPIRY, g_d->g.timer, 1, 0);
        ASSERT_EQ(g_d->g.state, FOLDER_UPDATING);
        ooc_send(g_d, PANELAPP_NOTIFIED, MMS_FOLDER_NTF_END_KEY, 0, 0);
        EXPECT_EQ(g_d->end_pending, 1) << "the update still runs";
        EXPECT_TRUE(Of(MMS_FOLDER_RESULT).empty());
    });
    EXPECT_EQ(Finished(), (std::pair<OocWord, OocWord>{MMS_FOLDER_EXIT, 0}));
}

}  // namespace

// The lookups' limits, one step inside and one outside each: a number
// (a PLMN address without its type) of 48 characters is looked up, 49 not;
// an e-mail address of 60 characters is, 61 not. (The store keeps at most
// 38 characters of an address in a message's name, so stored messages
// never reach them.)
TEST(MmsFolderLookup, LimitsOfNumbersAndEmailAddresses) {
    const std::u16string n48(48, u'1'), n49(49, u'1');
    const std::u16string e60 = std::u16string(48, u'a') + u"@example.org";
    const std::u16string e61 = u"b" + e60;
    ASSERT_EQ(e60.size(), 60u);
    const struct {
        std::u16string address;
        std::uint8_t kind;
        std::u16string shown;
    } cases[] = {
        {n48 + u"/TYPE=PLMN", MMS_FOLDER_LOOKUP_NUMBER, n48},
        {n49 + u"/TYPE=PLMN", MMS_FOLDER_LOOKUP_NONE, n49},
        {n48 + u"_TYPE=PLMN", MMS_FOLDER_LOOKUP_NUMBER, n48},
        {e60, MMS_FOLDER_LOOKUP_EMAIL, e60},
        {e61, MMS_FOLDER_LOOKUP_NONE, e61},
        {n49, MMS_FOLDER_LOOKUP_EMAIL, n49},  // without its type: not a number, within 60
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address.begin(), c.address.end()));
        ucs2_char* shown = nullptr;
        EXPECT_EQ(mms_folder_lookup_kind(W(c.address), &shown), c.kind);
        EXPECT_EQ(U(shown), c.shown);
        if (shown) os_block_dealloc(shown);
    }
    EXPECT_EQ(mms_folder_lookup_kind(nullptr, nullptr), MMS_FOLDER_LOOKUP_NONE);
}

TEST(MmsFolderViewerMode, ByModeFolderAndStatus) {
    const struct {
        std::uint8_t mode, folder;
        std::uint32_t status;
        std::uint8_t viewer;
    } cases[] = {{MMS_FOLDER_MODE_CHOOSE, 1, 1, 7}, {MMS_FOLDER_MODE_OPEN, 3, 6, 3}, {MMS_FOLDER_MODE_OPEN, 2, 2, 10},
                 {MMS_FOLDER_MODE_OPEN, 1, 1, 8},   {MMS_FOLDER_MODE_OPEN, 1, 3, 9}, {MMS_FOLDER_MODE_OPEN, 1, 2, 2},
                 {MMS_FOLDER_MODE_OPEN_NEW, 0, 4, 2}};
    for (const auto& c : cases) EXPECT_EQ(mms_folder_viewer_mode(c.mode, c.folder, c.status), c.viewer);
}

TEST(MmsFolderPhone, InboxRowsWithNamesIconsAndThePanelsRequests) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithEngine(InboxRows);
}

TEST(MmsFolderPhone, ViewerReturnsMarkReadAndAFailedSaveLeavesItUnread) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithEngine(ViewerReturns);
}

TEST(MmsFolderPhone, PreselectedMessageOrRowZero) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithEngine(Preselect);
}

TEST(MmsFolderPhone, FolderChoiceEmptyFolderAndSearch) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithEngine(ChooseAndSearch);
}

TEST(MmsFolderPhone, EndKeyDuringALookupShowsTheAddresses) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithEngine(EndDuringLookup);
}

TEST(MmsFolderPhone, DismissedWhileTheFolderChoiceIsShown) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithEngine(DismissedDuringChoice);
}

TEST(MmsFolderPhone, EmptyFolderItemChosenGoesBack) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithEngine(EmptyFolderChosen);
}

TEST(MmsFolderPhone, SearchOfEmptyFoldersGivesNothing) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithEngine(SearchFindsNothing);
}

TEST(MmsFolderPhone, EndKeyDuringTheUpdateWaitsForItsAnswer) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithEngine(EndDuringUpdate);
}

TEST(MmsFolderWithoutEngine, TheFolderCannotBeReadNote) {
    dialog_test::PhoneExtras extras;
    extras.ui_start = {{UI_SERVICE_NOTES, 0, NoteApp_create}};
    dialog_test::UsePhoneExtras(extras);
    dialog_test::Run(WithoutEngine);
}

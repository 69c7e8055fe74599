// Use details on a running UI task (the common dialogs' harness): the real
// options lists open as the application shows them, the tests' phonebook
// (resource 3) answers the memory-in-use query, the save and number-type
// stand-ins take the requests, a test object in Dial GSM Common's place, a
// recorder of the menu server, and recorded peers in the places of the SMS
// editor, the browser's start and the bookmarks application. The test
// caller is the owner. A list's answers are given to the application as the
// options list sends them (the real list withdrawn first), and a note's end
// as the note service reports it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "memsave_drive.h"
#include "nbrtype.h"
#include "pb_test_responder.h"
#include "cm_commgr.h"
#include "dial_common_double.h"
#include "dial_gsm.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "menu_server.h"
#include "object_recorder.h"
#include "ooc.h"
#include "opt_app.h"
#include "os.h"
#include "os_mem.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "sms_editor.h"
#include "text.h"
#include "udd.h"
#include "udd_coll.h"
#include "udd_peers.h"
#include "start_url_app.h"
#include "bookmarks_app.h"

namespace udd_test {
namespace {

using dialog_test::InUi;
using dialog_test::SettleUntil;
namespace rec = object_recorder;
namespace peers = udd_peers;

constexpr int kMenu = 0;

std::u16string S(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s && out.size() < 600; ++s) out.push_back(static_cast<char16_t>(*s));
    return out;
}
const ucs2_char* U(const std::u16string& s) { return reinterpret_cast<const ucs2_char*>(s.c_str()); }
// A text reference as a string: "#" and the id for a text id.
std::u16string Ref(const ucs2_char* p) {
    if (p && text_is_id(p)) return u"#" + std::u16string(1, static_cast<char16_t>(*p));
    return S(p);
}
std::u16string Id(std::uint16_t id) { return u"#" + std::u16string(1, static_cast<char16_t>(id)); }

// ---- The phone ----

void Servers() {
    if (CM_ComMgr_Record(rec::Object(kMenu))) return;
    const auto here = static_cast<std::uint8_t>(os_running_task_get());
    std::uint8_t* routes = rec::Routes();
    routes[MENU_SERVER_OBJECT] = routes[START_URL_APP_OBJECT] = routes[BOOKMARKS_APP_OBJECT] =
        routes[PHONEBOOK_SERVER_OBJECT] = routes[DIAL_GSM_COMMON_OBJECT] = here;
    rec::UseRoutes();
    rec::SetHooks(nullptr, nullptr);
    ASSERT_NE(rec::Register(kMenu, MENU_SERVER_OBJECT, MENU_SERVER_RESOURCE), 0);
    ASSERT_NE(pb_test_responder_create(PHONEBOOK_SERVER_OBJECT), nullptr);
    ASSERT_TRUE(dial_double::Create());
    ASSERT_TRUE(peers::apps_create());
}

void* g_udd = nullptr;
UddStart g_start{};

// The peers reset, the phonebook's memory in use `memory`.
void Prepare(std::uint8_t memory = 1) {
    dialog_test::ClearResults();
    pb_test_responder_reset();
    pb_test_responder_memory_in_use(memory);
    dial_double::Reset();
    peers::editor_reset();
    peers::apps_reset();
    InUi([] {
        Servers();
        rec::Clear();
    });
}

bool InUiClosing() {
    bool c = false;
    InUi([&] { c = udd_list_closing(); });
    return c;
}
// A list shown and not closing.
bool ListShown() {
    bool shown = false;
    InUi([&] { shown = udd_options() != nullptr && !udd_list_closing(); });
    return shown;
}

std::uint8_t Wait() {
    std::uint8_t w = 0;
    InUi([&] { w = udd_wait(); });
    return w;
}
bool WaitsIn(std::uint8_t state) {
    return SettleUntil([&] { return Wait() == state && !InUiClosing(); }, 40);
}
bool Gone() {
    return SettleUntil([] {
        void* e = nullptr;
        InUi([&] { e = udd_instance(); });
        return e == nullptr;
    }, 40);
}

// Created with the test caller as owner and started: with the start byte
// `kind`, or with null (kind 0).
void Start(std::uint8_t kind) {
    InUi([kind] {
        g_udd = uddApplication_create(0, dialog_test::Caller());
        ASSERT_NE(g_udd, nullptr);
        g_start = UddStart{kind};
        ooc_send1(g_udd, UDD_START, kind ? ooc_ptr(&g_start) : 0);
    });
}

// The owner's parts: each part, its end, then one more end and the text's.
void Feed(const std::vector<std::u16string>& parts) {
    ASSERT_TRUE(WaitsIn(UDD_W_COLLECTING));
    InUi([&] {
        for (const auto& p : parts) {
            ooc_send1(g_udd, UDD_TEXT_PART, ooc_ptr(U(p)));
            ooc_send0(g_udd, UDD_PART_END);
        }
        ooc_send0(g_udd, UDD_PART_END);
        ooc_send0(g_udd, UDD_TEXT_END);
    });
}

// The owner's events from the application (the asks for the text left out).
std::vector<std::uint16_t> OwnerEnds() {
    std::vector<std::uint16_t> out;
    for (std::uint16_t e : dialog_test::Events())
        if (e == UDD_ENDED || e == UDD_ENDED_BACK) out.push_back(e);
    return out;
}
int TextAsks() {
    int n = 0;
    for (std::uint16_t e : dialog_test::Events()) n += e == UDD_WANT_TEXT;
    return n;
}

bool Ends(std::uint16_t event) {
    if (!Gone()) return false;
    const auto ends = OwnerEnds();
    return ends.size() == 1 && ends[0] == event;
}

// The list shown.
struct Shown {
    std::u16string title;
    std::vector<std::u16string> items;
    std::vector<std::uint8_t> item_flags;
    std::u16string key1, key2, key3;
    std::uint32_t flags = 0;
    std::uint8_t selected = 0;
};
Shown List() {
    Shown s;
    InUi([&] {
        const OptListDelegStart* o = udd_options();
        ASSERT_NE(o, nullptr);
        s.title = Ref(o->title);
        for (unsigned i = 0; i < o->count; ++i) {
            s.items.push_back(Ref(o->items[i]));
            s.item_flags.push_back(o->item_flags[i]);
            EXPECT_EQ(o->icons[i], 1u);
        }
        s.key1 = Ref(o->texts[0]);
        s.key2 = Ref(o->texts[1]);
        s.key3 = Ref(o->texts[2]);
        s.flags = o->flags;
        s.selected = o->selected;
    });
    return s;
}


// The real list withdrawn, then its answer and its end as it sends them.
void Answer(std::uint16_t event, OocWord index = 0, OocWord key = OPT_DELEG_SOFTKEY_A) {
    InUi([] {
        void* l = udd_delegate(UDD_DELEG_LIST);
        ASSERT_NE(l, nullptr);
        ooc_send1(l, OPT_DELEG_WITHDRAW, 0);
    });
    dialog_test::Settle();
    InUi([&] {
        if (event == OPT_DELEG_CHOSEN) ooc_send(g_udd, OPT_DELEG_CHOSEN, index, key, 0);
        else ooc_send(g_udd, event, OPT_DELEG_END_KEY, 0, 0);
    });
    EXPECT_TRUE(InUiClosing()) << "carried out once the list has closed";
    InUi([] { EXPECT_NE(udd_panel_state(), SM_PANEL_NONE) << "the wait panel holds the display"; });
    InUi([] { ooc_send0(g_udd, OPT_DELEG_GONE); });
}
void Choose(OocWord index, OocWord key = OPT_DELEG_SOFTKEY_A) { Answer(OPT_DELEG_CHOSEN, index, key); }
void Back() { Answer(OPT_DELEG_BACK); }
void EndKey() { Answer(OPT_DELEG_KEY); }

std::vector<AttrWord> NoteShown() {
    std::vector<AttrWord> out;
    InUi([&] {
        const std::uintptr_t* n = udd_note();
        if (n) out.assign(n, n + n[0]);
    });
    return out;
}
void NoteEnds(OocWord e1, OocWord e2 = 0) {
    InUi([&] { ooc_send(g_udd, PANELAPP_NOTIFIED, 65, e1, e2); });
}
AttrWord IdWord(std::uint16_t id) { return static_cast<AttrWord>(reinterpret_cast<std::uintptr_t>(TEXT_ID(id))); }

const std::u16string kNumber = u"+358401234567";
const std::u16string kMail = u"ann@z.test";
const std::u16string kWeb = u"www.z.test/a";

// To the number operations of kNumber.
void ToNumberOps(std::uint8_t memory = 1) {
    Prepare(memory);
    Start(UDD_START_NUMBERS);
    Feed({u"call " + kNumber + u" now"});
    ASSERT_TRUE(WaitsIn(UDD_W_NUMBER_LIST));
    Choose(0);
    ASSERT_TRUE(WaitsIn(UDD_W_NUMBER_OPERATIONS));
}
void ToAddressOps(std::uint8_t kind, const std::u16string& text, std::uint8_t memory = 1) {
    Prepare(memory);
    Start(kind);
    Feed({text});
    ASSERT_TRUE(WaitsIn(UDD_W_ADDRESS_LIST));
    Choose(0);
    ASSERT_TRUE(WaitsIn(UDD_W_ADDRESS_OPERATIONS));
}

// ---- Start ----

// The memory-in-use query {0, 0x21, 0x15} goes to the phonebook; memory 6
// leaves out adding to a contact (mask 0xFFFD), memories 5 and 7 offer it
// (0xFFFF), for numbers and for e-mail addresses.
void MemoryInUse() {
    struct Case {
        std::uint8_t memory;
        std::uint16_t mask;
        std::vector<std::u16string> number_ops, email_ops;
    } const cases[] = {
        {6, UDD_MASK_NO_CONTACT, {Id(0x0912), Id(0x0913), Id(0x0911)}, {Id(0x08B4)}},
        {5, UDD_MASK_ALL, {Id(0x0912), Id(0x090F), Id(0x0913), Id(0x0911)}, {Id(0x0912), Id(0x090F), Id(0x08B4)}},
        {7, UDD_MASK_ALL, {Id(0x0912), Id(0x090F), Id(0x0913), Id(0x0911)}, {Id(0x0912), Id(0x090F), Id(0x08B4)}},
    };
    for (const Case& c : cases) {
        ToNumberOps(c.memory);
        const auto q = pb_test_responder_requests();
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].id, PB_STATUS_REQ);
        ASSERT_GE(q[0].header.size(), 3u);
        EXPECT_EQ(q[0].header[2], PB_QUERY_MEMORY_IN_USE);
        InUi([&] { EXPECT_EQ(udd_operation_mask(), c.mask) << int(c.memory); });
        Shown ops = List();
        EXPECT_EQ(ops.items, c.number_ops) << int(c.memory);
        EXPECT_EQ(ops.title, kNumber) << "the chosen number is the title";
        EXPECT_EQ(ops.flags, OPT_FLAG_TITLE_MARKED);
        EndKey();
        ASSERT_TRUE(Ends(UDD_ENDED));

        ToAddressOps(UDD_START_EMAILS, u"to " + kMail, c.memory);
        EXPECT_EQ(List().items, c.email_ops) << int(c.memory);
        EXPECT_EQ(List().title, kMail);
        EndKey();
        ASSERT_TRUE(Ends(UDD_ENDED));
    }
}
TEST(Udd, MemoryInUse) { dialog_test::Run(MemoryInUse); }

// One lives at a time; a cancel in Starting answers 0x6127, and a second one
// can then be made. The start byte chooses the kind: 2 e-mail, 4 web, 1 and
// any other numbers.
void OneAtATimeAndCancel() {
    Prepare();
    InUi([] {
        g_udd = uddApplication_create(0, dialog_test::Caller());
        ASSERT_NE(g_udd, nullptr);
        EXPECT_EQ(uddApplication_create(0, dialog_test::Caller()), nullptr);
        EXPECT_EQ(udd_wait(), UDD_W_STARTING);
        ooc_send0(g_udd, UDD_TEXT_END);  // not awaited: dropped
        EXPECT_EQ(udd_wait(), UDD_W_STARTING);
        ooc_send0(g_udd, UDD_CANCEL);
    });
    ASSERT_TRUE(Ends(UDD_ENDED));
    EXPECT_TRUE(pb_test_responder_requests().empty());

    struct Case {
        std::uint8_t byte;
        std::uint32_t kind;
    } const cases[] = {{1, UDD_KIND_NUMBERS}, {2, UDD_KIND_EMAILS}, {4, UDD_KIND_WEB}, {3, UDD_KIND_NUMBERS}};
    for (const Case& c : cases) {
        Prepare();
        Start(c.byte);
        ASSERT_TRUE(WaitsIn(UDD_W_COLLECTING)) << int(c.byte);
        InUi([&] {
            EXPECT_EQ(udd_kind(), c.kind) << int(c.byte);
            ooc_send0(g_udd, UDD_CANCEL);  // only in Starting
            EXPECT_EQ(udd_wait(), UDD_W_COLLECTING);
        });
        EXPECT_EQ(TextAsks(), 1);
        Feed({});
        ASSERT_TRUE(WaitsIn(UDD_W_NOTE_NONE_FOUND));
        NoteEnds(1);
        ASSERT_TRUE(Ends(UDD_ENDED));
    }
}
TEST(Udd, OneAtATimeAndCancel) { dialog_test::Run(OneAtATimeAndCancel); }

// ---- The lists ----

// Without start data: the kind list; e-mail addresses chosen, the address
// list; back shows the kind list with the last kind preselected; back from
// it answers 0x6126.
void KindList() {
    Prepare();
    Start(0);
    ASSERT_TRUE(WaitsIn(UDD_W_CHOOSING_KIND));
    Shown k = List();
    EXPECT_EQ(k.title, Id(0x040A));
    EXPECT_EQ(k.items, (std::vector<std::u16string>{Id(0x0412), Id(0x0410), Id(0x0413)}));
    EXPECT_EQ(k.key1, Id(0x0AD8));
    EXPECT_EQ(k.key2, Id(0x0AAB));
    EXPECT_EQ(k.flags, 0u);
    EXPECT_EQ(k.selected, 0);
    Choose(1);
    Feed({u"mail " + kMail + u" or bob@y.test", kMail});
    ASSERT_TRUE(WaitsIn(UDD_W_ADDRESS_LIST));
    Shown a = List();
    EXPECT_EQ(a.title, Id(0x0409));
    EXPECT_EQ(a.items, (std::vector<std::u16string>{kMail, u"bob@y.test"}));
    EXPECT_EQ(a.key1, Id(0x0AD0));
    EXPECT_EQ(a.flags, OPT_FLAG_HELP);
    Back();
    ASSERT_TRUE(WaitsIn(UDD_W_CHOOSING_KIND));
    EXPECT_EQ(List().selected, 1) << "the kind chosen last";
    EXPECT_TRUE(OwnerEnds().empty());
    Back();
    ASSERT_TRUE(Ends(UDD_ENDED_BACK));
}
TEST(Udd, KindList) { dialog_test::Run(KindList); }

// The lists of the three kinds: titles, soft keys and flags; the number
// list's items are marked; back from the first list when the owner chose
// the kind answers 0x6126.
void ListsOfTheKinds() {
    struct Case {
        std::uint8_t start;
        std::u16string text;
        std::u16string title, key1;
        std::uint32_t flags;
        std::uint8_t item_flag;
        std::vector<std::u16string> items;
        std::uint8_t wait;
    } const cases[] = {
        {UDD_START_NUMBERS, u"1234 or 5678", Id(0x083F), Id(0x0ACF),
         OPT_FLAG_HELP | OPT_FLAG_ALL_MARKED | OPT_FLAG_SEND_CHOOSES, 1, {u"1234", u"5678"}, UDD_W_NUMBER_LIST},
        {UDD_START_EMAILS, u"a@b.cd", Id(0x0409), Id(0x0AD0), OPT_FLAG_HELP, 0, {u"a@b.cd"}, UDD_W_ADDRESS_LIST},
        {UDD_START_WEB, u"see " + kWeb, Id(0x040C), Id(0x0AD0), OPT_FLAG_HELP | OPT_FLAG_SEND_CHOOSES, 0, {kWeb},
         UDD_W_ADDRESS_LIST},
    };
    for (const Case& c : cases) {
        Prepare();
        Start(c.start);
        Feed({c.text});
        ASSERT_TRUE(WaitsIn(c.wait));
        Shown s = List();
        EXPECT_EQ(s.title, c.title);
        EXPECT_EQ(s.key1, c.key1);
        EXPECT_EQ(s.key2, Id(0x0AAB));
        EXPECT_EQ(s.key3, u"");
        EXPECT_EQ(s.flags, c.flags);
        EXPECT_EQ(s.items, c.items);
        EXPECT_EQ(s.item_flags, std::vector<std::uint8_t>(c.items.size(), c.item_flag));
        Back();
        ASSERT_TRUE(Ends(UDD_ENDED_BACK));
    }
}
TEST(Udd, ListsOfTheKinds) { dialog_test::Run(ListsOfTheKinds); }

// The end key in every list answers 0x6127.
void EndKeyInEveryList() {
    struct Case {
        std::uint8_t start;
        int chosen;  // lists chosen through before the end key
    } const cases[] = {{0, 0}, {UDD_START_NUMBERS, 0}, {UDD_START_NUMBERS, 1}, {UDD_START_WEB, 0},
                       {UDD_START_WEB, 1}, {UDD_START_EMAILS, 1}};
    for (const Case& c : cases) {
        Prepare();
        Start(c.start);
        if (c.start) {
            Feed({u"12345 " + kMail + u" " + kWeb});
            ASSERT_TRUE(SettleUntil([] { return Wait() == UDD_W_NUMBER_LIST || Wait() == UDD_W_ADDRESS_LIST; }, 40));
            for (int i = 0; i < c.chosen; ++i) Choose(0);
            ASSERT_TRUE(SettleUntil([] { return ListShown(); }, 40));
        } else {
            ASSERT_TRUE(WaitsIn(UDD_W_CHOOSING_KIND));
        }
        EndKey();
        ASSERT_TRUE(Ends(UDD_ENDED)) << int(c.start) << " " << c.chosen;
    }
}
TEST(Udd, EndKeyInEveryList) { dialog_test::Run(EndKeyInEveryList); }

// ---- Notes ----

// Nothing found: the note of the kind; its normal end goes back to the kind
// list without start data and answers 0x6126 with it; the end key answers
// 0x6127; so does an end value other than 2.
void NothingFound() {
    const std::vector<AttrWord> numbers = {5, 0x30040002, IdWord(0x0A43), 0x30180002, 0x800000B9};
    const std::vector<AttrWord> addresses = {3, 0x30040002, IdWord(0x040F)};
    struct Case {
        std::uint8_t start;
        OocWord kind_index;  // without start data
        std::vector<AttrWord> note;
        OocWord e1, e2;
        std::uint16_t end;  // 0: the kind list again
    } const cases[] = {
        {UDD_START_NUMBERS, 0, numbers, 2, 0, UDD_ENDED_BACK},
        {UDD_START_EMAILS, 0, addresses, 2, 0, UDD_ENDED_BACK},
        {UDD_START_WEB, 0, addresses, 2, 0, UDD_ENDED_BACK},
        {0, 0, numbers, 2, 0, 0},
        {0, 2, addresses, 2, 0, 0},
        {UDD_START_NUMBERS, 0, numbers, 2, 1, UDD_ENDED},
        {UDD_START_EMAILS, 0, addresses, 1, 0, UDD_ENDED},
        {0, 1, addresses, 3, 0, UDD_ENDED},
    };
    for (const Case& c : cases) {
        Prepare();
        Start(c.start);
        if (!c.start) {
            ASSERT_TRUE(WaitsIn(UDD_W_CHOOSING_KIND));
            Choose(c.kind_index);
        }
        Feed({u"no details here: 12", u"x@"});
        ASSERT_TRUE(WaitsIn(UDD_W_NOTE_NONE_FOUND));
        EXPECT_EQ(NoteShown(), c.note);
        NoteEnds(c.e1, c.e2);
        if (c.end) {
            ASSERT_TRUE(Ends(c.end)) << int(c.start) << " " << c.e1 << "/" << c.e2;
            continue;
        }
        ASSERT_TRUE(WaitsIn(UDD_W_CHOOSING_KIND));
        EXPECT_EQ(List().selected, c.kind_index);
        EXPECT_TRUE(OwnerEnds().empty());
        EndKey();
        ASSERT_TRUE(Ends(UDD_ENDED));
    }
}
TEST(Udd, NothingFound) { dialog_test::Run(NothingFound); }

// Items cut: a number of 49 digits, an e-mail address of 61 characters
// bring the cut note of the kind before the list (48 and 60 do not); its
// normal end shows the list, the end key answers 0x6127.
void SomeWereCut() {
    const std::u16string local55(55, u'k');
    struct Case {
        std::uint8_t start;
        std::u16string text;
        std::uint16_t note;  // 0: none, the list at once
        std::uint8_t list;
    } const cases[] = {
        {UDD_START_NUMBERS, std::u16string(49, u'7'), 0x045A, UDD_W_NUMBER_LIST},
        {UDD_START_NUMBERS, std::u16string(48, u'7'), 0, UDD_W_NUMBER_LIST},
        {UDD_START_EMAILS, local55 + u"@a.bcd", 0x0459, UDD_W_ADDRESS_LIST},
        {UDD_START_EMAILS, local55 + u"@a.bc", 0, UDD_W_ADDRESS_LIST},
    };
    for (const Case& c : cases) {
        for (OocWord e1 : {2, 1}) {
            if (!c.note && e1 == 1) continue;
            Prepare();
            Start(c.start);
            Feed({c.text});
            if (c.note) {
                ASSERT_TRUE(WaitsIn(UDD_W_NOTE_SOME_CUT)) << c.text.size();
                EXPECT_EQ(NoteShown(), (std::vector<AttrWord>{3, 0x30040002, IdWord(c.note)}));
                NoteEnds(e1);
                if (e1 == 1) {
                    ASSERT_TRUE(Ends(UDD_ENDED));
                    continue;
                }
            }
            ASSERT_TRUE(WaitsIn(c.list)) << c.text.size();
            EXPECT_EQ(List().items.size(), 1u);
            EndKey();
            ASSERT_TRUE(Ends(UDD_ENDED));
        }
    }
}
TEST(Udd, SomeWereCut) { dialog_test::Run(SomeWereCut); }

// ---- Actions ----

// Save: the request to the save application {requester, no name, the copy,
// location 0xFFFF, 255, 254, field kind 10 or 8, 128, kind 1, follow-up 1};
// answer kind 2 left by the exit (0x80, the fifth byte of the answer)
// finishes, anything else shows the operations again. The answers as the
// application gives them; then the application itself, its dialog's name
// query left with Back (the operations again) and with the exit (finished).
void Save() {
    struct Case {
        bool number;
        OocWord result;
        std::uint8_t detail;
        bool finished;
    } const cases[] = {
        {true, 2, 0x80, true}, {true, 2, 0x81, false}, {true, 0, 0x80, false},
        {false, 2, 0x80, true}, {false, 1, 0x80, false},
    };
    for (const Case& c : cases) {
        if (c.number) ToNumberOps();
        else ToAddressOps(UDD_START_EMAILS, kMail);
        InUi([] { memsave_drive::Tap(); });
        Choose(0);
        std::vector<memsave_drive::Request> seen;
        InUi([&seen] { seen = memsave_drive::Requests(); });
        ASSERT_EQ(seen.size(), 1u);
        InUi([&] {
            memsave_drive::Untap();
            MemSaveAnswer a{};
            a.left_how = c.detail;
            a.status = 1;
            memsave_drive::Answer(seen[0].requester, c.result, a);
        });
        if (!c.finished) ASSERT_TRUE(WaitsIn(c.number ? UDD_W_NUMBER_OPERATIONS : UDD_W_ADDRESS_OPERATIONS));
        else ASSERT_TRUE(Ends(UDD_ENDED));
        const memsave_drive::Request& s = seen[0];
        EXPECT_FALSE(s.has_name);
        EXPECT_EQ(s.has_number, c.number);
        EXPECT_EQ(s.number, c.number ? kNumber : u"");
        EXPECT_EQ(s.has_other, !c.number);
        EXPECT_EQ(s.other, c.number ? u"" : kMail);
        EXPECT_EQ((std::vector<int>{s.location, s.entry_header, s.memory, s.sub_type, s.field_index, s.kind,
                                    s.follow_up}),
                  (std::vector<int>{0xFFFF, 255, 254, c.number ? 10 : 8, 128, MEMSAVE_KIND_NUMBER, 1}));
        if (!c.finished) {
            EXPECT_EQ(s.requester, g_udd);
            EndKey();
            ASSERT_TRUE(Ends(UDD_ENDED));
        }
    }

    // The save dialog asks the name; left with Back: the operations again.
    ToNumberOps();
    Choose(0);
    const memsave_drive::Served served = memsave_drive::Serving();
    ASSERT_TRUE(served.running) << "the save application serves the request";
    EXPECT_EQ(served.requester, g_udd);
    EXPECT_EQ(served.mode, MSAVE_MODE_NAME);
    EXPECT_EQ(served.fields, (std::vector<std::pair<std::uint8_t, std::u16string>>{{PB_FT_NUMBER, kNumber}}));
    ASSERT_TRUE(memsave_drive::Leave(1));
    ASSERT_TRUE(memsave_drive::WaitIdle());
    ASSERT_TRUE(WaitsIn(UDD_W_NUMBER_OPERATIONS));
    EndKey();
    ASSERT_TRUE(Ends(UDD_ENDED));
    ToAddressOps(UDD_START_EMAILS, kMail);
    Choose(0);
    ASSERT_TRUE(memsave_drive::Serving().running);
    ASSERT_TRUE(memsave_drive::Leave(2));
    ASSERT_TRUE(memsave_drive::WaitIdle());
    ASSERT_TRUE(Ends(UDD_ENDED)) << "left by the exit";
}
TEST(Udd, Save) { dialog_test::Run(Save); }

// Add to a contact: the real number type dialog started with {field type
// 0, read variant 2, memory 5, location 0, 128, number type 0, operation 10}
// and the number, or {8, 255, 254, -1, 128, 8, 13} and the address; it
// opens the phonebook browser, which the test's phonebook gives no list, so
// that the dialog shows its note of no entry. That note left with the exit
// action (result 2) finishes use details; otherwise (result 4) the
// operations show again.
nbrtypeApplication* NumberTypeDialog() {
    return static_cast<nbrtypeApplication*>(dialog_test::DialogOfClass(&nbrtypeApplication_Class));
}
void AddToContact() {
    struct Case {
        bool number;
        bool exit;
        std::uint8_t field_type, read_variant, memory;
        std::int16_t location;
        std::uint8_t number_type, operation;
    } const cases[] = {
        {true, true, 0, 2, 5, 0, 0, 10},
        {true, false, 0, 2, 5, 0, 0, 10},
        {false, true, 8, 255, 254, -1, 8, 13},
        {false, false, 8, 255, 254, -1, 8, 13},
    };
    for (const Case& c : cases) {
        if (c.number) ToNumberOps();
        else ToAddressOps(UDD_START_EMAILS, kMail);
        Choose(1);
        // The dialog runs: its copy of the start record, its note.
        ASSERT_TRUE(dialog_test::SettleUntil([] {
            bool browsing = false;
            InUi([&] {
                auto* d = NumberTypeDialog();
                browsing = d && d->g.state == NBRTYPE_NOTE;
            });
            return browsing;
        }, 40)) << [] {
            std::string out;
            InUi([&] {
                auto* d = NumberTypeDialog();
                out = "exists " + std::to_string(nbrtype_exists()) + " found " + std::to_string(d != nullptr) +
                      " state " + std::to_string(d ? d->g.state : -1) + " browser " + std::to_string(mbr_exists());
            });
            return out;
        }();
        InUi([&] {
            const NbrtypeStart& q = NumberTypeDialog()->start;
            EXPECT_EQ(q.field_type, c.field_type);
            EXPECT_EQ(q.read_variant, c.read_variant);
            EXPECT_EQ(q.memory, c.memory);
            EXPECT_EQ(q.location, c.location);
            EXPECT_EQ(q.field_index, 128);
            EXPECT_EQ(q.number_type, c.number_type);
            EXPECT_EQ(q.operation, c.operation);
            EXPECT_EQ(S(q.text), c.number ? kNumber : kMail);
            EXPECT_EQ(q.name[0], 0);
        });
        // The note ends: with the exit action, or as it times out.
        InUi([&] { ooc_send(NumberTypeDialog(), PANELAPP_NOTIFIED, 65, c.exit ? 1 : 2, 0); });
        if (c.exit) ASSERT_TRUE(Ends(UDD_ENDED));
        else ASSERT_TRUE(WaitsIn(c.number ? UDD_W_NUMBER_OPERATIONS : UDD_W_ADDRESS_OPERATIONS));
        ASSERT_TRUE(dialog_test::SettleUntil([] {
            bool gone = false;
            InUi([&] { gone = !nbrtype_exists() && !mbr_exists(); });
            return gone;
        }, 40));
        if (!c.exit) {
            EndKey();
            ASSERT_TRUE(Ends(UDD_ENDED));
        }
    }
}
TEST(Udd, AddToContact) { dialog_test::Run(AddToContact); }

// Calls: from the operations and with the call key from the number list,
// the dial record {no name, the number, kind 5, name type 1, this
// application} with the name lookup, then message 0x06 to the menu server;
// 1 finishes, another goes back to where the call came from.
void Calls() {
    struct Case {
        bool call_key;
        OocWord answer;
        std::uint8_t back;  // 0: finished
    } const cases[] = {
        {false, DIAL_DONE_SET_UP, 0},
        {false, DIAL_DONE_FAILED, UDD_W_NUMBER_OPERATIONS},
        {true, DIAL_DONE_SET_UP, 0},
        {true, DIAL_DONE_BUSY, UDD_W_NUMBER_LIST},
    };
    for (const Case& c : cases) {
        Prepare();
        dial_double::AnswerWith(c.answer);
        Start(UDD_START_NUMBERS);
        Feed({u"ring " + kNumber});
        ASSERT_TRUE(WaitsIn(UDD_W_NUMBER_LIST));
        void* udd = g_udd;
        if (c.call_key) {
            Choose(0, OPT_DELEG_SEND_KEY);
        } else {
            Choose(0);
            ASSERT_TRUE(WaitsIn(UDD_W_NUMBER_OPERATIONS));
            Choose(3);
        }
        if (c.back) ASSERT_TRUE(WaitsIn(c.back));
        else ASSERT_TRUE(Ends(UDD_ENDED));
        const auto dials = dial_double::Requests();
        ASSERT_EQ(dials.size(), 1u);
        EXPECT_EQ(dials[0].event, DIAL_COMMON_DIAL);
        EXPECT_EQ(dials[0].number, kNumber);
        EXPECT_FALSE(dials[0].named);
        EXPECT_EQ(dials[0].call_kind, 5);
        EXPECT_EQ(dials[0].name_type, 1);
        EXPECT_EQ(dials[0].requester, udd);
        EXPECT_EQ(dials[0].name_lookup, 1u);
        const auto menu = rec::Messages(kMenu);
        ASSERT_EQ(menu.size(), 1u);
        EXPECT_EQ(menu[0].payload, (std::vector<std::uint8_t>{0, 0x06}));
        if (c.back) {
            EndKey();
            ASSERT_TRUE(Ends(UDD_ENDED));
        }
    }
}
TEST(Udd, Calls) { dialog_test::Run(Calls); }

// Writing to a number: the compose request {kind 2, 0, the number, its last
// 22 characters when longer, zeros}; the editor's exit finishes, its back
// and result show the operations again.
void WriteToNumber() {
    const std::u16string n22 = u"+" + std::u16string(21, u'5');
    const std::u16string n23 = u"12" + std::u16string(21, u'6');
    struct Case {
        std::u16string number, dest;
        std::uint16_t answer;
    } const cases[] = {
        {kNumber, kNumber, SMSMO_EXIT},
        {n22, n22, SMSMO_BACK},
        {n23, n23.substr(1), SMSMO_RESULT},
    };
    for (const Case& c : cases) {
        Prepare();
        Start(UDD_START_NUMBERS);
        Feed({c.number});
        ASSERT_TRUE(WaitsIn(UDD_W_NUMBER_LIST));
        Choose(0);
        ASSERT_TRUE(WaitsIn(UDD_W_NUMBER_OPERATIONS));
        Choose(2);
        ASSERT_TRUE(WaitsIn(UDD_W_WRITING_TO_NUMBER));
        const auto starts = peers::editor_starts();
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].event, SMSMO_WRITE_TO_NUMBER);
        EXPECT_EQ(starts[0].kind, 2);
        EXPECT_EQ(starts[0].address, c.dest) << c.number.size();
        const auto& b = starts[0].bytes;
        ASSERT_EQ(b.size(), sizeof(sms_compose_req));
        EXPECT_EQ(b[1], 0);
        for (std::size_t i = 2 + 2 * c.dest.size(); i < b.size(); ++i) EXPECT_EQ(b[i], 0) << i;
        InUi([&] { ASSERT_TRUE(peers::editor_answer(c.answer)); });
        if (c.answer == SMSMO_EXIT) {
            ASSERT_TRUE(Ends(UDD_ENDED));
            continue;
        }
        ASSERT_TRUE(WaitsIn(UDD_W_NUMBER_OPERATIONS));
        EndKey();
        ASSERT_TRUE(Ends(UDD_ENDED));
    }
}
TEST(Udd, WriteToNumber) { dialog_test::Run(WriteToNumber); }

// Writing to an e-mail address: a copy of the address with 0x8881; with
// memory 6 the only entry. A busy editor shows the operations again.
void WriteToAddress() {
    for (std::uint8_t memory : {1, 6}) {
        ToAddressOps(UDD_START_EMAILS, kMail, memory);
        Choose(memory == 6 ? 0 : 2);
        ASSERT_TRUE(WaitsIn(UDD_W_WRITING_TO_ADDRESS));
        const auto starts = peers::editor_starts();
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].event, SMSMO_WRITE_EMAIL);
        EXPECT_EQ(starts[0].address, kMail);
        InUi([] { ASSERT_TRUE(peers::editor_answer(SMSMO_RESULT)); });
        ASSERT_TRUE(WaitsIn(UDD_W_ADDRESS_OPERATIONS));
        peers::editor_busy(true);
        Choose(memory == 6 ? 0 : 2);
        ASSERT_TRUE(WaitsIn(UDD_W_ADDRESS_OPERATIONS)) << "the editor refused";
        EXPECT_EQ(peers::editor_starts().size(), 1u);
        peers::editor_busy(false);
        Choose(memory == 6 ? 0 : 2);
        ASSERT_TRUE(WaitsIn(UDD_W_WRITING_TO_ADDRESS));
        InUi([] { ASSERT_TRUE(peers::editor_answer(SMSMO_EXIT)); });
        ASSERT_TRUE(Ends(UDD_ENDED));
    }
}
TEST(Udd, WriteToAddress) { dialog_test::Run(WriteToAddress); }

// Opening a web address: 0x4310 {this application, a copy taken over, 1},
// from the operations and at once with the call key on the list; success
// finishes, 0 goes back to the list it came from.
void OpenWebAddress() {
    struct Case {
        bool call_key;
        OocWord success;
        std::uint8_t back;  // 0: finished
    } const cases[] = {
        {true, 1, 0}, {true, 0, UDD_W_ADDRESS_LIST}, {false, 1, 0}, {false, 0, UDD_W_ADDRESS_OPERATIONS},
    };
    for (const Case& c : cases) {
        Prepare();
        peers::url_answer(c.success);
        Start(UDD_START_WEB);
        Feed({u"go to " + kWeb + u" or www.other.test"});
        ASSERT_TRUE(WaitsIn(UDD_W_ADDRESS_LIST));
        void* udd = g_udd;
        if (c.call_key) {
            Choose(1, OPT_DELEG_SEND_KEY);
        } else {
            Choose(1);
            ASSERT_TRUE(WaitsIn(UDD_W_ADDRESS_OPERATIONS));
            EXPECT_EQ(List().items, (std::vector<std::u16string>{Id(0x0C2D), Id(0x0414)}));
            EXPECT_EQ(List().title, u"www.other.test");
            Choose(0);
        }
        if (c.back) ASSERT_TRUE(WaitsIn(c.back));
        else ASSERT_TRUE(Ends(UDD_ENDED));
        const auto urls = peers::url_requests();
        ASSERT_EQ(urls.size(), 1u);
        EXPECT_EQ(urls[0].requester, udd);
        EXPECT_EQ(urls[0].url, u"www.other.test");
        EXPECT_EQ(urls[0].flag, 1u);
        if (c.back) {
            if (c.back == UDD_W_ADDRESS_LIST) EXPECT_EQ(List().selected, 1) << "the previous choice";
            EndKey();
            ASSERT_TRUE(Ends(UDD_ENDED));
        }
    }
}
TEST(Udd, OpenWebAddress) { dialog_test::Run(OpenWebAddress); }

// A bookmark: 0x4321 with {the address, 0} and this application; 0x4322
// and 0x4323 show the web operations again, 0x4324 finishes.
void AddBookmark() {
    for (std::uint16_t answer : {BOOKMARKS_APP_ADD_CANCELLED, BOOKMARKS_APP_ADD_SAVED, BOOKMARKS_APP_ADD_ENDED}) {
        ToAddressOps(UDD_START_WEB, kWeb);
        peers::bookmark_answer(answer);
        void* udd = g_udd;
        Choose(1);
        if (answer == BOOKMARKS_APP_ADD_ENDED) ASSERT_TRUE(Ends(UDD_ENDED));
        else ASSERT_TRUE(WaitsIn(UDD_W_ADDRESS_OPERATIONS));
        const auto b = peers::bookmark_requests();
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].url, kWeb);
        EXPECT_EQ(b[0].window, 0u);
        EXPECT_EQ(b[0].a2, udd);
        if (answer != BOOKMARKS_APP_ADD_ENDED) {
            Back();
            ASSERT_TRUE(WaitsIn(UDD_W_ADDRESS_LIST));
            Back();
            ASSERT_TRUE(Ends(UDD_ENDED_BACK));
        }
    }
}
TEST(Udd, AddBookmark) { dialog_test::Run(AddBookmark); }

// Answers outside the action that awaits them are dropped: a dial answer,
// a save answer (its block freed), the editor's exit and a browser answer
// in the number list leave it as it is.
void AnswersOutOfPlace() {
    Prepare();
    Start(UDD_START_NUMBERS);
    Feed({kNumber});
    ASSERT_TRUE(WaitsIn(UDD_W_NUMBER_LIST));
    const unsigned before = dialog_test::LiveBlocks();
    InUi([] {
        ooc_send1(g_udd, DialCommonDone, DIAL_DONE_SET_UP);
        MemSaveAnswer a{};
        a.left_how = 0x80;
        memsave_drive::Answer(g_udd, MEMSAVE_LEFT, a);
        ooc_send0(g_udd, SMSMO_EXIT);
        ooc_send1(g_udd, START_URL_APP_DONE, 1);
        ooc_send0(g_udd, BOOKMARKS_APP_ADD_ENDED);
        ooc_send(g_udd, PANELAPP_NOTIFIED, 65, 2, 0);
        EXPECT_EQ(udd_wait(), UDD_W_NUMBER_LIST);
    });
    EXPECT_EQ(dialog_test::LiveBlocks(), before);
    EXPECT_TRUE(OwnerEnds().empty());
    EndKey();
    ASSERT_TRUE(Ends(UDD_ENDED));
}
TEST(Udd, AnswersOutOfPlace) { dialog_test::Run(AnswersOutOfPlace); }

// The phonebook's answer is read for its sub-block 0x15 alone: the first
// answer taken (here one given before the server's), and one that does not
// parse or lacks the sub-block offers every operation; answers in other
// wait points are only freed.
void PhonebookAnswers() {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> answer;
        std::uint8_t server_memory;
        std::uint16_t mask;
    } const cases[] = {
        {"memory 6", {0, 0x22, 0, 1, 0x15, 0, 8, 0, 6, 0, 0, 0}, 1, UDD_MASK_NO_CONTACT},
        {"memory 5", {0, 0x22, 0, 1, 0x15, 0, 8, 0, 5, 0, 0, 0}, 6, UDD_MASK_ALL},
        {"no sub-block 0x15", {0, 0x22, 0, 1, 0x0F, 0, 8, 0, 6, 0, 0, 0}, 6, UDD_MASK_ALL},
        {"a sub-block past the end", {0, 0x22, 0, 1, 0x15, 0, 40, 0, 6, 0}, 6, UDD_MASK_ALL},
        {"only the id", {0, 0x22}, 6, UDD_MASK_ALL},
    };
    for (const Case& c : cases) {
        Prepare(c.server_memory);
        InUi([&] {
            g_udd = uddApplication_create(0, dialog_test::Caller());
            ASSERT_NE(g_udd, nullptr);
            g_start = UddStart{UDD_START_NUMBERS};
            ooc_send1(g_udd, UDD_START, ooc_ptr(&g_start));
            std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(c.answer.size()));
            std::memcpy(m, c.answer.data(), c.answer.size());
            ooc_send(g_udd, CL_MESSAGE_IN, 0, ooc_ptr(m), 0x0322);
            EXPECT_EQ(udd_wait(), UDD_W_COLLECTING) << c.what;
        });
        Feed({kNumber});
        ASSERT_TRUE(WaitsIn(UDD_W_NUMBER_LIST)) << c.what;
        InUi([&] { EXPECT_EQ(udd_operation_mask(), c.mask) << c.what; });
        EndKey();
        ASSERT_TRUE(Ends(UDD_ENDED));
    }
}
TEST(Udd, PhonebookAnswers) { dialog_test::Run(PhonebookAnswers); }

// The wait panel: opened after a choice, kept while the list closes, given
// up when the next list shows; a delete while it is open closes it first
// and frees the application once it has closed.
void WaitPanel() {
    Prepare();
    Start(UDD_START_NUMBERS);
    Feed({kNumber});
    ASSERT_TRUE(WaitsIn(UDD_W_NUMBER_LIST));
    Choose(0);
    ASSERT_TRUE(WaitsIn(UDD_W_NUMBER_OPERATIONS));
    ASSERT_TRUE(SettleUntil([] {
        std::uint8_t p = 0;
        InUi([&] { p = udd_panel_state(); });
        return p == SM_PANEL_NONE;
    }, 40)) << "given up for the list";
    InUi([] {
        void* l = udd_delegate(UDD_DELEG_LIST);
        ASSERT_NE(l, nullptr);
        ooc_send1(l, OPT_DELEG_WITHDRAW, 0);
    });
    dialog_test::Settle();
    InUi([] { ooc_send(g_udd, OPT_DELEG_CHOSEN, 0, OPT_DELEG_SOFTKEY_A, 0); });
    ASSERT_TRUE(SettleUntil([] {
        std::uint8_t p = 0;
        InUi([&] { p = udd_panel_state(); });
        return p == SM_PANEL_OPEN_REPLACEABLE;
    }, 40)) << "the wait panel opens";
    InUi([] { ooc_send(g_udd, OPT_DELEG_CHOSEN, 1, OPT_DELEG_SOFTKEY_A, 0); });  // one choice per list
    InUi([] {
        ooc_send0(g_udd, 0x8460);
        EXPECT_EQ(udd_instance(), g_udd) << "freed once the panel has closed";
        EXPECT_EQ(udd_panel_state(), SM_PANEL_CLOSING_END);
    });
    ASSERT_TRUE(Gone());
    EXPECT_TRUE(OwnerEnds().empty());
    EXPECT_TRUE(memsave_drive::Idle()) << "nothing saved";

    // A delete while a list is shown: the list is withdrawn, and the
    // instance lives until the list has reported that it is gone.
    Prepare();
    Start(UDD_START_NUMBERS);
    Feed({kNumber});
    ASSERT_TRUE(WaitsIn(UDD_W_NUMBER_LIST));
    ASSERT_TRUE(SettleUntil([] {
        void* l = nullptr;
        InUi([&] { l = udd_delegate(UDD_DELEG_LIST); });
        return l && dialog_test::PanelOf(l);
    }, 40));
    InUi([] {
        ooc_send0(g_udd, 0x8460);
        EXPECT_EQ(udd_instance(), g_udd) << "the list is still closing";
    });
    ASSERT_TRUE(Gone());
    EXPECT_TRUE(OwnerEnds().empty());
}
TEST(Udd, WaitPanel) { dialog_test::Run(WaitPanel); }

// A choice past the last entry shows its list again, nothing started:
// the number operations past 4 entries (3 with memory 6, where index 1 is
// writing a message), the web operations past 2, a number past the found
// ones, the kind list past 3.
void ChoicesPastTheEnd() {
    ToNumberOps(1);
    Choose(4);
    ASSERT_TRUE(WaitsIn(UDD_W_NUMBER_OPERATIONS));
    EXPECT_EQ(List().selected, 4) << "the reported index";
    EndKey();
    ASSERT_TRUE(Ends(UDD_ENDED));

    ToNumberOps(6);
    Choose(3);
    ASSERT_TRUE(WaitsIn(UDD_W_NUMBER_OPERATIONS));
    Choose(1);
    ASSERT_TRUE(WaitsIn(UDD_W_WRITING_TO_NUMBER)) << "the second entry of the shorter list";
    InUi([] { EXPECT_FALSE(nbrtype_exists()); });
    InUi([] { ASSERT_TRUE(peers::editor_answer(SMSMO_EXIT)); });
    ASSERT_TRUE(Ends(UDD_ENDED));

    ToAddressOps(UDD_START_WEB, kWeb);
    Choose(2);
    ASSERT_TRUE(WaitsIn(UDD_W_ADDRESS_OPERATIONS));
    Back();
    ASSERT_TRUE(WaitsIn(UDD_W_ADDRESS_LIST));
    Choose(1);
    ASSERT_TRUE(WaitsIn(UDD_W_ADDRESS_LIST)) << "one address found";
    EndKey();
    ASSERT_TRUE(Ends(UDD_ENDED));

    Prepare();
    Start(0);
    ASSERT_TRUE(WaitsIn(UDD_W_CHOOSING_KIND));
    Choose(3);
    ASSERT_TRUE(WaitsIn(UDD_W_CHOOSING_KIND));
    EXPECT_EQ(TextAsks(), 0);
    EXPECT_TRUE(peers::url_requests().empty());
    EXPECT_TRUE(peers::bookmark_requests().empty());
    Back();
    ASSERT_TRUE(Ends(UDD_ENDED_BACK));
}
TEST(Udd, ChoicesPastTheEnd) { dialog_test::Run(ChoicesPastTheEnd); }

// The real options lists driven by the keys: down and select on the kind
// list, back from the address list to the kind list (the last kind
// preselected), where the call key chooses nothing, then the web list's
// call key, which opens the address at once.
bool ListOnScreen() {
    return SettleUntil([] {
        void* l = nullptr;
        bool closing = true;
        InUi([&] {
            l = udd_delegate(UDD_DELEG_LIST);
            closing = udd_list_closing();
        });
        return l && !closing && dialog_test::PanelOf(l);
    }, 40);
}
void KeysOnTheLists() {
    Prepare();
    Start(0);
    ASSERT_TRUE(WaitsIn(UDD_W_CHOOSING_KIND));
    ASSERT_TRUE(ListOnScreen());
    dialog_test::Key(0xE008);
    dialog_test::Key(0xE003);
    Feed({u"to " + kMail});
    ASSERT_TRUE(WaitsIn(UDD_W_ADDRESS_LIST));
    InUi([] { EXPECT_EQ(udd_kind(), UDD_KIND_EMAILS); });
    ASSERT_TRUE(ListOnScreen());
    dialog_test::Key(0xE004);
    ASSERT_TRUE(WaitsIn(UDD_W_CHOOSING_KIND));
    EXPECT_EQ(List().selected, 1);
    ASSERT_TRUE(ListOnScreen());
    dialog_test::Key(0xE008);
    dialog_test::Key(0xE005);  // the call key chooses nothing on the kind list
    EXPECT_EQ(Wait(), UDD_W_CHOOSING_KIND);
    EXPECT_FALSE(InUiClosing());
    dialog_test::Key(0xE003);
    Feed({u"www.a.test and " + kWeb});
    ASSERT_TRUE(WaitsIn(UDD_W_ADDRESS_LIST));
    ASSERT_TRUE(ListOnScreen());
    dialog_test::Key(0xE008);
    dialog_test::Key(0xE005);
    ASSERT_TRUE(Ends(UDD_ENDED));
    const auto urls = peers::url_requests();
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0].url, kWeb);
    EXPECT_EQ(TextAsks(), 2);
}
TEST(Udd, KeysOnTheLists) { dialog_test::Run(KeysOnTheLists); }

}  // namespace
}  // namespace udd_test

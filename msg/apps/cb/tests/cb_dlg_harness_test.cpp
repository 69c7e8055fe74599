// The routing dialog on a running UI task (the dialogs' harness, the UI
// services' recorder in the note service's place) with a recording SMS
// server at object 0x50 that answers each routing request as the test
// queues it, or holds it. The test caller is the owner; a note's end is
// given to the dialog as the note service reports it.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "cb_dlg.h"
#include "cb_lib.h"
#include "cm_commgr.h"
#include "dialog_harness.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "object_recorder.h"
#include "os.h"
#include "os_mem.h"
#include "panel_server.h"
#include "service_recorder.h"
#include "sms_msg.h"
#include "sms_server_msg.h"
#include "text.h"
#include "ui_services.h"

namespace cb_dlg_harness_test {

namespace {

namespace rec = object_recorder;
using Bytes = std::vector<std::uint8_t>;
using namespace dialog_test;

constexpr int kSms = 0;
constexpr std::uint16_t kSmsObject = 0x50;

std::mutex g_lock;
std::deque<Bytes> g_answers;  // the replies' bytes after the transaction byte
bool g_hold = false;
struct Held {
    void* self;
    OocWord sender;
    Bytes request;
};
std::vector<Held> g_held;
std::vector<CbPage> g_pages;

// Each routing request is answered with the next queued reply ({0x0C, 0, 0}
// when none), unless held.
void Hook(int slot, void* self, OocWord sender, const std::uint8_t* p, std::uint32_t n) {
    if (slot != kSms || n < 2 || p[1] != CB_ROUTING_REQ) return;
    Bytes answer = {CB_ROUTING_RESP, 0, 0};
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (g_hold) {
            g_held.push_back({self, sender, Bytes(p, p + n)});
            return;
        }
        if (!g_answers.empty()) {
            answer = g_answers.front();
            g_answers.pop_front();
        }
    }
    answer.insert(answer.begin(), 0);
    rec::Reply(self, sender, p, answer);
}

void Servers() {
    if (CM_ComMgr_Record(rec::Object(kSms))) return;
    const auto here = static_cast<std::uint8_t>(os_running_task_get());
    std::uint8_t* routes = rec::Routes();
    routes[kSmsObject] = here;
    rec::UseRoutes();
    rec::SetHooks(Hook, nullptr);
    ASSERT_NE(rec::Register(kSms, kSmsObject, CB_DLG_SMS_RESOURCE), 0);
    text_get(TEXT_ID(CB_DLG_TXT_NOT_DONE), text_current_language);
}

// The note requests (code 1 shown, 3 withdrawn) with the shown texts, read
// in the UI task while the dialog holds them: a text id as "#id".
struct NoteSeen {
    std::uint16_t code;
    const void* descriptor;
    std::u16string text;
};
std::vector<NoteSeen> g_notes_seen;
// Takes the requests not yet seen; the text only of the last shown note
// while the dialog still holds it.
std::vector<NoteSeen> Notes() {
    InUi([] {
        const std::vector<PANEL_MSG_SERVICE> all = service_recorder::requests(UI_SERVICE_NOTES);
        for (std::size_t i = g_notes_seen.size(); i < all.size(); ++i) {
            const PANEL_MSG_SERVICE& m = all[i];
            NoteSeen s{ps_get16(m.code), reinterpret_cast<const void*>(m.a1), {}};
            const bool last = i + 1 == all.size();
            void* d = DialogOfClass(&CbDlg_Class);
            if (s.code == 1 && last && d && cb_dlg_note_shown(d)) {
                const auto* record = reinterpret_cast<const AttrWord*>(m.a2);
                const auto* t = record ? reinterpret_cast<const ucs2_char*>(record[2]) : nullptr;
                if (t && text_is_id(t)) {
                    for (char c : "#" + std::to_string(t - TEXT_ID(0))) s.text += static_cast<char16_t>(c);
                } else if (t) {
                    for (; *t; ++t) s.text += static_cast<char16_t>(*t);
                }
            }
            g_notes_seen.push_back(s);
        }
    });
    return g_notes_seen;
}
void Prepare() {
    ClearResults();
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_answers.clear();
        g_hold = false;
        g_held.clear();
        g_pages.clear();
    }
    OnResult([](const Result& r) {
        if (r.event != CB_DLG_PAGE || !r.a1) return;
        auto* page = ooc_as<CB_PAGE_RECORD>(r.a1);
        {
            std::lock_guard<std::mutex> hold(g_lock);
            g_pages.push_back(*page);
        }
        sms_buf_free(page);
    });
    InUi([] {
        Servers();
        rec::Clear();
        service_recorder::reset();
    });
    g_notes_seen.clear();
}

void* g_dialog = nullptr;

std::uint16_t Number(void* o) { return static_cast<ConnLayer*>(o)->object; }

void Create() {
    InUi([] {
        g_dialog = cb_dlgApplication_create(0, Caller());
        ASSERT_NE(g_dialog, nullptr);
        Watch(g_dialog);
        ooc_send0(g_dialog, CB_DLG_START);
    });
}

bool Alive() {
    bool alive = false;
    InUi([&] { alive = DialogOfClass(&CbDlg_Class) != nullptr; });
    return alive;
}
std::uint8_t State() {
    std::uint8_t s = 0xFF;
    InUi([&] {
        if (void* d = DialogOfClass(&CbDlg_Class)) s = cb_dlg_state(d);
    });
    return s;
}

// The routing requests the server got.
std::vector<Bytes> Requests() {
    std::vector<Bytes> out;
    for (const rec::Message& m : rec::Messages(kSms))
        if (m.payload.size() > 1 && m.payload[1] == CB_ROUTING_REQ) out.push_back(m.payload);
    return out;
}

void SendRouting(std::initializer_list<std::uint16_t> topics, std::initializer_list<std::uint8_t> languages) {
    InUi([&] {
        const std::vector<std::uint16_t> t(topics);
        const std::vector<std::uint8_t> l(languages);
        std::uint8_t* m = cb_routing_on_build(t.data(), static_cast<std::uint16_t>(t.size()), l.data(),
                                              static_cast<std::uint8_t>(l.size()));
        ASSERT_NE(m, nullptr);
        ooc_send1(g_dialog, CB_DLG_ROUTING, ooc_ptr(m));
    });
}

// An owner's note text (a block the dialog frees).
void OfferNote(const char* text) {
    InUi([&] {
        const std::size_t n = std::strlen(text);
        auto* t = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((n + 1) * sizeof(ucs2_char))));
        for (std::size_t i = 0; i <= n; ++i) t[i] = static_cast<ucs2_char>(text[i]);
        ooc_send1(g_dialog, CB_DLG_NOTE, ooc_ptr(t));
    });
    Notes();
}

std::vector<std::uint16_t> NoteCodes() {
    std::vector<std::uint16_t> out;
    for (const NoteSeen& s : Notes()) out.push_back(s.code);
    return out;
}

void NoteCloses() {
    InUi([] { ooc_send(g_dialog, PANELAPP_NOTIFIED, 0x41, 2, 2); });
}

bool Ended() {
    return SettleUntil([] { return !Alive(); }, 40);
}
unsigned EndedCount() {
    unsigned n = 0;
    for (std::uint16_t e : Events())
        if (e == CB_DLG_ENDED) ++n;
    return n;
}

void ReleaseHeld(Bytes answer) {
    InUi([&] {
        std::vector<Held> held;
        {
            std::lock_guard<std::mutex> hold(g_lock);
            held.swap(g_held);
            g_hold = false;
        }
        for (Held& h : held) {
            Bytes a = answer;
            a.insert(a.begin(), 0);
            rec::Reply(h.self, h.sender, h.request.data(), a);
        }
    });
}

// ---- Routing ----

// The owner's routing is sent with byte 3 cleared and the dialog is ready
// again after the reply; the final routing is the one without topics, and
// its reply ends the dialog with 0x6015. One instance at a time; requests
// out of turn are dropped.
void RoutingAndEnd() {
    Prepare();
    const unsigned before = LiveBlocks();
    InUi([] {
        g_dialog = cb_dlgApplication_create(0, Caller());
        ASSERT_NE(g_dialog, nullptr);
        Watch(g_dialog);
        EXPECT_EQ(cb_dlgApplication_create(0, Caller()), nullptr);
        EXPECT_EQ(cb_dlg_state(g_dialog), CB_DLG_ST_STARTING);
    });
    // Before the start: dropped.
    SendRouting({7}, {1});
    Settle();
    EXPECT_TRUE(Requests().empty());
    InUi([] { ooc_send0(g_dialog, CB_DLG_START); });
    EXPECT_EQ(State(), CB_DLG_ST_READY);

    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_hold = true;
    }
    SendRouting({7, 0x1234}, {1, 0});
    ASSERT_TRUE(SettleUntil([] { return Requests().size() == 1; }));
    EXPECT_EQ(State(), CB_DLG_ST_ROUTING);
    // {0, 0x0B, 1, byte 3 cleared, 0, n, l, 0, high bytes, low bytes, codes}
    EXPECT_EQ(Requests().at(0), (Bytes{0, CB_ROUTING_REQ, 1, 0, 0, 2, 2, 0, 0x00, 0x12, 0x07, 0x34, 1, 0}));
    // Out of turn while routing: dropped.
    SendRouting({8}, {});
    InUi([] { ooc_send0(g_dialog, CB_DLG_ROUTING_FINAL); });
    Settle();
    EXPECT_EQ(Requests().size(), 1u);
    ReleaseHeld({CB_ROUTING_RESP, 0, 0});
    ASSERT_TRUE(SettleUntil([] { return State() == CB_DLG_ST_READY; }));

    InUi([] { ooc_send0(g_dialog, CB_DLG_ROUTING_FINAL); });
    ASSERT_TRUE(Ended());
    ASSERT_EQ(Requests().size(), 2u);
    Bytes off(CB_ROUTING_OFF_LENGTH, 0);
    off[1] = CB_ROUTING_REQ;
    EXPECT_EQ(Requests().at(1), off);
    EXPECT_EQ(Events(), std::vector<std::uint16_t>{CB_DLG_ENDED});
    EXPECT_TRUE(Notes().empty());
    // A new instance may be made.
    InUi([] {
        void* again = cb_dlgApplication_create(0, nullptr);
        ASSERT_NE(again, nullptr);
        ooc_send0(again, GEN_APP_TERMINATE);
    });
    EXPECT_TRUE(Ended());
    EXPECT_TRUE(SettleUntil([&] { return LiveBlocks() <= before; }));
}
TEST(CbDlg, RoutingAndEnd) { dialog_test::Run(RoutingAndEnd); }

// ---- Pages ----

Bytes PageInd(const Bytes& page, std::uint8_t subblock = SMS_SB_CB_PAGE) {
    Bytes m = {0x41, CB_PAGE_IND, 0, 1, subblock, SMS_CB_PAGE_SB_LENGTH};
    m.insert(m.end(), page.begin(), page.end());
    m.resize(SMS_CB_PAGE_MSG_LENGTH, 0);
    return m;
}

// Each page indication becomes a page record for the owner (0x6014), in
// any state; an indication without a page is logged and dropped.
void Pages() {
    Prepare();
    Create();
    Bytes page = {0x40, 0x23, 0x00, 0x07, 0x0F, 0x11};
    for (int i = 0; i < 82; ++i) page.push_back(static_cast<std::uint8_t>('a' + i % 26));
    const std::uint16_t number = [] {
        std::uint16_t n = 0;
        InUi([&] { n = Number(g_dialog); });
        return n;
    }();
    InUi([&] { rec::SendFrom(rec::Object(kSms), CB_DLG_SMS_RESOURCE, number, PageInd(page)); });
    ASSERT_TRUE(SettleUntil([] {
        std::lock_guard<std::mutex> hold(g_lock);
        return g_pages.size() == 1;
    }));
    // A bad sub-block and a cut indication: nothing.
    InUi([&] {
        rec::SendFrom(rec::Object(kSms), CB_DLG_SMS_RESOURCE, number, PageInd(page, 0x0F));
        rec::SendFrom(rec::Object(kSms), CB_DLG_SMS_RESOURCE, number, Bytes{0x41, CB_PAGE_IND, 0, 1, 0x0E});
    });
    Settle();
    // While routing too.
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_hold = true;
    }
    SendRouting({7}, {});
    ASSERT_TRUE(SettleUntil([] { return State() == CB_DLG_ST_ROUTING; }));
    InUi([&] { rec::SendFrom(rec::Object(kSms), CB_DLG_SMS_RESOURCE, number, PageInd(page)); });
    ASSERT_TRUE(SettleUntil([] {
        std::lock_guard<std::mutex> hold(g_lock);
        return g_pages.size() == 2;
    }));
    {
        std::lock_guard<std::mutex> hold(g_lock);
        for (const CbPage& p : g_pages) {
            EXPECT_EQ(p.serial, 0x4023);
            EXPECT_EQ(p.message_id, 7);
            EXPECT_EQ(p.dcs, 0x0F);
            EXPECT_EQ(p.page, 0x11);
            EXPECT_EQ(Bytes(p.content, p.content + 82), Bytes(page.begin() + 6, page.end()));
        }
    }
    EXPECT_EQ(Events(), (std::vector<std::uint16_t>{CB_DLG_PAGE, CB_DLG_PAGE}));
    ReleaseHeld({CB_ROUTING_RESP, 0, 0});
    InUi([] { ooc_send0(g_dialog, GEN_APP_TERMINATE); });
    EXPECT_TRUE(Ended());
}
TEST(CbDlg, PagesBecomePageRecords) { dialog_test::Run(Pages); }

// ---- The note ----

// The owner switches the service off while a class-0 note is up: the
// routing without topics goes out, the end waits for the note to close,
// and only then 0x6015 comes. Two notes in a row: the second is dropped.
void ServiceOffWithTheNoteUp() {
    Prepare();
    const unsigned before = LiveBlocks();
    Create();
    OfferNote("Flood warning");
    OfferNote("Second page");
    const std::vector<NoteSeen> notes = Notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, 1);
    EXPECT_EQ(notes[0].descriptor, &NOTE_NOTICE);
    EXPECT_EQ(notes[0].text, u"Flood warning");
    InUi([] { ooc_send0(g_dialog, CB_DLG_ROUTING_FINAL); });
    ASSERT_TRUE(SettleUntil([] { return State() == CB_DLG_ST_NOTE_END; }));
    EXPECT_EQ(Requests().size(), 1u);
    EXPECT_EQ(EndedCount(), 0u);
    NoteCloses();
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Events(), std::vector<std::uint16_t>{CB_DLG_ENDED});
    EXPECT_EQ(NoteCodes(), std::vector<std::uint16_t>{1});
    EXPECT_TRUE(SettleUntil([&] { return LiveBlocks() <= before; }));
}
TEST(CbDlg, ServiceOffWithTheNoteUpEndsAfterTheNote) { dialog_test::Run(ServiceOffWithTheNoteUp); }

// A note that closes frees the way for the next one.
void NoteAfterNote() {
    Prepare();
    Create();
    OfferNote("One");
    NoteCloses();
    OfferNote("Two");
    const std::vector<NoteSeen> notes = Notes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].text, u"Two");
    InUi([] { ooc_send0(g_dialog, CB_DLG_ROUTING_FINAL); });
    ASSERT_TRUE(SettleUntil([] { return State() == CB_DLG_ST_NOTE_END; }));
    NoteCloses();
    EXPECT_TRUE(Ended());
}
TEST(CbDlg, ANoteAfterTheFirstHasClosed) { dialog_test::Run(NoteAfterNote); }

// A routing reply with a failure status, or too short to hold one, shows
// note 2317 (a note already up wins); after a failed final routing the end
// waits for that note.
void FailedRoutingReplies() {
    struct Case {
        Bytes reply;  // after the transaction byte
        bool owner_note;
        bool failed;
    };
    const Case kCases[] = {
        {{CB_ROUTING_RESP, 0, 0}, false, false}, {{CB_ROUTING_RESP, 0}, false, false},
        {{CB_ROUTING_RESP, 1, 0}, false, true},  {{CB_ROUTING_RESP, 2}, false, true},
        {{CB_ROUTING_RESP}, false, true},        {{CB_ROUTING_RESP, 2, 0}, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "reply of " << c.reply.size() << " status "
                                        << (c.reply.size() > 1 ? int(c.reply[1]) : -1) << " owner note "
                                        << c.owner_note);
        Prepare();
        Create();
        if (c.owner_note) OfferNote("Class 0");
        {
            std::lock_guard<std::mutex> hold(g_lock);
            g_answers.push_back(c.reply);
        }
        SendRouting({7}, {1});
        ASSERT_TRUE(SettleUntil([] { return State() == CB_DLG_ST_READY && Requests().size() == 1; }));
        std::vector<NoteSeen> notes = Notes();
        if (c.owner_note) {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].text, u"Class 0");
        } else if (c.failed) {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].text, u"#2317");
            EXPECT_EQ(notes[0].descriptor, &NOTE_NOTICE);
        } else {
            EXPECT_TRUE(notes.empty());
        }
        if (!notes.empty()) NoteCloses();
        // The final routing fails the same way: the end waits for its note.
        {
            std::lock_guard<std::mutex> hold(g_lock);
            g_answers.push_back(c.reply);
        }
        InUi([] { ooc_send0(g_dialog, CB_DLG_ROUTING_FINAL); });
        if (c.failed) {
            ASSERT_TRUE(SettleUntil([] { return State() == CB_DLG_ST_NOTE_END; }));
            EXPECT_EQ(EndedCount(), 0u);
            notes = Notes();
            EXPECT_EQ(notes.back().text, u"#2317");
            NoteCloses();
        }
        ASSERT_TRUE(Ended());
        EXPECT_EQ(EndedCount(), 1u);
    }
}
TEST(CbDlg, FailedRoutingRepliesShowTheNote) { dialog_test::Run(FailedRoutingReplies); }

// The owner ends the dialog with its note up: the note is withdrawn, the
// text freed, 0x6015 sent, and a late close of the note reaches nothing.
void OwnerEndsWithTheNoteUp() {
    Prepare();
    const unsigned before = LiveBlocks();
    Create();
    OfferNote("Class 0");
    InUi([] { ooc_send0(g_dialog, GEN_APP_TERMINATE); });
    ASSERT_TRUE(Ended());
    const std::vector<NoteSeen> notes = Notes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].code, 1);
    EXPECT_EQ(notes[1].code, 3);
    EXPECT_EQ(notes[1].descriptor, &NOTE_NOTICE);
    EXPECT_EQ(Events(), std::vector<std::uint16_t>{CB_DLG_ENDED});
    EXPECT_TRUE(SettleUntil([&] { return LiveBlocks() <= before; }));
}
TEST(CbDlg, OwnerEndsItWithTheNoteUp) { dialog_test::Run(OwnerEndsWithTheNoteUp); }

}  // namespace

}  // namespace cb_dlg_harness_test

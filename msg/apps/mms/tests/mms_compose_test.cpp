// The MMS compose dialog on the running phone: the UI task with the panel
// server, the note service and the real common dialogs (text editor,
// options list, blank screen, confirmation query), MESSAGING_TASK with the
// message engine's servers, over the file services of a fresh data folder.
// The test's caller object is the dialog's owner. Pictures are PNGs made by
// libpng at test time and put into the phone's file system; the file
// selection is the stand-in, answered as a test sets. The user's keys go
// through the keyboard server; the one-tick wait of an option is ended by
// its timer event sent once the timer has started.
#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FileDialogs.h"
#include "SimConfig.h"
#include "boot_test_support.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "confq_deleg.h"
#include "confq_test_keys.h"
#include "dialog_harness.h"
#include "edit_app.h"
#include "engine_contexts.h"
#include "engine_phone_support.h"
#include "engine_runner.h"
#include "engine_tasks.h"
#include "engine_trace.h"
#include "fs.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "message_attributes.h"
#include "message_reference.h"
#include "message_storage.h"
#include "mms_compose_deleg.h"
#include "mms_deleg_dialogs.h"
#include "mms_media_types.h"
#include "mms_message.h"
#include "mms_message_interface.h"
#include "mms_save_deleg.h"
#include "mms_send_deleg.h"
#include "msg_engine_interface.h"
#include "note_app.h"
#include "opt_app.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "query_deleg_driver.h"
#include "storage_view_bundle.h"
#include "text.h"
#include "ui_services.h"
#include "zn.h"

namespace {

using dialog_test::InUi;
using dialog_test::Result;
using dialog_test::SettleUntil;
using engine_phone::kMessagingTask;
using engine_phone::kUiTask;

// ---- The phone ----

// The routines of MESSAGING_TASK: an object there runs the routine a
// message names.
constexpr std::uint16_t kMessagingRoutines = 0x13E;
std::atomic<int> g_routines_run{0};

struct RoutineObject {
    ConnLayer cl;
};
RoutineObject g_routines;

OocWord RunRoutine(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* payload = ooc_as<std::uint8_t>(a2);
    void (*routine)() = nullptr;
    if (kmf_payload_available(payload) >= 2 + sizeof routine) std::memcpy(&routine, payload + 2, sizeof routine);
    CM_KMFMes_Free(payload);
    if (routine) routine();
    ++g_routines_run;
    return 0;
}
const OocEvent kRoutineEvents[] = {{CL_MESSAGE_IN, RunRoutine}, {0, nullptr}};
const OocClass kRoutineClass = {&kRoutineClass, &ConnLayer_Class, kRoutineEvents, 1, sizeof(RoutineObject),
                                "ComposeTestRoutines"};

void Trace(const char*, const char* text) {
    if (std::strcmp(text, "EngineServer 0x4B: created\n") != 0) return;
    g_routines = RoutineObject{};
    g_routines.cl.cls = &kRoutineClass;
    g_routines.cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    EXPECT_EQ(CM_ComMgr_Register(&g_routines, kMessagingRoutines, 0), kMessagingRoutines);
    CM_ComMgr_SetReady(&g_routines);
}

void InMessaging(void (*routine)()) {
    const int target = g_routines_run + 1;
    std::uint8_t* h = kmf_message_new(KMF_HEADER_SIZE + 2 + sizeof routine, true, 0);
    ASSERT_NE(h, nullptr);
    zn_receiver_set(h, zn_address_make(ZN_DEV_OWN, kMessagingRoutines));
    zn_sender_set(h, zn_address_make(ZN_DEV_OWN, 0));
    std::memcpy(h + KMF_HEADER_SIZE + 2, &routine, sizeof routine);
    ASSERT_EQ(zn_send(h), ZN_OK);
    ASSERT_TRUE(SettleUntil([&] { return g_routines_run >= target; }));
}

constexpr std::uint16_t kMessagingCommgr = 20;
const std::uint16_t kUiMembers[] = {ENGINE_UI_SERVER_OBJECT};
const CM_GroupCm kUiCms[] = {{17, kUiMembers, 1}};
const CM_GroupInfo kUiGroup = {29, kUiCms, 1, "UI_AFTER_SELKA"};

void StartServices() {
    mms_deleg_dialogs_set(nullptr, mms_compose_delegApplication_create);
    pmm_init();
    EXPECT_TRUE(pmm_started());
    fs_start();
}

void MessagingTask(kt::Tables& t) { boot_test::builtin_task_rows(t, kMessagingTask, "MESSAGING_TASK"); }

void RunWithEngine(void (*scenario)()) {
    const char* home = std::getenv("R740_HOME");
    SimConfigSetProperty("rundir", home ? (std::string(home) + "/").c_str() : "");
    dialog_test::PhoneExtras extras;
    extras.ui_start = {{UI_SERVICE_NOTES, 0, NoteApp_create}, engine_ui_start_entry()};
    extras.routes = {{kMessagingCommgr, kMessagingTask},
                     {ENGINE_DELIVERY_SERVER_OBJECT, kMessagingTask},
                     {ENGINE_TRANSPORT_SERVER_OBJECT, kMessagingTask},
                     {ENGINE_STORAGE_SERVER_OBJECT, kMessagingTask},
                     {ENGINE_UI_SERVER_OBJECT, kUiTask},
                     {kMessagingRoutines, kMessagingTask}};
    extras.groups = {{32, cm_group_arr[32]}, {29, &kUiGroup}};
    extras.resume = {kMessagingTask};
    extras.target_state = ENGINE_NORMAL_TARGET_STATE;
    extras.before_groups = StartServices;
    dialog_test::UsePhoneExtras(extras);
    engine_trace_hook_set(Trace);
    file_dialogs_standin_reset();
    dialog_test::Run(scenario, MessagingTask);
    engine_trace_hook_set(nullptr);
}

// ---- Texts and pictures ----

const ucs2_char* W(const std::u16string& s) { return reinterpret_cast<const ucs2_char*>(s.c_str()); }

std::u16string U(const ucs2_char* p) {
    std::u16string s;
    while (p && *p) s += static_cast<char16_t>(*p++);
    return s;
}

std::u16string Shown(std::uint16_t id) { return U(text_get(TEXT_ID(id), text_current_language)); }

// An RGB picture of w x h written by libpng, hardly compressible.
std::vector<std::uint8_t> MakePng(std::uint32_t w, std::uint32_t h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(w * h * 3);
    std::uint32_t x = 12345;
    for (auto& p : pixels) {
        x = x * 1103515245u + 12345u;
        p = static_cast<std::uint8_t>(x >> 16);
    }
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
    std::vector<std::uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
    out.resize(size);
    return out;
}

// A file of the phone's gallery holding the picture, of media type PNG.
fs_id PictureFile(const std::u16string& name, std::vector<std::uint8_t> png, std::uint32_t type = MMS_MEDIA_PNG) {
    fs_entry e{};
    for (std::size_t k = 0; k < name.size() && k < FS_NAME_UNITS; ++k) e.name[k] = name[k];
    e.type = type;
    fs_id id = FS_NO_FILE;
    EXPECT_EQ(fs_file_create(&id, FS_GALLERY, &e, static_cast<std::uint32_t>(png.size()), png.data()), FS_OK);
    return id;
}

// The encoded size of a new message with that text and the picture as the
// dialog builds it.
std::uint32_t SizeWith(const std::u16string& text, const std::vector<std::uint8_t>& png, const std::u16string& name) {
    std::uint32_t size = 0;
    InUi([&] {
        MmsMessage* m = mms_msg_new();
        ASSERT_NE(m, nullptr);
        if (!text.empty()) mms_msg_text_set(m, W(text), 2 * static_cast<std::uint32_t>(text.size()) + 2);
        auto* data = static_cast<std::uint8_t*>(msgeng_zalloc(png.size()));
        std::memcpy(data, png.data(), png.size());
        size = mms_msg_image_set(m, "png", W(name), data, static_cast<std::uint32_t>(png.size()));
        mms_msg_delete(m);
    });
    return size;
}

// A text that brings the message with the picture to `target` bytes (the
// picture's rows chosen first so that a text of at most 900 characters
// fills the rest): false when none does.
bool Fit(std::uint32_t target, const std::u16string& name, std::vector<std::uint8_t>* png, std::u16string* text) {
    for (std::uint32_t rows = 20; rows < 200; ++rows) {
        *png = MakePng(120, rows);
        const std::uint32_t base = SizeWith(u"x", *png, name);
        if (base > target) return false;
        if (target - base > 800) continue;
        *text = u"x";
        for (int round = 0; round < 8; ++round) {
            const std::uint32_t now = SizeWith(*text, *png, name);
            if (now == target) return true;
            const long grow = static_cast<long>(target) - static_cast<long>(now);
            if (grow > 0) text->append(static_cast<std::size_t>(grow), u'x');
            else if (static_cast<std::size_t>(-grow) < text->size()) text->resize(text->size() - static_cast<std::size_t>(-grow));
            else break;
        }
    }
    return false;
}

// ---- The dialog ----

mms_compose_delegApplication* g_c = nullptr;
ComposeStart g_start{};
std::u16string g_start_text, g_start_subject, g_start_recipient;

std::vector<Result> Of(std::uint16_t event) {
    std::vector<Result> out;
    for (const Result& r : dialog_test::Results())
        if (r.event == event) out.push_back(r);
    return out;
}

// The owner takes a reference handed over in the result.
MessageReference* g_reported = nullptr;
void TakeReported() {
    dialog_test::OnResult([](const Result& r) {
        if (r.event != MMS_COMPOSE_RESULT) return;
        auto** slot = ooc_as<MessageReference*>(r.a2);
        g_reported = slot ? *slot : nullptr;
        if (slot) *slot = nullptr;
    });
}

void Start(std::uint16_t mode, std::uint32_t file = 0, std::uint8_t close_after_send = 0) {
    g_start = ComposeStart{};
    g_start.mode = mode;
    g_start.text = g_start_text.empty() ? nullptr : W(g_start_text);
    g_start.subject = g_start_subject.empty() ? nullptr : W(g_start_subject);
    g_start.recipient = g_start_recipient.empty() ? nullptr : W(g_start_recipient);
    g_start.file_id = file;
    g_start.close_after_send = close_after_send;
    dialog_test::ClearResults();
    g_reported = nullptr;
    InUi([] {
        g_c = static_cast<mms_compose_delegApplication*>(mms_compose_delegApplication_create(0, dialog_test::Caller()));
        ASSERT_NE(g_c, nullptr);
        ooc_send1(g_c, MMS_COMPOSE_START, ooc_ptr(&g_start));
    });
}

std::uint8_t State() {
    std::uint8_t s = 0;
    InUi([&] { s = mms_compose_instance() ? mms_compose_instance()->g.state : 0; });
    return s;
}

edit_delegApplication* Editor() {
    return g_c ? static_cast<edit_delegApplication*>(g_c->dialogs[MMS_COMPOSE_D_EDITOR]) : nullptr;
}

// The editor shown, waiting for the user.
bool Editing() {
    return SettleUntil([] {
        bool ready = false;
        InUi([&] {
            edit_delegApplication* e = mms_compose_instance() ? Editor() : nullptr;
            ready = e && g_c->g.state == MMS_COMPOSE_S_EDITING && e->frame.state == EDIT_STATE_EDITING &&
                    e->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE;
        });
        return ready;
    });
}

std::vector<std::uint16_t> Codes() {
    std::vector<std::uint16_t> out;
    InUi([&] {
        unsigned n = 0;
        const std::uint16_t* codes = mms_compose_option_codes(&n);
        out.assign(codes, codes + n);
    });
    return out;
}

int IndexOf(std::uint16_t code) {
    const std::vector<std::uint16_t> codes = Codes();
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (codes[i] == code) return static_cast<int>(i);
    return -1;
}

// The option chosen in the editor's options by the keys; its one-tick
// wait ended by the timer's event once it has started.
void Choose(std::uint16_t code) {
    const int index = IndexOf(code);
    ASSERT_GE(index, 0) << code;
    ASSERT_TRUE(Editing());
    dialog_test::Key(0xE003);
    ASSERT_TRUE(SettleUntil([] {
        bool open = false;
        InUi([&] {
            edit_delegApplication* e = Editor();
            auto* l = e ? static_cast<opt_delegApplication*>(e->options) : nullptr;
            open = l && e->frame.state == EDIT_STATE_OPTIONS && l->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE;
        });
        return open;
    })) << "the editor's options";
    // The list opens where the last option was chosen.
    int focused = 0;
    InUi([&] { focused = static_cast<opt_delegApplication*>(Editor()->options)->selected; });
    for (int i = focused; i < index; ++i) dialog_test::Key(0xE008);
    for (int i = focused; i > index; --i) dialog_test::Key(0xE007);
    dialog_test::Key(0xE003);
    ASSERT_TRUE(SettleUntil([] {
        std::uint8_t s = State();
        return s != MMS_COMPOSE_S_EDITING;
    })) << "the option reported";
    bool pending = false;
    InUi([&] {
        pending = g_c->g.state == MMS_COMPOSE_S_OPTION_PENDING && g_c->g.timer_purpose == MMS_COMPOSE_TIMER_OPTION;
        EXPECT_EQ(g_c->option_index, index);
        if (pending) ooc_send(g_c, CM_TIMER_EXPIRY, g_c->g.timer, 1, 0);
    });
}

// A note of the dialog waits; `text` what it says.
void NoteShown(const std::u16string& text) {
    ASSERT_TRUE(SettleUntil([] { return State() == MMS_COMPOSE_S_NOTE && NoteApp_state() == 2; })) << "a note";
    std::u16string shown;
    InUi([&] {
        const auto* n = static_cast<const text_param*>(g_c->blocks[MMS_COMPOSE_B_NOTE]);
        ASSERT_NE(n, nullptr);
        shown = U(text_get(reinterpret_cast<const ucs2_char*>(n->text), text_current_language));
    });
    EXPECT_EQ(shown, text);
    dialog_test::Key(0xE003);  // any key but End ends it as its time does
}

// The dialog's result, once it has ended.
OocWord Ended() {
    EXPECT_TRUE(SettleUntil([] { return !Of(MMS_COMPOSE_RESULT).empty(); })) << "the result";
    const std::vector<Result> r = Of(MMS_COMPOSE_RESULT);
    EXPECT_EQ(r.size(), 1u);
    EXPECT_TRUE(SettleUntil([] {
        bool gone = false;
        InUi([&] { gone = mms_compose_instance() == nullptr; });
        return gone;
    })) << "the dialog freed";
    g_c = nullptr;
    return r.empty() ? 0xFFFF : r[0].a1;
}

std::u16string Buffer() {
    std::u16string s;
    InUi([&] { s = U(mms_compose_text_buffer()); });
    return s;
}

std::u16string Letters(std::size_t n, char16_t first = u'a') {
    std::u16string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char16_t>(first + i % 26);
    return s;
}

// ---- Scenarios ----

// The start block's subject and text cut to their limits; a second dialog
// refused while one lives; closed by its option with the question answered
// not to save: 5, and the next new message starts empty.
void StartLimits() {
    g_start_recipient = u"+4912345678/TYPE=PLMN";
    g_start_subject = Letters(41, u'A');
    g_start_text = Letters(1200);
    Start(MMS_COMPOSE_MODE_NEW);
    InUi([] { EXPECT_EQ(mms_compose_delegApplication_create(0, dialog_test::Caller()), nullptr) << "one at a time"; });
    ASSERT_TRUE(Editing());
    EXPECT_EQ(Buffer(), g_start_text.substr(0, 1000));
    InUi([] {
        ucs2_char* subject = mms_msg_subject_get(g_c->message);
        EXPECT_EQ(U(subject), g_start_subject.substr(0, 40));
        msgeng_wstr_free(&subject);
        ucs2_char* text = mms_msg_text_get(g_c->message);
        EXPECT_EQ(U(text), g_start_text.substr(0, 1000)) << "the text part from the buffer";
        msgeng_wstr_free(&text);
        ucs2_char** to = mms_msg_to_get(g_c->message);
        ASSERT_NE(to, nullptr);
        EXPECT_EQ(U(to[0]), g_start_recipient);
        mms_text_list_free(to);
        EXPECT_EQ(U(mms_compose_subject_copy()), g_start_subject.substr(0, 40));
        const auto* p = static_cast<const EditDelegStart*>(g_c->blocks[MMS_COMPOSE_B_EDITOR]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->text, mms_compose_text_buffer());
        EXPECT_EQ(U(p->label), g_start_subject.substr(0, 40)) << "the subject is the title";
        EXPECT_EQ(p->option_count, 8);
        EXPECT_EQ(U(text_get(p->options[3], text_current_language)), Shown(MMS_COMPOSE_TXT_INSERT_IMAGE));
    });
    EXPECT_EQ(Codes(), (std::vector<std::uint16_t>{2, 3, 5, 7, 6, 13, 14, 15}));
    confq_test::Mark();
    Choose(MMS_COMPOSE_OPT_CLOSE);
    confq_test::Shown q;
    ASSERT_TRUE(confq_test::AnswerKeyA(&q)) << "the save question, not to save";
    EXPECT_EQ(q.prompt, Shown(MMS_COMPOSE_TXT_SAVE_QUESTION));
    EXPECT_EQ(q.key_a, Shown(MMS_COMPOSE_TXT_NO));
    EXPECT_EQ(q.key_b, Shown(MMS_COMPOSE_TXT_YES));
    EXPECT_EQ(Ended(), MMS_COMPOSE_CLOSED);
    EXPECT_EQ(Buffer(), u"") << "cleared after a result other than 2";

    // A new dialog once the first is gone; without text or subject the
    // dialog starts empty, the title is 1108.
    g_start_subject.clear();
    g_start_text.clear();
    g_start_recipient.clear();
    Start(MMS_COMPOSE_MODE_NEW);
    ASSERT_TRUE(Editing());
    InUi([] {
        EXPECT_EQ(mms_compose_subject_copy(), nullptr);
        EXPECT_EQ(mms_compose_default_title(), TEXT_ID(MMS_COMPOSE_TXT_TITLE_NEW));
    });
    // Closed with nothing in the message: no question.
    Choose(MMS_COMPOSE_OPT_CLOSE);
    EXPECT_EQ(Ended(), MMS_COMPOSE_CLOSED);
    EXPECT_EQ(confq_test::Asked(), 1);
}

// The editor left by a code other than 2 and 3 (the clear key on the empty
// text): the text is discarded and the owner hears 1; with nothing else in
// the message no question is asked.
void LeftDiscards() {
    g_start_text = u"Hi";
    Start(MMS_COMPOSE_MODE_NEW);
    ASSERT_TRUE(Editing());
    confq_test::Mark();
    for (int i = 0; i < 3; ++i) dialog_test::Key(0xE006);
    EXPECT_EQ(Ended(), MMS_COMPOSE_LEFT);
    EXPECT_EQ(confq_test::Asked(), 0);
    EXPECT_EQ(Buffer(), u"");
    g_start_text.clear();
}

// Pictures inserted from the start block: the message at the limit is kept
// (the removal entry 452 in place of 450), one byte more and beyond are
// refused with the excess in kilobytes, at least 1; a refused start object
// closes the dialog with 5 after the question.
void SizeLimit() {
    const struct {
        std::uint32_t size;
        bool kept;
        const char16_t* excess;
    } cases[] = {{46080, true, nullptr}, {46081, false, u"1"}, {47105, false, u"1"}, {47617, false, u"2"}};
    char16_t digit = u'1';
    for (const auto& k : cases) {
        SCOPED_TRACE(k.size);
        const std::u16string name = std::u16string(u"compose") + digit++ + u".png";
        std::vector<std::uint8_t> png;
        std::u16string text;
        ASSERT_TRUE(Fit(k.size, name, &png, &text));
        const fs_id file = PictureFile(name, png);
        g_start_text = text;
        Start(MMS_COMPOSE_MODE_NEW, file);
        if (k.kept) {
            NoteShown(Shown(MMS_COMPOSE_TXT_ADDED));
            ASSERT_TRUE(Editing());
            InUi([] {
                EXPECT_TRUE(mms_msg_has_image(g_c->message));
                EXPECT_EQ(mms_msg_encoded_size(g_c->message), MMS_COMPOSE_MAX_SIZE);
                EXPECT_EQ(g_c->media_type, MMS_MEDIA_PNG);
            });
            EXPECT_GE(IndexOf(MMS_COMPOSE_OPT_REMOVE_IMAGE), 0) << "452";
            EXPECT_LT(IndexOf(MMS_COMPOSE_OPT_INSERT_IMAGE), 0) << "not 450";
            Choose(MMS_COMPOSE_OPT_CLOSE);
        } else {
            std::u16string expected = Shown(MMS_COMPOSE_TXT_TOO_LARGE);
            expected.replace(expected.find(u"%U"), 2, k.excess);
            NoteShown(expected);
        }
        if (!k.kept) InUi([] { EXPECT_FALSE(mms_msg_has_image(g_c->message)); });
        ASSERT_TRUE(confq_test::AnswerKeyA()) << "not saved";
        EXPECT_EQ(Ended(), MMS_COMPOSE_CLOSED);
    }
    g_start_text.clear();
}

// The picture chosen through the file selection; the removal entry; sent
// to a number (the send delegate with the engine) without the close flag:
// the editor stays with the same message, which the engine got once, its
// parts the UTF-8 text and the picture.
MmsMessage* g_sent = nullptr;
std::atomic<OocWord> g_request_value{0};
std::atomic<std::uint32_t> g_requests{0};

MmsSecondModule* RequestModule() {
    StorageEngineContext* c = engine_globals().storage_context;
    return c && c->view_bundle() ? c->view_bundle()->second_module() : nullptr;
}
void ReadRequest() {
    MmsSecondModule* m = RequestModule();
    ASSERT_NE(m, nullptr);
    g_requests = m->requests();
    g_request_value = m->request_value();
}
void RaiseSent() {
    MmsSecondModule* m = RequestModule();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->request_observer(), nullptr);
    StorageEngineContext* c = engine_globals().storage_context;
    auto* sent = new MessageReference(new MessageAttributes, 4, c->message_storage()->transaction_manager());
    EXPECT_EQ(m->request_observer()->event1(sent, m->request_value()), 1);
}

std::string Utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) out += static_cast<char>(c);
        else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void PictureAndSend() {
    const std::vector<std::uint8_t> png = MakePng(24, 16);
    const fs_id file = PictureFile(u"holiday.png", png);
    g_start_text = u"Gr\u00FC\u00DFe aus K\u00F6ln";
    Start(MMS_COMPOSE_MODE_NEW);
    ASSERT_TRUE(Editing());
    file_select_standin_queue(FILE_SELECT_CHOSEN, file);
    Choose(MMS_COMPOSE_OPT_INSERT_IMAGE);
    NoteShown(Shown(MMS_COMPOSE_TXT_ADDED));
    ASSERT_TRUE(Editing());
    const std::vector<FileSelectSeen> seen = file_select_standin_starts();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, FILE_SELECT_KIND);
    EXPECT_EQ(seen[0].values[0], MMS_MEDIA_IMAGE_CLASS);
    EXPECT_EQ(seen[0].values[1], 2u);
    EXPECT_EQ(seen[0].title, TEXT_ID(MMS_COMPOSE_TXT_SELECT_IMAGE));
    EXPECT_EQ(seen[0].value, 11u);
    EXPECT_EQ(std::vector<std::uint8_t>(seen[0].bytes, seen[0].bytes + 4), (std::vector<std::uint8_t>{0, 1, 2, 1}));
    EXPECT_EQ(file_dialogs_standin_live(), 0u) << "the selection has ended";
    EXPECT_EQ(Codes(), (std::vector<std::uint16_t>{2, 3, 5, 6, 10, 13, 14, 15}));

    Choose(MMS_COMPOSE_OPT_SEND_NUMBER);
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); })) << "the send delegate's number query";
    InUi([] { EXPECT_TRUE(query_driver::Accept(u"+4912345678")); });
    for (int round = 0; round < 50 && g_requests == 0; ++round) {
        dialog_test::Settle();
        InMessaging(ReadRequest);
    }
    ASSERT_EQ(g_requests.load(), 1u);
    InUi([] {
        g_sent = g_c->message;
        EXPECT_EQ(g_request_value.load(), ooc_ptr(g_sent)) << "the dialog's message";
        MmsPartList* parts = mms_part_multipart(mms_msg_root_part(g_sent));
        ASSERT_NE(parts, nullptr);
        ASSERT_EQ(mms_multipart_count(parts), 2u);
        bool text = false, image = false;
        for (std::uint32_t i = 0; i < 2; ++i) {
            MmsPart* p = mms_multipart_part(parts, i);
            MmsContentTypeField* t = mms_part_content_type_get(p);
            const std::string type = mms_content_type_type(t) ? mms_content_type_type(t) : "";
            const std::string sub = mms_content_type_subtype(t) ? mms_content_type_subtype(t) : "";
            const std::string body(reinterpret_cast<const char*>(mms_part_body_get(p)), mms_part_body_length_get(p));
            if (type == "text") {
                text = true;
                EXPECT_EQ(sub, "plain");
                const char* charset = mms_content_type_param(t, "Charset");
                EXPECT_STRCASEEQ(charset ? charset : "", "UTF-8");
                EXPECT_EQ(body, Utf8(g_start_text));
            } else if (type == "image") {
                image = true;
                EXPECT_EQ(sub, "png");
                EXPECT_EQ(body.size(), 0u + mms_part_body_length_get(p));
                ucs2_char* name = mms_part_name_get(p);
                EXPECT_EQ(U(name), u"holiday.png");
                msgeng_wstr_free(&name);
            }
        }
        EXPECT_TRUE(text);
        EXPECT_TRUE(image);
    });
    {
        // The picture's bytes as the file held them.
        std::vector<std::uint8_t> body;
        InUi([&] {
            MmsPartList* parts = mms_part_multipart(mms_msg_root_part(g_sent));
            for (std::uint32_t i = 0; parts && i < mms_multipart_count(parts); ++i) {
                MmsPart* p = mms_multipart_part(parts, i);
                const char* type = mms_content_type_type(mms_part_content_type_get(p));
                if (type && std::strcmp(type, "image") == 0)
                    body.assign(mms_part_body_get(p), mms_part_body_get(p) + mms_part_body_length_get(p));
            }
        });
        EXPECT_EQ(body, png);
    }
    auto* send = static_cast<mms_send_delegApplication*>(g_c->dialogs[MMS_COMPOSE_D_SEND]);
    ASSERT_NE(send, nullptr);
    ASSERT_TRUE(SettleUntil([&] { return send->panel_state == SM_PANEL_OPEN_REPLACEABLE; }));
    InMessaging(RaiseSent);
    ASSERT_TRUE(SettleUntil([&] { return send->engine_outcome == MMS_SEND_OUTCOME_SENT; }));
    InUi([&] { CM_Timer_Start(send->timer, 1); });
    ASSERT_TRUE(SettleUntil([&] { return send->top_state == MMS_SEND_NOTE && NoteApp_state() == 2; }));
    dialog_test::Key(0xE003);
    ASSERT_TRUE(Editing()) << "sent without the close flag: the editor again";
    InUi([] {
        EXPECT_EQ(g_c->message, g_sent) << "the same message";
        EXPECT_EQ(g_c->dialogs[MMS_COMPOSE_D_SEND], nullptr);
    });
    EXPECT_TRUE(Of(MMS_COMPOSE_RESULT).empty());
    InMessaging(ReadRequest);
    EXPECT_EQ(g_requests.load(), 1u) << "sent once";

    // The picture removed: the question's key B, the note, and 450 again.
    confq_test::Mark();
    Choose(MMS_COMPOSE_OPT_REMOVE_IMAGE);
    confq_test::Shown q;
    ASSERT_TRUE(confq_test::AnswerKeyB(&q));
    EXPECT_EQ(q.prompt, u"Remove holiday.png?");
    EXPECT_EQ(q.key_b, Shown(MMS_COMPOSE_TXT_OK));
    EXPECT_EQ(q.key_a, Shown(MMS_COMPOSE_TXT_BACK));
    NoteShown(Shown(MMS_COMPOSE_TXT_REMOVED));
    ASSERT_TRUE(Editing());
    EXPECT_EQ(Codes(), (std::vector<std::uint16_t>{2, 3, 5, 7, 6, 13, 14, 15}));
    InUi([] { EXPECT_FALSE(mms_msg_has_image(g_c->message)); });

    // The End key on the save question: 2, and the text stays for the next
    // new message.
    Choose(MMS_COMPOSE_OPT_CLOSE);
    ASSERT_TRUE(confq_test::AnswerEnd());
    EXPECT_EQ(Ended(), MMS_COMPOSE_EXIT);
    EXPECT_EQ(Buffer(), g_start_text);
    g_start_text.clear();
    Start(MMS_COMPOSE_MODE_NEW);
    ASSERT_TRUE(Editing());
    EXPECT_EQ(Buffer(), u"Gr\u00FC\u00DFe aus K\u00F6ln") << "the text left by the exit";
    Choose(MMS_COMPOSE_OPT_CLOSE);
    ASSERT_TRUE(confq_test::AnswerKeyA());
    EXPECT_EQ(Ended(), MMS_COMPOSE_CLOSED);
}

// Saved through the closing question (key B): the save delegate stores the
// draft; the owner hears 5, not 4, with the stored message's reference.
std::uint32_t Files(fs_id folder) {
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    EXPECT_EQ(fs_folder_list_sorted(folder, FS_SORT_STORED, nullptr, &count, &ids), FS_OK);
    fs_free(ids);
    return count;
}

void SavedOnClosing() {
    TakeReported();
    g_start_text = u"Keep this.";
    Start(MMS_COMPOSE_MODE_NEW);
    ASSERT_TRUE(Editing());
    Choose(MMS_COMPOSE_OPT_CLOSE);
    ASSERT_TRUE(confq_test::AnswerKeyB()) << "the save question, to save";
    ASSERT_TRUE(SettleUntil([] { return State() == MMS_COMPOSE_S_SAVING_ON_EXIT; }));
    auto* save = static_cast<mms_save_delegApplication*>(g_c->dialogs[MMS_COMPOSE_D_SAVE]);
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(SettleUntil([&] { return save->engine_answer == 0; })) << "stored";
    InUi([&] { CM_Timer_Start(save->timer, 1); });
    ASSERT_TRUE(SettleUntil([&] { return save->top_state == MMS_SAVE_NOTE && NoteApp_state() == 2; }));
    dialog_test::Key(0xE003);
    EXPECT_EQ(Ended(), MMS_COMPOSE_CLOSED);
    EXPECT_NE(g_reported, nullptr) << "the stored message";
    EXPECT_EQ(Files(FS_DRAFTS), 1u);
    InUi([] { msgeng_ref_delete_object(g_reported); });
    g_reported = nullptr;
    g_start_text.clear();
}

}  // namespace

TEST(MmsCompose, StartBlockLimitsOneAtATimeAndClosing) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithEngine(StartLimits);
}

TEST(MmsCompose, LeavingTheEditorDiscardsTheTextAndReports1) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithEngine(LeftDiscards);
}

TEST(MmsCompose, PicturesAtAndAboveTheSizeLimit) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithEngine(SizeLimit);
}

TEST(MmsCompose, PictureChosenSentRemovedAndTheTextKeptAfterAnExit) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithEngine(PictureAndSend);
}

TEST(MmsCompose, SavedThroughTheClosingQuestionReports5) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithEngine(SavedOnClosing);
}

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

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FileDialogs.h"
#include "NumberChooser.h"
#include "SettingsChanged.h"
#include "mms_present.h"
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
#include "engine_dialog_phone.h"
#include "engine_phone_support.h"
#include "engine_runner.h"
#include "engine_tasks.h"
#include "engine_trace.h"
#include "fs.h"
#include "kernel_harness.h"
#include "kmf_msg.h"
#include "mbr_browser.h"
#include "mfetch_browser_hook.h"
#include "message_attributes.h"
#include "message_reference.h"
#include "message_storage.h"
#include "mms_compose_deleg.h"
#include "mms_deleg_dialogs.h"
#include "dialog_frame.h"
#include "mms_details_deleg.h"
#include "mms_media_types.h"
#include "mms_message.h"
#include "mms_message_interface.h"
#include "mms_save_deleg.h"
#include "mms_send_deleg.h"
#include "mms_view_deleg.h"
#include "msg_engine_interface.h"
#include "note_app.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel.h"
#include "panel_app.h"
#include "pb_entry.h"
#include "pb_memif.h"
#include "pb_server.h"
#include "pb_test_phone.h"
#include "pmm.h"
#include "pmm_test_folder.h"
#include "query_deleg_driver.h"
#include "ram_source.h"
#include "storage_view_bundle.h"
#include "text.h"
#include "ui_services.h"
#include "zn.h"
#include "test_png.h"

namespace {

using dialog_test::InUi;
using dialog_test::Result;
using dialog_test::SettleUntil;
using engine_phone::kMessagingTask;
using engine_phone::kUiTask;

// ---- The phone ----

using engine_dialog_phone::InMessaging;

void ResetRequests();

void RunWithEngine(void (*scenario)()) {
    ResetRequests();
    engine_dialog_phone::Options options;
    options.before_groups = [] { mms_deleg_dialogs_set(nullptr, mms_compose_delegApplication_create); };
    options.messaging_routines = true;
    options.scripted_sends = true;
    file_dialogs_standin_reset();
    engine_dialog_phone::Run(scenario, options);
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
    std::vector<std::uint8_t> png = test_png::Rgb(w, h, test_png::Fill::Noise);
    EXPECT_FALSE(png.empty());
    return png;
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

void ResetRequests() {
    g_requests = 0;
    g_request_value = 0;
}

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


// ---- The insert menu ----

opt_delegApplication* List() {
    return g_c ? static_cast<opt_delegApplication*>(g_c->dialogs[MMS_COMPOSE_D_OPTLIST]) : nullptr;
}

// The dialog's options list open, its entries as shown.
bool ListShown(std::vector<std::u16string>* items, std::u16string* title) {
    const bool open = SettleUntil([] {
        bool shown = false;
        InUi([&] { shown = List() && List()->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE; });
        return shown;
    });
    if (!open) return false;
    InUi([&] {
        const OptListDelegStart* w = List()->work;
        items->clear();
        for (unsigned i = 0; w && i < w->count; ++i) items->push_back(U(text_get(w->items[i], text_current_language)));
        *title = w ? U(text_get(w->title, text_current_language)) : u"";
    });
    return true;
}

void ListChoose(int index) {
    int focused = 0;
    InUi([&] { focused = List()->selected; });
    for (int i = focused; i < index; ++i) dialog_test::Key(0xE008);
    for (int i = focused; i > index; --i) dialog_test::Key(0xE007);
    dialog_test::Key(0xE003);
}

void InsertMenu() {
    std::vector<std::u16string> items;
    std::u16string title;
    ASSERT_TRUE(ListShown(&items, &title)) << "the insert menu";
    EXPECT_EQ(items, (std::vector<std::u16string>{Shown(MMS_COMPOSE_TXT_USE_NAME), Shown(MMS_COMPOSE_TXT_USE_NUMBER_TYPED),
                                                  Shown(MMS_COMPOSE_TXT_DETAILS), Shown(MMS_COMPOSE_TXT_SUBJECT)}));
}

// The details dialog's text viewer shown.
bool DetailsShown() {
    return SettleUntil([] {
        bool shown = false;
        InUi([&] {
            auto* d = static_cast<mms_details_delegApplication*>(g_c->dialogs[MMS_COMPOSE_D_DETAILS]);
            shown = d && d->g.state == MMS_DETAILS_VIEWER && d->viewer &&
                    DialogFrame_Of(d->viewer)->panel_state == SM_PANEL_OPEN_REPLACEABLE;
        });
        return shown;
    });
}

// The preview's presentation panel shown.
bool PreviewShown() {
    return SettleUntil([] {
        bool shown = false;
        InUi([&] {
            auto* v = static_cast<mms_view_delegApplication*>(g_c->dialogs[MMS_COMPOSE_D_VIEWER]);
            shown = v && v->g.state == MMS_VIEW_PANEL && v->g.panel_state == SM_PANEL_OPEN_RELEASABLE;
        });
        return shown;
    });
}

std::u16string EditorText() {
    // The text editor panel the editor adds to its panel (child 5).
    return dialog_test::EditorPanelText([]() -> void* {
        void* child = Editor() ? dialog_test::ChildOf(Editor(), 5) : nullptr;
        return child && panel_is_panel(child) ? child : nullptr;
    });
}

// ---- The phonebook browser ----

// The browser the dialog runs, while one exists.
mbrApplication* Browser() {
    return g_c && mbr_exists() ? static_cast<mbrApplication*>(g_c->dialogs[MMS_COMPOSE_D_PHONEBOOK]) : nullptr;
}
std::string BrowserShown() {
    std::string out = "no browser";
    InUi([&] {
        if (mbrApplication* b = Browser())
            out = "state " + std::to_string(b->g.state) + " busy " + std::to_string(b->busy) + " ready " +
                  std::to_string(b->panel_ready) + " count " + std::to_string(b->count);
    });
    return out + ", dialog state " + std::to_string(State());
}
// Its list shown and waiting for the user.
void BrowserIdle(const char* what) {
    ASSERT_TRUE(SettleUntil([] {
        bool idle = false;
        InUi([&] {
            mbrApplication* b = Browser();
            idle = b && b->g.state == MBR_S_IDLE && !b->busy && b->panel_ready;
        });
        return idle;
    })) << what << ": " << BrowserShown();
}
// A notification of its list panel, as the panel gives it.
void BrowserNotify(std::uint16_t code, OocWord a = 0, OocWord b = 0) {
    InUi([&] {
        if (mbrApplication* m = Browser()) ooc_send(m, PANELAPP_NOTIFIED, code, a, b);
    });
}
std::u16string BrowserHighlighted() {
    std::u16string s;
    InUi([&] {
        if (mbrApplication* b = Browser()) s = reinterpret_cast<const char16_t*>(b->rows[b->highlight].name);
    });
    return s;
}
// The highlight moved down to the entry of that name.
void MoveTo(const std::u16string& name) {
    for (int i = 0; i < 6 && BrowserHighlighted() != name; ++i) {
        dialog_test::Key(0xE008);
        BrowserIdle("moved down");
    }
    ASSERT_EQ(BrowserHighlighted(), name);
}
void BrowserGone() {
    ASSERT_TRUE(SettleUntil([] {
        bool gone = false;
        InUi([&] { gone = !mbr_exists(); });
        return gone;
    })) << "the browser ended: " << BrowserShown();
}

// The phone with the phonebook server in the UI task on the run's fresh
// permanent memory and the settings store the browser asks.
constexpr std::uint16_t kSettingsObject = 0x41;
void (*g_phonebook_scenario)() = nullptr;
void PhonebookScenario() {
    InUi([] {
        pb_test_phone::ServerInUiTask();
        ASSERT_NE(settings_changed_standin_create(kSettingsObject), nullptr);
    });
    settings_store_standin_reset();
    pb_test_phone::Up();
    // The phone's own contacts in use (this phone has no SIM).
    InUi([] { ASSERT_TRUE(pb_default_memory_set(PB_MEM_PHONE)); });
    if (!::testing::Test::HasFatalFailure()) g_phonebook_scenario();
}
void RunWithPhonebook(void (*scenario)()) {
    ResetRequests();
    g_phonebook_scenario = scenario;
    engine_dialog_phone::Options options;
    options.before_groups = [] { mms_deleg_dialogs_set(nullptr, mms_compose_delegApplication_create); };
    options.messaging_routines = true;
    options.scripted_sends = true;
    options.ui_objects = {PHONEBOOK_SERVER_OBJECT, kSettingsObject};
    file_dialogs_standin_reset();
    engine_dialog_phone::Run(PhonebookScenario, options);
}

// The subject and a typed number from the queries; contacts from the
// phonebook browser on the phone's own entries (an empty phonebook, direct
// use, the contact menu for a name and for a number alone, the browser
// reopened at the contact picked); the details dialog and back from it;
// the browser's back key: 2.
void InsertMenuFlows() {
    g_start_text = u"Hi";
    Start(MMS_COMPOSE_MODE_NEW);
    ASSERT_TRUE(Editing());

    // The subject: the query with 40 characters, empty; its answer sets the
    // subject (UTF-8), the titles and the note; the menu again.
    Choose(MMS_COMPOSE_OPT_INSERT_MENU);
    InsertMenu();
    ListChoose(3);
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }));
    {
        const QueryParams* q = query_driver::ShownParams();
        EXPECT_EQ(q->max_length, MMS_COMPOSE_MAX_SUBJECT);
        EXPECT_EQ(q->editor_kind, QUERY_EDITOR_TEXT);
        EXPECT_EQ(q->prompt, TEXT_ID(MMS_COMPOSE_TXT_SUBJECT_PROMPT));
        EXPECT_EQ(query_driver::ShownText(), u"");
    }
    InUi([] { EXPECT_TRUE(query_driver::Accept(u"Caf\u00E9")); });
    NoteShown(Shown(MMS_COMPOSE_TXT_SUBJECT_SET));
    InUi([] {
        EXPECT_EQ(U(mms_compose_subject_copy()), u"Caf\u00E9");
        ucs2_char* subject = mms_msg_subject_get(g_c->message);
        EXPECT_EQ(U(subject), u"Caf\u00E9");
        msgeng_wstr_free(&subject);
        const auto* p = static_cast<const EditDelegStart*>(g_c->blocks[MMS_COMPOSE_B_EDITOR]);
        EXPECT_EQ(U(p->label), u"Caf\u00E9");
        EXPECT_EQ(g_c->modified, 1);
    });
    std::vector<std::u16string> items;
    std::u16string title;
    ASSERT_TRUE(ListShown(&items, &title));
    EXPECT_EQ(title, u"Caf\u00E9") << "the menu's title is the subject";
    // Prefilled the next time.
    ListChoose(3);
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }));
    EXPECT_EQ(query_driver::ShownText(), u"Caf\u00E9");
    InUi([] { EXPECT_TRUE(query_driver::Cancel(QUERY_BACK)); });
    InsertMenu();

    // A typed number: the number query; the number goes to the editor.
    ListChoose(1);
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); }));
    {
        const QueryParams* q = query_driver::ShownParams();
        EXPECT_EQ(q->max_length, MMS_COMPOSE_ADDRESS_MAX);
        EXPECT_EQ(q->editor_kind, QUERY_EDITOR_NUMBER);
        EXPECT_EQ(q->number_flag, 1);
    }
    InUi([] { EXPECT_TRUE(query_driver::Accept(u"+491701234")); });
    ASSERT_TRUE(Editing());
    EXPECT_NE(EditorText().find(u"+491701234"), std::u16string::npos);

    // No phonebook entries (error 48): the note, then the menu.
    Choose(MMS_COMPOSE_OPT_INSERT_MENU);
    InsertMenu();
    ListChoose(0);
    NoteShown(Shown(MMS_COMPOSE_TXT_NO_PHONEBOOK));
    BrowserGone();
    InsertMenu();

    pb_test_phone::Write({{u"Anna", u"+4930555"}, {u"Bert", u"+4930666"}, {u"", u"+4930123"}});
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    // A contact's name for direct use (the browser's key 7): into the
    // editor.
    ListChoose(0);
    BrowserIdle("the list");
    // The browser on the memory in use, asked of the phonebook; the entry
    // read out; nothing picked yet.
    InUi([] {
        const auto* r = static_cast<const MbrListStart*>(g_c->blocks[MMS_COMPOSE_B_PHONEBOOK]);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->memory, 254);
        EXPECT_EQ(Browser()->memory, PB_MEM_PHONE);
        EXPECT_EQ(r->view, 1u);
        EXPECT_EQ(r->key4_allowed, 0);
        EXPECT_EQ(r->return_entry, 1);
        EXPECT_EQ(r->title, reinterpret_cast<std::uintptr_t>(TEXT_ID(MMS_COMPOSE_TXT_FIND)));
        EXPECT_EQ(r->label_1, reinterpret_cast<std::uintptr_t>(TEXT_ID(MMS_COMPOSE_TXT_OPTIONS)));
        EXPECT_EQ(r->label_2, reinterpret_cast<std::uintptr_t>(TEXT_ID(MMS_COMPOSE_TXT_BACK)));
        EXPECT_EQ(r->position, nullptr);
        EXPECT_EQ(r->start_location, -1);
    });
    BrowserNotify(MBR_NTF_SEARCH_TEXT, 0, ooc_ptr(u"An"));
    BrowserIdle("searched");
    ASSERT_EQ(BrowserHighlighted(), u"Anna");
    BrowserNotify(MBR_NTF_KEY7);
    ASSERT_TRUE(Editing());
    EXPECT_NE(EditorText().find(u"Anna"), std::u16string::npos);

    // A contact with a number alone picked (the select key): the contact
    // menu offers the number; its entry's place is kept.
    Choose(MMS_COMPOSE_OPT_INSERT_MENU);
    InsertMenu();
    ListChoose(0);
    BrowserIdle("the list");
    EXPECT_EQ(BrowserHighlighted(), u"Anna") << "reopened at the contact picked last";
    MoveTo(u"");
    std::uint16_t number_location = 0;
    InUi([&] {
        mbrApplication* b = Browser();
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(b->rows[b->highlight].text)), u"+4930123");
        number_location = static_cast<std::uint16_t>(b->rows[b->highlight].location);
    });
    ASSERT_EQ(BrowserHighlighted(), u"") << "the entry without a name";
    dialog_test::Key(0xE009);
    ASSERT_TRUE(ListShown(&items, &title)) << "the contact menu";
    EXPECT_EQ(title, Shown(MMS_COMPOSE_TXT_FIND));
    EXPECT_EQ(items, (std::vector<std::u16string>{Shown(MMS_COMPOSE_TXT_USE_NUMBER_TYPED), Shown(MMS_COMPOSE_TXT_OTHER_FIELD)}));
    InUi([&] {
        EXPECT_EQ(g_c->contact_location, number_location);
        EXPECT_EQ(g_c->contact_memory, PB_MEM_PHONE);
        EXPECT_NE(g_c->phonebook_position, nullptr) << "kept for the next browse";
    });
    ListChoose(0);
    ASSERT_TRUE(Editing());
    EXPECT_NE(EditorText().find(u"+4930123"), std::u16string::npos);

    // A named contact picked; back from the contact menu reopens the
    // browser at it; its other entry: the contact field picker for that
    // contact; the number it gives goes to the editor.
    adm_standin_reset();
    Choose(MMS_COMPOSE_OPT_INSERT_MENU);
    InsertMenu();
    ListChoose(0);
    BrowserIdle("the list");
    EXPECT_EQ(BrowserHighlighted(), u"") << "reopened at the contact picked last";
    MoveTo(u"Bert");
    dialog_test::Key(0xE009);
    ASSERT_TRUE(ListShown(&items, &title)) << "the contact menu";
    EXPECT_EQ(items, (std::vector<std::u16string>{Shown(MMS_COMPOSE_TXT_USE_NAME), Shown(MMS_COMPOSE_TXT_OTHER_FIELD)}));
    std::uint16_t bert = 0;
    InUi([&] { bert = g_c->contact_location; });
    dialog_test::Key(0xE004);
    BrowserIdle("the browser again");
    EXPECT_EQ(BrowserHighlighted(), u"Bert") << "at the contact picked";
    dialog_test::Key(0xE009);
    ASSERT_TRUE(ListShown(&items, &title)) << "the contact menu";
    adm_standin_queue_number(AdmNumberScripted{true, u"+4930999", 1, 2});
    ListChoose(1);
    ASSERT_TRUE(Editing());
    EXPECT_NE(EditorText().find(u"+4930999"), std::u16string::npos);
    {
        const std::vector<AdmStartReq> starts = adm_standin_starts();
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].flags, 0x803);
        EXPECT_EQ(starts[0].value, bert);
        EXPECT_EQ(starts[0].byte, PB_MEM_PHONE);
        EXPECT_EQ(starts[0].byte2, 2);
    }
    adm_standin_reset();

    // The browser left with its clear key: the menu again.
    Choose(MMS_COMPOSE_OPT_INSERT_MENU);
    InsertMenu();
    ListChoose(0);
    BrowserIdle("the list");
    dialog_test::Key(0xE006);
    BrowserGone();
    InsertMenu();

    // The details dialog shows the message's details; its back key gives
    // the menu again, whose back key returns to the editor.
    ListChoose(2);
    ASSERT_TRUE(DetailsShown());
    dialog_test::Key(0xE004);
    InsertMenu();
    dialog_test::Key(0xE004);
    ASSERT_TRUE(Editing());

    // The browser's back key ends the dialog with 2.
    Choose(MMS_COMPOSE_OPT_INSERT_MENU);
    InsertMenu();
    ListChoose(0);
    BrowserIdle("the list");
    confq_test::Mark();
    dialog_test::Key(0xE004);
    BrowserGone();
    EXPECT_EQ(Ended(), MMS_COMPOSE_EXIT);
    EXPECT_EQ(confq_test::Asked(), 0) << "no question on an exit";
    g_start_text.clear();
}

// A browser of another owner runs: none for the dialog, the insert menu
// again; once it has ended the dialog's own. Ending the dialog while its
// browser runs ends the browser without a result.
void PhonebookBusyAndEnded() {
    pb_test_phone::Write({{u"Anna", u"+4930555"}});
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    Start(MMS_COMPOSE_MODE_NEW);
    ASSERT_TRUE(Editing());
    void* other = nullptr;
    InUi([&] { other = mfetch_browser_create(0, dialog_test::Caller()); });
    ASSERT_NE(other, nullptr);
    Choose(MMS_COMPOSE_OPT_INSERT_MENU);
    InsertMenu();
    ListChoose(0);
    InsertMenu();
    InUi([&] {
        EXPECT_EQ(g_c->dialogs[MMS_COMPOSE_D_PHONEBOOK], nullptr);
        ooc_send0(other, CFRAME_TERMINATE);
    });
    BrowserGone();

    ListChoose(0);
    BrowserIdle("the dialog's own browser");
    EXPECT_EQ(BrowserHighlighted(), u"Anna");
    dialog_test::Key(0xE009);
    std::vector<std::u16string> items;
    std::u16string title;
    ASSERT_TRUE(ListShown(&items, &title)) << "the contact menu";
    dialog_test::Key(0xE004);
    BrowserIdle("reopened with the position");
    InUi([] { ooc_send0(g_c, GEN_APP_TERMINATE); });
    ASSERT_TRUE(SettleUntil([] {
        bool gone = false;
        InUi([&] { gone = mms_compose_instance() == nullptr && !mbr_exists(); });
        return gone;
    })) << "the dialog and its browser ended";
    g_c = nullptr;
    // A new browser can start.
    InUi([&] { other = mfetch_browser_create(0, dialog_test::Caller()); });
    ASSERT_NE(other, nullptr);
    InUi([&] { ooc_send0(other, CFRAME_TERMINATE); });
    BrowserGone();
}

// ---- Insertions that fail, and the file selection left ----

void InsertFailures() {
    const fs_id sound = PictureFile(u"tune.mid", MakePng(4, 4), MMS_MEDIA_MIDI);
    const struct {
        std::uint32_t code;
        std::uint32_t file;
        std::uint16_t note;  // 0 none
        bool ends;
    } cases[] = {
        {FILE_SELECT_CHOSEN, sound, MMS_COMPOSE_TXT_NOT_IMAGE, false},
        {FILE_SELECT_CHOSEN, 0x0001FFF0, MMS_COMPOSE_TXT_NOT_DONE, false},
        {2, 0, 0, false},
        {FILE_SELECT_EXIT, 0, 0, true},
    };
    g_start_text = u"Pictures";
    Start(MMS_COMPOSE_MODE_NEW);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.code);
        SCOPED_TRACE(k.note);
        ASSERT_TRUE(Editing());
        file_select_standin_queue(k.code, k.file);
        Choose(MMS_COMPOSE_OPT_INSERT_IMAGE);
        if (k.note) NoteShown(Shown(k.note));
        if (k.ends) {
            EXPECT_EQ(Ended(), MMS_COMPOSE_EXIT);
            break;
        }
        ASSERT_TRUE(Editing());
        InUi([] { EXPECT_FALSE(mms_msg_has_image(g_c->message)); });
        EXPECT_GE(IndexOf(MMS_COMPOSE_OPT_INSERT_IMAGE), 0);
    }
    EXPECT_EQ(file_dialogs_standin_live(), 0u);

    // A failure note left by the End key ends the dialog with 2.
    Start(MMS_COMPOSE_MODE_NEW);
    ASSERT_TRUE(Editing());
    file_select_standin_queue(FILE_SELECT_CHOSEN, sound);
    Choose(MMS_COMPOSE_OPT_INSERT_IMAGE);
    ASSERT_TRUE(SettleUntil([] { return State() == MMS_COMPOSE_S_NOTE && NoteApp_state() == 2; }));
    dialog_test::Key(0xE002);  // the End key
    EXPECT_EQ(Ended(), MMS_COMPOSE_EXIT);
    g_start_text.clear();
}

// ---- Saving from the options, editing a stored message, a prepared one ----

void SaveAndModes() {
    TakeReported();
    // Saved from the options: 4 with the stored message's reference; no
    // question.
    g_start_text = u"Draft.";
    Start(MMS_COMPOSE_MODE_NEW);
    confq_test::Mark();
    Choose(MMS_COMPOSE_OPT_SAVE);
    ASSERT_TRUE(SettleUntil([] { return State() == MMS_COMPOSE_S_SAVING; }));
    auto* save = static_cast<mms_save_delegApplication*>(g_c->dialogs[MMS_COMPOSE_D_SAVE]);
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(SettleUntil([&] { return save->engine_answer == 0; }));
    InUi([&] { CM_Timer_Start(save->timer, 1); });
    ASSERT_TRUE(SettleUntil([&] { return save->top_state == MMS_SAVE_NOTE && NoteApp_state() == 2; }));
    dialog_test::Key(0xE003);
    EXPECT_EQ(Ended(), MMS_COMPOSE_SAVED);
    EXPECT_NE(g_reported, nullptr);
    EXPECT_EQ(confq_test::Asked(), 0);
    EXPECT_EQ(Files(FS_DRAFTS), 1u);
    InUi([] { msgeng_ref_delete_object(g_reported); });
    g_reported = nullptr;
    g_start_text.clear();

    // A stored message edited (mode 1): its text in the buffer, title 863;
    // closed unchanged: no question, 5; the message stays the owner's.
    static MmsMessage* stored = nullptr;
    InUi([] {
        stored = mms_msg_new();
        ASSERT_NE(stored, nullptr);
        const std::u16string t = u"Stored text";
        mms_msg_text_set(stored, W(t), 2 * static_cast<std::uint32_t>(t.size()) + 2);
    });
    g_start = ComposeStart{};
    const auto start_stored = [] {
        g_start = ComposeStart{nullptr, stored, nullptr, nullptr, nullptr, 0, MMS_COMPOSE_MODE_STORED, 0};
        dialog_test::ClearResults();
        InUi([] {
            g_c = static_cast<mms_compose_delegApplication*>(mms_compose_delegApplication_create(0, dialog_test::Caller()));
            ooc_send1(g_c, MMS_COMPOSE_START, ooc_ptr(&g_start));
        });
    };
    start_stored();
    ASSERT_TRUE(Editing());
    EXPECT_EQ(Buffer(), u"Stored text");
    InUi([] { EXPECT_EQ(mms_compose_default_title(), TEXT_ID(MMS_COMPOSE_TXT_TITLE_EDIT)); });
    confq_test::Mark();
    Choose(MMS_COMPOSE_OPT_CLOSE);
    EXPECT_EQ(Ended(), MMS_COMPOSE_CLOSED);
    EXPECT_EQ(confq_test::Asked(), 0) << "nothing changed";
    // Its text removed: the question.
    start_stored();
    ASSERT_TRUE(Editing());
    Choose(MMS_COMPOSE_OPT_REMOVE_TEXT);
    ASSERT_TRUE(Editing());
    Choose(MMS_COMPOSE_OPT_CLOSE);
    ASSERT_TRUE(confq_test::AnswerKeyA());
    EXPECT_EQ(Ended(), MMS_COMPOSE_CLOSED);
    InUi([] { EXPECT_FALSE(mms_msg_has_text(stored)); });

    // A prepared message (mode 2): the buffer cleared, one send entry 2650.
    g_start = ComposeStart{nullptr, stored, nullptr, nullptr, nullptr, 0, MMS_COMPOSE_MODE_REPLY, 0};
    dialog_test::ClearResults();
    InUi([] {
        mms_compose_text_buffer()[0] = u'Q';
        g_c = static_cast<mms_compose_delegApplication*>(mms_compose_delegApplication_create(0, dialog_test::Caller()));
        ooc_send1(g_c, MMS_COMPOSE_START, ooc_ptr(&g_start));
    });
    ASSERT_TRUE(Editing());
    EXPECT_EQ(Buffer(), u"");
    EXPECT_EQ(Codes(), (std::vector<std::uint16_t>{1, 5, 7, 6, 13, 14, 15}));
    confq_test::Mark();
    Choose(MMS_COMPOSE_OPT_CLOSE);
    EXPECT_EQ(Ended(), MMS_COMPOSE_CLOSED);
    EXPECT_EQ(confq_test::Asked(), 0) << "an empty prepared message";
    InUi([] { mms_msg_delete(stored); });
    stored = nullptr;
}


// ---- Started by the send delegate for a reply ----

// The send delegate's reply goes to the compose dialog (mode 2): one send
// entry, which sends the prepared message through a second send delegate;
// sent without the close flag the editor stays; closed, the empty reply
// needs no question and the first send delegate reports it sent.
void ReplyThroughTheSendDelegate() {
    static MmsMessage* received = nullptr;
    static MmsSendRequest request{};
    InUi([] {
        received = mms_msg_new();
        ASSERT_NE(received, nullptr);
        const std::u16string t = u"Lunch at noon?";
        mms_msg_text_set(received, W(t), 2 * static_cast<std::uint32_t>(t.size()) + 2);
        EXPECT_TRUE(mms_msg_from_set(received, W(u"+4911122233/TYPE=PLMN")));
        EXPECT_TRUE(mms_msg_subject_set(received, W(u"Lunch")));
        request = MmsSendRequest{MMS_SEND_KIND_REPLY, nullptr, received};
        dialog_test::ClearResults();
        void* send = mms_send_delegApplication_create(0, dialog_test::Caller());
        ASSERT_NE(send, nullptr);
        ooc_send1(send, MMS_SEND_DELEG_REQUEST, ooc_ptr(&request));
    });
    ASSERT_TRUE(SettleUntil([] {
        bool there = false;
        InUi([&] { there = mms_compose_instance() != nullptr; });
        return there;
    })) << "the compose dialog for the reply";
    InUi([] { g_c = mms_compose_instance(); });
    ASSERT_TRUE(Editing());
    InUi([] {
        EXPECT_EQ(g_c->start.mode, MMS_COMPOSE_MODE_REPLY);
        EXPECT_NE(g_c->message, received);
        EXPECT_NE(mms_compose_subject_copy(), nullptr);
    });
    EXPECT_EQ(IndexOf(MMS_COMPOSE_OPT_SEND_PREPARED), 0);
    EXPECT_EQ(Buffer(), u"");

    Choose(MMS_COMPOSE_OPT_SEND_PREPARED);
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); })) << "the number query of the second send";
    EXPECT_EQ(query_driver::ShownText(), u"+4911122233");
    InUi([] { EXPECT_TRUE(query_driver::Accept(u"+4911122233")); });
    for (int round = 0; round < 50 && g_requests == 0; ++round) {
        dialog_test::Settle();
        InMessaging(ReadRequest);
    }
    ASSERT_EQ(g_requests.load(), 1u);
    EXPECT_EQ(g_request_value.load(), ooc_ptr(g_c->message));
    auto* send = static_cast<mms_send_delegApplication*>(g_c->dialogs[MMS_COMPOSE_D_SEND]);
    ASSERT_NE(send, nullptr);
    ASSERT_TRUE(SettleUntil([&] { return send->panel_state == SM_PANEL_OPEN_REPLACEABLE; }));
    InMessaging(RaiseSent);
    ASSERT_TRUE(SettleUntil([&] { return send->engine_outcome == MMS_SEND_OUTCOME_SENT; }));
    InUi([&] { CM_Timer_Start(send->timer, 1); });
    ASSERT_TRUE(SettleUntil([&] { return send->top_state == MMS_SEND_NOTE && NoteApp_state() == 2; }));
    dialog_test::Key(0xE003);
    ASSERT_TRUE(Editing());
    EXPECT_TRUE(Of(MMS_SEND_DELEG_RESULT).empty()) << "the first send waits for the compose dialog";

    confq_test::Mark();
    Choose(MMS_COMPOSE_OPT_CLOSE);
    ASSERT_TRUE(SettleUntil([] { return !Of(MMS_SEND_DELEG_RESULT).empty(); }));
    EXPECT_EQ(Of(MMS_SEND_DELEG_RESULT)[0].a1, MMS_SEND_SENT);
    EXPECT_EQ(confq_test::Asked(), 0);
    ASSERT_TRUE(SettleUntil([] {
        bool gone = false;
        InUi([&] { gone = mms_compose_instance() == nullptr; });
        return gone;
    }));
    g_c = nullptr;
    InUi([] { mms_msg_delete(received); });
    received = nullptr;
}

// ---- The file dialogs' stand-in ----

// The file save dialog takes the parked source of its block back (its
// bytes recorded with the block's fields) and reports the code set, then
// 5; the selection reports the code and file id set, then 6, and frees its
// block.
void FileDialogsStandIn() {
    static const std::uint8_t kBytes[] = {1, 2, 3, 4, 5};
    static MmsFileSaveBlock block{};
    static ucs2_char name[] = {u'a', u'.', u'p', u'n', u'g', 0};
    file_save_standin_queue(3);
    dialog_test::ClearResults();
    InUi([] {
        RAM_SOURCE_DESC* described = RAM_Source_describe_buffer(kBytes, sizeof kBytes, nullptr);
        ASSERT_NE(described, nullptr);
        CM_Source* source = CM_Source_Create(&described->id);
        ASSERT_NE(source, nullptr);
        block = MmsFileSaveBlock{};
        block.content = *CM_Source_Park(source);
        block.kind = MMS_FILE_SAVE_KIND;
        block.name = name;
        block.media_type = MMS_MEDIA_PNG;
        block.flags[0] = 6;
        void* d = FileSaveDelegApplication_create(0, dialog_test::Caller());
        ASSERT_NE(d, nullptr);
        ooc_send1(d, FILE_SAVE_DELEG_START, ooc_ptr(&block));
    });
    const std::vector<Result> saved = Of(FILE_SAVE_DELEG_REPORT);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].a1, 3u);
    EXPECT_EQ(saved[1].a1, FILE_SAVE_ENDED);
    const std::vector<FileSaveSeen> seen = file_save_standin_starts();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, MMS_FILE_SAVE_KIND);
    EXPECT_EQ(seen[0].name, u"a.png");
    EXPECT_EQ(seen[0].media_type, MMS_MEDIA_PNG);
    EXPECT_EQ(seen[0].flags[0], 6);
    EXPECT_TRUE(seen[0].source_taken);
    EXPECT_EQ(seen[0].data, std::vector<std::uint8_t>(kBytes, kBytes + sizeof kBytes));

    // Without a queued answer the dialogs wait for the test's.
    static FileSelectStart* select_block = nullptr;
    dialog_test::ClearResults();
    InUi([] {
        void* d = FileSelectDelegApplication_create(0, dialog_test::Caller());
        ASSERT_NE(d, nullptr);
        select_block = static_cast<FileSelectStart*>(os_block_alloc(sizeof(FileSelectStart)));
        std::memset(select_block, 0, sizeof *select_block);
        select_block->kind = FILE_SELECT_KIND;
        ooc_send1(d, FILE_SELECT_DELEG_START, ooc_ptr(select_block));
        EXPECT_TRUE(file_select_standin_running());
        EXPECT_TRUE(file_select_standin_answer(FILE_SELECT_CHOSEN, 0x10042));
        EXPECT_FALSE(file_select_standin_running());
    });
    const std::vector<Result> chosen = Of(FILE_SELECT_DELEG_REPORT);
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].a1, FILE_SELECT_CHOSEN);
    EXPECT_EQ(chosen[0].a2, 0x10042u);
    EXPECT_EQ(chosen[1].a1, FILE_SELECT_ENDED);
    EXPECT_EQ(file_dialogs_standin_live(), 0u);
    file_dialogs_standin_busy(true);
    InUi([] { EXPECT_EQ(FileSaveDelegApplication_create(0, dialog_test::Caller()), nullptr); });
    file_dialogs_standin_busy(false);
}


// ---- Sending from the editor's send key, and with the close flag ----

// The inner send delegate's number query answered, the engine's success
// raised and its note ended.
void SentByTheDelegate(std::uint32_t requests) {
    ASSERT_TRUE(SettleUntil([] { return query_driver::Shown(); })) << "the send delegate's number query";
    InUi([] { EXPECT_TRUE(query_driver::Accept(u"+4912345678")); });
    for (int round = 0; round < 50 && g_requests < requests; ++round) {
        dialog_test::Settle();
        InMessaging(ReadRequest);
    }
    ASSERT_EQ(g_requests.load(), requests);
    auto* send = static_cast<mms_send_delegApplication*>(g_c->dialogs[MMS_COMPOSE_D_SEND]);
    ASSERT_NE(send, nullptr);
    ASSERT_TRUE(SettleUntil([&] { return send->panel_state == SM_PANEL_OPEN_REPLACEABLE; }));
    InMessaging(RaiseSent);
    ASSERT_TRUE(SettleUntil([&] { return send->engine_outcome == MMS_SEND_OUTCOME_SENT; }));
    InUi([&] { CM_Timer_Start(send->timer, 1); });
    ASSERT_TRUE(SettleUntil([&] { return send->top_state == MMS_SEND_NOTE && NoteApp_state() == 2; }));
    dialog_test::Key(0xE003);
}

void SendKeyAndCloseFlag() {
    // The preview shows the message; its back key returns to the editor.
    g_start_text = u"Quick note";
    g_start_recipient = u"+4912345678/TYPE=PLMN";
    Start(MMS_COMPOSE_MODE_NEW);
    Choose(MMS_COMPOSE_OPT_PREVIEW);
    ASSERT_TRUE(PreviewShown());
    dialog_test::Key(0xE004);
    ASSERT_TRUE(Editing());

    // The send key ends the editor with 3: the first send entry (to a
    // number) runs; sent without the close flag, a new editor opens on the
    // same message.
    MmsMessage* message = g_c->message;
    dialog_test::Key(0xE005);
    ASSERT_TRUE(SettleUntil([] { return State() == MMS_COMPOSE_S_SENDING_ON_EXIT; }));
    InUi([] { EXPECT_EQ(g_c->send_requested, 1); });
    SentByTheDelegate(1);
    ASSERT_TRUE(Editing()) << "a new editor";
    InUi([&] { EXPECT_EQ(g_c->message, message); });
    Choose(MMS_COMPOSE_OPT_CLOSE);
    ASSERT_TRUE(confq_test::AnswerKeyA());
    EXPECT_EQ(Ended(), MMS_COMPOSE_CLOSED);

    // With the close flag: sent from the options, the dialog closes (the
    // question first, the message holding a text): 5.
    Start(MMS_COMPOSE_MODE_NEW, 0, 1);
    Choose(MMS_COMPOSE_OPT_SEND_NUMBER);
    SentByTheDelegate(2);
    ASSERT_TRUE(confq_test::AnswerKeyA()) << "the save question after the send";
    EXPECT_EQ(Ended(), MMS_COMPOSE_CLOSED);
    g_start_text.clear();
    g_start_recipient.clear();
}


// The removal question's key A keeps the picture; its End key ends the
// dialog with 2.
void RemovalKept() {
    const fs_id file = PictureFile(u"keep.png", MakePng(8, 8));
    Start(MMS_COMPOSE_MODE_NEW, file);
    NoteShown(Shown(MMS_COMPOSE_TXT_ADDED));
    ASSERT_TRUE(Editing());
    Choose(MMS_COMPOSE_OPT_REMOVE_IMAGE);
    ASSERT_TRUE(confq_test::AnswerKeyA());
    ASSERT_TRUE(Editing());
    InUi([] { EXPECT_TRUE(mms_msg_has_image(g_c->message)); });
    EXPECT_GE(IndexOf(MMS_COMPOSE_OPT_REMOVE_IMAGE), 0);
    Choose(MMS_COMPOSE_OPT_REMOVE_IMAGE);
    confq_test::Mark();
    ASSERT_TRUE(confq_test::AnswerEnd());
    EXPECT_EQ(Ended(), MMS_COMPOSE_EXIT);
    EXPECT_EQ(confq_test::Asked(), 0) << "no save question after an exit";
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

TEST(MmsCompose, InsertMenuSubjectNumberAndContacts) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithPhonebook(InsertMenuFlows);
}

TEST(MmsCompose, PhonebookBusyAndTheDialogEndedUnderItsBrowser) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithPhonebook(PhonebookBusyAndEnded);
}

TEST(MmsCompose, InsertionsThatFailAndTheFileSelectionLeft) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithEngine(InsertFailures);
}

TEST(MmsCompose, SavedFromTheOptionsStoredAndPreparedMessages) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithEngine(SaveAndModes);
}

TEST(MmsCompose, ReplyOfTheSendDelegateComposedAndSent) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithEngine(ReplyThroughTheSendDelegate);
}

TEST(FileDialogsStandIn, SaveAndSelectAnswerAsSet) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithEngine(FileDialogsStandIn);
}

TEST(MmsCompose, SentByTheSendKeyAndWithTheCloseFlag) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithEngine(SendKeyAndCloseFlag);
}

TEST(MmsCompose, RemovalQuestionBackAndEnd) {
    PmmTestFolder folder;
    ASSERT_FALSE(folder.path.empty());
    RunWithEngine(RemovalKept);
}

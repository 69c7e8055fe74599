// The MMS application on the booted phone: one boot through the Java host
// in a Java VM of its own, the phone's keys pressed from the host
// (deviceSetKeyState), MMS messages made at test time by the phone's own
// codec put into the PC's inbox folder (the "inbox" property of the boot;
// the poller's pauses shortened), the display against golden pictures.
//
// In order:
//   - an m-retrieve-conf from a number the phonebook names, with a Subject,
//     a UTF-8 text part with "é" and a PNG made by libpng, put into the
//     inbox folder: the message engine stores it, and the MMS application
//     shows the new-MMS indicator and the soft notification 872 on the idle
//     screen;
//   - select on the notification opens the viewer on the message: its
//     picture goes to the media player, whose panel's media widget is
//     given the PNG's bytes, with the subject as title; the player's right
//     key gives the next page, the text page; right shows the header screen with the details
//     dialog's lines (the subject, the sender's name from the phonebook
//     and number); its right soft key leaves it, and nothing is unread;
//   - a second message without a subject; from the menu (Messages, MMS,
//     Inbox) the inbox lists it by the sender's name from the phonebook
//     as unread, and the first by its subject as read;
//   - Delete messages from the MMS menu: the inbox chosen, the question,
//     the note after the removal; back in the menu nothing is unread and
//     the indicator is gone; End shows the idle screen as after start-up;
//   - Write MMS from the MMS menu: "Hey" typed by keys; a gallery picture
//     that would take the message over its limit refused with the excess
//     in kB; a small one inserted through the file selection (a stand-in);
//     sent to a number typed into the send delegate's query: the send
//     request reaches the message engine's store.

#include <jni.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RipApp.h"
#include "soft_notif_appl.h"
#include "SimMms.h"
#include "host_probe.h"
#include "jvm_driver.h"
#include "jvm_phonebook.h"
#include "jvm_mms_support.h"
#include "indicator_app.h"
#include "jvm_sms_support.h"
#include "messaging_task_runner.h"
#include "mms_app.h"
#include "mms_message.h"
#include "mms_message_interface.h"
#include "FileDialogs.h"
#include "edit_app.h"
#include "fs.h"
#include "im_editor_panel.h"
#include "mms_compose_deleg.h"
#include "mms_delete_deleg.h"
#include "mms_media_types.h"
#include "note_app.h"
#include "text.h"
#include "opt_app.h"
#include "panel_server.h"
#include "wgt_editor.h"
#include "mms_view_deleg.h"
#include "msg_engine_interface.h"
#include "engine_contexts.h"
#include "engine_runner.h"
#include "storage_view_bundle.h"
#include "ui_task_runner.h"
#include "mm_player_deleg.h"
#include "cm_source.h"
#include "panel.h"
#include "panel_app.h"
#include "wgt_media.h"
#include "wgt_phonenum.h"
#include "test_png.h"

namespace jvm_mms_app_test {

namespace {

using namespace jvm_sms;
namespace hp = host_probe;
namespace fsys = std::filesystem;

constexpr char kSender[] = "+447700900123";
constexpr char16_t kSenderName[] = u"Anna Berg";
constexpr char kSubject[] = "Holiday";
// "Café at noon" as UCS-2.
constexpr char16_t kText[] = u"Caf\u00e9 at noon";

std::string g_inbox, g_outbox;
Bytes g_png;

bool Shows(std::ostringstream& problems, const char* name) {
    return jvm_sms::Shows(problems, "R740_MMSAPP_GOLDEN_DIR", name);
}

Bytes MakePng(std::uint32_t w, std::uint32_t h) { return test_png::Rgb(w, h); }

// An m-retrieve-conf from kSender: the subject when given, the text as a
// UTF-8 text part and the picture.
Bytes RetrieveConf(const char* transaction, const char* subject, const char16_t* text, const Bytes& png) {
    Bytes pdu;
    jvm_mms::OnMessaging([&] {
        MmsMessage* m = jvm_mms::Bare(MMS_M_RETRIEVE_CONF, transaction);
        bool ok = m && m->SetMessageId((std::string(transaction) + "@127.0.0.1").c_str()) &&
                  jvm_mms::SetFrom(m, (std::string(kSender) + "/TYPE=PLMN").c_str()) &&
                  jvm_mms::SetTo(m, "+447700900999/TYPE=PLMN") && m->SetDate(0x40000000u);
        // A body of several parts: the text and the picture.
        MmsContentTypeField* mixed = ok ? jvm_mms::Type("multipart", "mixed") : nullptr;
        ok = mixed && m->SetContentType(mixed);
        if (ok && subject) ok = m->SetSubject(subject, nullptr);
        const std::size_t n = std::char_traits<char16_t>::length(text);
        ok = ok && mms_msg_text_set(m, reinterpret_cast<const ucs2_char*>(text), static_cast<std::uint32_t>(4 * n + 2)) != 0;
        auto* data = ok ? static_cast<std::uint8_t*>(msgeng_zalloc(png.size())) : nullptr;
        if (data) std::memcpy(data, png.data(), png.size());
        ok = data && mms_msg_image_set(m, "png", reinterpret_cast<const ucs2_char*>(u"picture.png"), data,
                                       static_cast<std::uint32_t>(png.size())) != 0;
        pdu = ok ? jvm_mms::Encode(m) : (delete m, Bytes());
    });
    return pdu;
}

// The file written whole into the PC's inbox folder (the poller takes
// only complete files).
void PutIntoInbox(const std::string& name, const Bytes& pdu) {
    const std::string path = g_inbox + "/" + name;
    {
        std::ofstream out(path + ".part", std::ios::binary);
        out.write(reinterpret_cast<const char*>(pdu.data()), static_cast<std::streamsize>(pdu.size()));
    }
    fsys::rename(path + ".part", path);
}

struct App {
    std::uint32_t unread = 0;
    bool single = false;
    std::uint8_t state = 0;
};

App AppNow() {
    App a;
    OnUi([&] {
        if (MmsAppModule* m = mms_app_module()) {
            a.unread = m->unread;
            a.single = m->single_new != nullptr;
        }
        if (mms_appApplication* app = mms_app_instance()) a.state = app->g.state;
    });
    return a;
}

// The soft notifications show on the idle screen: the screen context
// reporter tells so while the idle screen, or a notification over it, is in
// front, and reports the other screens as it sees them.
void IdleTakesNotifications(bool takes) {
    rip_app_reset();
    rip_app_idle_notifies_set(takes);
}

unsigned IndicatorEntries() {
    unsigned entries = 0;
    OnUi([&] { entries = IndicatorApp_entries(MMSAPP_INDICATOR_NEW); });
    return entries;
}

// ---- The checks ----

void CheckStart(std::ostringstream& problems) {
    StartOnPhone(problems, "R740_MMSAPP_REGISTERED");
    // The sender is a contact of the phone's phonebook.
    jvm_pb::Write(problems, kSenderName, u"+447700900123");
    g_png = MakePng(40, 30);
    if (g_png.empty()) problems << "no PNG could be made\n";
}

// The message put into the inbox folder: stored, counted as the single new
// message, the indicator and the soft notification 872 on the idle screen.
void CheckNewMessage(std::ostringstream& problems) {
    const Bytes pdu = RetrieveConf("A1-holiday", kSubject, kText, g_png);
    if (pdu.empty()) {
        problems << "the m-retrieve-conf could not be encoded: " << jvm_mms::EncodeResult() << "\n";
        return;
    }
    IdleTakesNotifications(true);
    PutIntoInbox("holiday.mms", pdu);
    if (!WaitFor([] { return !fsys::exists(g_inbox + "/holiday.mms"); }))
        problems << "the inbox file stayed in the PC's folder\n";
    if (!WaitFor([] {
            const App a = AppNow();
            return a.unread == 1 && a.single && a.state == MMSAPP_NEWMSG_SHOWN && IndicatorEntries() > 0;
        })) {
        const App a = AppNow();
        problems << "the MMS application did not announce the message (unread " << a.unread << ", single "
                 << a.single << ", state " << int(a.state) << ", indicator entries " << IndicatorEntries() << ")\n";
        IdleTakesNotifications(false);
        return;
    }
    if (!Shows(problems, "mmsapp_new.png")) {
        unsigned entries = 0;
        OocWord top = 0;
        OnUi([&] {
            entries = IndicatorApp_entries(MMSAPP_INDICATOR_NEW);
            top = IndicatorApp_top_value(MMSAPP_INDICATOR_NEW);
        });
        const App a = AppNow();
        problems << "indicator entries " << entries << " top 0x" << std::hex << top << std::dec << ", state "
                 << int(a.state) << ", unread " << a.unread << "\n";
    }
}

struct Viewer {
    unsigned live = 0;
    std::uint8_t state = 0;
};

Viewer ViewerNow() {
    Viewer v;
    OnUi([&] { v.live = mms_view_live(); });
    return v;
}

// The media player the viewer runs, as its panel shows it.
struct PlayerSeen {
    bool up = false;  // its panel is up with a media object
    std::string bytes;
    std::u16string title;
    bool sound = false;
};

PlayerSeen PlayerNow() {
    PlayerSeen p;
    OnUi([&] {
        mms_appApplication* app = mms_app_instance();
        auto* viewer = app ? static_cast<mms_view_delegApplication*>(app->viewer) : nullptr;
        auto* player = viewer ? static_cast<PanelApp*>(viewer->player) : nullptr;
        auto* panel = player && player->handle ? static_cast<Panel*>(PanelServer_look_up(player->handle)) : nullptr;
        auto* media = panel ? static_cast<MediaWidget*>(panel_child_by_id(panel, MMP_CHILD_MEDIA)) : nullptr;
        if (!media || !media->object) return;
        p.up = true;
        p.sound = viewer->player_block && viewer->player_block->sound;
        const OocWord v = CoreWidget_GetWord(media, ATTR_MEDIA_SOURCE);
        if (v != ATTR_MISSING && v) {
            const CM_SourceId id = *reinterpret_cast<const CM_SourceId*>(v);
            if (CM_Source* s = CM_Source_Create(&id)) {
                char buffer[512];
                while (std::uint32_t n = CM_Source_Read(s, buffer, sizeof buffer)) p.bytes.append(buffer, n);
                ooc_send0(s, OOC_DELETE);
            }
        }
        if (void* t = panel_child_by_id(panel, MMP_CHILD_TITLE)) {
            const OocWord w = CoreWidget_GetWord(t, ATTR_TEXT);
            const ucs2_char* text =
                w != ATTR_MISSING && w ? text_get(reinterpret_cast<const ucs2_char*>(w), text_current_language) : nullptr;
            for (; text && *text; ++text) p.title += static_cast<char16_t>(*text);
        }
    });
    return p;
}

// Select on the notification opens the viewer on its header screen.
void CheckViewer(std::ostringstream& problems) {
    hp::Press(hp::kKeySelect);
    if (!WaitFor([] { return ViewerNow().live == 1; })) {
        const App a = AppNow();
        problems << "select on the notification opened no viewer (application state " << int(a.state) << ", unread "
                 << a.unread << ")\n";
        OnUi([&] {
            if (mms_appApplication* app = mms_app_instance())
                problems << "panel state " << int(app->g.panel_state) << " owner " << int(app->g.panel_owner) << "\n";
            for (const std::string& l : SoftNotifAppl_log()) problems << "softnotif: " << l << "\n";
        });
        return;
    }
    // The message's first page is its picture (the store keeps the parts
    // in its own order): the media player's panel shows it, its media
    // widget given the PNG's bytes, the subject as its title.
    if (!WaitFor([] { return PlayerNow().up; })) {
        problems << "the viewer gave the player no picture\n";
        return;
    }
    const PlayerSeen picture = PlayerNow();
    if (picture.bytes != std::string(g_png.begin(), g_png.end()))
        problems << "the player's picture is not the PNG put into the message (" << picture.bytes.size() << " bytes)\n";
    if (picture.title != u"Holiday") problems << "the player's title is not the subject\n";
    if (picture.sound) problems << "the picture was given as a sound\n";
    // The player's right key: the next page, the text page, "Café at noon"
    // (the player waits behind it).
    hp::Press(hp::kKeyRight);
    Shows(problems, "mmsapp_text.png");
    // Right: the header screen's first page, the sender's name from the
    // phonebook and number (its second page shows the arrival time by the
    // PC's clock and is not compared).
    hp::Press(hp::kKeyRight);
    Shows(problems, "mmsapp_header.png");
    // Its right soft key leaves the message: the viewer ends, the
    // application is idle again with nothing unread.
    hp::Press(hp::kKeyRightSoft);
    if (!WaitFor([] { return ViewerNow().live == 0; })) problems << "the right soft key did not end the viewer\n";
    if (!WaitFor([] {
            const App a = AppNow();
            return a.state == MMSAPP_IDLE && a.unread == 0;
        })) {
        const App a = AppNow();
        problems << "after the viewer the application is in state " << int(a.state) << " with " << a.unread
                 << " unread\n";
    }
}

constexpr std::uint16_t kMessagesEntry = 0x0890;

// From the idle screen by keys: the main menu, Messages, MMS, then `row`.
bool OpenMmsMenuRow(std::ostringstream& problems, std::uint16_t row) {
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([] { return MenuRow() != 0; })) {
        problems << "the left soft key opened no main menu\n";
        return false;
    }
    for (std::uint16_t entry : {kMessagesEntry, MMS_MENU}) {
        if (!MenuChoose(entry) || !WaitFor([entry] { return MenuRow() != entry && MenuRow() != 0; })) {
            problems << "row " << entry << " did not open (row " << MenuRow() << ")\n";
            return false;
        }
    }
    if (!MenuChoose(row)) {
        problems << "no row " << row << " in the MMS menu (row " << MenuRow() << ")\n";
        return false;
    }
    return true;
}

// A second message, without a subject, while the idle screen takes no
// soft notifications: counted as unread. From the menu the MMS inbox then
// lists both.
void CheckInbox(std::ostringstream& problems) {
    IdleTakesNotifications(false);
    const Bytes pdu = RetrieveConf("A2-plain", nullptr, u"Second words", g_png);
    if (pdu.empty()) {
        problems << "the second m-retrieve-conf could not be encoded\n";
        return;
    }
    PutIntoInbox("plain.mms", pdu);
    if (!WaitFor([] {
            const App a = AppNow();
            return a.unread == 1 && (a.state == MMSAPP_IDLE || a.state == MMSAPP_NEWMSG_SHOWN) && IndicatorEntries() > 0;
        })) {
        const App a = AppNow();
        problems << "the second message was not counted (unread " << a.unread << ", state " << int(a.state)
                 << ", indicator entries " << IndicatorEntries() << ")\n";
        return;
    }
    if (!OpenMmsMenuRow(problems, MMS_MENU_INBOX)) return;
    if (!WaitFor([] { return AppNow().state == MMSAPP_FOLDER; })) {
        problems << "the inbox row opened no folder (state " << int(AppNow().state) << ")\n";
        return;
    }
    Shows(problems, "mmsapp_inbox.png");
    hp::Press(hp::kKeyEnd);
    if (!WaitFor([] { return AppNow().state == MMSAPP_IDLE; }))
        problems << "the end key did not leave the folder (state " << int(AppNow().state) << ")\n";
}

// The delete dialog's folder list is up and takes keys.
bool DeleteListUp() {
    bool up = false;
    OnUi([&] {
        mms_appApplication* app = mms_app_instance();
        auto* d = app ? static_cast<mms_delete_delegApplication*>(app->remove) : nullptr;
        auto* list = d && d->g.state == MMS_DELETE_LIST ? static_cast<opt_delegApplication*>(d->options) : nullptr;
        up = list && list->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE && list->work;
    });
    return up;
}

// From the MMS menu: Delete messages, the inbox chosen and its emptying
// confirmed. Nothing is unread afterwards, the indicator is gone, and the
// idle screen shows as after start-up.
void CheckDelete(std::ostringstream& problems) {
    if (!MenuChoose(MMS_MENU_DELETE) || !WaitFor(DeleteListUp)) {
        problems << "Delete messages opened no delete dialog (state " << int(AppNow().state) << ")\n";
        return;
    }
    // The folder list opens on the inbox; select asks.
    hp::Press(hp::kKeyLeftSoft);
    Shows(problems, "mmsapp_delete_question.png");
    hp::Press(hp::kKeyRightSoft);
    // The note; then the folder list again.
    if (HoldNote()) {
        Shows(problems, "mmsapp_deleted_note.png");
        ReleaseNote();
    } else {
        problems << "no note after the removal\n";
    }
    if (!WaitFor(DeleteListUp)) problems << "the folder list did not show again after the note\n";
    // Back from the folder list: the application counts again, finds
    // nothing unread and takes the indicator away.
    hp::Press(hp::kKeyRightSoft);
    if (!WaitFor([] {
            const App a = AppNow();
            return a.state == MMSAPP_IDLE && a.unread == 0 && IndicatorEntries() == 0;
        })) {
        const App a = AppNow();
        problems << "after emptying the inbox: state " << int(a.state) << ", " << a.unread
                 << " unread, indicator entries " << IndicatorEntries() << "\n";
    }
    // End from the menu: the idle screen.
    hp::Press(hp::kKeyEnd);
    const fsys::path idle = std::getenv("R740_MMSAPP_REGISTERED");
    hp::DisplayShows(problems, idle.parent_path().string(), idle.filename().string().c_str());
}

// ---- Writing a message ----

edit_delegApplication* ComposeEditor() {
    mms_compose_delegApplication* c = mms_compose_instance();
    return c ? static_cast<edit_delegApplication*>(c->dialogs[MMS_COMPOSE_D_EDITOR]) : nullptr;
}

// The compose dialog's editor shown, waiting for the user.
bool ComposeEditing() {
    return WaitFor([] {
        bool ready = false;
        OnUi([&] {
            mms_compose_delegApplication* c = mms_compose_instance();
            edit_delegApplication* e = c ? ComposeEditor() : nullptr;
            ready = e && c->g.state == MMS_COMPOSE_S_EDITING && e->frame.state == EDIT_STATE_EDITING &&
                    e->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE;
        });
        return ready;
    });
}

// The editor's text editor panel, the child 5 of its dialog's panel, and
// its mode panel's children (UI task).
Panel* ComposeTextPanel() {
    const auto* d = reinterpret_cast<const PanelApp*>(ComposeEditor());
    auto* dialog = d && d->handle ? static_cast<Panel*>(PanelServer_look_up(d->handle)) : nullptr;
    void* child = dialog ? panel_child_by_id(dialog, 5) : nullptr;
    return child && panel_is_panel(child) ? static_cast<Panel*>(child) : nullptr;
}
void* ComposeModeChild(std::uint16_t id) {
    Panel* p = ComposeTextPanel();
    auto* mode = p ? static_cast<Panel*>(panel_child_by_id(p, EDP_MODE_PANEL_ID)) : nullptr;
    return mode ? panel_child_by_id(mode, id) : nullptr;
}
std::u16string ComposeText() {
    std::u16string s;
    OnUi([&] {
        Panel* p = ComposeTextPanel();
        void* editor = p ? panel_child_by_id(p, EDP_EDITOR_ID) : nullptr;
        const auto* t = editor ? reinterpret_cast<const char16_t*>(ooc_send0(editor, VE_GET_TEXT)) : nullptr;
        if (t) s = t;
    });
    return s;
}

// The option `code` chosen from the editor's options by keys: the list
// opens where the last option was chosen.
bool ChooseOption(std::ostringstream& problems, std::uint16_t code) {
    int index = -1;
    OnUi([&] {
        unsigned n = 0;
        const std::uint16_t* codes = mms_compose_option_codes(&n);
        for (unsigned i = 0; i < n; ++i)
            if (codes[i] == code) index = static_cast<int>(i);
    });
    if (index < 0 || !ComposeEditing()) {
        problems << "option " << code << " cannot be chosen (index " << index << ")\n";
        return false;
    }
    hp::Press(hp::kKeyLeftSoft);
    int focused = -1;
    if (!WaitFor([&] {
            OnUi([&] {
                edit_delegApplication* e = ComposeEditor();
                auto* l = e ? static_cast<opt_delegApplication*>(e->options) : nullptr;
                if (l && e->frame.state == EDIT_STATE_OPTIONS && l->frame.panel_state == SM_PANEL_OPEN_REPLACEABLE)
                    focused = l->selected;
            });
            return focused >= 0;
        })) {
        problems << "the editor's options did not open\n";
        return false;
    }
    for (int i = focused; i < index; ++i) hp::Press(hp::kKeyDown);
    for (int i = focused; i > index; --i) hp::Press(hp::kKeyUp);
    hp::Press(hp::kKeyLeftSoft);
    return true;
}

// The compose dialog's note shown, its text that of `text` (a text made
// from it when it is `formatted`).
bool ComposeNote(std::uint16_t text, bool formatted) {
    return WaitFor([text, formatted] {
        bool shown = false;
        OnUi([&] {
            mms_compose_delegApplication* c = mms_compose_instance();
            const auto* n = c ? static_cast<const text_param*>(c->blocks[MMS_COMPOSE_B_NOTE]) : nullptr;
            shown = c && c->g.state == MMS_COMPOSE_S_NOTE && NoteApp_state() == 2 && n &&
                    (formatted || reinterpret_cast<const ucs2_char*>(n->text) == TEXT_ID(text));
        });
        return shown;
    });
}

// A picture of the phone's gallery, of media type PNG.
fs_id GalleryPicture(const std::u16string& name, const Bytes& png) {
    fs_id id = FS_NO_FILE;
    OnUi([&] {
        fs_entry e{};
        for (std::size_t k = 0; k < name.size() && k < FS_NAME_UNITS; ++k) e.name[k] = name[k];
        e.type = MMS_MEDIA_PNG;
        if (fs_file_create(&id, FS_GALLERY, &e, static_cast<std::uint32_t>(png.size()), const_cast<std::uint8_t*>(png.data())) != FS_OK)
            id = FS_NO_FILE;
    });
    return id;
}

// The ".mms" files of the PC's outbox folder.
std::vector<std::string> OutboxFiles() {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : fsys::directory_iterator(g_outbox, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() > 4 && name.ends_with(".mms")) files.push_back(e.path().string());
    }
    return files;
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// How many send requests the storage engine's MMS module took.
std::uint32_t SendRequests() {
    std::uint32_t n = 0;
    jvm_mms::OnMessaging([&] {
        StorageEngineContext* c = engine_globals().storage_context;
        MmsSecondModule* m = c && c->view_bundle() ? c->view_bundle()->second_module() : nullptr;
        n = m ? m->requests() : 0;
    });
    return n;
}

// The picture chosen through the file selection, and the note that
// answers: held while the display is compared with `golden`.
void InsertPicture(std::ostringstream& problems, fs_id file, std::uint16_t note, const char* golden) {
    const bool formatted = note == MMS_COMPOSE_TXT_TOO_LARGE;
    OnUi([file] { file_select_standin_queue(FILE_SELECT_CHOSEN, file); });
    if (!ChooseOption(problems, MMS_COMPOSE_OPT_INSERT_IMAGE)) return;
    if (ComposeNote(note, formatted) && HoldNote()) {
        Shows(problems, golden);
        ReleaseNote();
    } else {
        problems << "no note " << note << " after the picture was chosen\n";
    }
}

// From the MMS menu: Write MMS; "Hey" typed; a picture of the gallery that
// would take the message over its limit refused with the excess in kB; a
// small one inserted through the file selection; sent to a typed number:
// one message in the PC's outbox folder, its parts the UTF-8 text and the
// picture as the gallery held it.
void CheckCompose(std::ostringstream& problems) {
    const Bytes picture = MakePng(24, 16);
    const fs_id small = GalleryPicture(u"holiday.png", picture);
    const fs_id large = GalleryPicture(u"large.png", test_png::Rgb(140, 120, test_png::Fill::Noise));
    if (small == FS_NO_FILE || large == FS_NO_FILE) {
        problems << "the gallery pictures could not be made\n";
        return;
    }
    const std::uint32_t before = SendRequests();
    if (!OpenMmsMenuRow(problems, MMS_MENU_COMPOSE)) return;
    if (!ComposeEditing()) {
        problems << "Write MMS opened no editor\n";
        return;
    }
    Keys("4433999");
    if (!WaitFor([] { return ComposeText() == u"Hey"; })) problems << "44 33 999 did not write \"Hey\"\n";
    if (!jvm_sms::KeyTimeout(ComposeModeChild)) problems << "the key time-out did not run out\n";
    Shows(problems, "mmsapp_compose_text.png");
    InsertPicture(problems, large, MMS_COMPOSE_TXT_TOO_LARGE, "mmsapp_compose_too_large.png");
    InsertPicture(problems, small, MMS_COMPOSE_TXT_ADDED, "mmsapp_compose_added.png");
    if (!ChooseOption(problems, MMS_COMPOSE_OPT_SEND_NUMBER)) return;
    // The send delegate's number query, shown before the digits are typed.
    Shows(problems, "mmsapp_compose_query.png");
    Keys("447700900999");
    Shows(problems, "mmsapp_compose_number.png");
    hp::Press(hp::kKeyLeftSoft);
    if (!WaitFor([before] { return SendRequests() == before + 1; }))
        problems << "the send request did not reach the message engine (" << SendRequests() - before << " requests)\n";
    // The engine's bearer scheduler settles a minute after the retrievals:
    // its timer run out from inside the phone.
    if (!WaitFor(jvm_mms::SchedulerSettled)) problems << "the MMS engine's scheduler never came past its settling\n";
    std::vector<std::string> files;
    if (!WaitFor([&] { return !(files = OutboxFiles()).empty(); })) {
        problems << "nothing was written into the outbox folder\n";
        return;
    }
    if (files.size() != 1) problems << "the outbox folder holds " << files.size() << " messages\n";
    const jvm_mms::Read sent = jvm_mms::Decode(ReadFile(files[0]));
    if (sent.type != MMS_M_SEND_REQ) problems << "the outbox file is not an m-send-req (type " << int(sent.type) << ")\n";
    bool text = false, image = false;
    for (const jvm_mms::Read::Part& p : sent.bodies) {
        if (p.type == "text/plain") {
            text = true;
            if (p.body != Bytes{'H', 'e', 'y'}) problems << "the text part holds " << p.body.size() << " other bytes\n";
            if (p.charset != "utf-8" && p.charset != "UTF-8") problems << "the text part's charset is " << p.charset << "\n";
        } else if (p.type == "image/png") {
            image = true;
            if (p.body != picture) problems << "the picture part is not the gallery's picture\n";
        }
    }
    if (sent.parts != 2 || !text || !image)
        problems << "the sent message has " << sent.parts << " parts (text " << text << ", picture " << image << ")\n";
    // Sent without the close flag: the editor again, with the same text.
    Shows(problems, "mmsapp_compose_after_send.png");
}

void CheckAll(std::ostringstream& problems) {
    JvmTold<CheckStart>(problems);
    if (!problems.str().empty()) return;
    JvmToldCheck(problems, CheckNewMessage, "new message");
    JvmToldCheck(problems, CheckViewer, "viewer");
    JvmToldCheck(problems, CheckInbox, "inbox");
    JvmToldCheck(problems, CheckDelete, "delete");
    JvmToldCheck(problems, CheckCompose, "compose");
}

bool PrepareBoot(const std::string& scratch) {
    g_inbox = scratch + "/pc-inbox";
    g_outbox = scratch + "/pc-outbox";
    std::error_code ec;
    fsys::create_directories(g_inbox, ec);
    fsys::create_directories(g_outbox, ec);
    if (ec) return false;
    ::setenv("R740_BOOT_PROPERTIES", ("inbox=" + g_inbox + "\noutbox=" + g_outbox).c_str(), 1);
    return true;
}

// The inbox poller's pauses between scans and before a delete, shortened.
void ShortPause(std::uint32_t) { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

}  // namespace

}  // namespace jvm_mms_app_test

int main(int argc, char** argv) {
    jvm_ui_runner::Use("MmsAppTestRunner", 0x1E78);
    jvm_messaging_runner::Use(0x1E76);
    SimMmsWaitHookSet(jvm_mms_app_test::ShortPause);
    JvmBootTestPrepare(jvm_mms_app_test::PrepareBoot);
    JvmBootTestRun(argc, argv, "r740-mmsapptest", "", {jvm_mms_app_test::CheckAll});
}

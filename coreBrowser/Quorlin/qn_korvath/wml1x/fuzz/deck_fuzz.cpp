#include "deck_fuzz.h"

#include <cstring>
#include <string>
#include <vector>

#include "AppServices.h"
#include "BrowserMimeTable.h"
#include "SimBrowserManager.h"
#include "root_test_support.h"
#include "rz_evt.h"
#include "rz_fbox_editorrequest.h"
#include "rz_fbox_selectlist.h"
#include "rz_hed_documentroot.h"
#include "rz_hed_urlrequest.h"
#include "rz_hed_urlresponse.h"
#include "rz_lmgr_container.h"
#include "rz_lmgr_root.h"
#include "rz_lmgr_visitor.h"
#include "rz_mvc_shell_services.h"
#include "rz_wae.h"
#include "rz_wml1x_contenthandler.h"
#include "rz_wml_nav.h"
#include "rz_wml_timer.h"
#include "rzx_buffer.h"
#include "rzx_ctx_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_osu_ujx.h"
#include "test_loader_client.h"

namespace {

// Activations of one deck at most: a card whose links lead to cards with
// links of their own could go on for long.
constexpr int kMaxActivations = 96;
// Boxes worked by the keys in one deck at most, for the same reason.
constexpr int kMaxKeyedBoxes = 64;
// The WSP code of application/vnd.wap.wmlc.
constexpr RZ_Uint16 kCompiledWml = 0x14;

std::size_t g_cards = 0;
std::size_t g_activations = 0;
std::size_t g_editors = 0, g_lists = 0;
RZ_Status_t g_status = 0;

// ---- The choices a user makes, drawn from the deck's bytes ----

std::uint32_t g_choice = 0;

void Seed(const std::uint8_t* data, std::size_t size) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    g_choice = h;
}
unsigned Choose(unsigned n) {
    g_choice = g_choice * 1103515245u + 12345u;
    return n ? (g_choice >> 16) % n : 0;
}

// ---- The phone's dialogs, answered as the user answers them ----

// The dialog an activation opened: the form input editor (its text as it
// opened), the select list (the option texts it read, ours) or an error
// note.
struct Dialog {
    enum Kind { kNone, kEditor, kList, kNote } kind = kNone;
    RZ_Word object = 0;
    RZ_Browser_DialogCallback_f callback = nullptr;
    std::u16string text;
    std::vector<RZ_Ucs2*> options;
};
Dialog g_dialog;

void Forget() {
    for (RZ_Ucs2* option : g_dialog.options) RZ_Mem_Free(option);
    g_dialog = Dialog{};
}

RZ_Status_t ShowInputBox(const RZ_FBox_EditorRequest_t* request, RZ_Word object, RZ_Browser_DialogCallback_f callback) {
    Forget();
    if (!request || !callback) return RZ_STAT_FAILURE;
    g_dialog.kind = Dialog::kEditor;
    g_dialog.object = object;
    g_dialog.callback = callback;
    for (const RZ_Ucs2* p = request->text; p && *p; ++p) g_dialog.text += static_cast<char16_t>(*p);
    return RZ_STAT_SUCCESS;
}

// Reads the whole list as the widget interface does: the title and every
// text read become ours; the options are kept for the pick.
RZ_Status_t ShowSelectList(void* selectRequest, RZ_Word object, RZ_Browser_DialogCallback_f callback) {
    Forget();
    auto* request = static_cast<RZ_FBox_SelectListRequest*>(selectRequest);
    if (!request || !request->nextItem) return RZ_STAT_SUCCESS;
    RZ_Mem_Free(request->title);
    request->title = nullptr;
    RZ_FBox_SelectListFrame* root = &request->root;
    auto ended = [&] { return request->current == root && root->index == RZ_FBOX_SELECTLIST_END; };
    RZ_Status_t status = request->nextItem(request, reinterpret_cast<void*>(object));
    while (status == RZ_STAT_SUCCESS && !ended()) {
        RZ_FBox_SelectListFrame* f = request->current;
        if (!request->endOfGroup) {
            RZ_Ucs2* text = f->text;
            f->text = nullptr;
            if (f->isOption == 1 && text)
                g_dialog.options.push_back(text);
            else
                RZ_Mem_Free(text);
        }
        status = request->nextItem(request, reinterpret_cast<void*>(object));
    }
    g_dialog.kind = Dialog::kList;
    g_dialog.object = object;
    g_dialog.callback = callback;
    return RZ_STAT_SUCCESS;
}

// An error note (the editor's refusal of an entry) waits for its OK.
RZ_Status_t ShowErrorNote(void*, RZ_Uint32, RZ_Word object, RZ_Browser_DialogCallback_f callback) {
    Forget();
    if (!callback) return RZ_STAT_SUCCESS;
    g_dialog.kind = Dialog::kNote;
    g_dialog.object = object;
    g_dialog.callback = callback;
    return RZ_STAT_SUCCESS;
}

// The dialogs of scripts (no script answers here) show nothing.
RZ_Status_t ShowAlert(void*, const RZ_Ucs2*, RZ_Word, RZ_Browser_DialogCallback_f) { return RZ_STAT_SUCCESS; }
RZ_Status_t ShowConfirm(void*, const RZ_Ucs2*, const RZ_Ucs2*, const RZ_Ucs2*, RZ_Word, RZ_Browser_DialogCallback_f) {
    return RZ_STAT_SUCCESS;
}
RZ_Status_t ShowPrompt(void*, const RZ_Ucs2*, const RZ_Ucs2*, RZ_Word, RZ_Browser_DialogCallback_f) {
    return RZ_STAT_SUCCESS;
}
RZ_Status_t ShowHttpErrorNote(void*, RZ_Uint32, const RZ_Ucs2*, RZ_Word, RZ_Browser_DialogCallback_f) {
    return RZ_STAT_SUCCESS;
}
RZ_Status_t ShowText(const RZ_Ucs2*, RZ_Word, RZ_Browser_DialogCallback_f) { return RZ_STAT_SUCCESS; }
RZ_Status_t Progress(void*, const RZ_Ucs2*) { return RZ_STAT_SUCCESS; }
RZ_Status_t SoftKey(RZ_Word) { return RZ_STAT_SUCCESS; }
RZ_Status_t CloseList() {
    Forget();
    return RZ_STAT_SUCCESS;
}
RZ_Status_t HasFocus() { return 1; }
RZ_Status_t Close(RZ_Word) { return RZ_STAT_SUCCESS; }
// The telephony entries take the number over.
RZ_Status_t TableCall(RZ_Ucs2* number) {
    RZ_Mem_Free(number);
    return RZ_STAT_SUCCESS;
}
RZ_Status_t TableEntry(RZ_Ucs2* number, const RZ_Ucs2*, const RZ_Ucs2*) {
    RZ_Mem_Free(number);
    return RZ_STAT_SUCCESS;
}
void Script(void*) {}
void ScriptEnd(void*, const RZ_Ucs2*) {}
RZ_Status_t RootCall(RZ_Ucs2* number) { return TableCall(number); }
RZ_Status_t RootEntry(RZ_Ucs2* number, const RZ_Ucs2* name, const RZ_Ucs2* email) {
    return TableEntry(number, name, email);
}

RZ_Browser_AppServices_t MakeTable() {
    RZ_Browser_AppServices_t t{};
    t.showAlert = ShowAlert;
    t.showConfirm = ShowConfirm;
    t.showPrompt = ShowPrompt;
    t.errorApi = {ShowErrorNote, ShowHttpErrorNote};
    t.showInputBox = ShowInputBox;
    t.showSelectList = ShowSelectList;
    t.showText = ShowText;
    t.loadProgressApi = {Progress, Progress};
    t.setLeftSoftKey = SoftKey;
    t.setRightSoftKey = SoftKey;
    t.closeSelectList = CloseList;
    t.makeCall = TableCall;
    t.addPhonebookEntry = TableEntry;
    t.hasFocus = HasFocus;
    t.close = Close;
    return t;
}
const RZ_Browser_AppServices_t kTable = MakeTable();
const RZ_HED_AppServices_t kServices = {Script, ScriptEnd, RootCall, RootEntry, nullptr, &kTable, nullptr};

// ---- The keys, as the view hands them to the box in focus ----

// The view's root box, under which the card's tree is shown.
RZ_LMgr_RootBox_t* g_rootBox = nullptr;

RZ_LMgr_ContainerBox_t* RootContainer() { return reinterpret_cast<RZ_LMgr_ContainerBox_t*>(g_rootBox); }

// The card's tree, shown under the root box as the view shows it.
RZ_LMgr_Box_t* Tree(RZ_HED_DocumentNode_t* node) {
    RZ_LMgr_Box_t* tree = nullptr;
    if (RZ_HED_DocumentNode_CallGetBoxTree(node, &tree) != RZ_STAT_SUCCESS) tree = nullptr;
    if (g_rootBox && (!tree || static_cast<void*>(tree->parent) != static_cast<void*>(g_rootBox))) {
        RZ_LMgr_ContainerBox_RemoveAllChildren(RootContainer());
        if (tree && !tree->parent) RZ_LMgr_ContainerBox_AddChild(RootContainer(), tree);
    }
    return tree;
}

RZ_Object_t* ListenerOf(RZ_LMgr_Box_t* box) { return RZ_Object_QuerySecondary(box, &RZ_LMgr_IEventListener_Class); }

// The boxes the view lists for the keys: those that take events, in
// document order.
std::vector<RZ_LMgr_Box_t*> Focusable(RZ_LMgr_Box_t* tree) {
    std::vector<RZ_LMgr_Box_t*> boxes;
    RZ_LMgr_BoxVisitor_t visitor{};
    if (!tree || RZ_LMgr_BoxVisitor_Initialize(&visitor, tree) != RZ_STAT_SUCCESS) return boxes;
    for (RZ_LMgr_Box_t* box; (box = RZ_LMgr_BoxVisitor_NextBox(&visitor, nullptr));)
        if (ListenerOf(box)) boxes.push_back(box);
    RZ_Object_Terminate(&visitor);
    return boxes;
}

// The event to the box in focus and on up through its parents until one
// takes it, as the view's dispatch does.
bool ToFocus(RZ_LMgr_Box_t* box, RZ_Evt_Event_t* event) {
    for (; box; box = box->parent ? &box->parent->super : nullptr)
        if (RZ_Object_t* listener = ListenerOf(box))
            if (RZ_LMgr_IEventListener_ProcessEvent(listener, event)) return true;
    return false;
}

// A control key (0 the select key, 4 up, 5 down); the select key that no
// box took activates the box in focus.
void ControlKey(RZ_LMgr_Box_t* box, RZ_Int32 code) {
    RZ_Evt_ControlKeyEvent_t key{};
    RZ_Evt_ControlKeyEvent_Initialize(&key, code);
    if (ToFocus(box, &key.super.super) || code != 0) return;
    RZ_Evt_ActivateEvent_t activate{};
    RZ_Evt_ActivateEvent_Initialize(&activate);
    ToFocus(box, &activate.super);
}

// A character key: the character to the box in focus; a digit no box took
// activates it as a digit key.
void CharacterKey(RZ_LMgr_Box_t* box, RZ_Ucs2 character) {
    RZ_Evt_UnicodeKeyEvent_t key{};
    RZ_Evt_UnicodeKeyEvent_Initialize(&key, character);
    if (ToFocus(box, &key.super.super) || character < '0' || character > '9') return;
    RZ_Evt_ActivateEvent_t activate{};
    RZ_Evt_ActivateEvent_Initialize(&activate);
    activate.activationType = 1;
    activate.value = character;
    ToFocus(box, &activate.super);
}

const char16_t kTyped[] = u"a5Z *#\\0";

// Answers the dialog the box opened, as the phone's dialogs call back: the
// editor with its text and a character typed (or left by the cancel key),
// the list with one of its options picked (or none), a note with its OK.
void Answer() {
    Dialog dialog = g_dialog;
    g_dialog = Dialog{};
    if (dialog.kind == Dialog::kEditor) {
        ++g_editors;
        std::u16string text = dialog.text;
        const unsigned how = Choose(4);
        if (how == 0) text.clear();
        text += kTyped[Choose(sizeof kTyped / sizeof kTyped[0] - 1)];
        // The editor's exit codes: 2 delivers the text, 3 cancels, 6 keeps.
        const RZ_Uint8 exits[] = {2, 2, 3, 6};
        RZ_FBox_DialogResult result = {0, reinterpret_cast<RZ_Word>(text.c_str()), exits[how]};
        dialog.callback(reinterpret_cast<RZ_Word>(&result), dialog.object, 0, 0);
    } else if (dialog.kind == Dialog::kList) {
        ++g_lists;
        const unsigned pick = Choose(static_cast<unsigned>(dialog.options.size()) + 1);
        RZ_FBox_DialogResult result = {
            0, pick < dialog.options.size() ? reinterpret_cast<RZ_Word>(dialog.options[pick]) : 0, 0};
        dialog.callback(reinterpret_cast<RZ_Word>(&result), dialog.object, 0, 0);
    } else if (dialog.kind == Dialog::kNote) {
        dialog.callback(dialog.object, RZ_STAT_SUCCESS, 0, 0);
    }
    for (RZ_Ucs2* option : dialog.options) RZ_Mem_Free(option);
}

// Every box of the card that takes events, worked by the keys a user
// presses in turn: the focus moved onto it, the select key (the editor of
// an input typed into, a select's list opened and an option picked), a
// character key, the up and down keys, the focus moved away. A card the
// keys lead to is worked from its first box.
void PressKeys(RZ_HED_DocumentNode_t* node) {
    RZ_LMgr_Box_t* tree = Tree(node);
    std::size_t next = 0;
    for (int keyed = 0; keyed < kMaxKeyedBoxes; ++keyed) {
        const std::vector<RZ_LMgr_Box_t*> boxes = Focusable(tree);
        if (next >= boxes.size()) return;
        RZ_LMgr_Box_t* box = boxes[next++];
        auto moved = [&] {
            RZ_LMgr_Box_t* now = Tree(node);
            if (now == tree && Focusable(now) == boxes) return false;
            tree = now;
            next = 0;
            return true;
        };
        RZ_Evt_FocusEvent_t gained{};
        RZ_Evt_FocusEvent_Initialize(&gained, 1);
        ToFocus(box, &gained.super);
        if (moved()) continue;
        ControlKey(box, 0);
        // A dialog is answered only while its box is there.
        if (moved()) {
            Forget();
            continue;
        }
        Answer();
        ++g_activations;
        if (moved()) continue;
        CharacterKey(box, kTyped[Choose(sizeof kTyped / sizeof kTyped[0] - 1)]);
        if (moved()) {
            Forget();
            continue;
        }
        Answer();
        if (moved()) continue;
        ControlKey(box, Choose(2) ? 4 : 5);
        if (moved()) continue;
        RZ_Evt_FocusEvent_t lost{};
        RZ_Evt_FocusEvent_Initialize(&lost, 0);
        ToFocus(box, &lost.super);
        moved();
    }
}

RZ_Text_Abstract_t* Url(const char* text) {
    std::u16string wide;
    for (const char* p = text; *p; ++p) wide += static_cast<char16_t>(*p);
    return RZ_Text_UCS2_New(wide.data(), static_cast<RZ_Text_Length_t>(wide.size()), RZ_TEXT_COPY);
}

RZ_Buffer* Body(const std::uint8_t* data, std::size_t size) {
    RZ_Buffer* body = RZ_Buffer_New(static_cast<RZ_Uint32>(size));
    if (!body) return nullptr;
    if (size) std::memcpy(body->data, data, size);
    body->length = static_cast<RZ_Uint32>(size);
    return body;
}

// A root over the browser's MIME table with the services above, whose
// loader answers through the tests' loader client.
RZ_HED_DocumentRoot_t* NewRoot() {
    if (!SimBrowserManagerGet()->HasBrowser()) SimBrowserManagerGet()->AddBrowser(0);
    RZ_HED_DocumentRoot_t* root = RZ_HED_DocumentRoot_New(&RZ_Browser_MimeTable, &kServices, nullptr);
    if (root && !ht::UseTestLoaderClient(root->loader)) {
        RZ_Object_Delete(root);
        return nullptr;
    }
    return root;
}

}  // namespace

void wml_deck_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // The browser's WAE context, as the browser application makes it; with
    // it, what the browser makes once and keeps (the timers' table among
    // it), made by a first deck before any input is counted: a template
    // with a prev do, a card that jumps on entry and has a timer.
    if (!RZ_Wae_Get()) {
        RZ_Wae_Context_t* wae = RZ_Wae_New();
        if (!wae) return;
        RZ_Ctx_Set(RZ_CTX_WAE_USER_AGENT, 0, wae);
        static const std::uint8_t kFirstDeck[] = {
            0x03, 0x0a, 0x6a, 0x00, 0x7f, 0x7b, 0xe8, 0x46, 0x01, 0x32, 0x01, 0x01, 0xe7, 0x26, 0x03, 0x23, 0x62,
            0x00, 0x01, 0xbc, 0x4d, 0x03, 0x35, 0x00, 0x01, 0x01, 0xa7, 0x55, 0x03, 0x62, 0x00, 0x01, 0x01};
        wml_deck_fuzz_one(kFirstDeck, sizeof kFirstDeck);
        // The browser's critical section, made on its first use (a card's
        // image placed) and kept.
        RZ_Osu_EnterCriticalSection();
        RZ_Osu_LeaveCriticalSection();
    }
    if (!data) return;
    Seed(data, size);
    RZ_HED_DocumentRoot_t* root = NewRoot();
    if (!root) return;
    RZ_Text_Abstract_t* url = Url("http://fuzz.test/dir/deck.wmlc");
    RZ_HED_UrlRequest_t* request = url ? RZ_HED_UrlRequest_New(url, 0, nullptr, nullptr, 1, 0) : nullptr;
    RZ_HED_UrlResponse_t* response = url ? RZ_HED_UrlResponse_New(url) : nullptr;
    if (url) RZ_Object_Delete(url);
    RZ_Buffer* body = Body(data, size);
    if (!request || !response || !body) {
        if (request) RZ_Object_Delete(request);
        if (response) RZ_Object_Delete(response);
        RZ_Buffer_Free(body);
        RZ_Object_Delete(root);
        return;
    }
    // A failed push deletes the request and the response.
    if (hr::PushEntry(root, request, response) != RZ_STAT_SUCCESS) {
        RZ_Buffer_Free(body);
        RZ_Object_Delete(root);
        return;
    }
    RZ_HED_UrlResponse_SetBody(response, body);
    RZ_HED_UrlResponse_SetContentType(response, kCompiledWml);
    auto* handler = static_cast<RZ_Wml1x_ContentHandler_t*>(
        RZ_Object_New(&RZ_Wml1x_ContentHandler_Class, &root->super, request));
    if (!handler) {
        RZ_Object_Delete(root);
        return;
    }
    hr::SetPage(root, &handler->super.super);
    RZ_HED_DocumentNode_t* node = &handler->super.super.super;
    g_status = RZ_ClassOf<RZ_HED_DocumentNode_Class_t>(node)->initialize(node, response);
    if (g_status == RZ_STAT_SUCCESS) {
        ++g_cards;
        // The keys first, on every box of the card shown.
        g_rootBox = RZ_LMgr_RootBox_New(reinterpret_cast<RZ_Word>(&kTable));
        if (g_rootBox) PressKeys(node);
        // Then every element id of the card shown, as the left soft key's
        // options pick them (the card's do elements among them); an
        // activation that moves to another card of the deck goes on with
        // the ids of that card. The loads they start stay unanswered until
        // the root goes.
        int activations = 0;
        for (RZ_Int16 id = 0; id < handler->lastId && activations < kMaxActivations; ++id, ++activations) {
            RZ_Wml_ActivateElement(&handler->interp, id, nullptr);
            ++g_activations;
        }
    }
    Forget();
    if (g_rootBox) {
        RZ_LMgr_ContainerBox_RemoveAllChildren(RootContainer());
        RZ_Object_Delete(g_rootBox);
        g_rootBox = nullptr;
    }
    // The deck is left as a card switch leaves it: its loads cancelled.
    RZ_Wml_CancelPendingLoads(&handler->interp);
    RZ_Object_Delete(root);
}

std::size_t wml_deck_fuzz_cards() { return g_cards; }
std::size_t wml_deck_fuzz_activations() { return g_activations; }
std::size_t wml_deck_fuzz_editors() { return g_editors; }
std::size_t wml_deck_fuzz_lists() { return g_lists; }
unsigned wml_deck_fuzz_status() { return g_status; }

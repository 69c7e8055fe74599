// The WIM manager: the application frame (starts, dialogs, notes, the wait
// panel, the end of a flow), the WIM settings flow and the content
// dispatcher's side. The certificate flows are in wim_manager_certs.cpp.
#include "wim_manager.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "blank_app.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cont_disp.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "panel.h"
#include "ui_types.h"
#include "wgt_label.h"
#include "wim_manager_internal.h"
#include "wim_msg.h"
#include "wim_pemba.h"
#include "wimui_common.h"

namespace wimmgr {

// The single manager object, used as sender of the requests and as owner of the dialogs.
Manager g_app;
// The state of the one running flow. Dialogs are given addresses inside it, so these members must
// stay unchanged while a dialog is open.
Data g;
// Unsubscribe requests sent and not yet answered; the last answer lets MessageIn acknowledge the
// deactivation.
std::uint8_t g_pendingUnsubscriptions = 0;

namespace {

bool g_made = false;

// Mime name and binary code are both given to the type match; the third value becomes the type
// argument of WIM_MANAGER_DOWNLOAD.
const WimManagerContentType kTypes[WIM_MANAGER_CONTENT_TYPES] = {
    {"application/vnd.wap.wtls-ca-certificate", 0x18, 0},
    {"application/vnd.wap.hashed-certificate", 0x38, 240},
    {"application/vnd.wap.signed-certificate", 0x39, 241},
    {"application/vnd.wap.cert-response", 0x3A, 242},
};

// ---- The wait panel: its text in the middle, a soft key on the left; the
// end key and the left key give notification 244 ----
constexpr std::uint16_t kCmdText = 282, kCmd301 = 301, kCmdSoftKey = 257, kCmd304 = 304;
constexpr std::uint32_t kCmd301Value = 0x80000065u;
constexpr std::uint16_t kLayout = 0x143;
constexpr std::uint16_t kLeftZone = 21, kMiddleZone = 30;
constexpr std::uint8_t kChildText = 1, kChildSoftKey = 2;
// Shared by both keys; PanelNotified turns it into endedByUser.
const PanelActionWord kNotifyCancel[] = {pa_head(PA_NOTIFY, WIMMGR_NTF_PANEL_END, PA_LAST | PA_NONE)};
const PanelActionWord kSetText[] = {pa_head(kChildText, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0,
                                    ATTR_TEXT};
const PanelActionWord kSetSoftKey[] = {
    pa_head(kChildSoftKey, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0, ATTR_TEXT};
const PANEL_MAP_ENTRY kMap[] = {
    {kCmdText, UI_KIND_COMMAND, kSetText},
    {kCmdSoftKey, UI_KIND_COMMAND, kSetSoftKey},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT, kNotifyCancel},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kNotifyCancel},
    {0, 0, nullptr},
};
const ucs2_char kEmpty[] = {0};
const AttrWord kTextAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kSoftKeyAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const PANEL_CHILD_ENTRY kChildren[] = {
    {kChildSoftKey, 0, &ButtonWidget_Class.base, kLeftZone, 0, kSoftKeyAttrs, nullptr, 0},
    {kChildText, 0, &LabelWidget_Class.base, kMiddleZone | PANEL_ZONE_LAST, 0, kTextAttrs, nullptr, 0},
};
const PANEL_DEFINITION kWaitPanel = {kChildren, kMap, kLayout};

}  // namespace

// Returns void, so a void function can log and leave in one statement with return Log(...).
void Log(const char* what) { std::fprintf(stderr, "WimManager: %s\n", what); }

// ---- Texts ----

const ucs2_char* W(const std::u16string& s) { return reinterpret_cast<const ucs2_char*>(s.c_str()); }

// An id without a text gives an empty string.
std::u16string Text(std::uint16_t id) {
    const ucs2_char* t = text_get(TEXT_ID(id), text_current_language);
    return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : std::u16string();
}

std::u16string FromUtf8(const std::uint8_t* bytes, std::uint32_t length) {
    if (!bytes || !length) return {};
    // UTF-8 never needs more UTF-16 units than it has bytes, so length + 1 leaves room for a zero:
    // a three-byte character gets four units and uses one. The resize then cuts at the first zero.
    std::u16string out(length + 1, u'\0');
    wimui_utf8_to_ucs2(length, bytes, reinterpret_cast<RZ_Ucs2*>(out.data()));
    out.resize(std::char_traits<char16_t>::length(out.c_str()));
    return out;
}

// Charset 106 is decoded as UTF-8. For others each byte becomes one unit, so 0xE9 becomes U+00E9,
// and zero bytes stay in the text.
std::u16string FromCharset(std::uint16_t charset, const std::uint8_t* bytes, std::uint32_t length) {
    if (charset == 106) return FromUtf8(bytes, length);
    std::u16string out;
    for (std::uint32_t i = 0; bytes && i < length; ++i) out.push_back(static_cast<char16_t>(bytes[i]));
    return out;
}

// Copies the formatted text into a string of its own, so the result does not depend on
// text_format's storage.
std::u16string Formatted(std::uint16_t id, const std::u16string& arg) {
    const ucs2_char* t = text_format(TEXT_ID(id), W(arg));
    return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : std::u16string();
}

// ---- Memory ----

std::uint8_t* RefCopy(const std::uint8_t* reference) {
    if (!reference) return nullptr;
    auto* copy = static_cast<std::uint8_t*>(wim_pemba_malloc(WIMMGR_REF_BYTES));
    if (copy) std::memcpy(copy, reference, WIMMGR_REF_BYTES);
    return copy;
}

void Wipe(std::u16string& secret) {
    // Volatile keeps the compiler from dropping these writes as dead stores before the clear.
    volatile char16_t* p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
    secret.clear();
}

// ---- The WIM server ----

void Send(std::uint8_t* msg) {
    if (!msg) return Log("no memory for a request to the WIM server");
    CM_ComMgr_SendToResource(WIM_RESOURCE, &g_app, msg);
}

// A null reference is allowed and goes out as null; End closes this way.
void SendRefRequest(std::uint8_t id, const std::uint8_t* reference) {
    std::uint8_t* m = wim_msg_new(id, sizeof(WimRefReq));
    if (!m) return Log("no memory for a request to the WIM server");
    reinterpret_cast<WimRefReq*>(m)->reference = RefCopy(reference);
    Send(m);
}

void SendWimList() {
    // The old list goes before the request, so until the answer arrives the flow sees no WIMs and
    // a count of 0.
    wim_pemba_free_wim_list(g.wims);
    g.wims = nullptr;
    g.wimCount = 0;
    std::uint8_t* m = wim_msg_new(WIM_LIST_REQ, sizeof(WimListReq));
    Send(m);
}

void SendPinStatus(const std::uint8_t* reference) {
    std::uint8_t* m = wim_msg_new(WIM_PIN_STATUS_REQ, sizeof(WimPinStatusReq));
    if (!m) return Log("no memory for the PIN status request");
    auto* r = reinterpret_cast<WimPinStatusReq*>(m);
    r->kind = 1;
    r->reference = RefCopy(reference);
    Send(m);
}

void SendClose(const std::uint8_t* reference) { SendRefRequest(WIM_CLOSE_REQ, reference); }

// The close the WIM server asked for with an earlier PIN request.
void CloseIfNeeded() {
    if (!g.closeNeeded) return;
    // Cleared before sending, so a second call sends no second close.
    g.closeNeeded = 0;
    SendClose(g.hasPinRef ? g.pinRef : nullptr);
}

// ---- Dialogs ----

void Withdraw(void*& dialog, std::uint16_t event) {
    // Works on the caller's own pointer: null is skipped, and clearing it makes a repeated
    // withdrawal harmless.
    if (dialog) ooc_send0(dialog, event);
    dialog = nullptr;
}

void CloseDialogs() {
    // The settings list ends itself with its answer; it is forgotten.
    g.settList = nullptr;
    Withdraw(g.optList, OPT_DELEG_WITHDRAW);
    Withdraw(g.query, QUERY_DELEG_CLOSE);
    Withdraw(g.confq, CONFQ_DELEG_TERMINATE);
    Withdraw(g.viewer, TEXT_VIEWER_CLOSE_REQ);
}

// The block is kept in g because the list receives its address, not a copy made here.
void ShowSettingsList(std::uint16_t title, std::uint16_t highlight) {
    g.settBlock = SettListBlock{TEXT_ID(2776), TEXT_ID(2731), TEXT_ID(title), g.settItems, highlight,
                                SETTLIST_FLAG_BACK};
    g.settList = SettListDeleg_Create(&g_app);
    // The comma runs both calls in the one return: the failure is logged, then the flow ends with
    // report 0, so its owner is not left waiting. The other dialog helpers do the same.
    if (!g.settList) return Log("no settings list"), End(0);
    ooc_send2(g.settList, SETTLIST_SHOW, ooc_ptr(&g_app), ooc_ptr(&g.settBlock));
}

// Builds the whole block in g before the list starts. The strings are copied first and their
// pointers taken afterwards, because assigning g.optTexts again would leave the block with
// dangling pointers.
void ShowOptions(const ucs2_char* title, const std::vector<std::u16string>& items, std::uint16_t left,
                 std::uint16_t right, std::uint32_t flags, unsigned highlight, std::uint8_t itemFlags) {
    g.optTexts = items;
    g.optTitle = title && !text_is_id(title) ? std::u16string(reinterpret_cast<const char16_t*>(title)) : u"";
    std::memset(&g.optBlock, 0, sizeof g.optBlock);
    // Items beyond the block's capacity are not shown.
    const unsigned n = items.size() < OPT_DELEG_ITEMS_MAX_COUNT ? static_cast<unsigned>(items.size())
                                                                  : OPT_DELEG_ITEMS_MAX_COUNT;
    for (unsigned i = 0; i < n; ++i) {
        g.optBlock.items[i] = W(g.optTexts[i]);
        g.optBlock.icons[i] = 1;
        g.optBlock.item_flags[i] = itemFlags;
    }
    // A title that is a text id is passed on as it is; a real string is replaced by the copy in g,
    // so the caller's may go away.
    g.optBlock.title = title && !text_is_id(title) ? W(g.optTitle) : title;
    g.optBlock.texts[0] = left ? TEXT_ID(left) : nullptr;
    g.optBlock.texts[1] = right ? TEXT_ID(right) : nullptr;
    // The end and clear keys end every list of ours (they end the flow).
    g.optBlock.flags = flags | OPT_FLAG_KEYS_END;
    // A highlight outside the list falls back to the first item: 5 in a list of 3 becomes 0.
    g.optBlock.selected = static_cast<std::uint8_t>(highlight < n ? highlight : 0);
    g.optBlock.count = static_cast<std::uint8_t>(n);
    g.optList = opt_delegApplication_create(0, &g_app);
    if (!g.optList) return Log("no options list"), End(0);
    ooc_send1(g.optList, OPT_DELEG_START, ooc_ptr(&g.optBlock));
}

void ShowQuery(const std::u16string& prompt, std::u16string* buffer, std::uint16_t maxLength, std::uint8_t editor,
               std::uint8_t numberFlag) {
    g.queryPrompt = prompt;
    // Only remembered here. The query writes into g.queryBuffer, and TakeQueryEntry moves the
    // entry to the target once the query has answered.
    g.queryTarget = buffer;
    // Starts the query empty, with nothing of an earlier code in it.
    std::memset(g.queryBuffer, 0, sizeof g.queryBuffer);
    std::memset(&g.queryBlock, 0, sizeof g.queryBlock);
    g.queryBlock.prompt = W(g.queryPrompt);
    g.queryBlock.buffer = g.queryBuffer;
    g.queryBlock.max_length = maxLength;
    g.queryBlock.number_flag = numberFlag;
    g.queryBlock.editor_kind = editor;
    g.queryBlock.input_mode = QUERY_INPUT_NUMBER;
    g.queryBlock.extra_flag = 2;
    g.query = query_delegApplication_create(0, &g_app);
    if (!g.query) return Log("no query"), End(0);
    ooc_send1(g.query, QUERY_DELEG_START, ooc_ptr(&g.queryBlock));
}

// The query's entry taken into its target (the buffer wiped at once).
void TakeQueryEntry() {
    // The old content of the target is wiped before the new entry replaces it; a query without a
    // target just loses its entry.
    if (g.queryTarget) {
        Wipe(*g.queryTarget);
        g.queryTarget->assign(reinterpret_cast<const char16_t*>(g.queryBuffer));
    }
    volatile ucs2_char* p = g.queryBuffer;
    for (std::size_t i = 0; i < std::size(g.queryBuffer); ++i) p[i] = 0;
}

// Keeps question and block in g for the open dialog; the answer comes back through ConfqAnswer.
void Confirm(const std::u16string& question, std::uint16_t answer1, std::uint16_t answer2) {
    g.confqText = question;
    g.confqBlock = ConfqDelegQuestion{};
    g.confqBlock.question = W(g.confqText);
    g.confqBlock.first = TEXT_ID(answer1);
    g.confqBlock.second = TEXT_ID(answer2);
    g.confq = confq_delegApplication_create(0, &g_app);
    if (!g.confq) return Log("no confirmation query"), End(0);
    ooc_send1(g.confq, CONFQ_DELEG_QUESTION, ooc_ptr(&g.confqBlock));
}

// Title and body are copied into g for as long as the viewer is open. A command of 0 leaves the
// first soft key without a text.
void View(const ucs2_char* title, std::uint16_t command, const std::u16string& body) {
    g.viewerTitle = title && !text_is_id(title) ? std::u16string(reinterpret_cast<const char16_t*>(title)) : u"";
    g.viewerBody = body;
    g.viewerBlock = text_viewer_help_req{};
    g.viewerBlock.prompt = title && !text_is_id(title) ? W(g.viewerTitle) : title;
    g.viewerBlock.soft_key_a = command ? TEXT_ID(command) : nullptr;
    g.viewerBlock.soft_key_c = TEXT_ID(2731);
    g.viewerBlock.text = W(g.viewerBody);
    g.viewerBlock.flags = 8;
    g.viewer = text_viewer_delegApplication_create(0, &g_app);
    if (!g.viewer) return Log("no text viewer"), End(0);
    ooc_send1(g.viewer, TEXT_VIEWER_HELP_REQ, ooc_ptr(&g.viewerBlock));
}

std::vector<std::uint16_t> g_notes;
unsigned g_noteEnds = 0;

// Records the id for the tests and shows the note; a direct call of NoteText is not recorded.
void Note(std::uint16_t id, int kind) {
    g_notes.push_back(id);
    NoteText(TEXT_ID(id), kind);
}

void NoteText(const ucs2_char* text, int kind) {
    g.noteMode = static_cast<std::uint8_t>(kind);
    // Stored in g because the note request carries the address of this parameter.
    g.noteParam = text_param_make(text);
    const PANEL_DEFINITION* style = kind == WIMMGR_NOTE_ERROR ? &NOTE_WARNING
                                    : kind == WIMMGR_NOTE_DONE ? &NOTE_WAIT
                                                               : &NOTE_NOTICE;
    ooc_send(&g_app, PANELAPP_NOTE_1, ooc_ptr(style), ooc_ptr(&g.noteParam), 0);
}

// Opens the wait panel and holds the request back; PanelOpened sends it once the panel stands.
// Ownership of the request passes to g.waitRequest.
void Wait(std::uint16_t textId, std::uint8_t* request) {
    g.waitText = textId;
    // A request still held from an earlier wait was never sent, so it is freed here.
    if (g.waitRequest) CM_KMFMes_Free(g.waitRequest);
    g.waitRequest = request;
    g.waitAnswerKey = 0;
    g.waitOpen = 1;
    ooc_send(&g_app, PANELAPP_OPEN, ooc_ptr(&kWaitPanel), 1, 0);
}

// ---- Starting and ending a flow ----

void Reset() {
    CloseDialogs();
    ReleaseData();
    g.state = WIMMGR_IDLE;
}

// Frees what the flow owns, wipes the codes and the PIN reference, then replaces g as a whole. The
// fresh Data leaves no freed pointer behind, so a second call finds nothing to free.
void ReleaseData() {
    wim_pemba_free_wim_list(g.wims);
    wimui_free_node_list(&g.certs);
    if (g.parsed) wim_pemba_free_record(g.parsed);
    if (g.stashRecord) wim_pemba_free_record(g.stashRecord);
    wim_pemba_free(g.content);
    if (g.waitRequest) CM_KMFMes_Free(g.waitRequest);
    wimui_free_node_list(&g.pinNodes);
    Wipe(g.pin);
    Wipe(g.code);
    Wipe(g.oldPin);
    Wipe(g.newPin);
    Wipe(g.confirmPin);
    volatile std::uint8_t* r = g.pinRef;
    for (unsigned i = 0; i < WIMMGR_REF_BYTES; ++i) r[i] = 0;
    // Owner, blank screen and unblock application outlive the data: Start keeps using the first
    // two, and End takes down the last two itself.
    const auto owner = g.owner;
    void* blank = g.blank;
    void* unblock = g.unblock;
    g = Data{};
    g.owner = owner;
    g.blank = blank;
    g.unblock = unblock;
}

void Start(std::uint32_t mode) {
    Reset();
    g.mode = mode;
    // A blank screen left from the flow before is used again, so there is never a second one.
    if (!g.blank) {
        g.blank = blank_delegApplication_create(0, &g_app);
        if (g.blank) ooc_send(g.blank, BLANK_DELEG_START, 0, 0, 0);
    }
}

// Takes everything down in a fixed order and reports last. By then the state is idle and the owner
// cleared, so an owner that starts a new flow from within the answer meets nothing of the old one.
void End(int report) {
    // Read before ReleaseData, which resets the mode that the last line needs.
    const std::uint32_t mode = g.mode;
    void* owner = g.owner;
    CloseDialogs();
    if (g.waitOpen) {
        // Cleared before the close: PanelClosed then returns at once and does not call End a
        // second time.
        g.waitOpen = 0;
        ooc_send0(&g_app, PANELAPP_CLOSE);
    }
    ReleaseData();
    g.state = WIMMGR_IDLE;
    if (g.blank) ooc_send0(g.blank, GEN_APP_TERMINATE);
    g.blank = nullptr;
    if (g.unblock) ooc_send0(g.unblock, OOC_DELETE);
    g.unblock = nullptr;
    SendClose(nullptr);
    g.owner = nullptr;
    // A download has no owner to tell, so its report goes nowhere.
    if (mode != WIMMGR_MODE_DOWNLOAD && owner) ooc_send1(owner, WIM_MANAGER_ANSWER, static_cast<OocWord>(report));
}

// ---- Handlers ----

namespace {

// A start while a settings flow runs: the flow's owner hears that it has
// been left (report 0) before the new flow takes the manager, as it would
// otherwise wait for a report that never comes.
void Interrupt() {
    if (g.state == WIMMGR_IDLE || g.mode == WIMMGR_MODE_DOWNLOAD || !g.owner) return;
    void* owner = g.owner;
    // Cleared before the answer is sent, so the same owner cannot be told twice.
    g.owner = nullptr;
    ooc_send1(owner, WIM_MANAGER_ANSWER, 0);
}

OocWord WimSettings(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // Order matters here: Interrupt reads the old owner, so the new one is stored after it; Start
    // then keeps the owner while it drops the rest.
    Interrupt();
    g.owner = ooc_as<void>(a1);
    Start(WIMMGR_MODE_WIM);
    WimFlowStart(0);
    return 0;
}

OocWord CertSettings(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Interrupt();
    g.owner = ooc_as<void>(a1);
    Start(WIMMGR_MODE_CERTS);
    // Only an a2 of exactly 1 selects the first kind; other values count as 0.
    CertSettingsStart(a2 == 1 ? 1 : 0, 0);
    return 0;
}

OocWord Download(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* content = ooc_as<std::uint8_t>(a2);
    if (g.state != WIMMGR_IDLE) Log("a download replaces the running flow");
    Interrupt();
    g.owner = nullptr;
    Start(WIMMGR_MODE_DOWNLOAD);
    // Handed over after Start, whose reset frees the content held in g; set earlier, the new
    // content would be freed with the old.
    DownloadStart(static_cast<std::uint8_t>(a1), content, static_cast<std::uint16_t>(a3));
    return 0;
}

OocWord UnblockDone(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    // The unblock application is deleted as soon as it reports. The arguments of the report are
    // not passed on; the running flow is only told that it is over.
    if (g.unblock) ooc_send0(g.unblock, OOC_DELETE);
    g.unblock = nullptr;
    if (g.mode == WIMMGR_MODE_WIM) return WimUnblockDone(), 0;
    CertUnblockDone();
    return 0;
}

// A dispatched content: forwarded to the manager itself when one of the
// four types matches and it carries a content name.
void Dispatched(const std::uint8_t* payload) {
    ContDispDispatchInd* ind = ContDisp_UnpackDispatchInd(payload);
    if (!ind) return Log("a dispatch indication that does not unpack dropped");
    const WimManagerContentType* match = nullptr;
    for (const WimManagerContentType& t : kTypes) {
        // Compares one entry after another by mime name and binary code, and the first match wins.
        if (ContDisp_ContentTypeMatches(ind, t.mime, &t.binary, 1)) {
            match = &t;
            break;
        }
    }
    // The answer depends on the type alone; name and size are looked at afterwards.
    ContDisp_DispatchResp(&g_app, ind->key, match ? CONT_DISP_SUCCESS : CONT_DISP_UNSPECIFIED_FAILURE);
    // Download cuts the length to 16 bits, so a size of 65536 would arrive as 0; the limit keeps
    // such contents out.
    if (match && ind->name && ind->data && ind->dataLength && ind->dataLength <= 0xFFFF) {
        auto* content = static_cast<std::uint8_t*>(wim_pemba_malloc(ind->dataLength));
        if (content) {
            // Copied because the indication is freed at the end of this function; the copy then
            // belongs to the download flow.
            std::memcpy(content, ind->data, ind->dataLength);
            ooc_send(&g_app, WIM_MANAGER_DOWNLOAD, match->downloadType, ooc_ptr(content), ind->dataLength);
        } else {
            Log("no memory for a downloaded certificate");
        }
    } else if (match) {
        Log("a certificate without a content name or of no usable size dropped");
    }
    ContDisp_FreeDispatchInd(ind);
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    const auto key = static_cast<std::uint16_t>(a3);
    // Three bytes are the least that can be used, as p[1] is the message id and p[2] the status.
    // Anything shorter goes on to the parent class.
    if ((key >> 8) == WIM_RESOURCE && p && n >= 3) {
        // Stored before the handlers run, so they can read the status of the answer at hand.
        g.lastStatus = p[2];
        // CertAnswer is asked only if WimAnswer did not take the message. The payload is freed
        // right after, so neither may keep a pointer into it.
        if (!WimAnswer(p[1], p, n) && !CertAnswer(p[1], p, n)) Log("a WIM answer not asked for released");
        CM_KMFMes_Free(const_cast<std::uint8_t*>(p));
        return 0;
    }
    if (key == (CONTDISP_RESOURCE << 8 | CONT_DISP_DISPATCH_IND) && p) {
        Dispatched(p);
        CM_KMFMes_Free(const_cast<std::uint8_t*>(p));
        return 0;
    }
    if (key == (CONTDISP_RESOURCE << 8 | CONT_DISP_UNSUBSCRIBE_RESP)) {
        // The first test keeps a stray response from wrapping the 8-bit count from 0 to 255. With
        // four requests out, the fourth response brings the acknowledgement.
        if (g_pendingUnsubscriptions && --g_pendingUnsubscriptions == 0) CM_ComMgr_StateAck(o, 0);
        CM_KMFMes_Free(const_cast<std::uint8_t*>(p));
        return 0;
    }
    if (key == (CONTDISP_RESOURCE << 8 | CONT_DISP_SUBSCRIBE_RESP)) {
        CM_KMFMes_Free(const_cast<std::uint8_t*>(p));
        return 0;
    }
    return ooc_send_super(&WimManager_Class, o, id, a1, a2, a3);
}

OocWord Lifecycle(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // Only state 0 subscribes; the four types get transactions 1 to 4, and a failed one does not
    // stop the others.
    if (a1 == 0) {
        std::uint8_t transaction = 1;
        for (const WimManagerContentType& t : kTypes)
            if (!ContDisp_SubscribeReq(transaction++, o, t.mime, &t.binary, 1))
                Log("a content type not subscribed");
    }
    return ooc_send_super(&WimManager_Class, o, id, a1, a2, a3);
}

OocWord Deactivate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    g_pendingUnsubscriptions = 0;
    for (const WimManagerContentType& t : kTypes) {
        // Acknowledges with 2 while no request is out yet. The final 0 follows from MessageIn
        // after the last response, or from below if no request could be sent.
        if (g_pendingUnsubscriptions == 0) CM_ComMgr_StateAck(o, 2);
        if (ContDisp_UnsubscribeReq(1, o, t.mime)) ++g_pendingUnsubscriptions;
    }
    if (g_pendingUnsubscriptions == 0) CM_ComMgr_StateAck(o, 0);
    return 0;
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // Dialogs go first because they hold pointers into the data released next.
    CloseDialogs();
    ReleaseData();
    return ooc_send_super(&WimManager_Class, o, id, a1, a2, a3);
}

OocWord SettListAnswer(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    // Forgotten before the result is handled, since the handler may open the next list and store
    // it here. The other dialog answers follow the same order.
    g.settList = nullptr;
    // An answer that arrives after the flow has ended is ignored.
    if (g.state == WIMMGR_IDLE) return 0;
    const auto* block = ooc_as<const SettListBlock>(a3);
    if (g.mode == WIMMGR_MODE_WIM) return WimMenuResult(a2, block), 0;
    CertSettingsResult(a2, block);
    return 0;
}

OocWord OptChosen(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    g.optList = nullptr;
    if (g.state == WIMMGR_IDLE) return 0;
    if (g.mode == WIMMGR_MODE_WIM) return WimOptionsResult(static_cast<unsigned>(a1), a2), 0;
    OptionsResult(static_cast<unsigned>(a1), a2);
    return 0;
}
OocWord OptKey(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    g.optList = nullptr;
    if (g.state == WIMMGR_IDLE) return 0;
    if (a1 == OPT_DELEG_SOFTKEY_A || a1 == OPT_DELEG_SEND_KEY) return 0;  // a choice follows
    if (a1 == OPT_DELEG_END_KEY || a1 == OPT_DELEG_CLEAR_KEY) return End(0), 0;
    // Another key (a digit): the same list again.
    g.optList = opt_delegApplication_create(0, &g_app);
    if (!g.optList) return End(0), 0;
    // The block and its strings are still in g, so the list can be shown again without rebuilding;
    // it starts at its original highlight.
    ooc_send1(g.optList, OPT_DELEG_START, ooc_ptr(&g.optBlock));
    return 0;
}
OocWord OptBack(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    g.optList = nullptr;
    if (g.state == WIMMGR_IDLE) return 0;
    if (g.mode == WIMMGR_MODE_WIM) return WimOptionsBack(), 0;
    OptionsBack();
    return 0;
}
OocWord OptGone(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord QueryWord(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    g.query = nullptr;
    if (g.state == WIMMGR_IDLE) return 0;
    wimui_indicator_off(&g_app);
    // Comes before the result handler, which finds the entry in its target and no longer in the
    // query's buffer.
    TakeQueryEntry();
    if (g.mode == WIMMGR_MODE_WIM) return WimQueryResult(a1), 0;
    QueryResult(a1);
    return 0;
}
OocWord QueryNoWord(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    g.query = nullptr;
    if (g.state == WIMMGR_IDLE) return 0;
    wimui_indicator_off(&g_app);
    // Runs for a cancelled query too, so nothing typed stays in the buffer even when the flow ends
    // on the next line.
    TakeQueryEntry();
    if (a1 == QUERY_LEFT) return End(0), 0;
    if (g.mode == WIMMGR_MODE_WIM) return WimQueryResult(a1), 0;
    QueryResult(a1);
    return 0;
}

OocWord ConfqAnswer(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    g.confq = nullptr;
    if (g.state == WIMMGR_IDLE) return 0;
    if (a1 == CONFQ_END_KEY) return End(0), 0;
    // Called in either mode, unlike the other dialog results, which are split between the WIM and
    // certificate flows.
    ConfirmResult(a1);
    return 0;
}

OocWord ViewerResult(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    g.viewer = nullptr;
    if (g.state == WIMMGR_IDLE) return 0;
    wimui_indicator_off(&g_app);
    if (g.mode == WIMMGR_MODE_WIM) return WimViewerResult(a1), 0;
    CertViewerResult(a1);
    return 0;
}

OocWord PanelOpened(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    // An opening that belongs to no wait, for example after End, is ignored and sends nothing.
    if (!g.waitOpen) return 0;
    PanelApp_SendPanelCommand(&g_app, kCmdText, ooc_ptr(TEXT_ID(g.waitText)), 0, 0);
    PanelApp_SendPanelCommand(&g_app, kCmd301, kCmd301Value, 0, 0);
    PanelApp_SendPanelCommand(&g_app, kCmdSoftKey, 0, 0, 0);
    PanelApp_SendPanelCommand(&g_app, kCmd304, 0, 0, 0);
    std::uint8_t* request = g.waitRequest;
    // Let go before sending: the message is no longer ours, and ReleaseData or the next Wait would
    // otherwise free it again.
    g.waitRequest = nullptr;
    if (request) Send(request);
    return 0;
}

OocWord PanelNotified(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto code = static_cast<std::uint16_t>(a1 & 0xFFFF);
    if (code == WIMMGR_NTF_PANEL_END && g.waitOpen) {
        // Only marked here; the flow ends in PanelClosed, when the panel is really gone.
        g.endedByUser = 1;
        return 1;  // closes the panel
    }
    if (code == WIMMGR_NTF_NOTE_END) {
        // Counted even when idle, so the tests also see notes that end after their flow.
        ++g_noteEnds;
        if (g.state == WIMMGR_IDLE) return 0;
        if (g.mode == WIMMGR_MODE_WIM) return WimNoteEnded(), 0;
        CertNoteEnded();
    }
    return 0;
}

OocWord PanelClosed(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    if (!g.waitOpen) return 0;
    // Cleared first, so that End finds no open panel and sends no second close.
    g.waitOpen = 0;
    // The user's wish wins: the flow ends with report 0 and the wait handlers do not run.
    if (g.endedByUser) return End(0), 0;
    if (g.mode == WIMMGR_MODE_WIM) return WimWaitEnded(), 0;
    CertWaitEnded();
    return 0;
}

OocWord BlankKey(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    if (g.blank) ooc_send0(g.blank, GEN_APP_TERMINATE);
    // Cleared so that End does not terminate it again and the next Start creates a new one.
    g.blank = nullptr;
    return 0;
}
OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&WimManager_Class, o, id, a1, a2, a3);
    const auto number = static_cast<std::uint16_t>(a2);
    // An object number of 0 leaves the manager unregistered.
    if (number) CM_ComMgr_Register(o, number, 0);
    CM_ComMgr_SetSubscriptions(o, nullptr);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalize},
    {WIM_MANAGER_WIM_SETTINGS, WimSettings},
    {WIM_MANAGER_CERT_SETTINGS, CertSettings},
    {WIM_MANAGER_DOWNLOAD, Download},
    {WIMUNBLK_DONE, UnblockDone},
    {CL_MESSAGE_IN, MessageIn},
    {CL_LIFECYCLE, Lifecycle},
    {CL_DEACTIVATE, Deactivate},
    {SETTLIST_ANSWER, SettListAnswer},
    {OPT_DELEG_CHOSEN, OptChosen},
    {OPT_DELEG_KEY, OptKey},
    {OPT_DELEG_BACK, OptBack},
    {OPT_DELEG_GONE, OptGone},
    {QUERY_DELEG_WORD, QueryWord},
    {QUERY_DELEG_NO_WORD, QueryNoWord},
    {CONFQ_DELEG_ANSWER, ConfqAnswer},
    {TEXT_VIEWER_RESP, ViewerResult},
    {PANELAPP_OPENED, PanelOpened},
    {PANELAPP_NOTIFIED, PanelNotified},
    {PANELAPP_CLOSED, PanelClosed},
    {BLANK_DELEG_KEY, BlankKey},
    {BLANK_DELEG_LEFT, Nothing},
    {BLANK_DELEG_RIGHT, Nothing},
    {BLANK_DELEG_BACK, Nothing},
    {0, nullptr},
};

}  // namespace

}  // namespace wimmgr

// The event count is taken from the table less its terminator, so a new entry needs no change
// here.
const OocClass WimManager_Class = {&WimManager_Class, &PanelApp_Class, wimmgr::kEvents,
                                   static_cast<std::uint16_t>(std::size(wimmgr::kEvents) - 1),
                                   sizeof(wimmgr::Manager), "WimManager"};

void WimManager_create(std::uint16_t object) {
    using namespace wimmgr;
    // One instance per boot of the phone.
    g_made = true;
    // Zeroing would leave 0 as the application index, so the value for "not registered" is set
    // before the construct may register the object.
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    g_app.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    g = Data{};
    ooc_new(&WimManager_Class, &g_app, object, 0);
}

const WimManagerContentType* WimManager_ContentTypes() { return wimmgr::kTypes; }
std::uint32_t WimManager_StateForTest() { return wimmgr::g.state; }
std::uint32_t WimManager_ModeForTest() { return wimmgr::g.mode; }
std::vector<std::uint16_t>& WimManager_NotesForTest() { return wimmgr::g_notes; }
unsigned WimManager_NoteEndsForTest() { return wimmgr::g_noteEnds; }
// Empty unless a viewer is open, because the body stays in g after the viewer has closed.
std::u16string WimManager_ViewerTextForTest() { return wimmgr::g.viewer ? wimmgr::g.viewerBody : std::u16string(); }
std::vector<std::u16string> WimManager_OptionsForTest() {
    return wimmgr::g.optList ? wimmgr::g.optTexts : std::vector<std::u16string>();
}
std::vector<std::uint8_t> WimManager_OptionFlagsForTest() {
    using wimmgr::g;
    if (!g.optList) return {};
    // Covers only the items in use, not the block's full capacity.
    return std::vector<std::uint8_t>(g.optBlock.item_flags, g.optBlock.item_flags + g.optBlock.count);
}
std::u16string WimManager_QuestionForTest() { return wimmgr::g.confq ? wimmgr::g.confqText : std::u16string(); }

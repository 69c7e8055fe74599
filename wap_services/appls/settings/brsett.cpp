// BrowserSett: a hand-written machine, a state byte and one action per
// state, run after every change of state.
#include "brsett.h"

#include <cstring>

#include "BrowserSettStore.h"
#include "cont_disp.h"
#include "prov_entries.h"
#include "prov_parser.h"
#include "wapsett_store.h"
#include "cm_commgr.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "os_mem.h"
#include "ota_content_param.h"
#include "ota_settings.h"
#include "panel.h"
#include "pmm.h"
#include "sett_store.h"
#include "text.h"
#include "user_setting.h"
#include "wgt_label.h"
#include "zn.h"

namespace {

constexpr std::uint8_t kMenuResource = MENU_SERVER_RESOURCE;
constexpr std::uint8_t kSimResource = 0x09;
constexpr std::uint8_t kWspResource = 0x29;
constexpr std::uint16_t kEditorObject = 0x72;
constexpr std::uint16_t kOptionsListObject = 0x54;
constexpr std::uint16_t kBrowserObject = 0x56;
constexpr std::uint16_t kInboxSettingsObject = 0x63;
constexpr std::uint16_t kOptionsListFocus = 0x4296;    // (0: the browser shows itself again)
constexpr std::uint16_t kBrowserReload = 0x4219;       // (requester)
constexpr std::uint16_t kInboxSettingsOpen = 0x4350;   // (requester)
constexpr std::uint16_t kEditorAddSubscriber = 0x6050;
constexpr std::uint16_t kEditorRemoveSubscriber = 0x6051;
constexpr std::uint16_t kEditorClearText = 0x6054;
constexpr std::uint8_t kUserSettingProvisioning = 19;
constexpr std::uint8_t kUserSettingServicesText = 26;
constexpr std::uint8_t kEnvGroup = 0x4C;
constexpr std::uint16_t kAttrText = 0x3004;
constexpr std::uint16_t kNoteClosed = 65;
constexpr unsigned kMenuTextMax = 255;
constexpr unsigned kParamMax = 256;  // 255 bytes and the terminator
// Messages in.
constexpr std::uint16_t kMenuSelect = 0x1800;
constexpr std::uint16_t kDialCodeMatch = 0x0E66;
constexpr std::uint16_t kSimIdentity = 0x091E;
// Menu items that open the settings.
constexpr std::uint16_t kItemSettings = 22;
constexpr std::uint16_t kItemConnection = 1914;
// The top list's title: key 6 of the kind's texts.
constexpr std::uint8_t kListTitleKey = 6;
// The services menu item whose text the settings set.
constexpr std::uint8_t kServicesItem = 20;
// The SIM server's request 29: read the subscriber identity (45).
constexpr std::uint8_t kSimReadIdentity = 29, kSimIdentityField = 45;

// The one instance lives in static storage, so it is not heap memory. BrowserSett_Create builds it
// in place, and BrowserSett_Get and BrowserSett_ShowNote use it directly.
BrowserSett g_app;
bool g_created = false;

BrowserSett* B(void* o) { return static_cast<BrowserSett*>(o); }

// The caller passes its own line number so that the report names the check that failed rather than
// this helper. Being void, it can be used as "return False(...)" in the void handlers.
void False(int line) { host::assert_report("FALSE", __FILE__, line); }

// The value starts at 0, so a read that stores nothing counts as "not 1", which the callers treat
// as switched off.
std::uint8_t UserSetting(std::uint8_t type) {
    std::uint8_t value = 0;
    user_setting_get(type, 0, &value);
    return value;
}

// ---- Sending ----

void Send(std::uint8_t resource, void* sender, const std::uint8_t* bytes, std::size_t n) {
    // If no message can be allocated the request is dropped silently. After the send this code
    // neither frees nor touches the message.
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    if (!m) return;
    std::memcpy(m, bytes, n);
    CM_ComMgr_SendToResource(resource, sender, m);
}

// Looks the object up by its number on this device for a single event. An object that is not found
// means the event is dropped without report. The release after the send balances the lookup, so
// the target must not be used afterwards.
void ToObject(std::uint16_t object, std::uint16_t event, OocWord a1 = 0) {
    void* target = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, object));
    if (!target) return;
    ooc_send1(target, event, a1);
    ooc_send0(target, CL_RELEASE);
}

// The application that registered through BROWSER_SETT_REGISTER takes precedence. The lookup by
// object number is the fallback while none, or null, is registered. The stored pointer is not
// released here, unlike the looked-up one.
void ToBrowser(BrowserSett* a, std::uint16_t event, OocWord a1) {
    if (a->caller) ooc_send1(a->caller, event, a1);
    else ToObject(kBrowserObject, event, a1);
}

// The services menu item's text, when the settings keep one.
void RefreshMenuText(BrowserSett* a) {
    // Runs at activation and again in each Finish, so an edited text reaches the menu when the
    // settings close. With the user setting at anything but 1 the menu item is left alone.
    if (UserSetting(kUserSettingServicesText) != 1) return;
    // menuText holds either a text id disguised as a pointer or a real buffer. Only the first
    // refresh finds the id and allocates; later ones reuse the buffer. Anything that writes to or
    // frees menuText must make this test first, as Finalize does.
    if (text_is_id(a->menuText)) {
        auto* text = static_cast<std::uint16_t*>(os_block_alloc((kMenuTextMax + 1) * sizeof(std::uint16_t)));
        if (!text) return;
        // The buffer is terminated at once because menuText keeps pointing at it even when the
        // read below fails.
        text[0] = 0;
        a->menuText = text;
    }
    if (BrowserSett_ReadMenuText(a->menuText, kMenuTextMax) != 0) return;
    auto* m = reinterpret_cast<MENU_ITEM_VALUE_REQ*>(CM_KMFMes_Alloc(sizeof(MENU_ITEM_VALUE_REQ)));
    if (!m) return;
    std::memset(m, 0, sizeof *m);
    m->id = MENU_REQ_ITEM_VALUE;
    m->item[1] = kServicesItem;
    // The request carries the address of the buffer, not the characters, which is why the text is
    // kept in the object and not in a local array.
    m->value = ooc_ptr(a->menuText);
    m->value_type = 1;
    CM_ComMgr_SendToResource(kMenuResource, a, reinterpret_cast<std::uint8_t*>(m));
}

// Request 0x60 of the idle editor's key sequences: {0, 0x60, u16 0, code}.
void RegisterDialCode(BrowserSett* a) {
    EditorKmf_Pack60(a, 0, 0, reinterpret_cast<const ucs2_char*>(BROWSER_SETT_DIAL_CODE_TEXT));
}

// ---- The state machine ----

void Run(BrowserSett* a);
void Go(BrowserSett* a, std::uint8_t state) {
    // The state is stored before its action runs because the page callbacks check it: a callback
    // arriving while the page is still being started already finds the right state. Code that
    // needs no action, such as the return to idle, writes the state directly instead.
    a->state = state;
    Run(a);
}

void PageDone(void* owner, std::uint8_t result);
void ConnectionDone(void* owner, std::uint8_t result, std::uint8_t reload);

void ShowList(BrowserSett* a) {
    // Set when the browser opened the appearance or download page directly. Leaving that page
    // leads here through ToList, but instead of showing a list the settings are committed and the
    // browser's options list gets the focus back. Finish is not run on this path.
    if (a->returnFlag) {
        WapSett_Commit();
        a->state = BROWSER_SETT_IDLE;
        ToObject(kOptionsListObject, kOptionsListFocus, 0);
        return;
    }
    std::uint8_t active = 0;
    // A failed read falls back to set 0, so the menu items are still built with a defined active
    // set.
    if (WapSett_GetActiveSet(a->type, &active) != 0) active = 0;
    a->active = active;
    const ucs2_char* title = TEXT_ID(BrowserSett_KindText(SettStore_Kind(a->type), kListTitleKey));
    const SettListItem* items = BrowserSett_SetMenuItems(a->type, active);
    a->list = SettListBlock{TEXT_ID(BROWSER_SETT_TXT_SELECT), TEXT_ID(BROWSER_SETT_TXT_BACK), title, items,
                            a->highlighted, 0};
    // The request block is a member, so its address stays valid while the list is up. The answer
    // comes back as SETTLIST_ANSWER and goes through ListEvent to ListAnswer.
    if (void* list = SettListDeleg_Create(a)) ooc_send2(list, SETTLIST_SHOW, ooc_ptr(a), ooc_ptr(&a->list));
}

void Finish(BrowserSett* a) {
    // The browser is told only when a page reported a change that needs it. The flag is not
    // cleared here: Open and StartPanel reset it at the start of the next run.
    if (a->reload) ToBrowser(a, kBrowserReload, ooc_ptr(a));
    RefreshMenuText(a);
    WapSett_Commit();
    a->state = BROWSER_SETT_IDLE;
}

void Run(BrowserSett* a) {
    // Performs the action of the current state. The list and the pages return at once and the
    // machine waits for their answer; the finish and exit actions run through to idle in the same
    // call.
    switch (a->state) {
        case BROWSER_SETT_IDLE: break;
        case BROWSER_SETT_LIST: ShowList(a); break;
        case BROWSER_SETT_CONNECTION_DIRECT:
        // Both states open the same page with the same callback. They differ only in
        // ConnectionDone, which goes to the list for one and finishes for the direct one.
        case BROWSER_SETT_CONNECTION: BrowserSett_Connection_Start(a, ConnectionDone, a->type); break;
        case BROWSER_SETT_SECURITY:
            WapSett_Commit();
            BrowserSett_Security_Start(a, PageDone);
            break;
        case BROWSER_SETT_INBOX:
            WapSett_Commit();
            // No callback is given here, so the state stays BROWSER_SETT_INBOX until another event
            // moves it. Opening with BROWSER_SETT_OPEN_INBOX_ITEM brings the list back with the
            // inbox item highlighted.
            ToObject(kInboxSettingsObject, kInboxSettingsOpen, ooc_ptr(a));
            break;
        case BROWSER_SETT_APPEARANCE: BrowserSett_AppearanceSettings_Start(a, PageDone); break;
        case BROWSER_SETT_DOWNLOAD: BrowserSett_DownloadSettings_Start(a, PageDone); break;
        case BROWSER_SETT_FINISH: Finish(a); break;
        case BROWSER_SETT_EXIT: {
            // The menu server gets its request first, then the same closing work as a normal
            // finish is done, so leaving this way also commits the settings.
            const std::uint8_t exit[2] = {0, 6};
            Send(kMenuResource, a, exit, sizeof exit);
            Finish(a);
            break;
        }
        default: False(__LINE__); break;
    }
}

void ToList(BrowserSett* a, std::uint16_t item) {
    // The item is stored before the state changes because ShowList copies it into the list
    // request.
    a->highlighted = item;
    Go(a, BROWSER_SETT_LIST);
}

// The appearance, download and security pages' results.
void PageDone(void* owner, std::uint8_t result) {
    BrowserSett* a = B(owner);
    std::uint16_t item = 0;
    // One callback serves three pages, so the state tells which page ended and which list item to
    // highlight. In any other state the result is reported and ignored.
    switch (a->state) {
        case BROWSER_SETT_APPEARANCE: item = BROWSER_SETT_ITEM_APPEARANCE; break;
        case BROWSER_SETT_DOWNLOAD: item = BROWSER_SETT_ITEM_DOWNLOAD; break;
        case BROWSER_SETT_SECURITY: item = BROWSER_SETT_ITEM_SECURITY; break;
        default: return False(__LINE__);
    }
    // Result 0 leaves the settings altogether and 1 goes back to the list. For a page opened
    // straight from the browser, that step back ends in ShowList's return branch.
    if (result == 0) return Go(a, BROWSER_SETT_EXIT);
    if (result != 1) return False(__LINE__);
    // The settings were committed before the security page started, so they are marked opened
    // again before the list continues with them.
    if (a->state == BROWSER_SETT_SECURITY) WapSett_MarkOpened();
    ToList(a, item);
}

void ConnectionDone(void* owner, std::uint8_t result, std::uint8_t reload) {
    BrowserSett* a = B(owner);
    if (a->state != BROWSER_SETT_CONNECTION && a->state != BROWSER_SETT_CONNECTION_DIRECT) return False(__LINE__);
    if (result > 1) return False(__LINE__);
    // The flag is only ever raised here. The user can visit the connection page several times
    // before finishing, and a later visit without changes must not cancel the reload an earlier
    // one asked for.
    if (reload) a->reload = 1;
    if (result == 0) return Go(a, BROWSER_SETT_EXIT);
    if (a->state == BROWSER_SETT_CONNECTION_DIRECT) return Go(a, BROWSER_SETT_FINISH);
    ToList(a, BROWSER_SETT_ITEM_CONNECTION);
}

void Open(BrowserSett* a, OocWord code) {
    a->reload = 0;
    WapSett_MarkOpened();
    // Recomputed at each opening, so a direct opening from the browser cannot affect a later one
    // from the menu.
    a->returnFlag = code == BROWSER_SETT_OPEN_APPEARANCE || code == BROWSER_SETT_OPEN_DOWNLOAD;
    // Type 1 is used only for the direct connection opening; the list and the pages reached from
    // it work on type 0.
    a->type = code == BROWSER_SETT_OPEN_CONNECTION ? 1 : 0;
    switch (code) {
        case BROWSER_SETT_OPEN_APPEARANCE: Go(a, BROWSER_SETT_APPEARANCE); break;
        case BROWSER_SETT_OPEN_DOWNLOAD: Go(a, BROWSER_SETT_DOWNLOAD); break;
        case BROWSER_SETT_OPEN_INBOX_ITEM: ToList(a, BROWSER_SETT_ITEM_INBOX); break;
        case BROWSER_SETT_OPEN_CONNECTION: Go(a, BROWSER_SETT_CONNECTION_DIRECT); break;
        case BROWSER_SETT_OPEN_FINISH: Go(a, BROWSER_SETT_FINISH); break;
        // Any other code shows the list at the connection item. The menu's settings item relies on
        // this by passing 0.
        default: ToList(a, BROWSER_SETT_ITEM_CONNECTION); break;
    }
}

void ListAnswer(BrowserSett* a, OocWord kind, const SettListBlock* block) {
    // A missing block gives item 0, which matches no item. It matters only for a chosen answer,
    // since back and exit do not look at the item.
    const std::uint16_t item = block ? block->selected : 0;
    if (a->state != BROWSER_SETT_LIST) return False(__LINE__);
    switch (kind) {
        case SETTLIST_CHOSEN:
            switch (item) {
                case BROWSER_SETT_ITEM_APPEARANCE: return Go(a, BROWSER_SETT_APPEARANCE);
                case BROWSER_SETT_ITEM_INBOX: return Go(a, BROWSER_SETT_INBOX);
                case BROWSER_SETT_ITEM_CONNECTION: return Go(a, BROWSER_SETT_CONNECTION);
                case BROWSER_SETT_ITEM_SECURITY: return Go(a, BROWSER_SETT_SECURITY);
                default: return False(__LINE__);
            }
        case SETTLIST_BACK: return Go(a, BROWSER_SETT_FINISH);
        case SETTLIST_EXIT: return Go(a, BROWSER_SETT_EXIT);
        default: return False(__LINE__);
    }
}

// ---- Provisioning ----

void Rejected(void*, std::uint8_t) {}

// A document not yet handed to the panel is freed here; the panel frees the
// one it was given.
void DiscardPending(BrowserSett* a) {
    // A pending list has one owner at a time: this object until the panel's list is the same
    // pointer, then the panel. Comparing the pointers prevents a double free. Finalize calls this
    // with nothing pending too, so ProvSettings_FreeList can be handed null.
    const BrowserSettOta* panel = BrowserSett_OTA_Instance();
    if (!panel || panel->list != a->pending) ProvSettings_FreeList(a->pending);
    a->pending = nullptr;
}

void OtaDone(void* owner, std::uint8_t reload) {
    BrowserSett* a = B(owner);
    // The pointer is dropped without freeing because the list belongs to the panel by now.
    // Clearing it also lets the next document in, as Provisioning takes one at a time.
    a->pending = nullptr;
    a->reload = reload;
    Go(a, BROWSER_SETT_FINISH);
}

void StartPanel(BrowserSett* a) {
    // This path does not go through Open, so a flag left from an earlier settings session is
    // cleared here. OtaDone then stores the panel's own result.
    a->reload = 0;
    BrowserSett_OTA_Start(a, OtaDone, 0, a->pending ? a->pending->type : 0, a->pending);
}

bool IsConnectivityType(const ContDispDispatchInd* d) {
    // Either form of the type is enough: the full name, compared exactly and with case, or the
    // single-byte code 0x36. A longer binary type does not match even if it begins with that byte.
    if (d->mimeType && std::strcmp(d->mimeType, BROWSER_SETT_PROV_TYPE) == 0) return true;
    return d->binaryType && d->binaryTypeLength == 1 && d->binaryType[0] == BROWSER_SETT_PROV_BINARY_TYPE;
}

void Provisioning(BrowserSett* a, const std::uint8_t* payload) {
    ContDispDispatchInd* d = ContDisp_UnpackDispatchInd(payload);
    if (!d) return;
    // A dispatch that carries a non-empty name is refused with a failure answer. Each way out of
    // this function after a successful unpack both answers the dispatcher and frees the
    // indication.
    if (d->name && d->name[0]) {
        ContDisp_DispatchResp(a, d->key, CONT_DISP_UNSPECIFIED_FAILURE);
        ContDisp_FreeDispatchInd(d);
        return;
    }
    // A document of another type, or one arriving while another is pending, is answered as success
    // and dropped. This keeps the pending list from being overwritten while the SIM or the panel
    // is still working on it.
    if (!IsConnectivityType(d) || a->pending) {
        ContDisp_DispatchResp(a, d->key, CONT_DISP_SUCCESS);
        ContDisp_FreeDispatchInd(d);
        return;
    }
    char mac[kParamMax], sec[kParamMax];
    const bool hasMac = BrowserSett_GetContentParam(d->headers, d->headerLength, "MAC", mac, sizeof mac) == 1;
    const bool hasSec = BrowserSett_GetContentParam(d->headers, d->headerLength, "SEC", sec, sizeof sec) == 1;
    // Only "0" and "1" select a PIN, and only together with a MAC does the document count as
    // authenticated. For example, SEC "1" with a MAC gives the user PIN; SEC "1" without one, or
    // SEC "2", is stored as BROWSER_SETT_SEC_NONE.
    std::uint32_t security = BROWSER_SETT_SEC_NONE;
    if (hasSec && std::strcmp(sec, "0") == 0) security = BROWSER_SETT_SEC_NETWORK_PIN;
    else if (hasSec && std::strcmp(sec, "1") == 0) security = BROWSER_SETT_SEC_USER_PIN;
    const bool authenticated = hasMac && security != BROWSER_SETT_SEC_NONE;

    ProvSettingsEntry* list = nullptr;
    if (ProvConnDoc* doc = WapParser_Parse(d->data, d->dataLength)) {
        if (ProvSettings_FromDocument(doc, &list) != 1) list = nullptr;
        WapParser_FreeDoc(doc);
    }
    a->pending = list;
    bool dropped = list == nullptr;
    // While settings access is limited only the unlocked phone takes an
    // authenticated document.
    if (!dropped && authenticated && BrowserSett_IsAccessLimited() && !LimitSettingsAccess_IsUnlocked())
        dropped = true;
    if (!dropped) {
        // The MAC is duplicated because the array it was read into ends with this function.
        ProvSettings_SetSecurity(authenticated ? security : BROWSER_SETT_SEC_NONE, hasMac ? strdup(mac) : nullptr,
                                 d->data, d->dataLength, a->pending);
        // The network PIN key is made from the subscriber identity, so the panel has to wait for
        // the SIM. The list stays in a->pending meanwhile, and SimIdentity carries on when the
        // answer arrives. The other documents go to the panel at once.
        if (authenticated && security == BROWSER_SETT_SEC_NETWORK_PIN) {
            const std::uint8_t request[3] = {0, kSimReadIdentity, kSimIdentityField};
            Send(kSimResource, a, request, sizeof request);
        } else {
            StartPanel(a);
        }
    } else {
        DiscardPending(a);
        if (authenticated) BrowserSett_ShowNote(Rejected, a, BROWSER_SETT_TXT_REJECTED, 1);
    }
    ContDisp_DispatchResp(a, d->key, CONT_DISP_SUCCESS);
    ContDisp_FreeDispatchInd(d);
}

// The SIM's answer {.., status at 3 (1 success), length at 4, identity from 5}.
void SimIdentity(BrowserSett* a, const std::uint8_t* p, std::uint32_t n) {
    // An identity answer with no document waiting is ignored.
    if (!a->pending) return;
    std::uint8_t key[BROWSER_SETT_KEY_MAX];
    unsigned keyLength = 0;
    // The order of the tests matters: n must be at least 5 before p[3] and p[4] are read and
    // before n - 5 is computed unsigned. With n = 14 and a length of 8, the identity is p[5] to
    // p[12] and p[13] is the byte after it; with n = 13 that byte is taken as 0.
    if (n >= 5 && p[3] == 1 && p[4] <= n - 5) {
        const std::uint8_t after = n > 5u + p[4] ? p[5 + p[4]] : 0;
        keyLength = BrowserSett_NetworkPinKey(p + 5, p[4], after, key, sizeof key);
    }
    // A failed read, a length beyond the message and an empty identity all end here: the document
    // is discarded and the user sees the rejection note.
    if (keyLength == 0) {
        DiscardPending(a);
        BrowserSett_ShowNote(Rejected, a, BROWSER_SETT_TXT_REJECTED, 1);
        return;
    }
    ProvSettings_SetKey(a->pending, key, static_cast<std::uint16_t>(keyLength));
    // The key is the document's secret: the entries keep their copy only.
    volatile std::uint8_t* wipe = key;
    // Writing through the volatile pointer keeps these stores from being optimised away, although
    // the array is about to go out of use.
    for (unsigned i = 0; i < keyLength; ++i) wipe[i] = 0;
    StartPanel(a);
}

// ---- Events ----

void DialCodeFlowDone(void* owner) { B(owner)->state = BROWSER_SETT_IDLE; }

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The base is constructed first, then every field gets its idle value before the object is
    // registered and can receive messages.
    ooc_send_super(&BrowserSett_Class, o, id, a1, a2, a3);
    BrowserSett* a = B(o);
    a->caller = nullptr;
    a->list = SettListBlock{};
    a->state = BROWSER_SETT_IDLE;
    a->returnFlag = a->type = a->active = a->reload = 0;
    a->highlighted = 0;
    a->menuText = const_cast<std::uint16_t*>(TEXT_ID(BROWSER_SETT_TXT_SERVICES));
    a->pending = nullptr;
    a->noteDone = nullptr;
    a->noteUser = nullptr;
    WapSett_InitType(0);
    WapSett_InitType(1);
    a->provisioning = UserSetting(kUserSettingProvisioning) == 1 ? LimitSettingsAccess_Get() : nullptr;
    a->wspServer = CM_ComMgr_FindServer(kWspResource);
    static const std::uint16_t kNone[] = {0};
    static const std::uint16_t* const kSubscriptions[] = {kNone, nullptr};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    std::uint16_t records = 0;
    // Defaults are written only when the group was read successfully and is empty, so existing
    // records are not overwritten and a failed count changes nothing.
    if (pmm_group_record_count_get(kEnvGroup, &records) == PMM_OK && records == 0) BrowserSett_WriteEnvDefaults();
    return ooc_ptr(o);
}

// The provisioning type is subscribed under the connectivity mask of its
// own, and ended under the same mask (the dispatcher needs the exact one).
ContDispTypeReq ProvisioningType(std::uint8_t messageId) {
    // The pointers in the returned request lead to constants of static lifetime, so the copy stays
    // usable after this function returns.
    return ContDispTypeReq{1, messageId, CONTDISP_CONNECTIVITY_MASK, &BROWSER_SETT_PROV_BINARY_TYPE, 1,
                           BROWSER_SETT_PROV_TYPE};
}

OocWord Lifecycle(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // Only the phase with value 0 subscribes to the documents, sets the menu text and registers
    // the dial code. Every phase is still passed on to the base.
    if (a1 == 0) {
        const ContDispTypeReq r = ProvisioningType(CONT_DISP_SUBSCRIBE_REQ);
        ContDisp_SendReq(o, ContDisp_PackSubscribeReq(&r));
        RefreshMenuText(B(o));
        RegisterDialCode(B(o));
    }
    return ooc_send_super(&BrowserSett_Class, o, id, a1, a2, a3);
}

OocWord Deactivate(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const ContDispTypeReq r = ProvisioningType(CONT_DISP_UNSUBSCRIBE_REQ);
    ContDisp_SendReq(o, ContDisp_PackUnsubscribeReq(&r));
    return ooc_send_super(&BrowserSett_Class, o, id, a1, a2, a3);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    BrowserSett* a = B(o);
    if (UserSetting(kUserSettingProvisioning) == 1) LimitSettingsAccess_Delete();
    a->provisioning = nullptr;
    // Only a buffer from RefreshMenuText may be freed; the initial text id is not memory. Putting
    // the id back afterwards leaves no dangling pointer in the static instance.
    if (!text_is_id(a->menuText)) os_block_dealloc(a->menuText);
    a->menuText = const_cast<std::uint16_t*>(TEXT_ID(BROWSER_SETT_TXT_SERVICES));
    DiscardPending(a);
    if (a->wspServer) ooc_send0(a->wspServer, CL_RELEASE);
    a->wspServer = nullptr;
    // Lets BrowserSett_Create build the instance again.
    g_created = false;
    return ooc_send_super(&BrowserSett_Class, o, id, a1, a2, a3);
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    BrowserSett* a = B(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    // The payload is handled before the base sees the message because the base frees it. Nothing
    // reached from here may keep a pointer into p.
    if (p) switch (key) {
        case kMenuSelect:
            if (n >= 4) {
                // The item number is big-endian: bytes 0x07 0x7A give 7 * 256 + 122 = 1914, the
                // connection item.
                const std::uint16_t item = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
                if (item == kItemSettings) Open(a, 0);
                else if (item == kItemConnection) Open(a, BROWSER_SETT_OPEN_CONNECTION);
            }
            break;
        case kDialCodeMatch:
            // The dial code works in two steps. The match subscribes this object to the idle
            // editor and clears its text; the editor's event BROWSER_SETT_DIAL_CODE then ends the
            // subscription and starts the reset.
            ToObject(kEditorObject, kEditorAddSubscriber, ooc_ptr(a));
            ToObject(kEditorObject, kEditorClearText, 0);
            break;
        case CONTDISP_DISPATCH_IND: Provisioning(a, p); break;
        case kSimIdentity: SimIdentity(a, p, n); break;
        default: break;
    }
    // The base frees every message, answers included.
    return ooc_send_super(&BrowserSett_Class, o, id, a1, a2, a3);
}

OocWord Register(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // The pointer is stored without taking a reference here, and a later registration replaces it.
    B(o)->caller = ooc_as<void>(a1);
    return 0;
}

OocWord OpenEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Open(B(o), a1);
    return 0;
}

OocWord ListEvent(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    ListAnswer(B(o), a2, ooc_as<const SettListBlock>(a3));
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    BrowserSett* a = B(o);
    // The provisioning panel is asked first, and a notification it claims goes no further. Next
    // comes the end of a note, and the rest goes to the base.
    if (BrowserSett_OTASettingsPanelResponse(a, a1, a2, a3)) return 0;
    if (a->noteDone && a1 == kNoteClosed) {
        // Turns the notification's values into the note result: {2, 0} gives 1, {2, 1} gives 2,
        // and anything else, such as a note closed from outside, gives 0.
        const std::uint8_t result = a2 == 2 && a3 == 0 ? 1 : a2 == 2 && a3 == 1 ? 2 : 0;
        const BrowserSettNoteDone done = a->noteDone;
        void* user = a->noteUser;
        // The callback is taken out before it is called because it may show another note, which
        // stores a new callback in the same fields. Clearing them afterwards would lose that one.
        a->noteDone = nullptr;
        a->noteUser = nullptr;
        done(user, result);
        return 0;
    }
    return ooc_send_super(&BrowserSett_Class, o, id, a1, a2, a3);
}

OocWord DialCode(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    // Undoes the subscription made on the match before the reset begins, so further editor text is
    // not delivered here.
    ToObject(kEditorObject, kEditorRemoveSubscriber, ooc_ptr(o));
    BrsettDelete_Start(o, a1, DialCodeFlowDone);
    return 0;
}

// Answers 0 without passing the event to the base class.
OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},        {CL_LIFECYCLE, Lifecycle},   {CL_DEACTIVATE, Deactivate},
    {OOC_FINALIZE, Finalize},          {CL_MESSAGE_IN, MessageIn},  {BROWSER_SETT_REGISTER, Register},
    {BROWSER_SETT_OPEN, OpenEvent},    {SETTLIST_ANSWER, ListEvent}, {PANELAPP_NOTIFIED, Notified},
    {BROWSER_SETT_DIAL_CODE, DialCode}, {BROWSER_SETT_IGNORED, Ignored}, {0, nullptr},
};

// A note of the settings: its text (the note service's first command, 66,
// sets the label's attributes) and the soft key "OK". The soft key ends it
// as {2, 0} (1 to the note's owner), the clear key as {2, 1} (2).
constexpr std::uint16_t kNoteLayout = 0x180, kNoteFirstCommand = 66, kNoteKeyText = 2765;
constexpr std::uint16_t kNoteKeyZone = 25, kNoteTextZone = 111;
const PanelActionWord kNoteOk[] = {pa_head(PA_NOTIFY, kNoteClosed, PA_LAST | PA_TWO), 2, 0};
const PanelActionWord kNoteBack[] = {pa_head(PA_NOTIFY, kNoteClosed, PA_LAST | PA_TWO), 2, 1};
const PanelActionWord kNoteText[] = {pa_head(2, WGT_SET_ATTRIBUTES, PA_LAST | PA_ONE | PA_FROM_A), 0};
const PANEL_MAP_ENTRY kNoteMap[] = {
    {kNoteFirstCommand, UI_KIND_COMMAND, kNoteText},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kNoteOk},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kNoteBack},
    {0, 0, nullptr},
};
const ucs2_char kNoEmptyText[] = {0};
const AttrWord kNoteTextAttrs[] = {3, attr_long(kAttrText), ooc_ptr(kNoEmptyText)};
const AttrWord* NoteKeyAttrs() {
    // The array is static because the child table below keeps the returned pointer for as long as
    // the program runs.
    static const AttrWord a[] = {3, attr_long(kAttrText), ooc_ptr(TEXT_ID(kNoteKeyText))};
    return a;
}
const PANEL_CHILD_ENTRY kNoteChildren[] = {
    {1, 0, &ButtonWidget_Class.base, kNoteKeyZone, 0, NoteKeyAttrs(), nullptr, 0},
    {2, 0, &LabelWidget_Class.base, kNoteTextZone | PANEL_ZONE_LAST, 0, kNoteTextAttrs, nullptr, 0},
};
// The three definitions have the same content and differ only in their address, which is what the
// panel code receives as the kind of note.
const PANEL_DEFINITION kNotes[3] = {{kNoteChildren, kNoteMap, kNoteLayout},
                                    {kNoteChildren, kNoteMap, kNoteLayout},
                                    {kNoteChildren, kNoteMap, kNoteLayout}};

}  // namespace

// The 11 is the number of entries in kEvents without the closing one, and must change with that
// table.
const OocClass BrowserSett_Class = {&BrowserSett_Class, &PanelApp_Class, kEvents, 11, sizeof(BrowserSett),
                                    "BrowserSett"};

void BrowserSett_Create(std::uint16_t object) {
    // A second call while the instance is registered does nothing. Without this test the memset
    // would wipe a live object along with its pending document and menu buffer.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    // Marks the zeroed object as not registered before construction, because Construct is what
    // registers it.
    g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&BrowserSett_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

BrowserSett* BrowserSett_Get() { return &g_app; }

const void* BrowserSett_NoteDefinition(std::uint8_t kind) {
    switch (kind) {
        // The kinds do not follow the array order: 0 is the second definition, 1 the first and 3
        // the third. Kind 2 and all others give null, which BrowserSett_ShowNote reports without
        // showing a note or calling back.
        case 0: return &kNotes[1];
        case 1: return &kNotes[0];
        case 3: return &kNotes[2];
        default: return nullptr;
    }
}

void BrowserSett_ShowNote(BrowserSettNoteDone done, void* user, std::uint16_t text, std::uint8_t kind) {
    BrowserSett* a = &g_app;
    const void* definition = BrowserSett_NoteDefinition(kind);
    if (!definition) return False(__LINE__);
    // There is one slot for the callback, so one note is tracked at a time. It is filled before
    // the note is sent, so an immediate end already finds it. The parameter block is also a
    // member, because its address is passed on.
    a->noteDone = done;
    a->noteUser = user;
    a->note[0] = 3;
    a->note[1] = attr_long(kAttrText);
    a->note[2] = ooc_ptr(TEXT_ID(text));
    a->note[3] = 0;
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(definition), ooc_ptr(a->note), 0);
}

unsigned BrowserSett_NetworkPinKey(const std::uint8_t* identity, unsigned length, std::uint8_t after,
                                   std::uint8_t* key, unsigned capacity) {
    // The result needs one byte more than the identity, so a 255-byte identity just fits the
    // 256-byte key buffer. Zero means that no key was made.
    if (!identity || !key || length == 0 || length + 1 > capacity) return 0;
    const bool odd = length % 2 == 1;
    // Odd example: 29 43 65 with 80 after it gives 29 49 63 85. Even example: 29 43 gives 21 49
    // F3. The first low nibble becomes the 9 or 1 marker, and each later byte joins the low nibble
    // of one identity byte to the high nibble of the next.
    key[0] = static_cast<std::uint8_t>((identity[0] & 0xF0) | (odd ? 0x09 : 0x01));
    for (unsigned i = 0; i + 1 < length; ++i)
        key[i + 1] = static_cast<std::uint8_t>((identity[i] & 0x0F) | (identity[i + 1] & 0xF0));
    // The last byte has no following identity byte to take a high nibble from. An odd length takes
    // it from `after`, an even one is filled with 0xF.
    key[length] = static_cast<std::uint8_t>((identity[length - 1] & 0x0F) | (odd ? after & 0xF0 : 0xF0));
    return length + 1;
}

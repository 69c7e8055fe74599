// The network time: the choice on the settings menu (the time server's
// setting 8 read at start, written on a selection, followed through the
// server's setting-changed indication) and the question about a network
// time while the choice is "ask first".
#include "nitz_app.h"

#include <cstddef>
#include <cstring>
#include <iterator>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "note_panels.h"
#include "os_mem.h"
#include "text.h"
#include "time_text.h"

namespace {

using N = nitzApplication;

constexpr std::uint8_t kTimeResource = 0x19, kMenuResource = 0x18;
constexpr std::uint8_t kTimeSetReq = 0x01, kTimeSetResp = 0x02, kNetworkTimeInd = 0x03, kSettingChangedInd = 0x09,
                       kSettingWriteReq = 0x1D, kSettingWriteResp = 0x1E, kSettingsReadReq = 0x1F,
                       kSettingsReadResp = 0x20;
constexpr std::uint8_t kMenuSelected = 0x00, kMenuTextAsked = 0x01, kMenuItemState = 0x02;
constexpr std::uint8_t kMenuItemShown = 4;
// A setting write counts both values as success; the settings read and the time set accept only 1.
constexpr std::uint8_t kStatusDone = 1, kStatusDoneAlready = 11;
constexpr std::uint8_t kSettingKind = 5;
constexpr std::uint32_t kSubBlock = 12;  // the date-and-time sub-block
constexpr std::uint8_t kSourceNetwork = 3;
constexpr std::uint32_t kNoteKind = 3, kErrorNoteKind = 5;

N g_instance;
bool g_made = false;

N* Of(void* o) { return static_cast<N*>(o); }

void Trace(const char* what) { SimTraceWritef("NITZ : %s\n", what); }

void Send(N* a, std::uint8_t resource, std::uint8_t* m) {
    // A failed allocation may be passed straight in. A failed send is only traced, so a caller
    // that must react to it, as Answered does, calls the communication manager itself.
    if (!m) return;
    if (CM_ComMgr_SendToResource(resource, a, m) != 0) Trace("no server for a request");
}

// ---- The current choice ----

// The choice of a setting value: 1 automatic, 2 ask first, anything else off.
void ChoiceOf(N* a, std::uint16_t value) {
    // The item number and its text are set together, so the mark sent by SendCurrent and the text
    // sent by SendItemText agree.
    switch (value) {
    case NITZ_VALUE_AUTOMATIC:
        a->choice = NITZ_ITEM_AUTOMATIC;
        a->choice_text = TEXT_ID(NITZ_TXT_AUTOMATIC);
        break;
    case NITZ_VALUE_ASK:
        a->choice = NITZ_ITEM_ASK;
        a->choice_text = TEXT_ID(NITZ_TXT_ASK);
        break;
    default:
        a->choice = NITZ_ITEM_OFF;
        a->choice_text = TEXT_ID(NITZ_TXT_OFF);
        break;
    }
}

// Message 0x0C: the current choice marked in item 1628's list.
void SendCurrent(N* a) {
    std::uint8_t* m = CM_KMFMes_Alloc(8);
    if (!m) return;
    // Both numbers go high byte first: for ask first, 1630 is 06 5E, followed by the parent 1628
    // as 06 5C.
    const std::uint8_t bytes[8] = {0,
                                   0x0C,
                                   static_cast<std::uint8_t>(a->choice >> 8),
                                   static_cast<std::uint8_t>(a->choice),
                                   static_cast<std::uint8_t>(NITZ_ITEM >> 8),
                                   static_cast<std::uint8_t>(NITZ_ITEM),
                                   0,
                                   0};
    std::memcpy(m, bytes, sizeof bytes);
    Send(a, kMenuResource, m);
}

// Message 0x03: the text item 1628 shows for the current choice.
void SendItemText(N* a) {
    a->menu_text = MenuServer_item_value_request(NITZ_ITEM, NITZ_CHOICE_SLOT, a->choice_text);
    std::uint8_t* m = a->menu_text;
    a->menu_text = nullptr;  // given away with the send
    Send(a, kMenuResource, m);
}

void Ready(N* a) {
    // Ends a wait and allows the next network time to be handled. The activation is never taken
    // back, so menu selections and text requests are served from the first call on.
    a->wait = NITZ_WAIT_IDLE;
    a->activation = NITZ_ACTIVE;
}

// ---- Notes ----

void ShowNote(N* a, bool error, std::uint16_t text) {
    // The block is allocated once in Start. Without it the note is skipped, and the callers still
    // finish their step.
    if (!a->note) return;
    // Each note reuses the same block, so its words describe only the latest note.
    a->note->words[0] = error ? kErrorNoteKind : kNoteKind;
    a->note->words[1] = attr_long(ATTR_TEXT);
    a->note->words[2] = static_cast<AttrWord>(ooc_ptr(TEXT_ID(text)));
    a->note->words[3] = a->note->words[4] = 0;
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(error ? &NOTE_WARNING : &NOTE_WAIT), ooc_ptr(a->note), 0);
}

// ---- The settings ----

// The settings reply 0x20: the current choice from setting 8's sub-block
// when the read succeeded, else off.
void SettingsReply(N* a, const std::uint8_t* p, std::uint32_t n) {
    // Off is set first, so a failed read, a short reply or one without setting 8 ends with off and
    // not with an earlier choice.
    ChoiceOf(a, NITZ_VALUE_OFF);
    if (n >= 4 && p[2] == kStatusDone) {
        std::uint32_t at = 4;
        // Byte 3 is the number of sub-blocks, but the payload length bounds the walk too, so a
        // count larger than the data does no harm.
        for (unsigned i = 0; i < p[3] && at + 2 <= n; ++i) {
            const std::uint8_t length = p[at + 1];
            // The length covers the whole sub-block, its first two bytes included. With three
            // sub-blocks of 8 bytes, at runs 4, 12, 20; if the third is setting 8 with 0, 2 in its
            // last two bytes, the value is 2, ask first.
            if (length >= 8 && at + 8 <= n && p[at + 2] == NITZ_SETTING) {
                ChoiceOf(a, static_cast<std::uint16_t>(p[at + 6] << 8 | p[at + 7]));
                break;
            }
            if (length < 2) break;  // a sub-block that cannot be stepped over
            at += length;
        }
    }
    // Reached after a failed read as well, so the menu item becomes usable in every case.
    SendCurrent(a);
    Ready(a);
}

// A choice taken on the menu: setting 8 written with its value.
void WriteChoice(N* a) {
    // Any item other than the two named ones is written as off; item 1700, for example, gives
    // value 3.
    const std::uint16_t value = a->chosen == NITZ_ITEM_AUTOMATIC ? NITZ_VALUE_AUTOMATIC
                                : a->chosen == NITZ_ITEM_ASK     ? NITZ_VALUE_ASK
                                                                 : NITZ_VALUE_OFF;
    std::uint8_t* m = CM_KMFMes_Alloc(8);
    if (!m) return;
    const std::uint8_t bytes[8] = {0, kSettingWriteReq, NITZ_SETTING, 0, static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value), 0, 0};
    std::memcpy(m, bytes, sizeof bytes);
    // Set before the send, because MessageIn takes the result 0x1E only in this state.
    a->wait = NITZ_WAIT_WRITE;
    Send(a, kTimeResource, m);
}

// The write result 0x1E: the note; the choice shown follows the server's
// setting-changed indication, not this reply.
void WriteReply(N* a, const std::uint8_t* p, std::uint32_t n) {
    // A reply too short to hold a status reads as 0, which is not a success.
    const std::uint8_t status = n >= 3 ? p[2] : 0;
    if (status == kStatusDone || status == kStatusDoneAlready) {
        // The text follows chosen, the item just selected, because choice still holds the old
        // setting until the indication arrives.
        const std::uint16_t text = a->chosen == NITZ_ITEM_AUTOMATIC ? NITZ_TXT_SET_AUTOMATIC
                                   : a->chosen == NITZ_ITEM_ASK     ? NITZ_TXT_SET_ASK
                                                                    : NITZ_TXT_SET_OFF;
        ShowNote(a, false, text);
    } else {
        ShowNote(a, true, NITZ_TXT_SET_OFF);
    }
    SM_MenuNotify(a, NITZ_ITEM);
    Ready(a);
}

// The setting-changed indication 0x09: setting 8's new value.
void SettingChanged(N* a, const std::uint8_t* p, std::uint32_t n) {
    // Twelve bytes are needed because the new value is in bytes 10 and 11. In 01 09 00 01 05 08 08
    // 00 00 03 00 02 the setting goes to 2, ask first.
    if (n < 12 || p[4] != kSettingKind || p[6] != NITZ_SETTING) return;
    ChoiceOf(a, static_cast<std::uint16_t>(p[10] << 8 | p[11]));
    // The wait state is left alone, so an indication that arrives during a write does not stop the
    // write's result from being accepted.
    SendCurrent(a);
}

// ---- The network time ----

void FreeQuestion(N* a) { SM_Free(a->confirm); }
void FreePending(N* a) { SM_Free(a->pending_time); }

void Ask(N* a) {
    // The caller has already filled pending_time. If the question or the query cannot be made,
    // that block is freed here and the wait state is not changed, so a later network time can be
    // asked about.
    ConfqDelegQuestion* q = SM_Alloc(&a->confirm);
    if (!q) {
        FreePending(a);
        return;
    }
    std::memset(q, 0, sizeof *q);
    q->question = TEXT_ID(NITZ_TXT_QUESTION);
    q->zero = ooc_ptr(TEXT_ID(NITZ_TXT_QUESTION_2));
    q->first = TEXT_ID(NITZ_TXT_YES);
    q->second = TEXT_ID(NITZ_TXT_NO);
    a->query = confq_delegApplication_create(0, a);
    if (!a->query) {
        Trace("no confirmation query: the network time is dropped");
        FreeQuestion(a);
        FreePending(a);
        return;
    }
    // Set before the question goes out, since AnswerEv drops an answer in any other state.
    a->wait = NITZ_WAIT_ASKING;
    ooc_send1(a->query, CONFQ_DELEG_QUESTION, ooc_ptr(q));
}

// The network time indication 0x03: asked about while the choice is "ask
// first"; while the question is open the newest time replaces the one
// asked about.
void NetworkTime(N* a, const std::uint8_t* p, std::uint32_t n) {
    // The 4 header bytes and the 12-byte sub-block make 16; an indication of 15 bytes is dropped,
    // even if a question is open.
    if (n < 4 + kSubBlock) {
        Trace("short network time dropped");
        return;
    }
    if (a->wait == NITZ_WAIT_ASKING) {
        // Only the bytes are replaced. The open query stays as it is, and a yes sends whatever the
        // block holds by then.
        if (a->pending_time) std::memcpy(a->pending_time, p + 4, kSubBlock);
        return;
    }
    std::uint8_t* block = SM_Alloc(&a->pending_time, kSubBlock);
    if (!block) return;
    if (a->choice != NITZ_ITEM_ASK) {
        // Automatic: the time server has applied it itself; off: ignored.
        FreePending(a);
        return;
    }
    std::memcpy(block, p + 4, kSubBlock);
    Ask(a);
}

// The common end for a set that could not be allocated, found no server or was refused. It frees
// the time and returns to idle, so the next network time is asked about again.
void SetFailed(N* a) {
    ShowNote(a, true, NITZ_TXT_SET_OFF);
    FreePending(a);
    Ready(a);
}

void Answered(N* a, OocWord answer) {
    // The query has given its answer, so its pointer is dropped and the question's block is no
    // longer needed.
    a->query = nullptr;
    a->answer = static_cast<std::uint8_t>(answer);
    FreeQuestion(a);
    // Everything but an explicit yes, the end key included, discards the time and leaves the clock
    // untouched.
    if (answer != CONFQ_QUESTION_YES || !a->pending_time) {
        FreePending(a);
        a->wait = NITZ_WAIT_IDLE;
        return;
    }
    std::uint8_t* m = CM_KMFMes_Alloc(4 + kSubBlock);
    if (!m) return SetFailed(a);
    m[0] = 0;
    m[1] = kTimeSetReq;
    m[2] = 0;
    m[3] = 1;
    // The sub-block goes back just as the network time indication brought it. The message has its
    // own copy, and pending_time is kept until the result arrives.
    std::memcpy(m + 4, a->pending_time, kSubBlock);
    // Must come before the send: SetReply is reached only in this state, and SetFailed must be
    // able to put it back to idle.
    a->wait = NITZ_WAIT_SET_TIME;
    // Without a time server no reply would ever come: the set has failed.
    if (CM_ComMgr_SendToResource(kTimeResource, a, m) != 0) SetFailed(a);
}

// The set result 0x02.
void SetReply(N* a, const std::uint8_t* p, std::uint32_t n) {
    if (n >= 3 && p[2] == kStatusDone) {
        ShowNote(a, false, NITZ_TXT_TIME_SET);
        std::uint8_t source = 0;
        // The source is marked as the network only after the server has confirmed the set, and
        // only if the stored source can be read; a refused set leaves it unchanged.
        if (time_source_read(&source) == 0) time_source_write(kSourceNetwork);
        FreePending(a);
        Ready(a);
        return;
    }
    SetFailed(a);
}

// ---- Handlers ----

const OocClass& Cls() { return nitzApplication_Class; }

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    N* a = Of(o);
    const auto key = static_cast<std::uint16_t>(a3);
    auto* p = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    if (p && n >= 2) {
        // The key joins resource and message: 0x1909 is message 0x09 of the time server. The menu
        // server uses some of the same message numbers, so the resource is checked first.
        const auto resource = static_cast<std::uint8_t>(key >> 8);
        const auto msg = static_cast<std::uint8_t>(key);
        // Valid only while this message is handled; it is cleared before the super class gets the
        // message.
        a->message = p;
        if (resource == kMenuResource) {
            const std::uint16_t item = n >= 4 ? static_cast<std::uint16_t>(p[2] << 8 | p[3]) : 0;
            if (msg == kMenuSelected) {
                // Before the settings reply a selection is ignored. Byte 4 is read below, hence
                // the five bytes.
                if (a->activation == NITZ_ACTIVE && n >= 5) {
                    a->chosen = item;
                    a->kind = p[4];
                    WriteChoice(a);
                }
            } else if (msg == kMenuTextAsked) {
                if (n >= 6 && p[5] == 1) ooc_send2(a, NITZ_EV_ITEM_TEXT, item, ooc_ptr(p));
            } else if (msg == kMenuItemState) {
                ooc_send2(a, NITZ_EV_ITEM_STATE, item, ooc_ptr(p));
            }
        } else if (resource == kTimeResource) {
            // A reply counts only in the wait state its request has set, so a late or unexpected
            // one changes nothing. The two indications have no request and are passed on as events
            // that make their own checks.
            switch (msg) {
            case kTimeSetResp:
                if (a->wait == NITZ_WAIT_SET_TIME) SetReply(a, p, n);
                break;
            case kSettingWriteResp:
                if (a->wait == NITZ_WAIT_WRITE) WriteReply(a, p, n);
                break;
            case kSettingsReadResp:
                if (a->wait == NITZ_WAIT_SETTINGS) SettingsReply(a, p, n);
                break;
            case kNetworkTimeInd: ooc_send1(a, NITZ_EV_NETWORK_TIME, ooc_ptr(p)); break;
            case kSettingChangedInd: ooc_send1(a, NITZ_EV_SETTING, ooc_ptr(p)); break;
            default: break;
            }
        }
        a->message = nullptr;
    }
    // Every message, handled here or not, still goes to the super class.
    return ooc_send_super(&Cls(), o, id, a1, a2, a3);
}

OocWord ItemText(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    N* a = Of(o);
    // Until the settings have been read there may be no choice_text to send.
    if (a->activation == NITZ_ACTIVE) SendItemText(a);
    return 0;
}

OocWord ItemState(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    N* a = Of(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    // The null and length checks stand before p[5], so a short message is turned away without
    // reading past its end.
    if (a->activation != NITZ_ACTIVE || static_cast<std::uint16_t>(a1) != NITZ_ITEM || !p ||
        kmf_payload_available(p) < 6 || p[5] != kMenuItemShown)
        return 0;
    ooc_send2(a, NITZ_EV_ITEM_TEXT, NITZ_ITEM, ooc_ptr(p));
    return 0;
}

OocWord NetworkTimeEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    N* a = Of(o);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    // A time that arrives while settings are read, a setting is written or the clock is being set
    // is dropped; handling it then would disturb the running wait or the time being set.
    if (!p || (a->wait != NITZ_WAIT_ASKING && a->wait != NITZ_WAIT_IDLE)) return 0;
    NetworkTime(a, p, kmf_payload_available(p));
    return 0;
}

OocWord SettingEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    N* a = Of(o);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    // There is no check of the wait state: the server's value is taken over at any moment.
    if (p) SettingChanged(a, p, kmf_payload_available(p));
    return 0;
}

OocWord AnswerEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    N* a = Of(o);
    // An answer that comes when no question is open is ignored.
    if (a->wait == NITZ_WAIT_ASKING) Answered(a, a1);
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&Cls(), o, id, a1, a2, a3);
    N* a = Of(o);
    // Clears only what follows the PanelApp part, which the super class has just set up. Pointers,
    // choice and activation thus start as null or zero.
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(N) - sizeof(PanelApp));
    a->wait = NITZ_WAIT_CONSTRUCTED;
    // Must match the size of the SM_StateStackN<3> member.
    a->stack.capacity = 3;
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    // The lists are static and so remain valid after construction. The indications asked for are
    // 0x1903, the network time, and 0x1909, a changed setting.
    static const std::uint16_t kEvents[] = {0};
    static const std::uint16_t kIndications[] = {0xFFFF, kTimeResource << 8 | kNetworkTimeInd,
                                                 kTimeResource << 8 | kSettingChangedInd, 0};
    static const std::uint16_t* const kLists[] = {kEvents, kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kLists);
    CM_ComMgr_SetReady(o);
    return ooc_ptr(o);
}

// Start: the settings read.
OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    N* a = Of(o);
    // The result is not needed here, as ShowNote copes with a missing block.
    SM_Alloc(&a->note);
    // The settings reply is accepted only in this state; it then calls Ready, which opens the
    // application to the menu.
    a->wait = NITZ_WAIT_SETTINGS;
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    if (m) {
        const std::uint8_t bytes[4] = {0, kSettingsReadReq, 1, 0};
        std::memcpy(m, bytes, sizeof bytes);
        Send(a, kTimeResource, m);
    }
    return ooc_send_super(&Cls(), o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},          {CL_START, Start},
    {CL_MESSAGE_IN, MessageIn},          {CONFQ_DELEG_ANSWER, AnswerEv},
    {NITZ_EV_NETWORK_TIME, NetworkTimeEv}, {NITZ_EV_SETTING, SettingEv},
    {NITZ_EV_ITEM_TEXT, ItemText},       {NITZ_EV_ITEM_STATE, ItemState},
    {0, nullptr}};

}  // namespace

// The count leaves out the closing {0, nullptr} entry: nine rows give eight events. A handler
// added to the table is counted by itself.
const OocClass nitzApplication_Class = {&nitzApplication_Class, &PanelApp_Class, kEvents,
                                        static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(nitzApplication),
                                        "nitzApplication"};

// Each phone start makes the instance anew.
void nitzApplication_create(std::uint16_t object) {
    // The wipe loses all pointers, so an instance made earlier must first be unregistered and have
    // its blocks freed, as the tests do.
    std::memset(static_cast<void*>(&g_instance), 0, sizeof g_instance);
    // Written after the wipe, which would erase it, and before ooc_new runs Construct, where the
    // object is registered.
    g_instance.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    g_made = true;
    ooc_new(&nitzApplication_Class, &g_instance, object, 0);
}

// The storage exists from program start, so g_made tells whether it has been constructed.
nitzApplication* nitz_instance() { return g_made ? &g_instance : nullptr; }

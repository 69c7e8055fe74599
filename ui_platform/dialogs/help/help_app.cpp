// helpApplication: requests of resource 0x2C, the call server's permission,
// the help panel's display states and time-out, and the help setting with
// its menu item.
#include "help_app.h"

#include <cstring>
#include <mutex>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "os_hw.h"
#include "os_mem.h"
#include "pmm.h"
#include "text.h"
#include "ucs2.h"
#include "ui_types.h"

namespace {

// Continuations of the state stack.
constexpr std::uint16_t kAfterCall = 1;
// Answer pushes this when the text is to be shown and End pops it; kAfterCall spans the time from
// the call query to its answer.
constexpr std::uint16_t kAfterShown = 2;

constexpr std::uint8_t kCallResource = 0x01;
constexpr std::uint8_t kCallQuery = 0x20;
constexpr std::uint8_t kCallAnswer = 0x21;
constexpr std::uint8_t kDataResource = 0x43;
constexpr std::uint8_t kDataReset = 0x09;
constexpr std::uint8_t kTimerUser = 1;
constexpr std::uint8_t kTimerRunning = 9;
// Stored at the end of Register; menu choices and item refreshes are ignored until then.
constexpr std::uint8_t kReady = 11;
constexpr std::uint16_t kAttrText = 0x3004;

helpApplication g_app;
// Every outside effect that goes through this table can be redirected by help_ports_use; it starts
// out as the phone's own table.
const HelpPorts* g_ports = &help_ports_phone;

helpApplication* H(void* o) { return static_cast<helpApplication*>(o); }

// ---- Test view ----

std::mutex g_log_lock;
std::vector<HelpLogLine> g_log;
void (*g_log_hook)() = nullptr;

void Log(const std::string& line) {
    {
        std::lock_guard<std::mutex> lock(g_log_lock);
        // Keeps the log bounded: at 4096 lines the oldest 2048 go, and the new line makes 2049.
        if (g_log.size() >= 4096) g_log.erase(g_log.begin(), g_log.begin() + 2048);
        g_log.push_back({g_ports->now_ms(), line});
    }
    // Called after the lock is released, because a hook that reads help_log would otherwise lock
    // the same mutex twice.
    if (g_log_hook) g_log_hook();
}

// ---- The panel and the state stack ----

void Command(helpApplication* a, std::uint16_t code, OocWord b = 0) {
    // Logged whether or not a panel is open, so the log also shows commands that were not sent.
    Log("command " + std::to_string(code));
    // Only to an open panel; the record's second value carries b.
    if (a->base.handle != 0) ooc_send(a, PANELAPP_COMMAND, code, 0, b);
}

void SetState(helpApplication* a, std::uint8_t state) {
    // An unchanged state writes no line: the log shows transitions only.
    if (a->state == state) return;
    a->state = state;
    Log("state " + std::to_string(state));
}

void PanelRequest(helpApplication* a, std::uint8_t action) {
    // Giving up passes 0 as the wanted state, while opening passes HELP_STATE_PANEL, the value
    // Opened compares before it fills the panel.
    SM_PanelRequest(a, action, action == SM_REQUEST_GIVE_UP ? 0 : HELP_STATE_PANEL, &a->panel_state,
                    const_cast<PANEL_DEFINITION*>(&help_panel), 0, &a->pending_descriptor, &a->pending_argument,
                    &a->wanted);
}

void TimeoutStart(helpApplication* a) {
    g_ports->timer_start(a->timer, HELP_TIMEOUT_TICKS);
    // The Timer handler acts only on this value, so it marks the wait as active.
    a->timer_state = kTimerRunning;
    Log("timer start");
}

void TimeoutStop(helpApplication* a) {
    g_ports->timer_stop(a->timer);
    // An expiry already under way finds 0 here and is ignored by Timer.
    a->timer_state = 0;
    Log("timer stop");
}

// Frees by request kind. For a text request help_text is the copy made in TakeRequest, and
// block->text refers to the same memory, so it is freed once, through help_text. For an index
// request it refers to the table and is only cleared.
void FreeRequest(helpApplication* a) {
    void** block = a->request_kind == 1 ? reinterpret_cast<void**>(&a->text_request)
                                         : reinterpret_cast<void**>(&a->index_request);
    if (a->request_kind == 1 && a->help_text) {
        void* copy = const_cast<std::uint16_t*>(a->help_text);
        SM_FreeAndClear(&copy);
    }
    a->help_text = nullptr;
    SM_FreeAndClear(block);
}

// Gives back the duplicate taken in Route. Clearing the pointer makes a second call harmless,
// since each duplicate may be released only once.
void ReleaseRequester(helpApplication* a) {
    if (!a->requester) return;
    ooc_send0(a->requester, CL_RELEASE);
    a->requester = nullptr;
}

// ---- Menu item ----

void MenuItemText(helpApplication* a, bool on) {
    a->menu_text = TEXT_ID(on ? HELP_TXT_ITEM_ON : HELP_TXT_ITEM_OFF);
}

// Builds the message that carries the item's current text. Returns null when no memory is left,
// and both callers then skip the send. menu_text must be up to date before the call.
std::uint8_t* MenuValueMessage(const helpApplication* a) {
    auto* m = reinterpret_cast<MENU_ITEM_VALUE_REQ*>(CM_KMFMes_Alloc(sizeof(MENU_ITEM_VALUE_REQ)));
    if (!m) return nullptr;
    // Fields not set below go out as zero instead of whatever the block held.
    std::memset(m, 0, sizeof *m);
    m->id = MENU_REQ_ITEM_VALUE;
    // High byte first, the order in which MessageIn reads item numbers.
    m->item[0] = static_cast<std::uint8_t>(HELP_MENU_ITEM >> 8);
    m->item[1] = static_cast<std::uint8_t>(HELP_MENU_ITEM);
    m->slot = 2;
    m->value = ooc_ptr(a->menu_text);
    m->value_type = 1;
    return reinterpret_cast<std::uint8_t*>(m);
}

void LogMenuText(const helpApplication* a) {
    Log("menu3 " + std::to_string(a->menu_text ? *a->menu_text : 0));
}

// Brings the setting and the menu in line, at start and after a data reset. It tells the menu
// server the current choice and the item's text, then opens the application for requests.
void Register(helpApplication* a) {
    std::uint8_t value = 0;
    // An unreadable setting counts as off, whatever the read left in value.
    if (g_ports->setting_read(&value) != 0) value = 0;
    a->setting = value;
    MenuItemText(a, a->setting != 0);
    const std::uint16_t choice = a->setting != 0 ? HELP_MENU_CHOICE_ON : HELP_MENU_CHOICE_OFF;
    if (auto* m = reinterpret_cast<MENU_CURRENT_REQ*>(CM_KMFMes_Alloc(sizeof(MENU_CURRENT_REQ)))) {
        std::memset(m, 0, sizeof *m);
        m->id = MENU_REQ_CURRENT;
        m->child[0] = static_cast<std::uint8_t>(choice >> 8);
        m->child[1] = static_cast<std::uint8_t>(choice);
        m->menu[0] = static_cast<std::uint8_t>(HELP_MENU_ITEM >> 8);
        m->menu[1] = static_cast<std::uint8_t>(HELP_MENU_ITEM);
        Log("menu12 " + std::to_string(choice));
        g_ports->send_to_resource(MENU_SERVER_RESOURCE, a, reinterpret_cast<std::uint8_t*>(m));
    }
    if (std::uint8_t* m = MenuValueMessage(a)) {
        LogMenuText(a);
        g_ports->send_to_resource(MENU_SERVER_RESOURCE, a, m);
    }
    // At the first start ready is still 0, so RefreshItem returns at once; after a reset ready is
    // already set and the item's text goes out once more.
    ooc_send0(a, HELP_EV_REFRESH);
    // Route drops requests in any state but idle, so none is accepted before this point.
    SetState(a, HELP_STATE_IDLE);
    a->ready = kReady;
}

// ---- Requests ----

void Answer(helpApplication* a) {
    // When no message can be allocated the requester gets no answer, but the steps below still
    // run, so the application does not stay busy.
    if (auto* m = reinterpret_cast<HELP_RESP_MSG*>(CM_KMFMes_Alloc(sizeof(HELP_RESP_MSG)))) {
        m->transaction = 0;
        m->id = a->request_kind == 1 ? HELP_TEXT_RESP : HELP_INDEX_RESP;
        m->code = a->code;
        m->zero = 0;
        Log("answer " + std::to_string(m->id) + " " + std::to_string(a->code));
        if (a->requester) {
            ConnLayer_SendWithResource(a->requester, a, HELP_RESOURCE, reinterpret_cast<std::uint8_t*>(m));
        } else {
            // No proxy takes the message over here, so it has to be freed on the spot.
            CM_KMFMes_Free(reinterpret_cast<std::uint8_t*>(m));
        }
    }
    // Nothing more goes to the requester after the answer, so its duplicate is not kept while the
    // panel is shown.
    ReleaseRequester(a);
    // The shown text still needs the request block and the copy, so this path returns before
    // FreeRequest and leaves the freeing to End.
    if (a->code == HELP_CODE_SHOWN) {
        SM_StatePush(a->stack.stack(), kAfterShown);
        SetState(a, HELP_STATE_PANEL);
        PanelRequest(a, SM_REQUEST_OPEN_ANEW);
        return;
    }
    FreeRequest(a);
    SetState(a, HELP_STATE_IDLE);
}

// A text request's text: units from byte 4 up to a zero unit inside the
// payload; false when the payload ends first or the text is empty.
bool TextUnits(const std::uint8_t* p, std::uint32_t length, std::uint32_t* units) {
    // Demands the header and at least one unit, which also keeps short payloads away from the
    // loop.
    if (length < sizeof(HELP_TEXT_REQ_MSG) + 2) return false;
    std::uint32_t n = 0;
    // The bound at + 1 < length never reads half a unit. After the 4-byte header, the bytes 00 48
    // 00 69 00 00 give two units, with the zero found at byte 8.
    for (std::uint32_t at = sizeof(HELP_TEXT_REQ_MSG); at + 1 < length; at += 2, ++n) {
        if (p[at] == 0 && p[at + 1] == 0) {
            *units = n;
            return n > 0;
        }
    }
    return false;
}

// A missing reference, and one that yields no text in the current language, both count as empty.
bool EmptyText(const std::uint16_t* reference) {
    if (!reference) return true;
    const ucs2_char* t = text_get(reinterpret_cast<const ucs2_char*>(reference), text_current_language);
    return !t || t[0] == 0;
}

// Checks a request in a fixed order: its form, the setting, the text, the type. The first check
// that fails puts its code into a->code, and Answer then ends the request. If none fails, the call
// server is asked, and the request goes on in TakeCallAnswer.
void TakeRequest(helpApplication* a, std::uint8_t kind, const std::uint8_t* p, std::uint32_t length) {
    // Refers to the message's payload and is therefore cleared again before this function answers
    // or waits for the call server.
    a->request = p;
    a->request_kind = kind;
    HelpRequestBlock** slot = kind == 1 ? &a->text_request : &a->index_request;
    // The block may be missing when memory is short, so each use below tests it; an index request
    // then reads the table directly.
    SM_LazyAlloc(reinterpret_cast<void**>(slot), sizeof(HelpRequestBlock));
    HelpRequestBlock* block = *slot;
    a->help_text = nullptr;
    // Marks that no check has failed yet; the later steps run only while it stands.
    a->code = 0xFF;
    std::uint8_t type = 0;
    std::uint32_t units = 0;
    // Checks: a request too short for its fields is as bad as an index
    // beyond the table or an empty or unterminated text.
    if (kind == 0) {
        // The length is tested first, so the index bytes are read only if present. The bytes 00 C8
        // make index 200; HELP_INDEX_MAX itself is accepted, so the table needs one entry more
        // than that.
        if (length < sizeof(HELP_INDEX_REQ_MSG) || (p[2] << 8 | p[3]) > HELP_INDEX_MAX) {
            a->code = HELP_CODE_BAD_REQUEST;
        } else {
            type = p[4];
            if (block) *block = HelpRequestBlock{help_table[p[2] << 8 | p[3]], 1, type};
        }
    } else {
        if (!TextUnits(p, length, &units)) {
            a->code = HELP_CODE_BAD_REQUEST;
        } else {
            // The type is byte 2 in a text request but byte 4 in an index request, where the index
            // comes first.
            type = p[2];
            if (block) {
                *block = HelpRequestBlock{reinterpret_cast<const std::uint16_t*>(p + sizeof(HELP_TEXT_REQ_MSG)), 1,
                                          type};
            }
        }
    }
    if (a->code == 0xFF) {
        std::uint8_t value = 0;
        // Read afresh for each request instead of using a->setting, which is the menu's view.
        if (g_ports->setting_read(&value) != 0) {
            a->code = HELP_CODE_SETTING_UNREADABLE;
        } else if (value != 1 && type != HELP_TYPE_ALWAYS) {
            // Only the value 1 lets ordinary types through; HELP_TYPE_ALWAYS passes whatever was
            // read.
            a->code = HELP_CODE_TEXTS_OFF;
        } else if (kind == 1) {
            // One unit more than counted, for the closing zero: two units take 6 bytes.
            auto* copy = static_cast<std::uint16_t*>(os_block_alloc((units + 1) * 2));
            if (!copy) {
                a->code = HELP_CODE_NO_TEXT;
            } else {
                const std::uint8_t* text = p + sizeof(HELP_TEXT_REQ_MSG);
                // Runs up to and including units to copy the zero, which TextUnits has found
                // inside the payload. Units arrive high byte first, so 00 48 becomes 0x0048.
                for (std::uint32_t i = 0; i <= units; ++i)
                    copy[i] = static_cast<std::uint16_t>(text[2 * i] << 8 | text[2 * i + 1]);
                // Owned from here on: if the type check below refuses the request, Answer frees
                // the copy through FreeRequest.
                a->help_text = copy;
                // The block keeps the copy: the payload goes with the message.
                if (block) block->text = copy;
            }
        } else {
            // Refers to the table's text without owning it.
            a->help_text = block ? block->text : help_table[p[2] << 8 | p[3]];
            if (EmptyText(a->help_text)) a->code = HELP_CODE_NO_TEXT;
        }
        // Tested last, so an earlier verdict wins: an unknown type with the texts off is answered
        // HELP_CODE_TEXTS_OFF.
        if (a->code == 0xFF && type != HELP_TYPE_WHEN_ON && type != HELP_TYPE_ALWAYS)
            a->code = HELP_CODE_TYPE_NOT_SHOWN;
    }
    a->request = nullptr;
    if (a->code != 0xFF) {
        Answer(a);
        return;
    }
    // MessageIn passes an answer on only in the call state, and TakeCallAnswer needs kAfterCall on
    // top, so both are in place before the query leaves.
    SM_StatePush(a->stack.stack(), kAfterCall);
    SetState(a, HELP_STATE_CALL);
    std::uint8_t* q = CM_KMFMes_Alloc(2);
    if (q) {
        q[0] = 0;
        q[1] = kCallQuery;
        Log("call");
    }
    // Without a call server to ask nothing would ever answer: the text is
    // then not allowed, as by a refusal.
    if (!q || g_ports->send_to_resource(kCallResource, a, q) != 0) {
        // Takes back the continuation pushed above, since no call answer will come to pop it.
        SM_StatePop(a->stack.stack());
        a->code = HELP_CODE_CALL_REFUSED;
        Answer(a);
    }
}

void TakeCallAnswer(helpApplication* a, const std::uint8_t* p, std::uint32_t length) {
    a->call_answer = p;
    // An answer that does not meet its own continuation is dropped without touching the request.
    if (SM_StatePop(a->stack.stack()) != kAfterCall) {
        a->call_answer = nullptr;
        return;
    }
    // Only a present zero in byte 2 permits the text: {0, 0x21, 0} shows it, while {0, 0x21, 1} or
    // a two-byte answer refuses it.
    a->code = length >= 3 && p[2] == 0 ? HELP_CODE_SHOWN : HELP_CODE_CALL_REFUSED;
    a->call_answer = nullptr;
    Answer(a);
}

// ---- The shown text ----

void End(helpApplication* a, std::uint16_t command) {
    // Sent before the panel is given up, because Command reaches only an open panel. The time-out
    // is left alone here, so callers stop it first.
    Command(a, command);
    PanelRequest(a, SM_REQUEST_GIVE_UP);
    SM_StatePop(a->stack.stack());
    FreeRequest(a);
    SetState(a, HELP_STATE_IDLE);
}

// Runs the Opened handler again; the text and the show command are repeated only if SM_PanelOpened
// asks for a fill.
void Refresh(helpApplication* a) { ooc_send0(a, PANELAPP_OPENED); }

// Moves the shown text through states 1 to 9 by the panel's notifications. From state 1,
// HELP_NOTE_ALL_SHOWN leads straight to the timed state, while HELP_NOTE_STARTED leads to 2.
// HELP_NOTE_DOWN then gives 5, and HELP_NOTE_ALL_SHOWN in 5 gives 3, where no time-out runs. A
// notification without a case for the current state changes nothing.
void Notification(helpApplication* a, std::uint16_t code, OocWord b) {
    const std::uint8_t s = a->state;
    const bool showing = (s >= 1 && s <= 9);
    if (!showing) return;
    switch (code) {
        case HELP_NOTE_STARTED:
            if (s == 1) SetState(a, 2);
            else if (s == 5) SetState(a, 4);
            else {
                Command(a, HELP_CMD_STARTED);
                SetState(a, 6);
            }
            break;
        case HELP_NOTE_ALL_SHOWN:
            if (s == 1) {
                SetState(a, HELP_STATE_TIMED);
                // Entering the timed state starts the time-out here and after the line text; the
                // keys below stop it again.
                TimeoutStart(a);
            } else if (s == 5) {
                SetState(a, 3);
            } else if (s == 6) {
                // The reply is HELP_NOTE_SHOWN_TEXT, and state 7 waits for it.
                Command(a, HELP_CMD_ASK_SHOWN);
                SetState(a, 7);
            }
            break;
        case HELP_NOTE_FITS:
            if (s == 6) SetState(a, 1);
            break;
        case HELP_NOTE_SHOWN_TEXT:
            if (s == 6 || s == 7) {
                a->line_text = b;
                Command(a, HELP_CMD_LINE_TEXT, b);
                // In state 6 the line text is passed on without a change of state; only the reply
                // awaited in 7 leads to the timed state.
                SetState(a, s == 6 ? 6 : HELP_STATE_TIMED);
                if (s == 7) TimeoutStart(a);
            }
            break;
        case HELP_NOTE_UP:
        case HELP_NOTE_DOWN:
            // Keys are ignored in these states; in 7 the reply to HELP_CMD_ASK_SHOWN is still due,
            // and a key would move the state away from it.
            if (s == 7 || s == 8) break;
            // Stopped before the text moves, or the running time-out would close a text that is
            // still being read.
            if (s == HELP_STATE_TIMED) TimeoutStop(a);
            Refresh(a);
            Command(a, s == 3 || s == HELP_STATE_TIMED ? HELP_CMD_SHOW : HELP_CMD_146);
            SetState(a, 5);
            break;
        case HELP_NOTE_OTHER:
            if (s == 7 || s == 8) break;
            if (s == HELP_STATE_TIMED) TimeoutStop(a);
            Refresh(a);
            // These states go to 3 with one command; the others go to 5 with another and wait
            // there for HELP_NOTE_ALL_SHOWN or HELP_NOTE_STARTED.
            if (s == 2 || s == 4 || s == 6) {
                Command(a, HELP_CMD_148);
                SetState(a, 3);
            } else {
                Command(a, HELP_CMD_147);
                SetState(a, 5);
            }
            break;
        case HELP_NOTE_OK:
        case HELP_NOTE_BACK:
            if (s == 7 || s == 8) break;
            // End does not stop the timer, so it has to happen here.
            if (s == HELP_STATE_TIMED) TimeoutStop(a);
            End(a, HELP_CMD_DISMISSED);
            break;
        default: break;
    }
}

// ---- Setting ----

void Switch(helpApplication* a, std::uint8_t value) {
    // Choosing the value already set skips the write but still shows the note and refreshes the
    // item.
    const bool shown = value == a->setting || g_ports->setting_write(value) == 0;
    a->setting = value;
    if (shown) {
        // Static because the note gets only a pointer to the words, which then outlive this call.
        static const AttrWord kNoteOn[] = {3, attr_long(kAttrText), ooc_ptr(TEXT_ID(HELP_TXT_NOTE_ON))};
        static const AttrWord kNoteOff[] = {3, attr_long(kAttrText), ooc_ptr(TEXT_ID(HELP_TXT_NOTE_OFF))};
        Log("note " + std::to_string(value == 1 ? HELP_TXT_NOTE_ON : HELP_TXT_NOTE_OFF));
        ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&help_note_wait), ooc_ptr(value == 1 ? kNoteOn : kNoteOff), 0);
        // Comes before the refresh, since RefreshItem sends whatever menu_text holds.
        MenuItemText(a, value == 1);
        ooc_send0(a, HELP_EV_REFRESH);
    }
    // A change taken while a request is being served leaves that request
    // its state (its answer and its panel still to come).
    if (a->state == HELP_STATE_IDLE || a->state == HELP_STATE_CONSTRUCTED) SetState(a, HELP_STATE_IDLE);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    helpApplication* a = H(o);
    // Kept across the memset, which would otherwise wipe the class pointer that later event sends
    // depend on.
    const OocClass* cls = a->base.base.cls;
    std::memset(static_cast<void*>(a), 0, sizeof *a);
    a->base.base.cls = cls;
    // Follows the memset, so that what the superclass sets up is not zeroed again.
    ooc_send_super(&helpApplication_Class, o, id, a1, a2, a3);
    // Assigned after the zeroing to give the stack its proper initial members; it has room for two
    // continuations.
    a->stack = SM_StateStackN<2>{};
    g_ports->register_object(o, static_cast<std::uint16_t>(a2));
    g_ports->subscribe(o);
    a->timer = g_ports->timer_create(o);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Register(H(o));
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    helpApplication* a = H(o);
    auto* p = reinterpret_cast<std::uint8_t*>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t length = p ? kmf_payload_available(p) : 0;
    // A message without two bytes skips all handling here and goes to the superclass only.
    if (p && length >= 2) {
        ooc_send(o, HELP_EV_ROUTE, a1, a2, a3);
        const std::uint8_t resource = static_cast<std::uint8_t>(key >> 8);
        const std::uint8_t message = static_cast<std::uint8_t>(key);
        if (resource == kCallResource && message == kCallAnswer) {
            // An answer outside the call state belongs to no waiting request and is ignored.
            if (a->state == HELP_STATE_CALL) TakeCallAnswer(a, p, length);
        } else if (resource == MENU_SERVER_RESOURCE && message == 0) {
            // The length test covers bytes 2 to 4. For example, {0, 0, 0x07, 0xF4, 1} reads as
            // item 0x07F4, and any other value in the last byte is ignored.
            if (length >= 5 && a->ready == kReady && p[4] == 1) {
                const std::uint16_t item = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
                if (item == HELP_MENU_CHOICE_ON) Switch(a, 1);
                if (item == HELP_MENU_CHOICE_OFF) Switch(a, 0);
            }
        } else if (resource == MENU_SERVER_RESOURCE && message == 1) {
            if (length >= 6 && p[5] == 1) ooc_send0(o, HELP_EV_REFRESH);
        } else if (resource == MENU_SERVER_RESOURCE && message == 2) {
            ooc_send0(o, HELP_EV_NOTHING);
        } else if (resource == kDataResource && message == kDataReset) {
            ooc_send0(o, HELP_EV_RESET);
        }
    }
    // Handled messages go to the superclass as well, and last: the payload is not touched after
    // this call.
    return ooc_send_super(&helpApplication_Class, o, id, a1, a2, a3);
}

OocWord Route(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    helpApplication* a = H(o);
    const auto key = static_cast<std::uint16_t>(a3);
    if (key != (HELP_RESOURCE << 8 | HELP_INDEX_REQ) && key != (HELP_RESOURCE << 8 | HELP_TEXT_REQ)) return 0;
    // One request is served at a time. A request that arrives meanwhile gets no answer at all, and
    // the current requester stays in place.
    if (a->state != HELP_STATE_IDLE) {
        Log("drop");
        return 0;
    }
    auto* sender = reinterpret_cast<void*>(a1);
    ReleaseRequester(a);
    // The answer may go out long after this message, so the application holds a duplicate until
    // ReleaseRequester. Without a sender the request is still served, but Answer frees its
    // message.
    a->requester = sender ? reinterpret_cast<void*>(ooc_send0(sender, CL_DUPLICATE)) : nullptr;
    const std::uint32_t length = kmf_payload_available(reinterpret_cast<const std::uint8_t*>(a2));
    ooc_send(o, (key & 0xFF) == HELP_INDEX_REQ ? HELP_EV_INDEX_REQ : HELP_EV_TEXT_REQ, a2, length, 0);
    return 0;
}

OocWord Request(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    helpApplication* a = H(o);
    // Checked again because the event can also be sent to the object directly, past the checks in
    // Route.
    if (a->state != HELP_STATE_IDLE || !a1) return 0;
    TakeRequest(a, id == HELP_EV_TEXT_REQ ? 1 : 0, reinterpret_cast<const std::uint8_t*>(a1),
                static_cast<std::uint32_t>(a2));
    return 0;
}

OocWord Reset(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // Register forces the idle state, which would cut off a request being served, so a reset in
    // any other state is passed over.
    if (H(o)->state == HELP_STATE_IDLE) Register(H(o));
    return 0;
}

OocWord RefreshItem(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    helpApplication* a = H(o);
    if (a->ready != kReady) return 0;
    // The reference found here is given back with CL_RELEASE at the end, also when no message
    // could be built.
    void* server = g_ports->find_server(MENU_SERVER_RESOURCE);
    if (!server) return 0;
    a->menu_message = MenuValueMessage(a);
    if (a->menu_message) {
        LogMenuText(a);
        ConnLayer_SendWithResource(server, a, MENU_SERVER_RESOURCE, a->menu_message);
        // The message has been handed over by the send, so the pointer must not outlive it.
        a->menu_message = nullptr;
    }
    ooc_send0(server, CL_RELEASE);
    return 0;
}

OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord Timer(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    helpApplication* a = H(o);
    // A time-out that was stopped in the meantime has set the state to 0, and its late expiry ends
    // here.
    if (a->timer_state != kTimerRunning) return 0;
    TimeoutStop(a);
    End(a, HELP_CMD_TIMED_OUT);
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    helpApplication* a = H(o);
    // A panel that opens after the request was given up finds another wanted state and is not
    // filled.
    if (SM_PanelOpened(a, &a->panel_state) == SM_Next::fill && a->wanted == HELP_STATE_PANEL) {
        // The text goes first, so the show command finds it in place.
        Command(a, HELP_CMD_TEXT, ooc_ptr(a->help_text));
        Command(a, HELP_CMD_SHOW);
        a->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    }
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    Log("notified " + std::to_string(a1 & 0xFFFF));
    Notification(H(o), static_cast<std::uint16_t>(a1), a3);
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    helpApplication* a = H(o);
    // The result is not used: unlike a dialog of the common frame, this instance is static and is
    // not freed once its panel has closed.
    SM_PanelClosed(a, &a->panel_state, &a->pending_descriptor, &a->pending_argument);
    return 0;
}

// Thirteen handlers before the closing entry, the number stated in helpApplication_Class; the two
// must change together.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},      {CL_START, Start},         {CL_MESSAGE_IN, MessageIn},
    {HELP_EV_ROUTE, Route},          {HELP_EV_INDEX_REQ, Request}, {HELP_EV_TEXT_REQ, Request},
    {HELP_EV_RESET, Reset},          {HELP_EV_REFRESH, RefreshItem}, {HELP_EV_NOTHING, Nothing},
    {CM_TIMER_EXPIRY, Timer},         {PANELAPP_OPENED, Opened}, {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},       {0, nullptr},
};

// ---- The phone's environment ----

const std::uint16_t kIndications[] = {0xFFFF, kDataResource << 8 | kDataReset, 0};
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

std::uint16_t PhoneRegister(void* o, std::uint16_t number) { return CM_ComMgr_Register(o, number, HELP_RESOURCE); }
void PhoneSubscribe(void* o) { CM_ComMgr_SetSubscriptions(o, kSubscriptions); }
std::uint32_t PhoneTimerCreate(void* client) { return CM_Timer_Create(0, kTimerUser, client); }
void PhoneTimerStart(std::uint32_t handle, std::uint16_t ticks) { CM_Timer_Start(handle, ticks); }
void PhoneTimerStop(std::uint32_t handle) { CM_Timer_Stop(handle); }
std::uint8_t PhoneRead(std::uint8_t* value) { return pmm_defrec_read(&help_setting_set, 0, -1, 1, value); }
std::uint8_t PhoneWrite(std::uint8_t value) {
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(1));
    // Any result but 0 counts as a failed write in Switch.
    if (!block) return 1;
    *block = value;
    // The value travels in a block of its own, which is handed over and not freed here.
    return pmm_defrec_write(&help_setting_set, 0, -1, 1, block);
}

// The default is 1, so texts are on until the user switches them off.
constexpr std::uint8_t kSettingDefault[1] = {1};
constexpr pmm_defrec_default kSettingDefaults[1] = {{kSettingDefault, 1}};

}  // namespace

// Filled by position: the entries must keep the order of the fields in HelpPorts.
const HelpPorts help_ports_phone = {PhoneRegister,   PhoneSubscribe, CM_ComMgr_SendToResource,
                                    CM_ComMgr_FindServer, PhoneTimerCreate, PhoneTimerStart,
                                    PhoneTimerStop,  PhoneRead,      PhoneWrite,
                                    os_hw_time_ms_get};

// Null brings back the phone's table. The application looks the table up at each use, so a change
// takes effect at once, also for a timer handle made earlier.
void help_ports_use(const HelpPorts* ports) { g_ports = ports ? ports : &help_ports_phone; }
const HelpPorts& help_ports() { return *g_ports; }

const pmm_defrec_set help_setting_set = {0,     help_setting_callback, kSettingDefaults, 1, PMM_DEFREC_NO_MARKER,
                                         HELP_SETTING_GROUP, 0, HELP_APP_OBJECT, HELP_RESOURCE, 0, {0, 0}};

std::uint8_t help_setting_callback(std::uint8_t kind, pmm_defrec_request*) {
    // Only the reset kind is handled; other kinds get 1, the same value as a reset that failed.
    if (kind != PMM_DEFREC_KIND_RESET) return 1;
    return pmm_defrec_reset(&help_setting_set) == PMM_OK ? PMM_DEFREC_RESET_DONE : 1;
}

const OocClass helpApplication_Class = {&helpApplication_Class, &PanelApp_Class, kEvents, 13,
                                        sizeof(helpApplication), "helpApplication"};

// One instance for the phone's life: a second creation of its group finds
// it registered and leaves it as it is.
void helpApplication_create(std::uint16_t object) {
    // Before the first creation g_app is all zero, so the class test fails and the index is not
    // looked at.
    if (g_app.base.base.cls == &helpApplication_Class &&
        g_app.base.base.app_index != COMMMGR_NOT_REGISTERED_INDEX)
        return;
    ooc_new(&helpApplication_Class, &g_app, object, 0);
}

helpApplication* helpApplication_get() { return &g_app; }

std::vector<HelpLogLine> help_log() {
    // Returns a copy made under the lock, so the caller can walk through it while new lines are
    // added.
    std::lock_guard<std::mutex> lock(g_log_lock);
    return g_log;
}
void help_log_clear() {
    std::lock_guard<std::mutex> lock(g_log_lock);
    g_log.clear();
}
void help_log_hook_set(void (*hook)()) { g_log_hook = hook; }

// The SIM toolkit's text display delegate and the parameters of an alpha
// notification.
#include "simatk_text_deleg.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_anim.h"
#include "wgt_label.h"
#include "wgt_text.h"

namespace {

// Turns an alpha notification into a parameter record and shows it on a panel until a key or the
// timer ends the display. simatk_text_deleg_params_new fills the record through Softkeys,
// Duration, Image and Text; Start copies it and opens a panel, and Opened then sends the contents
// and starts the timer. Notified and TimerExpired both end in Report, which tells the owner once.
// The state field orders all this: Close acts differently before, during and after the opening,
// and Closed deletes the object. Text and icon blocks belong to the record until Start accepts it,
// then to the instance.
std::atomic<unsigned> g_live{0};

constexpr std::uint8_t kPanelResource = 0x0E;
constexpr std::uint16_t kMsPerTick = 5;

// Text ids of the soft keys.
constexpr std::uint16_t kTextOk = 2765, kTextYes = 2795, kTextNo = 2763, kTextBack = 2731;
constexpr std::uint16_t kTextSend = 2551, kTextCall = 2536, kTextCancel = 2550;

// ---- Parameters ----

void Key(SimatkTextDelegParams* p, std::uint8_t kind, std::uint16_t text) {
    // There is no bound check: the callers may add at most SIMATK_TEXT_KEYS items to a zeroed
    // record. The longest set, case 4 of Softkeys, adds exactly four.
    SimatkTextSoftkey& k = p->softkeys[p->softkey_count++];
    k.kind = kind;
    k.ends_display = 1;
    k.value = 0;
    k.text = text != 0 ? ooc_ptr(TEXT_ID(text)) : 0;
}

// A byte3 outside 1 to 4 adds nothing, so softkey_count stays 0 and both key widgets stay hidden.
// The NONE items carry no text and are skipped when the panel is filled.
void Softkeys(SimatkTextDelegParams* p, const SimatkAlphaNtf* a) {
    switch (a->byte3) {
        case 1:
            Key(p, SIMATK_TEXT_KEY_LEFT, kTextOk);
            Key(p, SIMATK_TEXT_KEY_NONE_4, 0);
            break;
        case 2:
            Key(p, SIMATK_TEXT_KEY_LEFT, kTextYes);
            Key(p, SIMATK_TEXT_KEY_RIGHT, kTextNo);
            Key(p, SIMATK_TEXT_KEY_NONE_4, 0);
            break;
        case 3:
            Key(p, SIMATK_TEXT_KEY_LEFT, kTextOk);
            Key(p, SIMATK_TEXT_KEY_RIGHT, kTextBack);
            Key(p, SIMATK_TEXT_KEY_NONE_4, 0);
            break;
        case 4: {
            const std::uint8_t k = a->kind;
            // Only this set depends on the command kind: 0x48 gives kTextCall on the left key,
            // 0x46, 0x47 and 0x67 give kTextSend, and any other kind falls back to kTextOk.
            const std::uint16_t left = k == 0x46 || k == 0x47 || k == 0x67 ? kTextSend : k == 0x48 ? kTextCall : kTextOk;
            Key(p, SIMATK_TEXT_KEY_LEFT, left);
            Key(p, SIMATK_TEXT_KEY_RIGHT, kTextCancel);
            Key(p, SIMATK_TEXT_KEY_NONE_4, 0);
            Key(p, SIMATK_TEXT_KEY_NONE_3, 0);
            break;
        }
        default: break;
    }
}

// Returns false only when the icon block cannot be allocated. Usage 0 leaves image_kind at the
// zeroed SIMATK_TEXT_IMAGE_NONE, which later selects the panel without a picture; a usage above 4
// takes the card's icon.
bool Image(SimatkTextDelegParams* p, const SimatkAlphaNtf* a) {
    std::uint32_t phone = 0;
    switch (a->usage) {
        case 0: return true;
        case 1: phone = SIMATK_IMAGE_USAGE_1; break;
        case 2:
        case 3: phone = SIMATK_IMAGE_USAGE_2_3; break;
        case 4: phone = SIMATK_IMAGE_USAGE_4; break;
        default: {
            auto* icon = static_cast<SimatkIconInfo*>(os_block_alloc(sizeof(SimatkIconInfo)));
            if (!icon) return false;
            *icon = a->icon;
            // Marks image as a pointer to an owned block. Both freeing paths test this flag,
            // because for a phone image the same field holds a plain id that must not be freed.
            p->card_icon = 1;
            p->image_kind = SIMATK_TEXT_IMAGE_CARD_ICON;
            p->image = ooc_ptr(icon);
            return true;
        }
    }
    p->image_kind = SIMATK_TEXT_IMAGE_PHONE;
    p->image = phone;
    return true;
}

void Duration(SimatkTextDelegParams* p, const SimatkAlphaNtf* a) {
    struct Row {
        std::uint8_t mode, restart;
        std::uint32_t ms;
    };
    // Indexed by byte6. For example, 3 gives mode 1, restart on key and 3000 ms, while 6 gives the
    // same with 60000 ms. Row 0 has no time-out.
    static constexpr Row kRows[] = {
        {0, 0, 0},
        {1, 0, SIMATK_TEXT_SHORT_MS}, {2, 0, SIMATK_TEXT_SHORT_MS}, {1, 1, SIMATK_TEXT_SHORT_MS},
        {1, 0, SIMATK_TEXT_LONG_MS},  {2, 0, SIMATK_TEXT_LONG_MS},  {1, 1, SIMATK_TEXT_LONG_MS},
    };
    // The notification brings its own time here. restart_on_key is not written, so it keeps the 0
    // of the zeroed record and keys do not prolong the display.
    if (a->byte6 == SIMATK_ALPHA_DURATION_MARK) {
        p->display_mode = 1;
        p->duration = a->duration;
        return;
    }
    // A byte6 beyond the table, such as 7, is treated as row 0: no timer is started and the
    // display lasts until a key or the owner ends it.
    const Row& r = a->byte6 < sizeof kRows / sizeof kRows[0] ? kRows[a->byte6] : kRows[0];
    p->display_mode = r.mode;
    p->restart_on_key = r.restart;
    p->duration = r.ms;
}

// A missing or empty alpha counts as success with text_present left at 0; false means only that
// memory ran out. The block has one character more than the alpha for the terminator.
bool Text(SimatkTextDelegParams* p, const SimatkAlphaNtf* a) {
    if (!a->alpha.present || a->alpha.length == 0 || !a->alpha.text) return true;
    const std::uint32_t n = a->alpha.length;
    auto* text = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!text) return false;
    // The record keeps the characters as the message carried them
    // (big-endian); stops at an embedded zero.
    ucs2_from_be(text, a->alpha.text, n);
    text[n] = 0;
    p->text_present = 1;
    p->text = text;
    return true;
}

// ---- The panel ----

constexpr std::uint16_t kLayout = 0x1C1;
constexpr std::uint16_t kImageZone = 0x01, kTextZone = 0x03, kLeftZone = 21, kRightZone = 25;
constexpr std::uint32_t kOrderBA = 0x100;  // the record's value as the second argument

#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kLeft, SIMATK_TEXT_CODE_LEFT)
NOTIFY(kBack, SIMATK_TEXT_CODE_BACK)
NOTIFY(kRight, SIMATK_TEXT_CODE_RIGHT)
NOTIFY(kEnd, SIMATK_TEXT_CODE_END)
NOTIFY(kOtherKey, SIMATK_TEXT_CODE_KEY)
#undef NOTIFY
const PanelActionWord kSetText[] = {pa_head(SIMATK_TEXT_CHILD_TEXT, TEXTWIDGET_SET_TEXT, PA_LAST | PA_TWO | PA_FROM_A),
                                    0, 0};
// A soft key's text, then the key shown.
#define SOFT_KEY(name, child)                                                                                   \
    const PanelActionWord name[] = {pa_head(child, WGT_SET_ATTRIBUTE, PA_TWO | PA_FROM_A | kOrderBA), 0, ATTR_TEXT, \
                                    pa_head(child, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO), ATTR_SHOWN, 1};
SOFT_KEY(kLeftKey, SIMATK_TEXT_CHILD_LEFT)
SOFT_KEY(kRightKey, SIMATK_TEXT_CHILD_RIGHT)
#undef SOFT_KEY
const PanelActionWord kSetImage[] = {
    pa_head(SIMATK_TEXT_CHILD_IMAGE, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | kOrderBA), 0, ATTR_ANIM_ID};

#define OTHER(c) {static_cast<std::uint16_t>((c) | UI_KEY_PRESS), UI_KIND_EVENT, kOtherKey}
// Commands sent by Opened and key events share this table. Keys act on press, except 0xE002, which
// acts on release. The '#' row is written out instead of using OTHER because it must carry
// PANEL_MAP_LAST; a row added after it needs that flag moved.
const PANEL_MAP_ENTRY kMap[] = {
    {SIMATK_TEXT_CMD_TEXT, UI_KIND_COMMAND, kSetText},
    {SIMATK_TEXT_CMD_LEFT, UI_KIND_COMMAND, kLeftKey},
    {SIMATK_TEXT_CMD_RIGHT, UI_KIND_COMMAND, kRightKey},
    {SIMATK_TEXT_CMD_IMAGE, UI_KIND_COMMAND, kSetImage},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kLeft},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kRight},
    {0xE006 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT, kEnd},
    OTHER('0'), OTHER('1'), OTHER('2'), OTHER('3'), OTHER('4'), OTHER('5'), OTHER('6'), OTHER('7'), OTHER('8'),
    OTHER('9'), OTHER('*'),
    {'#' | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kOtherKey},
    {0, 0, nullptr},
};
#undef OTHER

const ucs2_char kEmpty[] = {0};
const TEXTWIDGET_FONT kTextFont = {nullptr, 0};
// ATTR_SHOWN starts at 0, so a soft key stays hidden until kLeftKey or kRightKey gives it a text
// and sets the attribute to 1.
const AttrWord kKeyAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_SHOWN, 0)};
const AttrWord kImageAttrs[] = {3, attr_long(ATTR_ANIM_ID), 0};
const PANEL_CHILD_ENTRY kTextChildren[] = {
    textwidget_entry(SIMATK_TEXT_CHILD_TEXT, kTextZone, nullptr, 1, &kTextFont),
    {SIMATK_TEXT_CHILD_LEFT, 0, &ButtonWidget_Class.base, kLeftZone, 0, kKeyAttrs, nullptr, 0},
    {SIMATK_TEXT_CHILD_RIGHT, 0, &ButtonWidget_Class.base, kRightZone | PANEL_ZONE_LAST, 0, kKeyAttrs, nullptr, 0},
};
const PANEL_CHILD_ENTRY kImageChildren[] = {
    {SIMATK_TEXT_CHILD_IMAGE, 0, &AnimationWidget_Class.base, kImageZone, 0, kImageAttrs, nullptr, 0},
    textwidget_entry(SIMATK_TEXT_CHILD_TEXT, kTextZone, nullptr, 1, &kTextFont),
    {SIMATK_TEXT_CHILD_LEFT, 0, &ButtonWidget_Class.base, kLeftZone, 0, kKeyAttrs, nullptr, 0},
    {SIMATK_TEXT_CHILD_RIGHT, 0, &ButtonWidget_Class.base, kRightZone | PANEL_ZONE_LAST, 0, kKeyAttrs, nullptr, 0},
};

// ---- The delegate ----

simatk_text_deleg_Instance* D(void* o) { return static_cast<simatk_text_deleg_Instance*>(o); }

void Report(simatk_text_deleg_Instance* d, std::uint16_t code) {
    // One report per display: a time-out after a key (or a key after the
    // time-out) would have the owner answer the toolkit server twice.
    if (d->reported) return;
    // Set before the owner is called, so that a key or expiry arriving while the owner handles the
    // report is already ignored. The callers do not touch the instance after Report, and this
    // should stay so, since the owner may close the delegate from its handler.
    d->reported = 1;
    if (d->timer != 0) CM_Timer_Stop(d->timer);
    if (d->owner) ooc_send2(d->owner, SIMATK_TEXT_DELEG_REPORT, simatk_text_deleg_outcome(code), d->params.transaction);
}

void TimerStart(simatk_text_deleg_Instance* d) {
    if (d->timer == 0 || d->params.duration == 0) return;
    // Durations beyond the timer's 16 bits of ticks run for the longest
    // time it can hold.
    const std::uint32_t ticks = std::min<std::uint32_t>(d->params.duration / kMsPerTick, 0xFFFF);
    CM_Timer_Start(d->timer, static_cast<std::uint16_t>(ticks));
}

// Here a2 is the object number and a3 the owner, as simatk_text_deleg_create passes them. The
// fields are cleared so that Finalize also works on an object that was never started.
OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    simatk_text_deleg_Instance* d = D(o);
    // The mark that simatk_text_deleg_create tests afterwards: if registration leaves it in place,
    // the new object is deleted again.
    d->base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_send_super(&simatk_text_deleg_Class, o, id, a1, a2, a3);
    d->owner = ooc_as<void>(a3);
    std::memset(&d->params, 0, sizeof d->params);
    d->panel = PANEL_DEFINITION{nullptr, nullptr, 0};
    d->timer = 0;
    d->state = SIMATK_TEXT_IDLE;
    d->reported = 0;
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    CM_ComMgr_SetReady(o);
    g_live.fetch_add(1);
    return ooc_ptr(o);
}

// Releases what the instance took over at Start, then lets the base class finish. The pointers are
// cleared after freeing so that nothing behind this point can free them twice.
OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    simatk_text_deleg_Instance* d = D(o);
    if (d->timer != 0) CM_Timer_DeleteAll(o);
    d->timer = 0;
    if (d->params.text) os_block_dealloc(d->params.text);
    d->params.text = nullptr;
    if (d->params.card_icon && d->params.image) os_block_dealloc(ooc_as<void>(d->params.image));
    d->params.image = 0;
    g_live.fetch_sub(1);
    return ooc_send_super(&simatk_text_deleg_Class, o, id, a1, a2, a3);
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The resource number sits in bits 8 to 15 of a3, so 0x0E00 yields 0x0E. Only those messages
    // go on to the base class; any other ends here and has to be freed, or its block would leak.
    if ((a3 >> 8 & 0xFF) == kPanelResource) return ooc_send_super(&simatk_text_deleg_Class, o, id, a1, a2, a3);
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    return 0;
}

// Returns 1 when the record was taken over and 0 when it was refused, either for a null pointer or
// because the delegate was already started. After a 0 the caller still owns the text and the icon.
OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    simatk_text_deleg_Instance* d = D(o);
    const auto* p = ooc_as<const SimatkTextDelegParams>(a1);
    if (!HOST_CHECK(p != nullptr) || d->state != SIMATK_TEXT_IDLE) return 0;
    // A shallow copy: the caller's record and the instance now point to the same text and icon
    // blocks. After a successful start the caller may free only the record's own block;
    // simatk_text_deleg_params_free would free the shared blocks, and Finalize would free them
    // again.
    d->params = *p;
    // Opened and Notified loop up to this count over a four-item array, so a larger count from the
    // owner would make them read past it.
    d->params.softkey_count = std::min<std::uint8_t>(d->params.softkey_count, SIMATK_TEXT_KEYS);
    d->panel = d->params.image_kind != SIMATK_TEXT_IMAGE_NONE ? simatk_text_deleg_image_panel
                                                              : simatk_text_deleg_text_panel;
    // Set before the open request, because Opened does nothing unless it finds this state or
    // SIMATK_TEXT_CLOSE_WAIT.
    d->state = SIMATK_TEXT_OPENING;
    ooc_send(o, PANELAPP_OPEN, ooc_ptr(&d->panel), 1, 0);
    return 1;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    simatk_text_deleg_Instance* d = D(o);
    // The owner closed the delegate while the panel was still opening. Close could only note that;
    // the real close request is sent now, and no contents are filled in.
    if (d->state == SIMATK_TEXT_CLOSE_WAIT) {
        d->state = SIMATK_TEXT_CLOSING;
        ooc_send0(o, PANELAPP_CLOSE);
        return 0;
    }
    if (d->state != SIMATK_TEXT_OPENING) return 0;
    d->state = SIMATK_TEXT_SHOWN;
    const SimatkTextDelegParams& p = d->params;
    ooc_send(o, PANELAPP_COMMAND, SIMATK_TEXT_CMD_TEXT, p.text_present ? ooc_ptr(p.text) : ooc_ptr(kEmpty), 0);
    for (unsigned i = 0; i < p.softkey_count; ++i) {
        const SimatkTextSoftkey& k = p.softkeys[i];
        if (k.kind == SIMATK_TEXT_KEY_LEFT) ooc_send(o, PANELAPP_COMMAND, SIMATK_TEXT_CMD_LEFT, k.text, 0);
        else if (k.kind == SIMATK_TEXT_KEY_RIGHT) ooc_send(o, PANELAPP_COMMAND, SIMATK_TEXT_CMD_RIGHT, k.text, 0);
    }
    // The card's icon comes without its pixels: its zone stays empty.
    if (p.image_kind == SIMATK_TEXT_IMAGE_PHONE) ooc_send(o, PANELAPP_COMMAND, SIMATK_TEXT_CMD_IMAGE, p.image, 0);
    if (p.duration != 0) {
        // The timer is created only now, so the display time counts from the opened panel and not
        // from Start. Without a duration the timer stays 0, which TimerStart and TimerExpired take
        // as none.
        d->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 0, o);
        TimerStart(d);
    }
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&simatk_text_deleg_Class, o, id, a1, a2, a3);
    simatk_text_deleg_Instance* d = D(o);
    // Keys count only while the panel is shown and before the report. Later ones, for instance
    // while the panel closes, are dropped.
    if (d->state != SIMATK_TEXT_SHOWN || d->reported) return 0;
    const auto code = static_cast<std::uint16_t>(a1);
    const SimatkTextDelegParams& p = d->params;
    auto restart = [&] {
        if (p.duration != 0 && p.restart_on_key) TimerStart(d);
    };
    switch (code) {
        case SIMATK_TEXT_CODE_LEFT:
        case SIMATK_TEXT_CODE_RIGHT: {
            const std::uint8_t kind = code == SIMATK_TEXT_CODE_LEFT ? SIMATK_TEXT_KEY_LEFT : SIMATK_TEXT_KEY_RIGHT;
            // The first item of the pressed side decides. If the set has none, as for the right
            // key with byte3 equal to 1, the press is ignored. Items made by Key have ends_display
            // 1 and therefore report.
            for (unsigned i = 0; i < p.softkey_count; ++i) {
                if (p.softkeys[i].kind != kind) continue;
                if (p.softkeys[i].ends_display) Report(d, code);
                else restart();
                break;
            }
            break;
        }
        case SIMATK_TEXT_CODE_BACK:
        case SIMATK_TEXT_CODE_END: Report(d, code); break;
        case SIMATK_TEXT_CODE_KEY: restart(); break;
        default: break;
    }
    return 0;
}

OocWord TimerExpired(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    simatk_text_deleg_Instance* d = D(o);
    // An expiry counts only if it names the current timer. Close sets the timer to 0, so one that
    // arrives after it is ignored here; one that arrives after a key was reported is stopped
    // inside Report.
    if (d->timer == 0 || static_cast<std::uint32_t>(a1) != d->timer || d->state != SIMATK_TEXT_SHOWN) return 0;
    Report(d, SIMATK_TEXT_CODE_TIMEOUT);
    return 0;
}

// What happens depends on how far the panel has come: it is deleted at once, closed after opening,
// or closed now. A repeated close in SIMATK_TEXT_CLOSE_WAIT or SIMATK_TEXT_CLOSING changes
// nothing. The instance must not be used after the delete in the idle case.
OocWord Close(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    simatk_text_deleg_Instance* d = D(o);
    CM_Timer_DeleteAll(o);
    d->timer = 0;
    switch (d->state) {
        case SIMATK_TEXT_IDLE:
            // Never started: no panel will report.
            ooc_send0(o, OOC_DELETE);
            break;
        case SIMATK_TEXT_OPENING: d->state = SIMATK_TEXT_CLOSE_WAIT; break;
        case SIMATK_TEXT_SHOWN:
            d->state = SIMATK_TEXT_CLOSING;
            ooc_send0(o, PANELAPP_CLOSE);
            break;
        default: break;
    }
    return 0;
}

// The normal end of a started delegate, whatever its state. The owner gets no message from here,
// so it must not use its pointer once the panel has closed.
OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    ooc_send0(o, OOC_DELETE);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},          {OOC_FINALIZE, Finalize},        {CL_MESSAGE_IN, MessageIn},
    {SIMATK_TEXT_DELEG_START, Start},    {PANELAPP_OPENED, Opened},       {PANELAPP_NOTIFIED, Notified},
    {CM_TIMER_EXPIRY, TimerExpired},    {SIMATK_TEXT_DELEG_CLOSE, Close}, {PANELAPP_CLOSED, Closed},
    {0, nullptr},
};

}  // namespace

const PANEL_DEFINITION simatk_text_deleg_image_panel = {kImageChildren, kMap, kLayout};
// Both variants share kMap, so the image command is mapped here too although there is no image
// widget. Opened sends it only for a phone image, and Start then has chosen the other variant.
const PANEL_DEFINITION simatk_text_deleg_text_panel = {kTextChildren, kMap, kLayout};

// The 9 is the number of rows in kEvents without the closing zero row; a new handler needs this
// count raised as well.
const OocClass simatk_text_deleg_Class = {&simatk_text_deleg_Class, &PanelApp_Class, kEvents, 9,
                                          sizeof(simatk_text_deleg_Instance), "simatk_text_deleg_Instance"};

SimatkTextDelegParams* simatk_text_deleg_params_new(const SimatkAlphaNtf* alpha) {
    if (!HOST_CHECK(alpha != nullptr)) return nullptr;
    auto* p = static_cast<SimatkTextDelegParams*>(os_block_alloc(sizeof(SimatkTextDelegParams)));
    if (!p) return nullptr;
    // The helpers below rely on the zeroes: they leave fields unwritten when a part is absent, and
    // softkey_count has to start at 0.
    std::memset(p, 0, sizeof *p);
    p->transaction = alpha->transaction;
    p->mode = alpha->byte4 == 1 ? 2 : 1;
    Softkeys(p, alpha);
    Duration(p, alpha);
    // If the icon was copied but the text block could not be had, the free function releases the
    // icon too. It copes with a half-filled record because unset pointers are still 0.
    if (!Image(p, alpha) || !Text(p, alpha)) {
        simatk_text_deleg_params_free(p);
        return nullptr;
    }
    return p;
}

void simatk_text_deleg_params_free(SimatkTextDelegParams* params) {
    if (!params) return;
    if (params->text) os_block_dealloc(params->text);
    if (params->card_icon && params->image) os_block_dealloc(ooc_as<void>(params->image));
    os_block_dealloc(params);
}

simatk_text_deleg_Instance* simatk_text_deleg_create(std::uint16_t object, void* owner) {
    auto* d = static_cast<simatk_text_deleg_Instance*>(ooc_new(&simatk_text_deleg_Class, nullptr, object, ooc_ptr(owner)));
    if (d && d->base.base.app_index == COMMMGR_NOT_REGISTERED_INDEX) {
        // Not registered: it could hear no panel server.
        ooc_send0(d, OOC_DELETE);
        return nullptr;
    }
    return d;
}

// The outcome numbers differ from the panel's codes: back is code 2 but outcome 4, right is code 3
// but outcome 2, and the time-out is code 0 but outcome 5. Pass codes through here instead of
// using them directly.
std::uint8_t simatk_text_deleg_outcome(std::uint16_t code) {
    switch (code) {
        case SIMATK_TEXT_CODE_TIMEOUT: return SIMATK_TEXT_OUTCOME_TIMEOUT;
        case SIMATK_TEXT_CODE_LEFT: return SIMATK_TEXT_OUTCOME_LEFT;
        case SIMATK_TEXT_CODE_BACK: return SIMATK_TEXT_OUTCOME_BACK;
        case SIMATK_TEXT_CODE_RIGHT: return SIMATK_TEXT_OUTCOME_RIGHT;
        case SIMATK_TEXT_CODE_END: return SIMATK_TEXT_OUTCOME_END;
        default: return SIMATK_TEXT_OUTCOME_OTHER;
    }
}

unsigned simatk_text_deleg_live() { return g_live.load(); }

/*
 * Shared plumbing for the WIM screens: a wait panel built from constant tables, notes, the
 * indicator, text conversion, and the making and releasing of messages and records. The screen
 * helpers hold no flow state and only send object messages to the application passed in, so the
 * caller decides when a panel may open or be filled. Requests are allocated and cleared by
 * wim_msg_new, filled in by the caller and handed over through wimui_send. The release helpers
 * that take a holder also null it, so a second call on the same holder finds nothing to free.
 */
#include "wimui_common.h"

#include <cstring>

#include "cm_commgr.h"
#include "cryptolib.h"
#include "note_panels.h"
#include "panel.h"
#include "rz_browser_application.h"
#include "rz_browser_menuif.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_label.h"
#include "wim_msg.h"
#include "indicators.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "panel_app.h"
#include "rz_reader.h"
#include "wim_pemba.h"

namespace {

constexpr std::uint16_t kWimIndicatorId = 46;
// The second block of the indicator: a text attribute record.
const OocWord kIndicatorSecond[] = {3, 0x30180002, 0x80000032};

// ---- The wait panel ----
constexpr std::uint16_t kWaitLayout = 0x1C1;
constexpr std::uint16_t kWaitText = 3;
constexpr std::uint16_t kKeyEnd = 0xE002;
constexpr std::uint16_t kWaitTextCommand = 282;
const PanelActionWord kSetText[] = {pa_head(kWaitText, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_A | 0x100), 0,
                                    ATTR_TEXT};
const PanelActionWord kEnded[] = {pa_head(PA_NOTIFY, WIMUI_WAIT_ENDED, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kWaitMap[] = {
    {kWaitTextCommand, UI_KIND_COMMAND, kSetText},
    {kKeyEnd | UI_KEY_PRESS, UI_KIND_EVENT | PANEL_MAP_LAST, kEnded},
    {0, 0, nullptr},
};
const ucs2_char kNoText[] = {0};
const AttrWord kWaitTextAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kNoText)};
const PANEL_CHILD_ENTRY kWaitChildren[] = {
    {kWaitText, 0, &LabelWidget_Class.base, 0x03 | PANEL_ZONE_LAST, 0, kWaitTextAttrs, nullptr, 0},
};

// Note texts: the note service reads the record once the note opens, so
// each note gets a slot of its own until it has long gone.
text_param g_noteTexts[8];
// Counts on without a reset; the remainder by 8 picks the slot, so the ninth note (counter 8)
// reuses slot 0. When the counter wraps to 0 the slots still follow in turn, because 8 divides its
// range.
unsigned g_nextNote = 0;

}  // namespace

const PANEL_DEFINITION wimui_wait_panel = {kWaitChildren, kWaitMap, kWaitLayout};

void wimui_wait_open(void* app) { ooc_send(app, PANELAPP_OPEN, ooc_ptr(&wimui_wait_panel), 1, 0); }

void wimui_wait_fill(void* app, std::uint16_t textId) {
    ooc_send(app, PANELAPP_COMMAND, kWaitTextCommand, ooc_ptr(TEXT_ID(textId)), 0);
    ooc_send(app, PANELAPP_COMMAND, 301, 0x80000065, 0);
    ooc_send(app, PANELAPP_COMMAND, 257, 0, 0);
    ooc_send(app, PANELAPP_COMMAND, 304, 0, 0);
}

void wimui_note(void* app, bool error, std::uint16_t textId) {
    text_param& slot = g_noteTexts[g_nextNote++ % (sizeof g_noteTexts / sizeof g_noteTexts[0])];
    slot = text_param_make(TEXT_ID(textId));
    ooc_send(app, PANELAPP_NOTE_1, ooc_ptr(error ? &NOTE_WARNING : &NOTE_NOTICE), ooc_ptr(&slot), 0);
}

void wimui_close_browser_menu() {
    RZ_Browser_Application* browser = RZ_Browser_Application_Get();
    if (browser && browser->menu.cls) ooc_send0(&browser->menu, MENUIF_CLOSE);
}

// A null payload is dropped, so the result of a failed wim_msg_new can be passed straight in.
void wimui_send(void* sender, std::uint8_t* payload) {
    if (payload) CM_ComMgr_SendToResource(WIM_RESOURCE, sender, payload);
}

// The count returned includes the NUL: a two-byte character followed by a one-byte one writes 3
// bytes and returns 4. A null text writes the NUL alone and returns 1. Nothing checks the room in
// the output.
std::uint32_t wimui_ucs2_to_utf8(std::uint32_t count, const RZ_Ucs2* text, std::uint8_t* out) {
    std::uint32_t written = 0;
    for (std::uint32_t i = 0; text && i < count; ++i) written += RZ_Ucs2_ToUtf8(text[i], out + written);
    out[written] = 0;
    return written + 1;
}

// Each pass moves on by at least one byte and stores at most one character, so the output cannot
// outgrow the byte count. The bytes 41 FF 42 give two characters, the middle byte being skipped.
// Null input gives an empty string.
void wimui_utf8_to_ucs2(std::uint32_t count, const std::uint8_t* bytes, RZ_Ucs2* out) {
    std::uint32_t n = 0;
    if (bytes) {
        RZ_Reader reader;
        RZ_Reader_Init(&reader, bytes, count, RZ_READER_CHARSET_UTF8);
        std::uint32_t pos = 0;
        while (pos < count) {
            // Lead bytes from 0xF0 up start no sequence of ours; a byte that
            // starts no valid sequence is skipped.
            RZ_Ucs2 c = 0;
            // Peeking leaves the advance to this loop, which is why both branches set the reader's
            // position from pos.
            std::uint32_t length = bytes[pos] >= 0xF0 ? 0 : RZ_Reader_PeekUtf8(&reader, &c);
            if (length == 0) {
                ++pos;
                RZ_Reader_SetPosition(&reader, pos);
                continue;
            }
            out[n++] = c;
            pos += length;
            RZ_Reader_SetPosition(&reader, pos);
        }
    }
    out[n] = 0;
}

void wimui_indicator_on(void* app, int kind) {
    const PANEL_CHILD_ENTRY* descriptor = indicator_descriptor(kWimIndicatorId);
    if (kind == 1) {
        ooc_send(app, PANELAPP_INDICATOR_1, ooc_ptr(descriptor), 0, 0);
    } else if (kind == 2) {
        ooc_send(app, PANELAPP_INDICATOR_1, ooc_ptr(descriptor), ooc_ptr(kIndicatorSecond), 0);
    }
}

void wimui_indicator_off(void* app) {
    ooc_send(app, PANELAPP_INDICATOR_3, ooc_ptr(indicator_descriptor(kWimIndicatorId)), 0, 0);
}

void wimui_cert_fingerprint(const std::uint8_t* data, std::uint32_t length, std::uint8_t* out) {
    std::uint16_t outLength = 0;
    cryptolib_hash(CRYPTOLIB_SHA1, data, length, out, &outLength);
}

void* wimui_calloc(std::uint32_t size) { return wim_pemba_calloc(size); }

void wimui_free_ptr(void* holder) { wim_pemba_free_clear(holder); }

void wimui_free_node_list(WimListNode** holder) {
    if (!holder) return;
    wim_pemba_free_node_list(*holder);
    *holder = nullptr;
}

void wimui_free_text_list(WimuiTextEntry** holder) {
    if (!holder || !*holder) return;
    for (WimuiTextEntry* e = *holder;; ++e) {
        // Decided before the text is released. A null text with a nonzero value is an ordinary
        // entry: in {A,0}, {null,5}, {null,0} only the third ends the walk.
        bool last = !e->text && e->value == 0;
        wim_pemba_free(e->text);
        if (last) break;
    }
    wim_pemba_free(*holder);
    *holder = nullptr;
}

std::uint8_t* wim_msg_new(std::uint8_t id, std::uint32_t length) {
    std::uint8_t* payload = CM_KMFMes_Alloc(length);
    if (!payload) return nullptr;
    std::memset(payload, 0, length);
    // A one-byte message has no room for the id, so it stays all zero.
    if (length > 1) payload[1] = id;
    return payload;
}

WimData* wim_data_new() { return static_cast<WimData*>(wim_pemba_calloc(sizeof(WimData))); }

void wim_data_free(WimData* record) {
    if (!record) return;
    // The bytes go first, since the record holds their address and length. Only the counted length
    // is wiped, so it must cover whatever is secret.
    wim_pemba_wipe_free(record->data, record->length);
    wim_pemba_wipe_free(record, sizeof(WimData));
}

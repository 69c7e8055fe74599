// screen_saverApplication: the count of the time-out, the clock panel and
// its time, the settings record, the menu items and the settings dialogs
// (notes, the time editor, the file selection and the image delegate).
//
// Each event runs one numbered step; the shared sub-flows keep where they
// continue on a return-point stack of three.
#include "screen_saver_app.h"

#include <cstdio>
#include <cstring>

#include "SettingsRecordSets.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "fs.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "os_mem.h"
#include "pmm.h"
#include "pmm_defrec.h"
#include "text.h"
#include "time_text.h"

namespace {

using A = screen_saverApplication;

// The single instance sits in static storage. Handlers get it as void* and Of casts it back, so
// the class entry must keep sizeof(A) as its size.
A g_app;
bool g_made = false;
// Kept outside the object: RestoredEv sets it in a state where no reload can start, and the next
// DisplayCheck clears it and answers 7.
bool g_restore_pending = false;
// ItemText passes the addresses of these buffers to the menu server, so they need static storage;
// a local buffer would be gone while its pointer is still held.
ucs2_char g_image_name[SCRSAVER_NAME_UNITS];
ucs2_char g_user_text[SCRSAVER_USER_UNITS];
ucs2_char g_clock_text[SCRSAVER_CLOCK_UNITS];
ucs2_char g_item_text[2][SCRSAVER_ITEM_UNITS];

const ScrsaverStorePorts* g_store = &scrsaver_store_phone;

A* Of(void* o) { return static_cast<A*>(o); }

constexpr std::uint8_t kNetworkResource = 0x0A, kTimeResource = 0x19, kMenuResource = 0x18;
// The kind of a file is the upper half of its type word: type 0x00020003 masked with 0xFFFF0000
// gives 0x20000 and counts as an image.
constexpr std::uint32_t kImageKind = 0x20000;

void Trace(const char* what) { std::fprintf(stderr, "SCRSAVER : %s\n", what); }

std::uint8_t Hi(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }
std::uint8_t Lo(std::uint16_t v) { return static_cast<std::uint8_t>(v); }

void Send(std::uint8_t resource, A* a, std::initializer_list<std::uint8_t> bytes) {
    if (CM_ComMgr_SendBytesToResource(resource, a, bytes) != 0) Trace("request not sent");
}

// ---- Return points ----

void Push(A* a, std::uint16_t id) {
    // A push on a full stack is dropped without a sign. The deepest menu paths use all three
    // places, for example 15, 22, 28 while the range note is up, so a new nested flow needs a
    // larger capacity in Construct.
    if (a->stack.depth < a->stack.capacity) a->stack.ids[a->stack.depth++] = id;
}
// An empty stack yields 0. No flow uses 0 as a return point, so the switches on Pop fall to their
// default and the flow simply ends there.
std::uint16_t Pop(A* a) { return a->stack.depth ? a->stack.ids[--a->stack.depth] : 0; }
// The entry is removed even when it does not match, so a failed test also changes the stack.
bool PopIs(A* a, std::uint16_t id) { return Pop(a) == id; }

// ---- Timer ----

void Stop(A* a) {
    if (a->timer) CM_Timer_Stop(a->timer);
    // Clearing the owner makes TimerEv ignore an expiry that was already on its way when the timer
    // was stopped.
    a->timer_owner = 0;
}
void StartTimer(A* a, std::uint16_t ticks, std::uint8_t owner) {
    a->timer_owner = owner;
    if (a->timer) CM_Timer_Start(a->timer, ticks);
}

// ---- Panels ----

void RequestPanel(A* a, std::uint8_t action, std::uint8_t owner, const PANEL_DEFINITION* d, OocWord parameter) {
    SM_PanelRequest(a, action, owner, &a->panel_state, const_cast<PANEL_DEFINITION*>(d), parameter,
                    &a->pending_descriptor, &a->pending_parameter, &a->panel_owner);
}
void ClosePanel(A* a) { RequestPanel(a, SM_REQUEST_GIVE_UP, 0, nullptr, 0); }

// ---- Menu requests ----

void ItemText(A* a, std::uint16_t item, std::uint8_t slot, const ucs2_char* text) {
    // The message block comes from the message heap and goes out with the send, so it is not
    // released here. Without memory the item keeps its former text.
    std::uint8_t* m = CM_KMFMes_Alloc(sizeof(MENU_ITEM_VALUE_REQ));
    if (!m) return;
    std::memset(m, 0, sizeof(MENU_ITEM_VALUE_REQ));
    auto* r = reinterpret_cast<MENU_ITEM_VALUE_REQ*>(m);
    r->id = MENU_REQ_ITEM_VALUE;
    r->item[0] = Hi(item);
    r->item[1] = Lo(item);
    r->slot = slot;
    // Just the address travels in the request, not the characters. The text must stay valid after
    // this call, which the global buffers and the text ids do.
    r->value = ooc_ptr(text);
    r->value_type = 1;
    if (CM_ComMgr_SendToResource(kMenuResource, a, m) != 0) Trace("no menu server");
}
void CurrentItem(A* a, std::uint16_t item, std::uint16_t menu) {
    Send(kMenuResource, a, {0, MENU_REQ_CURRENT, Hi(item), Lo(item), Hi(menu), Lo(menu), 0, 0});
}

// ---- Storage ----

std::uint8_t PhoneRead(std::uint16_t record, void* buffer, std::uint32_t length) {
    return pmm_defrec_read(scrsaver_settings_set(), SCRSAVER_SETTINGS_ITEM | record, -1,
                           static_cast<std::int32_t>(length), buffer);
}
std::uint8_t PhoneWrite(std::uint16_t record, const void* data, std::uint32_t length) {
    // Callers pass a buffer on their stack, so the write gets a heap copy of its own, which is not
    // released here. An allocation failure returns 1, which WriteSettings reports like any other
    // non-zero result.
    void* copy = os_block_alloc(length);
    if (!copy) return 1;
    std::memcpy(copy, data, length);
    return pmm_defrec_write(scrsaver_settings_set(), SCRSAVER_SETTINGS_ITEM | record, -1,
                            static_cast<std::int32_t>(length), copy);
}
bool PhoneFileEntry(std::uint32_t file, std::uint32_t* type, ucs2_char* name, unsigned units) {
    void* block = nullptr;
    std::uint32_t size = 0;
    if (fs_record_read(file, FS_RECORD_ENTRY, &block, &size) != FS_OK || !block) return false;
    // The type lies behind the name, so a block long enough for the type also holds the whole name
    // area read below. A shorter block leaves both outputs untouched.
    bool ok = size >= offsetof(fs_entry, type) + sizeof(std::uint32_t);
    if (ok) {
        const auto* e = static_cast<const fs_entry*>(block);
        *type = e->type;
        if (name && units) {
            unsigned n = 0;
            const auto* chars = reinterpret_cast<const ucs2_char*>(block);
            const unsigned limit = static_cast<unsigned>(offsetof(fs_entry, type) / sizeof(ucs2_char));
            // A name that fills its area has no terminator, hence the limit at the offset of the
            // type. One unit of the output stays reserved for the closing zero.
            while (n + 1 < units && n < limit && chars[n]) {
                name[n] = chars[n];
                ++n;
            }
            name[n] = 0;
        }
    }
    os_block_dealloc(block);
    return ok;
}

// ---- Settings ----

void Digits(ucs2_char* out, std::uint16_t value) {
    // Splits seconds into MM:SS digits. 754 gives 1, then 12 % 10 = 2, then 75 % 6 = 3, then 4,
    // shown as 12:34. Minutes from 100 upwards lose their hundreds digit. The output needs six
    // units.
    const std::uint8_t d[4] = {static_cast<std::uint8_t>(value / 600 % 10), static_cast<std::uint8_t>(value / 60 % 10),
                               static_cast<std::uint8_t>(value / 10 % 6), static_cast<std::uint8_t>(value % 10)};
    out[0] = text_digit_char(d[0], text_current_language);
    out[1] = text_digit_char(d[1], text_current_language);
    out[2] = ':';
    out[3] = text_digit_char(d[2], text_current_language);
    out[4] = text_digit_char(d[3], text_current_language);
    out[5] = 0;
}

// Runs and ticks of the time-out; `restoring` after a restore of the
// defaults, `chosen` after a new choice.
void RunsAndTicks(A* a, bool restoring, bool chosen) {
    // Chooses which of the two time-outs counts. The low 12 bits of a code are its seconds, the
    // top 4 bits name the choice. The second time-out wins when both are on, and kind 4 marks the
    // first one, which ends in the clock.
    std::uint16_t seconds = 0;
    std::uint8_t kind = 0;
    if (a->active && !a->second_on) {
        seconds = a->code & 0xFFF;
        kind = 4;
    } else if (a->second_on && !a->active) {
        seconds = a->second_code & 0xFFF;
        kind = a->second_kind;
    } else if (a->second_on && a->active) {
        seconds = a->second_code & 0xFFF;
        kind = a->second_kind;
        // After a restore the shorter time wins: with 120 seconds in code and 300 in second_code,
        // the count takes 120 and kind 4.
        if (restoring && (a->code & 0xFFF) < seconds) {
            seconds = a->code & 0xFFF;
            kind = 4;
        }
    } else {
        // With neither time-out there is nothing to count. Kind 0 makes DisplayCheck answer 2, so
        // these ticks do not reach the timer by way of StartCount.
        a->runs = 0;
        a->run_ticks = chosen ? 0xFFFF : 0;
        a->expiry_kind = 0;
        return;
    }
    scrsaver_runs_of(seconds, &a->runs, &a->run_ticks);
    a->expiry_kind = kind;
}

// The stored active byte is not taken over; ReadSettings sets the member itself.
void Fields(A* a, const ScrsaverSettings& s) {
    a->image_file = s.image;
    a->on = s.on;
    a->second_on = s.second_on;
    a->second_code = s.second_code;
    a->second_value = s.second_value;
    a->second_seconds = s.second_seconds;
    a->second_kind = s.second_kind;
    a->code = s.code;
    a->user_seconds = s.user_seconds;
}
ScrsaverSettings Record(const A* a, std::uint8_t active) {
    return ScrsaverSettings{a->image_file,   a->on,          a->second_on, a->second_code, a->second_value,
                            a->second_seconds, a->second_kind, active,       a->code,        a->user_seconds};
}

// `active` is a parameter because the byte in the record may differ from the member, as in
// RestoreDefaults.
void WriteSettings(A* a, std::uint8_t active) {
    ScrsaverSettings s = Record(a, active);
    std::uint8_t b[SCRSAVER_RECORD_SIZE];
    scrsaver_record_encode(&s, b);
    // The encoder derives the seconds fields from a user-defined code inside s. Copying them back
    // keeps the object equal to what was written.
    a->code = s.code;
    a->user_seconds = s.user_seconds;
    a->second_seconds = s.second_seconds;
    if (g_store->write(0, b, sizeof b) != 0) Trace("settings not written");
}

// The default image of record 1 becomes the image, and record 0 is written
// with it.
void DefaultImage(A* a) {
    std::uint8_t b[4] = {};
    // Record 1 holds the file number, high byte first: 00 01 02 03 is 0x00010203. If the read
    // fails the image becomes 0, which means none.
    a->image_file = g_store->read(1, b, sizeof b) == 0
                        ? static_cast<std::uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]
                        : 0;
    WriteSettings(a, a->active);
}

void ImageName(A* a) {
    // The name is emptied first, so each early return, and a file that is not an image, leaves no
    // old name behind for ImageItems.
    g_image_name[0] = 0;
    if (a->image_file == 0) return;
    std::uint32_t type = 0;
    ucs2_char name[SCRSAVER_NAME_UNITS];
    if (!g_store->file_entry(a->image_file, &type, name, SCRSAVER_NAME_UNITS)) {
        // The file is gone, so the default replaces it. The name is not looked up a second time
        // here, which rules out a loop when the default is missing too; the next ReadSettings
        // tries it.
        DefaultImage(a);
        return;
    }
    if ((type & 0xFFFF0000u) == kImageKind) std::memcpy(g_image_name, name, sizeof g_image_name);
}

void ReadSettings(A* a) {
    std::uint8_t b[SCRSAVER_RECORD_SIZE];
    ScrsaverSettings s{};
    if (g_store->read(0, b, sizeof b) == 0 && scrsaver_record_decode(b, sizeof b, &s)) {
        Fields(a, s);
        // Must come before DefaultImage, which writes the record with the active member. Any
        // record that decodes makes the first time-out active, whatever byte was stored.
        a->active = 1;
        if (a->image_file == 0) DefaultImage(a);
        ImageName(a);
    } else {
        a->on = 0;
        a->second_on = 0;
        a->active = 0;
        // Without a readable record both time-outs are off, so RunsAndTicks sets kind 0 and
        // nothing counts. A code of 10 has choice 0, which TimeoutItems shows as the user-defined
        // item.
        a->code = 10;
        a->second_code = 10;
        a->second_value = 0;
        a->second_seconds = 0;
        a->user_seconds = 0;
        a->image_file = 0;
        g_image_name[0] = 0;
    }
    RunsAndTicks(a, false, false);
    // Zero means that no user time was set yet. The menu then shows 05:00, although user_seconds
    // itself stays 0.
    if (a->user_seconds == 0) {
        const ucs2_char five[] = {'0', '5', ':', '0', '0', 0};
        std::memcpy(g_user_text, five, sizeof five);
    } else {
        Digits(g_user_text, a->user_seconds);
    }
}

// Resets the values in memory and writes them, but moves no state and refreshes no menu text. The
// flow in progress goes on, and the new ticks apply from the next StartTimer.
void RestoreDefaults(A* a) {
    a->on = 1;
    a->image_file = 0;
    std::uint8_t b[4] = {};
    if (g_store->read(1, b, sizeof b) == 0)
        a->image_file = static_cast<std::uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
    a->second_on = 0;
    a->second_code = SCRSAVER_CODE_2MIN;
    a->second_kind = 3;
    a->second_value = 0;
    a->second_seconds = 300;
    a->code = SCRSAVER_CODE_2MIN;
    a->user_seconds = 300;
    // The record gets 0 as its active byte while the member becomes 1 just after; the next
    // ReadSettings sets 1 again from any valid record.
    WriteSettings(a, 0);
    a->active = 1;
    RunsAndTicks(a, true, false);
}

// ---- Checks ----

std::uint8_t DisplayCheck(A* a) {
    // Tells the caller what the display state calls for: 1 count, 2 do not count, 5 the idle
    // screen was left, 7 reload everything, 8 rewrite the language texts first. It has side
    // effects: it refills runs_left and consumes one pending flag.
    std::uint8_t r = 2;
    // Network status 3 to 9 blocks the count in the same way as having no time-out. NetworkEv
    // closes a shown clock on the same range, so both tests must change together.
    const bool no_service = a->network_status >= 3 && a->network_status <= 9;
    switch (a->display_kind) {
        case 1:
        case 2:
            a->runs_left = a->runs;
            if (a->display_kind == 1) {
                a->panel_flags[0] = 0, a->panel_flags[1] = 1, a->panel_flags[2] = 1;
            } else {
                a->panel_flags[0] = 1, a->panel_flags[1] = 0, a->panel_flags[2] = 0;
            }
            r = a->expiry_kind == 0 || no_service ? 2 : 1;
            break;
        case 3: r = 5; break;
        default: r = 2; break;
    }
    // A pending change overrides the display result. One flag is taken per call, restore before
    // image before language; the others stay set, and the Evaluate at the end of the reload picks
    // up the next one.
    if (g_restore_pending) {
        g_restore_pending = false;
        r = 7;
    } else if (a->image_changed) {
        a->image_changed = 0;
        r = 7;
    } else if (a->language_changed) {
        a->language_changed = 0;
        r = 8;
    }
    return r;
}

std::uint8_t ExpiryCheck(A* a) {
    // The timer covers the time-out in several runs. For 420 seconds runs is 1: the first expiry
    // comes after 2 minutes, lowers runs_left to 0 and answers 12, and the second comes 5 minutes
    // later and goes on to the switch.
    if (a->runs_left != 0) {
        --a->runs_left;
        return 12;
    }
    std::uint8_t r = 11;
    switch (a->expiry_kind) {
        case 0: r = 11; break;
        case 1:
        case 2: r = 10; break;
        case 3: r = 9; break;
        // Kind 4, the first time-out, lands here and leads to the clock. Kinds 1 to 3 give 9 or
        // 10, which TimerRan handles alike by going back to the head of the loop.
        default: r = 11; break;
    }
    // Lets ImageCheck start the image again when the loop comes round.
    a->image_started = 0;
    return r;
}

// The key flag from the key indication; true for a press or release of
// the keys that count.
bool KeyFlag(A* a) {
    const std::uint8_t* p = a->key_ind;
    // The two length tests are in order: bytes 3 and 4 are read after the first one, bytes 6 to 8
    // after the second. The key number is two bytes, high byte first.
    if (!p || a->key_length < 5 || p[3] == 0 || p[4] != 1 || a->key_length < 9) return false;
    const std::uint16_t key = static_cast<std::uint16_t>(p[6] << 8 | p[7]);
    if (key != 0xE002 && key != 0xE010) return false;
    if (p[8] == 1) a->key_flag = 1;
    else if (p[8] == 0) a->key_flag = 0;
    else return false;
    return true;
}

std::uint8_t KeyCheck(A* a) {
    std::uint8_t r = 0;
    // The purpose field does double duty. KeyEv puts 2 or 3 in it just before this call to tell
    // which state the key came in, while 4 and 5 belong to the time editor.
    if (a->editor_purpose == 2) {
        r = 13;
    } else if (a->editor_purpose == 3) {
        r = 14;
        a->runs_left = a->runs;
    }
    // A key that counts overrides the answer with 1, so the display is evaluated afresh; any other
    // key gives 14 and restarts the count, or 13 and stays in the not-idle state.
    if (KeyFlag(a)) r = 1;
    return r;
}

std::uint8_t ImageCheck(A* a) {
    // Answers 1 once per round, when the file still exists and is an image, and fills the block
    // that OpenedEv later hands to the panel. The image_started flag prevents a second start; 2
    // means go on without an image.
    if (a->image_file != 0 && a->image_start) {
        std::uint32_t type = 0;
        if (g_store->file_entry(a->image_file, &type, nullptr, 0) && (type & 0xFFFF0000u) == kImageKind &&
            !a->image_started) {
            *a->image_start = ScrsaverImageStart{a->image_file, 1};
            a->image_started = 1;
            return 1;
        }
    }
    return 2;
}

void ClockText(A* a) {
    a->clock_text = g_clock_text;
    const std::uint8_t* p = a->time_msg;
    const std::uint32_t n = a->time_length;
    std::uint32_t packed = 0;
    std::uint8_t format = TIME_CLOCK_24;
    // Without a usable time message packed stays 0 and the format stays 24 hours, so the clock
    // shows the zero time and the suffix part below is skipped.
    if (p && n >= 15 && p[2] == 1 && (p[7] == 1 || p[7] == 3)) {
        a->clock_hour = p[12];
        a->clock_minute = p[13];
        // Hour in the low byte, minute next, byte 14 above them: 14:05 with a zero byte 14 packs
        // to 0x00050E.
        packed = static_cast<std::uint32_t>(p[12]) | static_cast<std::uint32_t>(p[13]) << 8 |
                 static_cast<std::uint32_t>(p[14]) << 16;
        format = a->clock_format ? a->clock_format : TIME_CLOCK_24;
    }
    ucs2_char t[TIME_TEXT_UNITS] = {};
    time_text_format(packed, t, format, false, false);
    g_clock_text[0] = 0;
    ucs2_strncat(g_clock_text, t, SCRSAVER_CLOCK_UNITS - 1);
    // Integer division picks the suffix: hours 12 to 23 give 1 and the PM text, hours 0 to 11 give
    // 0 and the AM text.
    if (format == TIME_CLOCK_12 && p && n >= 15) {
        const ucs2_char* suffix = text_get(TEXT_ID(p[12] / 12 == 1 ? SCRSAVER_TXT_PM : SCRSAVER_TXT_AM),
                                           text_current_language);
        const std::uint32_t used = ucs2_strlen(g_clock_text);
        if (suffix && *suffix && used + 2 < SCRSAVER_CLOCK_UNITS) {
            const ucs2_char space[] = {' ', 0};
            ucs2_strncat(g_clock_text, space, 1);
            // The text, one space and at most this many units add up to SCRSAVER_CLOCK_UNITS - 1,
            // which leaves one unit for the terminator. The test above makes sure at least one
            // unit of the suffix fits.
            ucs2_strncat(g_clock_text, suffix, SCRSAVER_CLOCK_UNITS - 2 - used);
        }
    }
}

// ---- Procedures ----

void Evaluate(A* a);
void LoopHead(A* a);
void Restart(A* a);
void ImageItems(A* a);
void TimeoutItems(A* a);
void ConfirmNote(A* a);

void GoIdle(A* a) {
    a->state = SCRSAVER_S_IDLE;
    // MessageIn takes menu selections when this is 2. It starts at 0 in Construct, so selections
    // are ignored until the application has come to rest here for the first time.
    a->settings_state = 2;
}

void StartCount(A* a) {
    a->state = SCRSAVER_S_COUNTING;
    // A first run already in progress is left alone, so a repeated display event does not lengthen
    // the wait. A caller that wants the full time again, such as KeyEv, must call Stop before.
    if (a->timer_owner != SCRSAVER_TIMER_FIRST) StartTimer(a, a->run_ticks, SCRSAVER_TIMER_FIRST);
}

void StopClock(A* a) {
    ClosePanel(a);
    // The stack now holds 16 from TimerRan with 25 above it. The 0x190D message pops both and
    // returns to the loop, so the count restarts after that answer and not here.
    Push(a, 25);
    a->state = SCRSAVER_S_INDICATIONS;
    Send(kTimeResource, a, {0, 0x0C, 2, 2});
}

void ConfirmNote(A* a) {
    // The parameter is a member because the note gets its address and is still up after this
    // function returns. NotifiedEv resumes the flow through NoteEnded with the 24 or 30 left on
    // the stack.
    a->note_first = text_param_make(TEXT_ID(a->confirm_text));
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&NOTE_WAIT), ooc_ptr(&a->note_first), 0);
    a->state = SCRSAVER_S_CONFIRM_NOTE;
}

void Reload(A* a);

void MenuTexts(A* a) {
    // The texts are rewritten in place: the menu server keeps the pointers
    // it was given and may show them at any time.
    const std::uint8_t minutes[2] = {2, 5};
    for (int i = 0; i < 2; ++i) {
        a->item_text[i] = g_item_text[i];
        a->item_text[i][0] = 0;
        const ucs2_char* t = text_format(text_get(TEXT_ID(SCRSAVER_TXT_MINUTES), text_current_language), minutes[i]);
        if (t) ucs2_strncat(a->item_text[i], t, SCRSAVER_ITEM_UNITS - 1);
        ItemText(a, i ? SCRSAVER_ITEM_5MIN : SCRSAVER_ITEM_2MIN, 1, a->item_text[i]);
    }
    // Return point 1 is the start-up path, which next asks for the network status. 13 is a
    // language change, which goes on to a full reload so that the other menu items are sent again
    // too.
    switch (Pop(a)) {
        case 1:
            Push(a, 3);
            a->state = SCRSAVER_S_NETWORK;
            Send(kNetworkResource, a, {0, 0});
            return;
        case 13:
            Push(a, 19);
            Restart(a);
            return;
        default: return;
    }
}

void Restart(A* a) {
    if (a->image_started) {
        a->image_started = 0;
        // The panel was given the image_start block, so the request to close it goes before the
        // block is released.
        ClosePanel(a);
        SM_Free(a->image_start);
    }
    switch (Pop(a)) {
        // 19 reloads the settings and ends in the loop; 32 is the menu's "off", which needs just
        // the confirmation note.
        case 19:
            Push(a, 17);
            Reload(a);
            return;
        case 32:
            Push(a, 30);
            ConfirmNote(a);
            return;
        default: return;
    }
}

void Reload(A* a) {
    ReadSettings(a);
    Push(a, 8);
    ImageItems(a);
}

void Save(A* a) {
    WriteSettings(a, a->active);
    // 23 follows a new time-out, 29 a switch on or off. Both came from the menu, so the
    // application goes back to its idle state, where 15 waits at the bottom of the stack for the
    // next display event.
    const std::uint16_t p = Pop(a);
    if (p == 23 || p == 29) GoIdle(a);
}

void ImageItems(A* a) {
    CurrentItem(a, a->on ? SCRSAVER_ITEM_ON : SCRSAVER_ITEM_OFF, SCRSAVER_ITEM_MENU);
    // The name is shown when the screen saver is on and the file was found to be an image;
    // otherwise the subtitle is the "no image" text.
    const bool named = a->on && a->image_file != 0 && g_image_name[0] != 0;
    ItemText(a, SCRSAVER_ITEM_MENU, 2, named ? g_image_name : TEXT_ID(SCRSAVER_TXT_NO_IMAGE));
    switch (Pop(a)) {
        case 8:
            Push(a, 5);
            TimeoutItems(a);
            return;
        case 33:
            Push(a, 29);
            Save(a);
            return;
        default: return;
    }
}

void Loop(A* a) {
    switch (Pop(a)) {
        case 4:
            // The start-up and reload chain passes 17, 8, 5, 4. At this point 4 was just popped
            // and 17 must lie below it, or the flow stops.
            if (PopIs(a, 17)) LoopHead(a);
            return;
        case 10: LoopHead(a); return;
        default: return;
    }
}

void TimeoutItems(A* a) {
    // Choice 1 is the 2-minute item and 2 the 5-minute item. Any other choice, also 0 from missing
    // settings, selects the user-defined item with its own text.
    const std::uint8_t choice = static_cast<std::uint8_t>(a->code >> 12);
    const std::uint16_t item = choice == 1   ? SCRSAVER_ITEM_2MIN
                               : choice == 2 ? SCRSAVER_ITEM_5MIN
                                             : SCRSAVER_ITEM_USER;
    CurrentItem(a, item, SCRSAVER_ITEM_TIMEOUT);
    const ucs2_char* subtitle = choice == 1 ? a->item_text[0] : choice == 2 ? a->item_text[1] : g_user_text;
    ItemText(a, SCRSAVER_ITEM_TIMEOUT, 2, subtitle ? subtitle : g_user_text);
    switch (Pop(a)) {
        case 5:
            Push(a, 4);
            Loop(a);
            return;
        case 21:
            // The new code must be turned into runs and ticks before the return to idle, because
            // StartCount uses these and does not look at the code.
            RunsAndTicks(a, false, true);
            Push(a, 23);
            Save(a);
            return;
        default: return;
    }
}

void ImageDone(A* a) {
    switch (Pop(a)) {
        case 18: Evaluate(a); return;
        case 31:
            Push(a, 30);
            ConfirmNote(a);
            return;
        default: return;
    }
}

void ImageStart(A* a) {
    if (!a->image_start) a->image_start = SM_AllocZeroed<ScrsaverImageStart>();
    // With an image to show, the flow pauses in the IMAGE state and ImageDone resumes it on the
    // panel's report. Without one ImageDone runs at once. Either way the caller's 18 or 31 decides
    // what follows.
    if (ImageCheck(a) == 1) {
        a->state = SCRSAVER_S_IMAGE;
        if (a->panel_owner != SCRSAVER_PANEL_IMAGE)
            RequestPanel(a, SM_REQUEST_OPEN_ANEW, SCRSAVER_PANEL_IMAGE, &scrsaver_image_panel, SCRSAVER_IMAGE_PARAMETER);
        return;
    }
    ImageDone(a);
}

void LoopHead(A* a) {
    // Head of the endless cycle: image if switched on, then count, then clock, then back here. 18
    // brings the flow from the image to Evaluate.
    if (a->on) {
        Push(a, 18);
        ImageStart(a);
    } else {
        Evaluate(a);
    }
}

// Turns the answer of DisplayCheck into a state. Every branch but the count stops the timer first,
// so no expiry from the old count reaches TimerRan in the new state.
void Evaluate(A* a) {
    switch (DisplayCheck(a)) {
        case 1: StartCount(a); return;
        case 2:
            Stop(a);
            a->state = SCRSAVER_S_NOT_IDLE;
            return;
        case 5:
            Stop(a);
            // Marks that the loop was left for a menu or another screen. DisplayInIdle needs this
            // 15 to re-enter the loop when the idle screen returns.
            Push(a, 15);
            GoIdle(a);
            return;
        case 7:
            Stop(a);
            Push(a, 19);
            Restart(a);
            return;
        case 8:
            Stop(a);
            Push(a, 13);
            MenuTexts(a);
            return;
        default: return;
    }
}

// These strings have static storage because the editor request holds pointers to them while the
// editor is open.
const ucs2_char kFormat[] = {'H', 'H', ':', 'M', 'M', 0};
const ucs2_char kSeparator[] = {':', 0};
const ucs2_char kZero[] = {'0', '0', ':', '0', '0', 0};
const ucs2_char kLimit[] = {'9', '9', ':', '5', '9', 0};

void FreeEditor(A* a) {
    SM_Free(a->editor_result);
    SM_Free(a->editor_request);
    a->time_editor = nullptr;
}

void OpenEditor(A* a) {
    multipart_number_req* r = a->editor_request;
    if (!r) return GoIdle(a);
    // Purpose 5 is a first opening and fills the whole request. Purpose 4 reopens after the range
    // note: the texts and limits are still in place and the values are the limit that Validate put
    // in.
    if (a->editor_purpose == 5) {
        r->texts = MultipartTexts{TEXT_ID(SCRSAVER_TXT_EDITOR_TITLE), TEXT_ID(SCRSAVER_TXT_EDITOR_PROMPT),
                                  TEXT_ID(SCRSAVER_TXT_OK), TEXT_ID(SCRSAVER_TXT_BACK)};
        r->templ = kFormat;
        r->separators = kSeparator;
        r->blank = kZero;
        r->minimum = kZero;
        r->maximum = kLimit;
        // All values are first marked 0xFFFF and then the two in use are set: 300 seconds become 5
        // and 0.
        for (std::uint16_t& v : r->values) v = 0xFFFF;
        r->values[0] = static_cast<std::uint16_t>(a->user_seconds / 60);
        r->values[1] = static_cast<std::uint16_t>(a->user_seconds % 60);
        r->check_mode = 2;
        a->max_seconds = SCRSAVER_USER_MAX;
        a->min_seconds = SCRSAVER_USER_MIN;
    }
    a->time_editor = multipart_delegApplication_create(0, a);
    if (!a->time_editor) {
        FreeEditor(a);
        // Drops the 22 pushed by Menu, since no editor answer will come to take it. When
        // reopening, 28 is already gone and 22 is on top again.
        Pop(a);
        return GoIdle(a);
    }
    a->state = SCRSAVER_S_EDITOR;
    ooc_send1(a->time_editor, MULTIPART_DELEG_NUMBER_REQ, ooc_ptr(r));
}

std::uint8_t Validate(A* a) {
    // Answers 1 for an accepted time, 2 for a cancelled or absent result and 17 for a time out of
    // range. The confirmation text is set ahead for the accepted case.
    a->confirm_text = SCRSAVER_TXT_CHOSEN;
    const multipart_number_resp* r = a->editor_result;
    if (!r || r->status != MULTIPART_OK) return 2;
    // Calculated in 32 bits, because minutes times 60 can exceed 16 bits before the range is
    // checked. 12 and 34 give 754.
    const std::uint32_t value = std::uint32_t{r->values[0]} * 60 + r->values[1];
    if (value < a->min_seconds || value > a->max_seconds) {
        a->limit_hit = value < a->min_seconds ? 0 : 1;
        const std::uint16_t limit = a->limit_hit ? a->max_seconds : a->min_seconds;
        if (a->editor_request) {
            // The editor comes back showing the limit that was missed instead of the refused time:
            // a limit of 90 seconds becomes 1 and 30.
            a->editor_request->values[0] = static_cast<std::uint16_t>(limit / 60);
            a->editor_request->values[1] = static_cast<std::uint16_t>(limit % 60);
        }
        return 17;
    }
    a->accepted = static_cast<std::uint16_t>(value);
    return 1;
}

void Accept(A* a) {
    const std::uint16_t value = a->accepted;
    // The seconds are added below the choice bits, so they have to fit in 12 bits, at most 4095 or
    // 68:15. The code is stored later, when the flow reaches Save.
    a->code = static_cast<std::uint16_t>(SCRSAVER_CODE_USER + value);
    a->user_seconds = value;
    Digits(g_user_text, value);
    Send(kMenuResource, a, {0, 0x1D, 0x0C, 1});
}

void RangeNote(A* a) {
    // limit_hit was set by Validate: 1 means above the maximum, 0 below the minimum. The text is
    // built in a member since the note receives a pointer to it.
    const std::uint16_t limit = a->limit_hit ? a->max_seconds : a->min_seconds;
    scrsaver_limit_text(limit, a->limit_text);
    a->note_heading = text_param_make(TEXT_ID(a->limit_hit ? SCRSAVER_TXT_TOO_LONG : SCRSAVER_TXT_TOO_SHORT));
    a->note_body = text_param_make(a->limit_text);
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&NOTE_NOTICE_HEADED), ooc_ptr(&a->note_heading), ooc_ptr(&a->note_body));
    a->state = SCRSAVER_S_RANGE_NOTE;
}

void AfterSelect(A* a) {
    // The filter has to live as long as the file selection, whose request points to it. Every end
    // of that flow passes through here, also the failures in Menu.
    SM_Free(a->file_filter);
    if (PopIs(a, 34)) GoIdle(a);
}

// ---- Triggers ----

void NoteEnded(A* a) {  // 34
    // 24 leads on to the time-out items, 30 to the image items, and both then save. 28 is the
    // range note, after which the editor opens again with the 22 still on the stack.
    switch (Pop(a)) {
        case 24:
            Push(a, 21);
            TimeoutItems(a);
            return;
        case 28:
            a->editor_purpose = 4;
            OpenEditor(a);
            return;
        case 30:
            Push(a, 33);
            ImageItems(a);
            return;
        default: return;
    }
}

void DisplayInIdle(A* a) {  // 16
    switch (DisplayCheck(a)) {
        case 1:
        case 2:
            // Code 2 resumes the loop as well; Evaluate then finds the same answer and waits in
            // the not-idle state, so an event that allows the count can start it.
            if (PopIs(a, 15)) LoopHead(a);
            return;
        case 5: GoIdle(a); return;
        case 7:
            if (!PopIs(a, 15)) return;
            Push(a, 19);
            Restart(a);
            return;
        case 8:
            if (!PopIs(a, 15)) return;
            Push(a, 13);
            MenuTexts(a);
            return;
        default: return;
    }
}

void TimerRan(A* a) {  // 100
    switch (ExpiryCheck(a)) {
        case 12:
            a->state = SCRSAVER_S_COUNTING_MORE;
            StartTimer(a, SCRSAVER_RUN_TICKS, SCRSAVER_TIMER_MORE);
            return;
        case 11:
            // 16 stays at the bottom for as long as the clock is in use and StopClock's path takes
            // it off. 27 guards the first of three requests: clock settings, indications on,
            // current time. Each answer sends the next request.
            Push(a, 16);
            Push(a, 27);
            a->state = SCRSAVER_S_CLOCK_SETTINGS;
            Send(kTimeResource, a, {0, 0x1F, 1});
            return;
        default:
            Push(a, 10);
            Loop(a);
            return;
    }
}

void KeyWhileCounting(A* a) {  // 101, 103
    switch (KeyCheck(a)) {
        case 1: Evaluate(a); return;
        case 13: a->state = SCRSAVER_S_NOT_IDLE; return;
        case 14: StartCount(a); return;
        default: return;
    }
}

void Menu(A* a, std::uint16_t item) {
    switch (item) {
        case SCRSAVER_ITEM_ON:  // 196
            a->on = 1;
            a->confirm_text = SCRSAVER_TXT_ON;
            Push(a, 31);
            ImageStart(a);
            return;
        case SCRSAVER_ITEM_OFF:  // 197
            a->on = 0;
            a->confirm_text = SCRSAVER_TXT_OFF;
            // Restart closes an image that is still up before the note appears, and 32 brings it
            // to the confirmation.
            Push(a, 32);
            Restart(a);
            return;
        case SCRSAVER_ITEM_2MIN:  // 140
        case SCRSAVER_ITEM_5MIN:  // 141
            a->code = item == SCRSAVER_ITEM_2MIN ? SCRSAVER_CODE_2MIN : SCRSAVER_CODE_5MIN;
            a->confirm_text = SCRSAVER_TXT_CHOSEN;
            Push(a, 24);
            ConfirmNote(a);
            return;
        case SCRSAVER_ITEM_USER:  // 135
            // The 22 stays below the range note's 28 through any number of retries and is taken
            // when the editor ends with an accepted or cancelled time.
            Push(a, 22);
            if (!a->editor_request) a->editor_request = SM_AllocZeroed<multipart_number_req>();
            if (!a->editor_result) a->editor_result = SM_AllocZeroed<multipart_number_resp>();
            a->editor_purpose = 5;
            OpenEditor(a);
            return;
        case SCRSAVER_ITEM_IMAGE: {  // 195
            Push(a, 34);
            // The selection keeps the request and frees it at its end.
            a->select_request = static_cast<FileSelectStart*>(SM_ZeroedAlloc(sizeof(FileSelectStart)));
            if (!a->file_filter) a->file_filter = SM_AllocZeroed<FileSelectFilter>();
            a->filter_values[0] = kImageKind;
            a->filter_values[1] = 2;
            if (!a->select_request || !a->file_filter) {
                SM_Free(a->select_request);
                return AfterSelect(a);
            }
            // The criteria hold the addresses of filter_values, which is why these are members and
            // not locals.
            for (int i = 0; i < 2; ++i) a->file_filter->criteria[i] = FileSelectCriterion{1, 1, 0, &a->filter_values[i]};
            FileSelectStart* r = a->select_request;
            r->kind = FILE_SELECT_KIND;
            r->filter = a->file_filter;
            r->title = nullptr;
            r->value = 11;
            r->bytes[0] = 0;
            r->bytes[1] = 0;
            r->bytes[2] = 1;
            r->bytes[3] = 2;
            a->file_select = FileSelectDelegApplication_create(0, a);
            if (!a->file_select) {
                // The selection was not created and so did not take over the request, which leaves
                // its release to this function.
                SM_Free(a->select_request);
                return AfterSelect(a);
            }
            a->state = SCRSAVER_S_FILE_SELECT;
            ooc_send1(a->file_select, FILE_SELECT_DELEG_START, ooc_ptr(r));
            return;
        }
        default: return;
    }
}

// ---- Handlers ----

// The status of the network messages: the first value byte of the
// sub-block with id 0 (count at byte 3, sub-blocks {id, length, value...}
// from byte 4); false without one.
bool NetworkStatus(const std::uint8_t* p, std::uint32_t n, std::uint8_t* status) {
    if (!p || n < 4) return false;
    std::uint32_t at = 4;
    for (unsigned k = 0; k < p[3]; ++k) {
        if (at + 2 > n) return false;
        // The length counts its own two header bytes, so the smallest valid one is 2; a length of
        // 0 would keep the walk on the same sub-block. For {0, 3, 5} the size is 3 and the status
        // 5.
        const std::uint8_t size = p[at + 1];
        if (size < 2 || at + size > n) return false;
        if (p[at] == 0) {
            if (size < 3) return false;
            *status = p[at + 2];
            return true;
        }
        at += size;
    }
    return false;
}

// Translates messages by their 16-bit key. Unrequested ones mostly become events of this class,
// while answers to its own requests are handled here and checked against the state that waits for
// them. The payload bytes are used during the call and not kept.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Of(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    // Two bytes are guaranteed from here on. A case that reads further bytes checks n itself or
    // passes n to the reader.
    if (p && n >= 2) {
        switch (key) {
            case 0x0153: ooc_send0(o, SCRSAVER_EV_CALL); break;
            case 0x0A01: {
                std::uint8_t status = 0;
                if (a->state == SCRSAVER_S_NETWORK && NetworkStatus(p, n, &status)) {
                    a->network_status = status;
                    // Pops 3 and then 12, the two points pushed at start-up. An answer without a
                    // status leaves the state unchanged and waits for another one.
                    if (PopIs(a, 3) && PopIs(a, 12)) a->state = SCRSAVER_S_WAIT_IDLE;  // 111
                }
                break;
            }
            case 0x0A02: {
                std::uint8_t status = 0;
                // When no status is found the event carries 0, which lies outside 3 to 9 and so
                // does not block the count.
                NetworkStatus(p, n, &status);
                ooc_send(o, SCRSAVER_EV_NETWORK, status, 0, 0);
                break;
            }
            case 0x0C00: ooc_send(o, SCRSAVER_EV_KEY, a2, n, 0); break;
            case 0x0E54: ooc_send(o, SCRSAVER_EV_DISPLAY, scrsaver_display_kind(p, n), 0, 0); break;
            case 0x1800:
                if (n < 5 || p[4] != 3 || a->settings_state != 2) break;
                if (a->state == SCRSAVER_S_COUNTING || a->state == SCRSAVER_S_COUNTING_MORE ||
                    a->state == SCRSAVER_S_NOT_IDLE) {
                    // The menu is up although the display context did not
                    // say so: the count stops, and comes back with the
                    // idle screen as after a menu the context named.
                    Stop(a);
                    Push(a, 15);
                    GoIdle(a);
                }
                // While one of its own dialogs or the clock is up, or before
                // the settings were read, a selection is not taken.
                if (a->state == SCRSAVER_S_IDLE) Menu(a, static_cast<std::uint16_t>(p[2] << 8 | p[3]));
                break;
            case 0x1801:
                if (n >= 6 && p[5] == 1) ooc_send(o, SCRSAVER_EV_ITEM_ENTERED, p[2] << 8 | p[3], 0, 0);
                break;
            case 0x1802:
                if (n >= 4) ooc_send(o, SCRSAVER_EV_ITEM_EVENT, p[2] << 8 | p[3], 0, 0);
                break;
            case 0x1904: ooc_send(o, SCRSAVER_EV_TIME_04, a2, n, 0); break;
            case 0x1905: ooc_send(o, SCRSAVER_EV_TIME_05, a2, n, 0); break;
            case 0x190F: ooc_send(o, SCRSAVER_EV_TIME_0F, a2, n, 0); break;
            case 0x1910: ooc_send(o, SCRSAVER_EV_TIME_10, a2, n, 0); break;
            case 0x190B:
                if (a->state == SCRSAVER_S_CURRENT_TIME) {  // 160
                    // The payload belongs to the message, so the pointer is set for ClockText and
                    // cleared right after it.
                    a->time_msg = p;
                    a->time_length = n;
                    ClockText(a);
                    a->time_msg = nullptr;
                    a->state = SCRSAVER_S_OPENING;
                    if (a->panel_owner != SCRSAVER_PANEL_CLOCK)
                        RequestPanel(a, SM_REQUEST_OPEN_ANEW, SCRSAVER_PANEL_CLOCK, &scrsaver_clock_panel,
                                     SCRSAVER_CLOCK_PARAMETER);
                }
                break;
            case 0x190D:
                if (a->state == SCRSAVER_S_INDICATIONS) {  // 57
                    switch (Pop(a)) {
                        case 25:
                            if (!PopIs(a, 16)) break;
                            Push(a, 10);
                            Loop(a);
                            break;
                        case 26:
                            // The indications are on, and now the current time is fetched for the
                            // first text, so the panel opens with a time to show.
                            a->state = SCRSAVER_S_CURRENT_TIME;
                            Send(kTimeResource, a, {0, 0x0A});
                            break;
                        default: break;
                    }
                }
                break;
            case 0x1920:
                if (a->state == SCRSAVER_S_CLOCK_SETTINGS) {  // 64
                    // The language decides between 12 and 24 hours through its own format text: a
                    // first letter 'h' means 12 hours.
                    const bool twelve = [] {
                        const ucs2_char* t = text_get(TEXT_ID(SCRSAVER_TXT_TIME_FORMAT), text_current_language);
                        return t && t[0] == 'h';
                    }();
                    // A result of 0 means that the message named no format; the previous one is
                    // kept.
                    if (const std::uint8_t f = scrsaver_clock_format(p, n, twelve)) a->clock_format = f;
                    if (PopIs(a, 27)) {
                        Push(a, 26);
                        a->state = SCRSAVER_S_INDICATIONS;
                        Send(kTimeResource, a, {0, 0x0C, 2, 1});
                    }
                }
                break;
            case 0x1C12: ooc_send0(o, SCRSAVER_EV_ACCESSORY); break;
            case 0x3001:
                if (p[1] == 1) ooc_send0(o, SCRSAVER_EV_FACTORY);
                break;
            case 0x430A: ooc_send0(o, SCRSAVER_EV_RESTORED); break;
            case 0x6D46: ooc_send(o, SCRSAVER_EV_FILES, a2, n, 0); break;
            case 0x7A01: ooc_send(o, SCRSAVER_EV_SETTINGS, n >= 3 && p[2] == 6 ? 1 : 0, 0, 0); break;
            default: break;
        }
    }
    // Reached for every message, handled or not, so the base class sees them all.
    return ooc_send_super(&screen_saverApplication_Class, o, id, a1, a2, a3);
}

OocWord FactoryEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    RestoreDefaults(Of(o));
    return 0;
}

OocWord KeyEv(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    A* a = Of(o);
    a->key_ind = ooc_as<const std::uint8_t>(a1);
    a->key_length = static_cast<std::uint32_t>(a2);
    switch (a->state) {
        case SCRSAVER_S_IDLE:  // 17
            KeyFlag(a);
            GoIdle(a);
            break;
        case SCRSAVER_S_COUNTING:
        case SCRSAVER_S_COUNTING_MORE:  // 103
            // StartCount leaves a first run alone, so without this stop a key press would not
            // restart the waiting time.
            Stop(a);
            a->editor_purpose = 3;
            KeyWhileCounting(a);
            break;
        case SCRSAVER_S_NOT_IDLE:  // 101
            a->editor_purpose = 2;
            KeyWhileCounting(a);
            break;
        default: break;
    }
    // The indication is valid during this event, so no pointer to it stays behind.
    a->key_ind = nullptr;
    a->key_length = 0;
    return 0;
}

void ShownEnds(A* a) {  // 163
    // The clock remains while the idle screen is still there; otherwise it closes and the loop
    // goes on.
    if (a->display_kind == 1 || a->display_kind == 2) a->state = SCRSAVER_S_SHOWN;
    else StopClock(a);
}

OocWord DisplayEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Of(o);
    // Stored in every state. In the states without a case below it takes effect at the next
    // DisplayCheck.
    a->display_kind = static_cast<std::uint8_t>(a1);
    switch (a->state) {
        case SCRSAVER_S_IDLE: DisplayInIdle(a); break;
        case SCRSAVER_S_COUNTING:
        case SCRSAVER_S_NOT_IDLE: Evaluate(a); break;
        case SCRSAVER_S_COUNTING_MORE:
            Stop(a);
            Evaluate(a);
            break;
        case SCRSAVER_S_WAIT_IDLE:  // 99
            if (a->display_kind == 1 || a->display_kind == 2) {
                // First arrival on the idle screen after start-up: the settings are read now, and
                // 17 leads the chain to the head of the loop.
                Push(a, 17);
                Reload(a);
            }
            break;
        case SCRSAVER_S_SHOWN: ShownEnds(a); break;
        default: break;
    }
    return 0;
}

OocWord SettingsEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Of(o);
    a->settings_changed = static_cast<std::uint8_t>(a1);
    // Nothing is rewritten at once; DisplayCheck picks up the flag and MenuTexts then renews the
    // texts.
    if (a->settings_changed) a->language_changed = 1;  // 96
    return 0;
}

OocWord NetworkEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Of(o);
    a->network_status = static_cast<std::uint8_t>(a1);
    if (a->state == SCRSAVER_S_NOT_IDLE) {
        Evaluate(a);
    } else if (a->state == SCRSAVER_S_SHOWN) {  // 162
        // While counting, the status is just stored. It closes a clock that is already up, and it
        // re-evaluates when the count was blocked.
        if (a->network_status >= 3 && a->network_status <= 9) StopClock(a);
    }
    return 0;
}

OocWord RestoredEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Of(o);
    switch (a->state) {
        case SCRSAVER_S_COUNTING:
        case SCRSAVER_S_COUNTING_MORE:
        case SCRSAVER_S_NOT_IDLE:  // 108
            Stop(a);
            Push(a, 19);
            Restart(a);
            break;
        // A menu, note, editor or panel may be up with its return points on the stack, so the
        // reload waits for the next DisplayCheck.
        default: g_restore_pending = true; break;  // 97
    }
    return 0;
}

OocWord FilesEv(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    A* a = Of(o);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    const auto n = static_cast<std::uint32_t>(a2);
    if (!p || n < 4 || a->image_file == 0) return 0;
    const std::uint32_t count = static_cast<std::uint32_t>(p[2] << 8 | p[3]);
    // The count in the message is not relied on alone: each 4-byte number must lie within n. With
    // n = 12, entries 0 and 1 are read and entry 2 would need 16 bytes.
    for (std::uint32_t k = 0; k < count && 4 + 4 * k + 4 <= n; ++k) {
        const std::uint8_t* q = p + 4 + 4 * k;
        const std::uint32_t file = static_cast<std::uint32_t>(q[0]) << 24 | q[1] << 16 | q[2] << 8 | q[3];
        if (file == a->image_file) a->image_changed = 1;
    }
    return 0;
}

OocWord AccessoryEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Of(o);
    if (a->state == SCRSAVER_S_SHOWN) StopClock(a);  // 165
    return 0;
}

OocWord TimeEv(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    A* a = Of(o);
    // Time indications matter while the clock is up; before that the text comes from the
    // current-time answer.
    if (a->state != SCRSAVER_S_SHOWN) return 0;  // 161
    a->time_msg = ooc_as<const std::uint8_t>(a1);
    a->time_length = static_cast<std::uint32_t>(a2);
    ClockText(a);
    a->time_msg = nullptr;
    // Sends the opened event to itself to repaint. OpenedEv finds the panel already replaceable,
    // skips the opening step and sends the text again.
    ooc_send0(a, PANELAPP_OPENED);
    a->state = SCRSAVER_S_SHOWN;
    return 0;
}

OocWord EditorEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Of(o);
    if (a->state != SCRSAVER_S_EDITOR) return 0;
    const auto* r = ooc_as<const multipart_number_resp>(a1);
    a->time_editor = nullptr;
    if (!a->editor_result) a->editor_result = SM_AllocZeroed<multipart_number_resp>();
    // The editor's answer is copied into the object's own block, because Validate reads it there
    // and the original is not kept.
    if (r && a->editor_result && r != a->editor_result) *a->editor_result = *r;
    // An empty answer counts as cancelled, so Validate gives 2 and the menu returns without a
    // change.
    if (!r && a->editor_result) a->editor_result->status = MULTIPART_CANCELLED;
    switch (Validate(a)) {  // 180
        case 1:
            FreeEditor(a);
            if (!PopIs(a, 22)) return 0;
            // Uses the accepted member and not the result block, which FreeEditor has already
            // released.
            Accept(a);
            Push(a, 24);
            ConfirmNote(a);
            return 0;
        case 2:
            FreeEditor(a);
            if (PopIs(a, 22)) GoIdle(a);
            return 0;
        default:
            // The request is kept for the next opening, and 28 tells NoteEnded to open the editor
            // again.
            Push(a, 28);
            RangeNote(a);
            return 0;
    }
}

OocWord SelectEv(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    A* a = Of(o);
    if (a->state != SCRSAVER_S_FILE_SELECT) return 0;
    a->select_data = static_cast<std::uint32_t>(a2);
    a->select_code = static_cast<std::uint32_t>(a1);
    // The choice and the end arrive separately. Codes 1 to 3 just record the outcome, and the flow
    // moves on at code 6, when the selection is finished.
    switch (a->select_code) {  // 208
        case 1:
            a->selected_file = a->select_data;
            a->deleg_flag = 0;
            a->select_outcome = 1;
            return 0;
        case 2:
        case 3: a->select_outcome = 2; return 0;
        case 6:
            // The selection has ended and freed its request.
            a->select_request = nullptr;
            a->file_select = nullptr;
            if (a->select_outcome == 1) {
                // Goes above the 34 from Menu, which makes three entries with the 15 of the idle
                // state. DelegEv pops 35 and AfterSelect pops 34.
                Push(a, 35);
                a->deleg_request = ScrsaverDelegRequest{a->selected_file, 1, a->deleg_flag};
                a->deleg = scrsaver_delegApplication_create(0, a);
                if (!a->deleg) {
                    Pop(a);
                    return AfterSelect(a), 0;
                }
                a->state = SCRSAVER_S_DELEGATE;
                ooc_send1(a->deleg, SCRSAVER_DELEG_START, ooc_ptr(&a->deleg_request));
            } else {
                AfterSelect(a);
            }
            a->select_outcome = 0;
            return 0;
        default: return 0;
    }
}

OocWord DelegEv(void* o, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    A* a = Of(o);
    if (a->state != SCRSAVER_S_DELEGATE) return 0;
    if (id == SCRSAVER_DELEG_ANSWER) {
        if (const auto* b = ooc_as<const ScrsaverDelegAnswer>(a1)) a->deleg_answer = *b;
    } else {
        a->deleg = nullptr;
    }
    if (PopIs(a, 35)) AfterSelect(a);  // 231, 226
    else a->state = SCRSAVER_S_IDLE;
    return 0;
}

OocWord TimerEv(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Of(o);
    if (a1 != a->timer) return 0;
    if (a->timer_owner == SCRSAVER_TIMER_FIRST) {
        // The timer has run out, so the owner is cleared by hand; otherwise StartCount would take
        // the first run as still in progress.
        a->timer_owner = 0;
        TimerRan(a);
    } else if (a->timer_owner == SCRSAVER_TIMER_MORE) {
        Stop(a);
        TimerRan(a);
    }
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Of(o);
    ooc_send_super(&screen_saverApplication_Class, o, id, a1, a2, a3);
    a->state = SCRSAVER_S_CREATED;
    // Three places, filled to the last by the menu flows. They hold the loop's 15, the menu item's
    // own point and one point for a nested dialog.
    a->stack = SM_StateStackN<3>{};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    // Unrequested messages to be delivered, closed by 0. Answers to requests sent here, such as
    // 0x0A01, 0x190B, 0x190D and 0x1920, are not listed. The list is static because its address is
    // handed over.
    static const std::uint16_t kIndications[] = {0xFFFF, 0x1C12, 0x0153, 0x6D46, 0x0C00, 0x0E54, 0x430A, 0x3001,
                                                 0x7A01, 0x1910, 0x190F, 0x1904, 0x1905, 0x0A02, 0};
    static const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    a->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, o);
    a->timer_owner = 0;
    a->panel_owner = 0;
    a->settings_state = 0;
    a->editor_purpose = 0;
    a->panel_state = 0;
    a->pending_descriptor = nullptr;
    a->pending_parameter = 0;
    // Comes last, when the timer and the panel fields are set up for the first event.
    CM_ComMgr_SetReady(o);
    return ooc_ptr(o);
}

OocWord StartEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Of(o);  // 69
    // 12 lies at the bottom until the network answer. MenuTexts takes the 1 at once and puts a 3
    // in its place.
    Push(a, 12);
    a->item_text[0] = a->item_text[1] = nullptr;
    Push(a, 1);
    MenuTexts(a);
    return 0;
}

OocWord NotifiedEv(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    A* a = Of(o);
    const auto code = static_cast<std::uint16_t>(a1);
    if (code == SCRSAVER_NTF_NOTE_ENDED && a->state == SCRSAVER_S_RANGE_NOTE) {  // 28
        a->note_closed = static_cast<std::uint8_t>(a2);
        // Closing value 1 gives the entry up: 28 and 22 are both taken off and the editor's blocks
        // released. Any other value goes to NoteEnded, which opens the editor again.
        if (a->note_closed == 1) {
            if (!PopIs(a, 28)) return 0;
            FreeEditor(a);
            if (PopIs(a, 22)) GoIdle(a);
            return 0;
        }
        NoteEnded(a);
    } else if (code == SCRSAVER_NTF_NOTE_ENDED && a->state == SCRSAVER_S_CONFIRM_NOTE) {  // 34
        NoteEnded(a);
    } else if (code == SCRSAVER_NTF_IMAGE_DONE && a->panel_owner == SCRSAVER_PANEL_IMAGE) {  // 212
        // The state test drops a late report, which would otherwise pop a return point that
        // belongs to another flow.
        if (a->state == SCRSAVER_S_IMAGE) ImageDone(a);
    } else if (code == SCRSAVER_NTF_OTHER && a->panel_owner == SCRSAVER_PANEL_CLOCK) {  // 163
        if (a->state == SCRSAVER_S_SHOWN) ShownEnds(a);
    } else if ((code == SCRSAVER_NTF_KEY || code == SCRSAVER_NTF_KEY_UP) && a->state == SCRSAVER_S_SHOWN) {  // 165
        StopClock(a);
    }
    return 0;
}

OocWord ClosedEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Of(o);
    if (SM_PanelClosed(a, &a->panel_state, &a->pending_descriptor, &a->pending_parameter) == SM_Next::end)
        CM_ComMgr_Unregister(a);
    // The owner stays set while a replacement panel is pending, since it already names the new
    // one.
    if (a->panel_state == SM_PANEL_NONE) a->panel_owner = 0;
    return 0;
}

OocWord OpenedEv(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Of(o);
    // True for a repaint requested by TimeEv. SM_PanelOpened is then left out, because the opening
    // was completed before.
    const bool again = a->panel_state == SM_PANEL_OPEN_REPLACEABLE;
    if (!again && SM_PanelOpened(a, &a->panel_state) != SM_Next::fill) return 0;
    if (a->panel_owner == SCRSAVER_PANEL_CLOCK) {
        PanelApp_SendPanelCommand(a, SCRSAVER_CMD_FLAG, 0, a->panel_flags[2], 0);
        PanelApp_SendPanelCommand(a, SCRSAVER_CMD_TEXT, 0, ooc_ptr(a->clock_text), 0);
        a->panel_state = SM_PANEL_OPEN_REPLACEABLE;
        // The clock is up: the time indications keep it.
        if (a->state == SCRSAVER_S_OPENING) a->state = SCRSAVER_S_SHOWN;
    } else if (a->panel_owner == SCRSAVER_PANEL_IMAGE && !again) {
        PanelApp_SendPanelCommand(a, SCRSAVER_CMD_IMAGE, 0, ooc_ptr(a->image_start), 0);
        a->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    }
    return 0;
}

// Takes the two menu item events that need no action, so that they end in this class.
OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, MessageIn},
    {SCRSAVER_EV_FACTORY, FactoryEv},
    {SCRSAVER_EV_KEY, KeyEv},
    {SCRSAVER_EV_DISPLAY, DisplayEv},
    {SCRSAVER_EV_SETTINGS, SettingsEv},
    {SCRSAVER_EV_NETWORK, NetworkEv},
    {SCRSAVER_EV_RESTORED, RestoredEv},
    {SCRSAVER_EV_FILES, FilesEv},
    {SCRSAVER_EV_ACCESSORY, AccessoryEv},
    {SCRSAVER_EV_TIME_0F, TimeEv},
    {SCRSAVER_EV_TIME_04, TimeEv},
    {SCRSAVER_EV_TIME_05, TimeEv},
    {SCRSAVER_EV_TIME_10, TimeEv},
    {SCRSAVER_EV_CALL, AccessoryEv},
    {MULTIPART_DELEG_NUMBER_RESP, EditorEv},
    {FILE_SELECT_DELEG_REPORT, SelectEv},
    {SCRSAVER_DELEG_ANSWER, DelegEv},
    {SCRSAVER_DELEG_ENDED, DelegEv},
    {CM_TIMER_EXPIRY, TimerEv},
    {OOC_CONSTRUCT, Construct},
    {CL_START, StartEv},
    {PANELAPP_NOTIFIED, NotifiedEv},
    {PANELAPP_CLOSED, ClosedEv},
    {PANELAPP_OPENED, OpenedEv},
    {SCRSAVER_EV_ITEM_ENTERED, Nothing},
    {SCRSAVER_EV_ITEM_EVENT, Nothing},
    {0, nullptr}};

}  // namespace

const ScrsaverStorePorts scrsaver_store_phone = {PhoneRead, PhoneWrite, PhoneFileEntry};
// The pointer is kept, so the table must outlive its use. Null switches back to the phone's own
// storage.
void scrsaver_store_use(const ScrsaverStorePorts* ports) { g_store = ports ? ports : &scrsaver_store_phone; }

// The event count leaves out the closing {0, nullptr} entry of the table.
const OocClass screen_saverApplication_Class = {&screen_saverApplication_Class, &PanelApp_Class, kEvents,
                                                static_cast<std::uint16_t>(sizeof kEvents / sizeof kEvents[0] - 1),
                                                sizeof(A), "screen_saverApplication"};

// Each phone start makes the instance anew.
void screen_saverApplication_create(std::uint16_t object) {
    // Zeroing forgets the timer and the heap blocks without releasing them, so a previous instance
    // has to go through scrsaver_destroy first.
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    // The zeroing would leave index 0 here, so the "not registered" value is set before the
    // constructor registers the object.
    g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    g_made = true;
    g_restore_pending = false;
    const ucs2_char user[] = {'0', '0', ':', '1', '0', 0};
    const ucs2_char clock[] = {'0', '0', ':', '1', '0', ' ', 'a', 'm', 0};
    std::memcpy(g_user_text, user, sizeof user);
    std::memcpy(g_clock_text, clock, sizeof clock);
    g_image_name[0] = 0;
    ooc_new(&screen_saverApplication_Class, &g_app, object, 0);
}

screen_saverApplication* scrsaver_instance() { return g_made ? &g_app : nullptr; }

void scrsaver_destroy() {
    if (!g_made) return;
    A* a = &g_app;
    if (a->timer) {
        // Stopped before it is deleted, and the member is then cleared so that Stop and StartTimer
        // skip it.
        CM_Timer_Stop(a->timer);
        CM_Timer_Delete(a->timer);
    }
    a->timer = 0;
    SM_Free(a->editor_result);
    SM_Free(a->editor_request);
    SM_Free(a->file_filter);
    SM_Free(a->image_start);
    if (CM_ComMgr_Record(a)) CM_ComMgr_Unregister(a);
    g_made = false;
}

const ucs2_char* scrsaver_image_name() { return g_image_name; }
const ucs2_char* scrsaver_user_text() { return g_user_text; }
const ucs2_char* scrsaver_clock_text() { return g_clock_text; }

// ---- Pure parts ----

std::uint8_t scrsaver_display_kind(const std::uint8_t* p, std::uint32_t n) {
    // The highest byte read is number 40, hence 41. A short message gives 0, which DisplayCheck
    // treats as "do not count".
    if (!p || n < 41) return 0;
    // Byte 5 outranks the rest. Otherwise kinds 1 and 2 need byte 19 set and bytes 28, 35 and 40
    // clear, and bytes 36 and 37 tell the two apart.
    if (p[5]) return 3;
    if (!p[19] || p[28] || p[35] || p[40]) return 0;
    return p[36] || p[37] ? 1 : 2;
}

bool scrsaver_record_decode(const std::uint8_t* b, std::uint32_t n, ScrsaverSettings* s) {
    if (!b || !s || n < SCRSAVER_RECORD_SIZE) return false;
    // All numbers in the record are stored high byte first: 70 B4 is 0x70B4, which is choice 7
    // with 180 seconds. The layout must match scrsaver_record_encode byte for byte.
    auto u16 = [b](int at) { return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]); };
    auto u32 = [b](int at) {
        return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
               static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
    };
    s->image = u32(0);
    s->on = b[4];
    s->second_on = b[5];
    s->second_code = u16(6);
    s->second_value = u32(8);
    s->second_seconds = u16(12);
    s->second_kind = b[14];
    s->active = b[15];
    s->code = u16(16);
    s->user_seconds = u16(18);
    return true;
}

void scrsaver_record_encode(ScrsaverSettings* s, std::uint8_t b[SCRSAVER_RECORD_SIZE]) {
    // Choice 7 is the user-defined time, whose seconds are repeated in their own field. The
    // caller's structure is changed too, which WriteSettings relies on.
    if (s->code >> 12 == 7) s->user_seconds = s->code & 0xFFF;
    if (s->second_code >> 12 == 7) s->second_seconds = s->second_code & 0xFFF;
    auto put16 = [b](int at, std::uint16_t v) {
        b[at] = static_cast<std::uint8_t>(v >> 8);
        b[at + 1] = static_cast<std::uint8_t>(v);
    };
    auto put32 = [b](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    put32(0, s->image);
    b[4] = s->on;
    b[5] = s->second_on;
    put16(6, s->second_code);
    put32(8, s->second_value);
    put16(12, s->second_seconds);
    b[14] = s->second_kind;
    b[15] = s->active;
    put16(16, s->code);
    put16(18, s->user_seconds);
}

void scrsaver_runs_of(std::uint16_t seconds, std::uint8_t* runs, std::uint16_t* ticks) {
    // One tick is 5 ms, so 5 minutes are 60000 ticks and a single run still fits in 16 bits. 420
    // seconds give one further run and 24000 ticks for the first one; 120 seconds give 0 and
    // 24000.
    std::uint32_t r = seconds / 300u;
    std::uint32_t t = (seconds % 300u) * 1000u / 5u;
    // A whole number of runs: the last is the first of 5 minutes. No
    // time-out at all still counts one run rather than 255 of them.
    if (t == 0) {
        // 300 seconds give r = 1 and t = 0; this makes it one first run of 5 minutes with none to
        // follow.
        t = SCRSAVER_RUN_TICKS;
        if (r > 0) --r;
    }
    *runs = static_cast<std::uint8_t>(r);
    *ticks = static_cast<std::uint16_t>(t);
}

std::uint8_t scrsaver_clock_format(const std::uint8_t* p, std::uint32_t n, bool language_twelve) {
    if (!p || n < 4 || p[2] != 1 || p[3] == 0) return 0;
    std::uint8_t format = 0;
    std::uint32_t at = 4;
    for (unsigned k = 0; k < p[3]; ++k) {
        // A cut-off message ends the walk but keeps a format that was already found.
        if (at + 2 > n) break;
        const std::uint8_t size = p[at + 1];
        if (size < 2 || at + size > n) break;
        if (p[at] == 5 && size >= 8 && p[at + 2] == 1) {
            const std::uint8_t v = p[at + 7];
            // Value 1 leaves the choice to the language; any other value is returned as it is. If
            // several sub-blocks match, the last one decides.
            format = v == 1 ? (language_twelve ? TIME_CLOCK_12 : TIME_CLOCK_24) : v;
        }
        at += size;
    }
    return format;
}

void scrsaver_limit_text(std::uint16_t seconds, ucs2_char out[8]) {
    char ascii[8];
    // The remainder by 100 limits the minutes to two digits, so the longest text is five
    // characters, like 99:59, and fits the buffer. 90 seconds give 1:30.
    std::snprintf(ascii, sizeof ascii, "%u:%u", static_cast<unsigned>(seconds / 60 % 100),
                  static_cast<unsigned>(seconds % 60));
    ucs2_char wide[8] = {};
    for (unsigned i = 0; i < 7 && ascii[i]; ++i) wide[i] = static_cast<ucs2_char>(ascii[i]);
    text_digits_localize(out, wide);
    out[7] = 0;
}

// aoc_applApplication (object 0xB5): the call-cost menus. A state machine
// over the charge server's answers and indications, the menu server's
// selections and the entry panels' notifications; the numbers in the
// comments are the machine's internal events.
#include "aoc_appl.h"

#include <cstring>
#include <initializer_list>
#include <iterator>

#include "SimTrace.h"
#include "blank_app.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "indicator_app.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "soft_ind_appl.h"
#include "text.h"

const PANEL_DEFINITION AOC_NUMBER_PANEL = {nullptr, nullptr, 0};
const PANEL_DEFINITION AOC_TEXT_PANEL = {nullptr, nullptr, 0};

namespace {

using App = aoc_applApplication;

App g_app;
bool g_created = false;
std::vector<AocPanelCommand> g_commands;

// Sub-block ids of the server's values.
constexpr std::uint8_t kSbLastCall = 0x20, kSbMeter = 0x21, kSbLimit = 0x22, kSbTariff = 0x23, kSbIdle = 0x24,
                       kSbNoValues = 0x25;
// Change codes of indication 0x19.
constexpr std::uint8_t kChangeValues = 17;
// Request codes.
constexpr std::uint8_t kReadValues = 0x01, kInfo = 0x02, kLimitStatus = 0x03, kCurrencyStatus = 0x04, kWrite = 0x05,
                       kReadAll = 0x06, kStart = 0x07;
constexpr std::uint8_t kReadMenu = 0x9F, kReadLimit = 0x84, kReadPrice = 0x88;
constexpr std::uint8_t kWriteLimit = 3, kWritePrice = 4, kWriteCurrency = 6, kWriteMenusLeft = 0x99;
constexpr std::uint32_t kWritePayload = 66;
// The longest text request 0x05 carries within its payload: 4 header
// bytes, the text with its terminator and size mod 4 pad bytes.
constexpr std::uint32_t kWriteTextUnits = 29;
constexpr ucs2_char kNoValue = 0x00FF;
// Failure causes.
constexpr std::uint8_t kCauseCancelled = 0x36, kCause3C = 0x3C, kCauseMenu = 0x3E, kCauseBlocked = 0x3F,
                       kCauseRetry = 0x40;
// Soft indications of the idle screen and the charge indicator.
constexpr std::uint16_t kSoftIndAoc1 = 0x78, kSoftIndAoc2 = 0x9C, kIndicatorText = 5;

App* A(void* o) { return static_cast<App*>(o); }

// ---- Cache ----

ucs2_char* CacheText(App* a, std::size_t offset) { return reinterpret_cast<ucs2_char*>(a->cache + offset); }
std::uint8_t& Flag(App* a, std::size_t offset) { return a->cache[offset]; }
bool LimitSet(App* a) { return a->cache && a->cache[AOC_CACHE_LIMIT_FLAG] == 1; }

bool HasChar(const ucs2_char* t, ucs2_char c) {
    for (; t && *t; ++t)
        if (*t == c) return true;
    return false;
}
// `n` units of `src` at most into `dst` of `room` units, terminated.
void CopyUnits(ucs2_char* dst, std::size_t room, const ucs2_char* src, std::size_t n) {
    std::size_t k = 0;
    for (; src && k < n && k + 1 < room && src[k]; ++k) dst[k] = src[k];
    dst[k] = 0;
}
std::size_t Length(const ucs2_char* t) { return t ? ucs2_strlen(t) : 0; }

// ---- Sending ----

void Send(App* a, std::uint8_t resource, std::uint8_t* m) {
    if (m) CM_ComMgr_SendToResource(resource, a, m);
}
void SendBytes(App* a, std::uint8_t resource, std::initializer_list<std::uint8_t> b, std::uint32_t size = 0) {
    CM_ComMgr_SendBytesToResource(resource, a, b, size);
}
void Request(App* a, std::uint8_t id) { SendBytes(a, AOC_APPL_RES_SERVER, {1, id, 0, 0}); }
void ReadValues(App* a, std::uint8_t code) {
    a->read_code = code;
    SendBytes(a, AOC_APPL_RES_SERVER, {20, kReadValues, code, 0});
}
void InfoRequest(App* a) {
    a->info_selector = 5;
    SendBytes(a, AOC_APPL_RES_SERVER, {50, kInfo, a->info_selector, 0});
}
// Request 0x05 with `code` and the write text: its byte size with the
// terminator, the units big-endian, size mod 4 zero bytes.
void SendWrite(App* a) {
    std::uint8_t* m = CM_KMFMes_Alloc(kWritePayload);
    if (!m) return;
    std::memset(m, 0, kWritePayload);
    const std::uint32_t units = static_cast<std::uint32_t>(Length(a->write_text)) + 1;
    const std::uint32_t size = 2 * units;
    m[0] = 60, m[1] = kWrite, m[2] = a->write_code, m[3] = static_cast<std::uint8_t>(size);
    for (std::uint32_t k = 0; k < units; ++k) {
        m[4 + 2 * k] = static_cast<std::uint8_t>(a->write_text[k] >> 8);
        m[5 + 2 * k] = static_cast<std::uint8_t>(a->write_text[k]);
    }
    Send(a, AOC_APPL_RES_SERVER, m);
}
void Write(App* a, std::uint8_t code, const ucs2_char* text) {
    a->write_code = code;
    CopyUnits(a->write_text, kWriteTextUnits + 1, text, kWriteTextUnits);
    SendWrite(a);
}
void WriteNoValue(App* a, std::uint8_t code) {
    const ucs2_char none[] = {kNoValue, 0};
    Write(a, code, none);
}

void MenuText(App* a, std::uint16_t item, std::uint8_t line, const ucs2_char* text) {
    static const ucs2_char kEmpty[] = {0};
    Send(a, AOC_APPL_RES_MENU, MenuServer_item_value_request(item, line, text ? text : kEmpty));
}
void MenuShow(App* a, std::uint16_t item) { SM_MenuNotify(a, item); }
void MenuLeave(App* a) { SendBytes(a, AOC_APPL_RES_MENU, {0, 0x06}, 16); }
void MenuClose(App* a) { SendBytes(a, AOC_APPL_RES_MENU, {0, 0x13, 0, 0}); }
// Request 0x05 with the flags 0: the item is shown (1 would hide it).
void MenuReveal(App* a, std::uint16_t item) {
    SendBytes(a, AOC_APPL_RES_MENU, {0, 0x05, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), 0},
              8);
}

// ---- Notes and indicators ----

const text_param* NoteText(std::uint16_t id) {
    // One constant parameter per text: the note service may hold it while
    // the note waits in its queue.
    static text_param params[32];
    static std::uint16_t ids[32];
    static unsigned used = 0;
    for (unsigned k = 0; k < used; ++k)
        if (ids[k] == id) return &params[k];
    if (used == std::size(params)) return nullptr;
    ids[used] = id;
    params[used] = text_param_make(TEXT_ID(id));
    return &params[used++];
}
void Note(App* a, const PANEL_DEFINITION& note, std::uint16_t id) {
    if (const text_param* p = NoteText(id)) ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&note), ooc_ptr(p), 0);
}

// The soft indications' parameter lists: a text with the label's base
// mode 1.
AttrWord g_show_param[4];
AttrWord g_update_param[4];
void SoftShow(App* a) {
    const AttrWord p[4] = {4, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(AOC_TXT_NOT_ALLOWED)), attr_short(0xC01C, 1)};
    std::memcpy(g_show_param, p, sizeof p);
    ooc_send(a, PANELAPP_SOFT_IND_1, ooc_ptr(soft_ind_definition(kSoftIndAoc1)), ooc_ptr(g_show_param), 0);
    ooc_send(a, PANELAPP_SOFT_IND_1, ooc_ptr(soft_ind_definition(kSoftIndAoc2)), ooc_ptr(g_show_param), 0);
}
void SoftUpdate(App* a) {
    if (!a->cache) return;
    const AttrWord p[4] = {4, attr_long(ATTR_TEXT), ooc_ptr(CacheText(a, AOC_CACHE_IDLE)), attr_short(0xC01C, 1)};
    std::memcpy(g_update_param, p, sizeof p);
    ooc_send(a, PANELAPP_SOFT_IND_2, ooc_ptr(soft_ind_definition(kSoftIndAoc1)), ooc_ptr(g_update_param), 0);
    ooc_send(a, PANELAPP_SOFT_IND_2, ooc_ptr(soft_ind_definition(kSoftIndAoc2)), ooc_ptr(g_update_param), 0);
}
void SoftRemove(App* a) {
    ooc_send1(a, PANELAPP_SOFT_IND_3, ooc_ptr(soft_ind_definition(kSoftIndAoc1)));
    ooc_send1(a, PANELAPP_SOFT_IND_3, ooc_ptr(soft_ind_definition(kSoftIndAoc2)));
}
// The soft indicators follow the limit flag.
void SoftRefresh(App* a) {
    if (!LimitSet(a)) return;
    SoftShow(a);
    SoftUpdate(a);
}
const text_param kChargeIndicator = text_param_make(TEXT_ID(AOC_TXT_CHARGE_INDICATOR));
void ChargeIndicatorShow(App* a) {
    ooc_send(a, PANELAPP_INDICATOR_1, ooc_ptr(indicator_descriptor(kIndicatorText)), ooc_ptr(&kChargeIndicator), 0);
}
void ChargeIndicatorRemove(App* a) { ooc_send1(a, PANELAPP_INDICATOR_3, ooc_ptr(indicator_descriptor(kIndicatorText))); }

// ---- The blank delegate ----

void BlankStart(App* a) {
    if (a->blank) return;
    a->blank = blank_delegApplication_create(0, a);
    if (a->blank) ooc_send(a->blank, BLANK_DELEG_START, 0, 0, 1);
}
void BlankClose(App* a) {
    if (!a->blank) return;
    void* b = a->blank;
    a->blank = nullptr;
    ooc_send0(b, 0x8460);
}

// ---- The panel ----

void PanelOpen(App* a, std::uint8_t editor, std::uint8_t mode) {
    const PANEL_DEFINITION* d = editor == AOC_EDITOR_CURRENCY ? &AOC_TEXT_PANEL : &AOC_NUMBER_PANEL;
    SM_PanelRequest(a, mode, editor, &a->panel_state, const_cast<PANEL_DEFINITION*>(d), 0, &a->pending_descriptor,
                    &a->pending_argument, &a->panel_id);
}
void PanelClose(App* a) {
    SM_PanelRequest(a, SM_REQUEST_GIVE_UP, 0, &a->panel_state, nullptr, 0, &a->pending_descriptor, &a->pending_argument,
                    &a->panel_id);
}
bool PanelShown(const App* a) {
    return a->panel_state == SM_PANEL_OPEN_REPLACEABLE || a->panel_state == SM_PANEL_OPEN_RELEASABLE;
}
void Command(App* a, std::uint16_t code, OocWord value) {
    if (g_commands.size() < 256) g_commands.push_back({code, value});
    PanelApp_SendPanelCommand(a, code, value, 0, 0);
}

ucs2_char* EditorBuffer(App* a) {
    switch (a->panel_id) {
    case AOC_EDITOR_LIMIT_UNITS:
    case AOC_EDITOR_LIMIT_CURRENCY: return SM_Alloc(&a->limit_text, AOC_TEXT_UNITS * sizeof(ucs2_char));
    case AOC_EDITOR_PRICE: return SM_Alloc(&a->price_text, AOC_TEXT_UNITS * sizeof(ucs2_char));
    case AOC_EDITOR_CURRENCY: return SM_Alloc(&a->currency_text, AOC_APPL_CURRENCY_UNITS * sizeof(ucs2_char));
    default: return nullptr;
    }
}
std::size_t EditorRoom(const App* a) { return a->panel_id == AOC_EDITOR_CURRENCY ? AOC_APPL_CURRENCY_UNITS : AOC_TEXT_UNITS; }
bool IsSeparator(const App* a, ucs2_char c) {
    return c == '.' || (a->panel_id == AOC_EDITOR_PRICE && c == ',');
}
void TrackSeparator(App* a, const ucs2_char* t) {
    bool any = !t || !*t;
    for (; t && *t; ++t) any = any || IsSeparator(a, *t);
    a->separator_present = any ? 1 : 0;
}

// The editor's start text into its buffer and the panel's commands.
void Fill(App* a) {
    if (!a->cache) return;
    ucs2_char* buffer = EditorBuffer(a);
    if (!buffer) return;
    const std::uint8_t editor = a->panel_id;
    if (editor == AOC_EDITOR_CURRENCY) {
        a->editor_start = CacheText(a, AOC_CACHE_CURRENCY);
    } else if (editor == AOC_EDITOR_PRICE) {
        a->editor_start = CacheText(a, AOC_CACHE_PRICE);
    } else {
        // The limit after its last space (the currency before it).
        const ucs2_char* limit = CacheText(a, AOC_CACHE_LIMIT);
        const ucs2_char* space = ucs2_strrchr(const_cast<ucs2_char*>(limit), ' ');
        a->editor_start = space ? space + 1 : limit;
        if (a->editor_start[0] == kNoValue) a->editor_start = a->editor_start + Length(a->editor_start);
    }
    CopyUnits(buffer, EditorRoom(a), a->editor_start, EditorRoom(a));
    a->edit_length = static_cast<std::uint16_t>(Length(buffer));
    TrackSeparator(a, buffer);
    switch (editor) {
    case AOC_EDITOR_LIMIT_UNITS:
    case AOC_EDITOR_LIMIT_CURRENCY:
        Command(a, AOC_CMD_PROMPT,
                ooc_ptr(TEXT_ID(editor == AOC_EDITOR_LIMIT_UNITS ? AOC_TXT_LIMIT_PROMPT_UNITS
                                                                 : AOC_TXT_LIMIT_PROMPT_CURRENCY)));
        Command(a, AOC_CMD_MAX_LENGTH, 12);
        Command(a, AOC_CMD_CLEAR_KEY, ooc_ptr(TEXT_ID(AOC_TXT_CLEAR)));
        Command(a, AOC_CMD_TEXT, ooc_ptr(buffer));
        break;
    case AOC_EDITOR_PRICE:
        Command(a, AOC_CMD_MAX_LENGTH, 12);
        Command(a, AOC_CMD_PROMPT, ooc_ptr(TEXT_ID(AOC_TXT_PRICE_PROMPT)));
        Command(a, AOC_CMD_CLEAR_KEY, ooc_ptr(TEXT_ID(AOC_TXT_CLEAR)));
        Command(a, AOC_CMD_TEXT, ooc_ptr(buffer));
        break;
    case AOC_EDITOR_CURRENCY:
        Command(a, AOC_CMD_PROMPT, ooc_ptr(TEXT_ID(AOC_TXT_CURRENCY_PROMPT)));
        Command(a, AOC_CMD_MAX_LENGTH, 3);
        Command(a, AOC_CMD_CLEAR_KEY, ooc_ptr(TEXT_ID(AOC_TXT_CLEAR)));
        if (buffer[0]) Command(a, AOC_CMD_TEXT, ooc_ptr(buffer));
        Command(a, AOC_CMD_CASE, 5);
        Command(a, AOC_CMD_INPUT_MODE, 1);
        break;
    default: break;
    }
}

// Opens editor `editor` (state = its id); `anew` replaces an open panel.
void Editor(App* a, std::uint8_t editor, bool anew = false) {
    a->state = editor;
    if (editor == AOC_EDITOR_PRICE) a->price_edited = 0;
    if (PanelShown(a) && !anew) {
        a->panel_id = editor;
        Fill(a);
        return;
    }
    PanelOpen(a, editor, anew ? SM_REQUEST_OPEN_ANEW : SM_REQUEST_OPEN);
}
void LimitEditor(App* a) {
    Editor(a, a->cache && Flag(a, AOC_CACHE_CURRENCY_FLAG) == 1 ? AOC_EDITOR_LIMIT_CURRENCY : AOC_EDITOR_LIMIT_UNITS);
}
void ReadNumberFormat(App* a) {
    SendBytes(a, AOC_APPL_RES_STORE, {0, 0x02, AOC_APPL_RECORD_NUMBER_FORMAT, 0});
}

// ---- The server's values ----

std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// A UCS-2 big-endian text of `bytes` bytes into a cache place of `room`
// units.
void StoreText(ucs2_char* dst, std::size_t room, const std::uint8_t* src, std::uint32_t bytes) {
    std::size_t k = 0;
    for (; k + 1 < room && 2 * k + 1 < bytes; ++k) {
        const ucs2_char c = Be16(src + 2 * k);
        if (c == 0) break;
        dst[k] = c;
    }
    dst[k] = 0;
}

struct SubBlock {
    std::uint8_t id;
    const std::uint8_t* first;
    std::uint32_t first_size;
    const std::uint8_t* second;
    std::uint32_t second_size;
};
// Walks the sub-blocks from byte `at` of the kept message (at most
// `count`); each within the message. An unknown id ends the walk, as its
// size is not known.
template <typename Fn>
void SubBlocks(const AocKept& m, std::uint32_t at, unsigned count, Fn&& fn) {
    const std::uint8_t* p = m.bytes;
    for (unsigned k = 0; k < count && at + 4 <= m.size; ++k) {
        SubBlock b{p[at], nullptr, 0, nullptr, 0};
        const std::uint32_t n1 = p[at + 2], n2 = p[at + 3];
        std::uint32_t next = at + 4;
        if (b.id == kSbNoValues) {
            // The header alone.
        } else if (b.id == kSbLastCall || b.id == kSbMeter || b.id == kSbLimit || b.id == kSbIdle || b.id == kSbTariff) {
            if (next + n1 > m.size) break;
            b.first = p + next, b.first_size = n1;
            next += n1 + n1 % 4;
            if (b.id == kSbTariff) {
                if (next + n2 > m.size) break;
                b.second = p + next, b.second_size = n2;
                next += n2 + n2 % 4;
            }
        } else {
            SimTraceWrite("aoc_appl: an unknown sub-block ends the values\n");
            break;
        }
        fn(b);
        at = next;
    }
}
void StorePlace(App* a, const SubBlock& b) {
    switch (b.id) {
    case kSbLastCall: StoreText(CacheText(a, AOC_CACHE_LAST_CALL), AOC_TEXT_UNITS, b.first, b.first_size); break;
    case kSbMeter: StoreText(CacheText(a, AOC_CACHE_METER), AOC_TEXT_UNITS, b.first, b.first_size); break;
    case kSbLimit: StoreText(CacheText(a, AOC_CACHE_LIMIT), AOC_TEXT_UNITS, b.first, b.first_size); break;
    case kSbIdle: StoreText(CacheText(a, AOC_CACHE_IDLE), AOC_TEXT_UNITS, b.first, b.first_size); break;
    case kSbTariff:
        StoreText(CacheText(a, AOC_CACHE_CURRENCY), AOC_APPL_CURRENCY_UNITS, b.first, b.first_size);
        StoreText(CacheText(a, AOC_CACHE_PRICE), AOC_TEXT_UNITS, b.second, b.second_size);
        break;
    default: break;
    }
}
unsigned Count(const AocKept& m) { return m.size > 3 ? m.bytes[3] : 0; }

// Events 26, 67, 160, 186 and 237: every value into its place.
void StoreSubBlocks(App* a) {
    if (!a->cache || !a->last_answer.bytes) return;
    SubBlocks(a->last_answer, 4, Count(a->last_answer), [a](const SubBlock& b) { StorePlace(a, b); });
}

void Labels(App* a, bool currency) {
    a->label_101 = ooc_ptr(TEXT_ID(currency ? AOC_TXT_LAST_CURRENCY : AOC_TXT_LAST_UNITS));
    a->label_102 = ooc_ptr(TEXT_ID(currency ? AOC_TXT_ALL_CURRENCY : AOC_TXT_ALL_UNITS));
}

// A limit text names a limit unless it is empty, "no value" or a lone '0'.
bool NamesLimit(const ucs2_char* t) {
    if (!t[0] || t[0] == kNoValue) return false;
    return t[0] != '0' || t[1] != 0;
}

// Event 89's reading: the texts cleared, then each value with what it says.
void FullRead(App* a) {
    if (!a->cache) return;
    std::memset(a->cache, 0, AOC_CACHE_CURRENCY_FLAG);
    bool space_in_last = false, no_values = false, labels_set = false;
    auto each = [&](const SubBlock& b) {
        StorePlace(a, b);
        switch (b.id) {
        case kSbLastCall: space_in_last = HasChar(CacheText(a, AOC_CACHE_LAST_CALL), ' '); break;
        case kSbLimit: Flag(a, AOC_CACHE_LIMIT_FLAG) = NamesLimit(CacheText(a, AOC_CACHE_LIMIT)) ? 1 : 0; break;
        case kSbIdle:
            labels_set = true;
            if (HasChar(CacheText(a, AOC_CACHE_IDLE), ' ')) {
                Flag(a, AOC_CACHE_CURRENCY_FLAG) = 1;
                MenuText(a, AOC_ITEM_SHOW_IN, 1, TEXT_ID(AOC_TXT_SHOW_CURRENCY));
                Labels(a, true);
            } else {
                Flag(a, AOC_CACHE_CURRENCY_FLAG) = 0;
                CacheText(a, AOC_CACHE_CURRENCY)[0] = 0;
                CacheText(a, AOC_CACHE_PRICE)[0] = 0;
                MenuText(a, AOC_ITEM_SHOW_IN, 1, TEXT_ID(AOC_TXT_SHOW_UNITS));
                Labels(a, false);
            }
            break;
        case kSbNoValues: no_values = true; break;
        default: break;
        }
    };
    if (a->last_answer.bytes) SubBlocks(a->last_answer, 4, Count(a->last_answer), each);
    Flag(a, AOC_CACHE_UPDATE_FLAG) = 0;
    if (no_values) {
        a->value_101 = a->value_102 = nullptr;
        Labels(a, false);
    } else {
        a->value_101 = CacheText(a, AOC_CACHE_LAST_CALL);
        a->value_102 = CacheText(a, AOC_CACHE_METER);
        if (!labels_set) Labels(a, space_in_last);
    }
    if (LimitSet(a)) {
        MenuText(a, AOC_ITEM_LIMIT, 1, TEXT_ID(AOC_TXT_LIMIT_ON));
        SoftRefresh(a);
    }
}

// ---- Common steps ----

void Home(App* a) {
    a->state = AOC_ST_MAIN;
    a->menu_mode = AOC_MODE_MAIN;
}
// The menus are left: the server hears it. Every flow of the menus ends
// here, so what they left on the stack goes too.
void Tail(App* a) {
    a->state = AOC_ST_MENUS_LEFT;
    a->stack.depth = 0;
    SM_Free(a->limit_text);
    a->write_code = kWriteMenusLeft;
    SendWrite(a);
}
std::uint16_t Pop(App* a) { return SM_StatePop(a->stack.stack()); }
void Push(App* a, std::uint16_t id) { SM_StatePush(a->stack.stack(), id); }

void LabelsRefresh(App* a) {
    MenuText(a, AOC_ITEM_LAST_CALL, 0, ooc_as<const ucs2_char>(a->label_101));
    MenuText(a, AOC_ITEM_LAST_CALL, 1, a->value_101);
    MenuText(a, AOC_ITEM_ALL_CALLS, 0, ooc_as<const ucs2_char>(a->label_102));
    MenuText(a, AOC_ITEM_ALL_CALLS, 1, a->value_102);
    switch (Pop(a)) {
    case 6: Home(a); break;
    case 9:
        ChargeIndicatorRemove(a);
        Home(a);
        break;
    default: break;
    }
}
void CloseMenu(App* a) {
    MenuClose(a);
    Home(a);
}

void Resume(App* a) {
    switch (Pop(a)) {
    case 1:
    case 2:
        MenuShow(a, AOC_ITEM_LIMIT);
        Tail(a);
        break;
    case 4: Home(a); break;
    case 5: a->state = AOC_ST_IDLE; break;
    case 10:
    case 11:
        BlankClose(a);
        Pop(a);
        MenuShow(a, AOC_ITEM_SHOW_IN);
        Tail(a);
        break;
    default: break;
    }
}

// After the values were read again (event 67) or changed otherwise: where
// the flow that was interrupted goes on.
void ResumeValues(App* a) {
    switch (Pop(a)) {
    case 1:
        a->state = AOC_ST_LIMIT_MENU;
        a->menu_mode = AOC_MODE_LIMIT;
        break;
    case 2: a->state = AOC_ST_LIMIT_MENU_CHANGED; break;
    case 4:
        Push(a, 6);
        LabelsRefresh(a);
        break;
    case 5: a->state = AOC_ST_IDLE; break;
    case 10: Editor(a, AOC_EDITOR_CURRENCY); break;
    case 11: Editor(a, AOC_EDITOR_PRICE); break;
    default: break;
    }
}

// The kept indication 0x19, by its change code.
void Values(App* a) {
    const AocKept& m = a->value_change;
    if (!m.bytes || m.size < 3 || !a->cache) return;
    const std::uint8_t code = m.bytes[2];
    switch (code) {
    case 1:
    case 2:
    case 19:
        Note(a, NOTE_PLAIN, AOC_TXT_NO_NETWORK);
        Resume(a);
        return;
    case 16:
        switch (Pop(a)) {
        case 4: Home(a); break;
        case 5:
            a->state = AOC_ST_READ_ALL;
            Request(a, kReadAll);
            break;
        default: break;
        }
        return;
    case 21:
    case 22:
    case 23:
    case 24:
        if (code == 21) Flag(a, AOC_CACHE_LIMIT_FLAG) = 1, SoftShow(a);
        if (code == 22) Flag(a, AOC_CACHE_LIMIT_FLAG) = 0, SoftRemove(a);
        if (code == 23) Flag(a, AOC_CACHE_CURRENCY_FLAG) = 1, Labels(a, true);
        if (code == 24) Flag(a, AOC_CACHE_CURRENCY_FLAG) = 0, Labels(a, false);
        a->state = AOC_ST_VALUES_AFTER_CHANGE;
        ReadValues(a, kReadMenu);
        return;
    case 27:
        switch (Pop(a)) {
        case 4:
            std::memset(a->cache, 0, AOC_CACHE_SIZE);
            a->state = AOC_ST_READ_ALL;
            Request(a, kReadAll);
            break;
        case 5: a->state = AOC_ST_IDLE; break;
        default: break;
        }
        return;
    case 49:
        Note(a, NOTE_WARNING, AOC_TXT_NOT_FOUND);
        Resume(a);
        return;
    case 58:
        Note(a, NOTE_PLAIN, AOC_TXT_REFUSED);
        Resume(a);
        return;
    case kChangeValues:
        SubBlocks(m, 4, 255, [a](const SubBlock& b) {
            if (b.id == kSbLastCall || b.id == kSbMeter || b.id == kSbIdle) StorePlace(a, b);
        });
        Flag(a, AOC_CACHE_UPDATE_FLAG) = 1;
        SoftUpdate(a);
        [[fallthrough]];
    default:
        switch (Pop(a)) {
        case 4:
            Push(a, 6);
            LabelsRefresh(a);
            break;
        case 5: a->state = AOC_ST_IDLE; break;
        case 10: Editor(a, AOC_EDITOR_CURRENCY); break;
        case 11: Editor(a, AOC_EDITOR_PRICE); break;
        default: break;
        }
        return;
    }
}

// Answers 0x16 and 0x17 that failed: the cause's note and back to the
// menu, or the request again.
void CauseMapping(App* a, std::uint8_t cause, std::uint16_t item, std::uint8_t retry) {
    switch (cause) {
    case kCauseRetry: Request(a, retry); return;
    case kCauseMenu:
        MenuLeave(a);
        Home(a);
        return;
    case kCauseCancelled: break;
    case kCause3C: Note(a, NOTE_NOTICE, AOC_TXT_CAUSE_3C); break;
    case kCauseBlocked: Note(a, NOTE_WARNING, AOC_TXT_PIN2_BLOCKED); break;
    default: Note(a, NOTE_PLAIN, AOC_TXT_NOT_ALLOWED); break;
    }
    MenuShow(a, item);
    Home(a);
}

// ---- Internal events ----

void StartUp(App* a) {  // 94
    if (!a->cache) a->cache = static_cast<std::uint8_t*>(SM_ZeroedAlloc(AOC_CACHE_SIZE));
    Labels(a, false);
    Request(a, kStart);
    a->state = AOC_ST_STARTED;
}

void StartAnswer(App* a) {  // 87
    if (a->start_answer[2] == 28) {
        a->state = AOC_ST_IDLE;
        return;
    }
    a->state = AOC_ST_READ_ALL;
    Request(a, kReadAll);
}

void ReadAllDone(App* a) {  // 88
    if (a->tick_record[2] == 0) MenuReveal(a, AOC_ITEM_COSTS);
    a->state = AOC_ST_FULL_READ;
    ReadValues(a, kReadMenu);
}

void FullReadAnswer(App* a) {  // 89
    FullRead(a);
    if (LimitSet(a)) {
        SoftShow(a);
        SoftUpdate(a);
    } else {
        SoftRemove(a);
    }
    a->state = AOC_ST_MAIN;
    Push(a, 6);
    LabelsRefresh(a);
}

bool Activates(std::uint8_t kind) { return kind == 2 || kind == 4; }

void MainSelection(App* a) {  // 107
    const std::uint16_t item = a->menu_item;
    const std::uint8_t kind = a->menu_kind;
    const std::uint8_t remembered = a->menu_flag;
    if (Activates(kind) && item == AOC_ITEM_LIMIT) {
        a->state = AOC_ST_LIMIT_STATUS;
        Request(a, kLimitStatus);
    } else if (Activates(kind) && item == AOC_ITEM_SHOW_IN) {
        a->state = AOC_ST_CURRENCY_STATUS;
        Request(a, kCurrencyStatus);
    } else if (Activates(kind) && item == AOC_ITEM_CLEAR) {
        ChargeIndicatorShow(a);
        BlankStart(a);
        a->state = AOC_ST_INFO;
        InfoRequest(a);
    } else if (Activates(kind) && (item == AOC_ITEM_LAST_CALL || item == AOC_ITEM_ALL_CALLS)) {
        if (remembered == 0) {
            a->selected_item = item;
            a->selected_kind = kind;
            MenuShow(a, AOC_ITEM_CLEAR);
        }
        Home(a);
    } else if (kind == 3 && (item == AOC_ITEM_LIMIT_ON || item == AOC_ITEM_LIMIT_OFF)) {
        MenuShow(a, AOC_ITEM_SHOW_IN);
        Home(a);
    } else if (Activates(kind) && item == AOC_ITEM_LIMIT_ON) {
        BlankStart(a);
    } else {
        MenuShow(a, AOC_ITEM_MENU);
        Home(a);
    }
}

void LimitStatusAnswer(App* a) {  // 24
    BlankClose(a);
    const AocStatus& s = a->server_status;
    if (s.failed) {
        CauseMapping(a, s.cause, AOC_ITEM_LIMIT, kLimitStatus);
        return;
    }
    MenuShow(a, LimitSet(a) ? AOC_ITEM_LIMIT_ON : AOC_ITEM_LIMIT_OFF);
    a->state = AOC_ST_LIMIT_MENU;
    a->menu_mode = AOC_MODE_LIMIT;
}

void LimitSelection(App* a) {  // 20
    const std::uint16_t item = a->menu_item;
    const std::uint8_t kind = a->menu_kind;
    if (Activates(kind) && item == AOC_ITEM_LIMIT_ON) {
        a->selected_item = item;
        a->selected_kind = kind;
        BlankStart(a);
        Push(a, 3);
        a->state = AOC_ST_VALUES_FOR_LIMIT;
        ReadValues(a, kReadLimit);
    } else if (Activates(kind) && item == AOC_ITEM_LIMIT_OFF) {
        BlankStart(a);
        a->state = AOC_ST_LIMIT_CLEARED;
        WriteNoValue(a, kWriteLimit);
    } else if (kind == 3 && (item == AOC_ITEM_LIMIT_ON || item == AOC_ITEM_LIMIT_OFF)) {
        MenuShow(a, AOC_ITEM_LIMIT);
        Tail(a);
    }
}

void LimitWritten(App* a) {  // 25
    BlankClose(a);
    if (!a->server_status.failed) {
        MenuText(a, AOC_ITEM_LIMIT, 1, TEXT_ID(AOC_TXT_LIMIT_ON));
        Flag(a, AOC_CACHE_LIMIT_FLAG) = 1;
        Note(a, NOTE_WAIT, AOC_TXT_LIMIT_SET);
        a->state = AOC_ST_VALUES_AFTER_LIMIT;
        ReadValues(a, kReadMenu);
        return;
    }
    Note(a, NOTE_PLAIN, AOC_TXT_REFUSED);
    Push(a, 3);
    a->state = AOC_ST_VALUES_FOR_LIMIT;
    ReadValues(a, kReadLimit);
}

void LimitCleared(App* a) {  // 30
    BlankClose(a);
    if (!a->server_status.failed) {
        MenuText(a, AOC_ITEM_LIMIT, 1, TEXT_ID(AOC_TXT_LIMIT_OFF));
        Flag(a, AOC_CACHE_LIMIT_FLAG) = 0;
        Note(a, NOTE_WAIT, AOC_TXT_LIMIT_CLEARED);
        SoftRemove(a);
    } else {
        Note(a, NOTE_PLAIN, AOC_TXT_NOT_DONE);
    }
    CloseMenu(a);
}

void CurrencyStatusAnswer(App* a) {  // 126
    BlankClose(a);
    const AocStatus& s = a->server_status;
    if (s.failed) {
        CauseMapping(a, s.cause, AOC_ITEM_SHOW_IN, kCurrencyStatus);
        return;
    }
    MenuShow(a, Flag(a, AOC_CACHE_CURRENCY_FLAG) == 1 ? AOC_ITEM_CURRENCY : AOC_ITEM_UNITS);
    a->state = AOC_ST_SHOW_IN_MENU;
    a->menu_mode = AOC_MODE_SHOW_IN;
}

void ShowInSelection(App* a) {  // 128
    const std::uint16_t item = a->menu_item;
    const std::uint8_t kind = a->menu_kind;
    if (Activates(kind) && item == AOC_ITEM_CURRENCY) {
        BlankStart(a);
        a->selected_item = item;
        a->selected_kind = kind;
        Push(a, 8);
        a->state = AOC_ST_VALUES_FOR_PRICE;
        ReadValues(a, kReadPrice);
    } else if (Activates(kind) && item == AOC_ITEM_UNITS) {
        BlankStart(a);
        a->state = AOC_ST_PRICE_CLEARED;
        WriteNoValue(a, kWritePrice);
    } else if (kind == 3 && (item == AOC_ITEM_CURRENCY || item == AOC_ITEM_UNITS)) {
        MenuShow(a, AOC_ITEM_SHOW_IN);
        Tail(a);
    }
}

void PriceCleared(App* a) {  // 125
    BlankClose(a);
    if (!a->server_status.failed) {
        MenuText(a, AOC_ITEM_SHOW_IN, 1, TEXT_ID(AOC_TXT_SHOW_UNITS));
        Flag(a, AOC_CACHE_CURRENCY_FLAG) = 0;
        Labels(a, false);
        Note(a, NOTE_WAIT, AOC_TXT_UNITS_SET);
    } else {
        Note(a, NOTE_PLAIN, AOC_TXT_NOT_DONE);
    }
    a->menu_mode = AOC_MODE_MAIN;
    CloseMenu(a);
}

void PriceWritten(App* a) {  // 127
    BlankClose(a);
    if (!a->server_status.failed) {
        MenuText(a, AOC_ITEM_SHOW_IN, 1, TEXT_ID(AOC_TXT_SHOW_CURRENCY));
        Flag(a, AOC_CACHE_CURRENCY_FLAG) = 1;
        Labels(a, true);
        Note(a, NOTE_WAIT, AOC_TXT_CURRENCY_SET);
        CloseMenu(a);
        return;
    }
    Note(a, NOTE_PLAIN, AOC_TXT_REFUSED);
    BlankStart(a);
    Push(a, 8);
    a->state = AOC_ST_VALUES_FOR_PRICE;
    ReadValues(a, kReadPrice);
}

void InfoAnswer(App* a) {  // 161
    BlankClose(a);
    const AocStatus& s = a->limit_status;
    if (s.failed && s.cause == kCauseCancelled) {
        MenuShow(a, AOC_ITEM_CLEAR);
        Push(a, 9);
        LabelsRefresh(a);
        return;
    }
    if (s.failed && s.cause == kCauseRetry) {
        BlankStart(a);
        a->state = AOC_ST_INFO;
        InfoRequest(a);
        return;
    }
    if (s.failed && s.cause == kCauseMenu) {
        MenuLeave(a);
        ChargeIndicatorRemove(a);
        Home(a);
        return;
    }
    if (!s.failed) Note(a, NOTE_WAIT, AOC_TXT_CLEARED);
    else if (s.cause == kCauseBlocked) Note(a, NOTE_WARNING, AOC_TXT_PIN2_BLOCKED);
    else if (s.cause == kCause3C) Note(a, NOTE_NOTICE, AOC_TXT_CAUSE_3C);
    else Note(a, NOTE_PLAIN, AOC_TXT_NOT_ALLOWED);
    a->state = AOC_ST_VALUES_AFTER_INFO;
    ReadValues(a, kReadMenu);
}

// ---- The editors ----

void CloseEditor(App* a) {
    BlankClose(a);
    PanelClose(a);
}

// A decimal number's value in millionths: the digits before and after its
// separator; what follows a second separator or another character is left
// out.
std::uint64_t DecimalValue(const ucs2_char* t) {
    std::uint64_t whole = 0, fraction = 0, scale = 1000000;
    bool after = false;
    for (; t && *t; ++t) {
        if (*t == '.' || *t == ',') {
            if (after) break;
            after = true;
        } else if (*t >= '0' && *t <= '9') {
            if (!after) {
                if (whole < 100000000000ull) whole = whole * 10 + (*t - '0');
            } else if (scale > 1) {
                scale /= 10;
                fraction += scale * static_cast<std::uint64_t>(*t - '0');
            }
        } else {
            break;
        }
    }
    return whole * 1000000 + fraction;
}
std::uint32_t IntegerValue(const ucs2_char* t) {
    std::uint32_t v = 0;
    for (; t && *t >= '0' && *t <= '9'; ++t)
        if (v < 100000000u) v = v * 10 + static_cast<std::uint32_t>(*t - '0');
    return v;
}
const ucs2_char* CachedLimit(App* a) {
    const ucs2_char* limit = CacheText(a, AOC_CACHE_LIMIT);
    const ucs2_char* space = ucs2_strrchr(const_cast<ucs2_char*>(limit), ' ');
    return space ? space + 1 : limit;
}

void LimitOk(App* a) {  // 184, 185
    ucs2_char* text = SM_Alloc(&a->limit_text, AOC_TEXT_UNITS * sizeof(ucs2_char));
    if (!text || !a->cache) return;
    if (a->state == AOC_ST_LIMIT_CURRENCY_EDITOR &&
        DecimalValue(text) < DecimalValue(CacheText(a, AOC_CACHE_PRICE))) {
        Note(a, NOTE_PLAIN, AOC_TXT_REFUSED);
        Editor(a, AOC_EDITOR_LIMIT_CURRENCY, true);
        return;
    }
    CopyUnits(CacheText(a, AOC_CACHE_LIMIT), AOC_TEXT_UNITS, text, AOC_TEXT_UNITS);
    PanelClose(a);
    Pop(a);
    a->state = AOC_ST_LIMIT_WRITTEN;
    Write(a, kWriteLimit, text);
}

void LimitBack(App* a) {  // 189
    CloseEditor(a);
    Pop(a);
    SoftRefresh(a);
    MenuShow(a, AOC_ITEM_LIMIT_ON);
    a->menu_mode = AOC_MODE_LIMIT;
    a->state = AOC_ST_LIMIT_MENU;
}

void EditorBack(App* a) {  // 216, 243
    a->origin_state = a->state;
    a->state = AOC_ST_MAIN;
    PanelClose(a);
    BlankClose(a);
    Pop(a);
    if (a->origin_state == AOC_ST_CURRENCY_EDITOR) {
        BlankStart(a);
        Push(a, 8);
        a->state = AOC_ST_VALUES_FOR_PRICE;
        ReadValues(a, kReadPrice);
        return;
    }
    SoftRefresh(a);
    MenuShow(a, AOC_ITEM_CURRENCY);
    a->menu_mode = AOC_MODE_SHOW_IN;
    a->state = AOC_ST_SHOW_IN_MENU;
}

void EditorGone(App* a) {  // 190, 222, 250, 188, 191
    CloseEditor(a);
    Pop(a);
    Tail(a);
}

void CurrencyOk(App* a) {  // 211, 219
    PanelClose(a);
    Pop(a);
    if (!a->cache) return;
    ucs2_char* text = SM_Alloc(&a->currency_text, AOC_APPL_CURRENCY_UNITS * sizeof(ucs2_char));
    if (!text) return;
    CopyUnits(CacheText(a, AOC_CACHE_CURRENCY), AOC_APPL_CURRENCY_UNITS, text, AOC_APPL_CURRENCY_UNITS);
    a->state = AOC_ST_CURRENCY_WRITTEN;
    Write(a, kWriteCurrency, CacheText(a, AOC_CACHE_CURRENCY));
}

// The stored price: a value other than 0 with at most one separator.
bool PriceValid(const ucs2_char* t) {
    unsigned sum = 0, separators = 0;
    for (; t && *t; ++t) {
        if (*t >= '0' && *t <= '9') sum += static_cast<unsigned>(*t - '0');
        else if (*t == '.' || *t == ',') ++separators;
    }
    return sum != 0 && separators <= 1;
}

void StorePrice(App* a) {
    PanelClose(a);
    Pop(a);
    if (PriceValid(CacheText(a, AOC_CACHE_PRICE))) {
        Push(a, 7);
        a->state = AOC_ST_FORMAT_FOR_CURRENCY;
        ReadNumberFormat(a);
        return;
    }
    BlankClose(a);
    Note(a, NOTE_PLAIN, AOC_TXT_REFUSED);
    BlankStart(a);
    Push(a, 8);
    a->state = AOC_ST_VALUES_FOR_PRICE;
    ReadValues(a, kReadPrice);
}

void PriceOk(App* a) {  // 235
    ucs2_char* text = SM_Alloc(&a->price_text, AOC_TEXT_UNITS * sizeof(ucs2_char));
    if (!text || !a->cache) return;
    bool accepted = false;
    if (!a->price_edited) {
        text[0] = 0;
    } else {
        const std::uint32_t price = IntegerValue(text), limit = IntegerValue(CachedLimit(a));
        if (price != 0) {
            accepted = limit == 0 || limit >= price;
        } else {
            for (const ucs2_char* t = text; *t; ++t) accepted = accepted || (*t >= '1' && *t <= '9');
        }
    }
    if (!accepted) {
        Note(a, NOTE_PLAIN, AOC_TXT_REFUSED);
        Editor(a, AOC_EDITOR_PRICE, true);
        return;
    }
    StorePrice(a);
}

void PriceAccepted(App* a) {  // 236
    if (!a->cache || !a->price_text) return;
    CopyUnits(CacheText(a, AOC_CACHE_PRICE), AOC_TEXT_UNITS, a->price_text, AOC_TEXT_UNITS);
    StorePrice(a);
}

void DecimalKey(App* a) {  // 182, 238
    ucs2_char* text = EditorBuffer(a);
    if (!text) return;
    const bool price = a->panel_id == AOC_EDITOR_PRICE;
    if (a->separator_present || (price && !text[0])) return;
    const std::size_t n = Length(text);
    if (n > 7) {
        Command(a, AOC_CMD_TEXT, ooc_ptr(text));
        return;
    }
    text[n] = price && a->comma_separator ? ',' : '.';
    text[n + 1] = 0;
    a->edit_length = static_cast<std::uint16_t>(n + 1);
    a->separator_present = 1;
    Command(a, AOC_CMD_TEXT, ooc_ptr(text));
}

void TextReported(App* a, const ucs2_char* reported, std::uint32_t length) {  // 183, 217, 239
    ucs2_char* text = EditorBuffer(a);
    if (!text) return;
    CopyUnits(text, EditorRoom(a), reported, length);
    a->edit_length = static_cast<std::uint16_t>(Length(text));
    if (a->cache && a->panel_id == AOC_EDITOR_PRICE) {
        CopyUnits(CacheText(a, AOC_CACHE_PRICE), AOC_TEXT_UNITS, text, AOC_TEXT_UNITS);
        a->price_edited = 1;
    } else if (a->cache && a->panel_id == AOC_EDITOR_CURRENCY) {
        CopyUnits(CacheText(a, AOC_CACHE_CURRENCY), AOC_APPL_CURRENCY_UNITS, text, AOC_APPL_CURRENCY_UNITS);
    }
    TrackSeparator(a, text);
}

bool InLimitEditor(const App* a) {
    return a->state == AOC_ST_LIMIT_UNITS_EDITOR || a->state == AOC_ST_LIMIT_CURRENCY_EDITOR;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    App* a = A(o);
    const auto code = static_cast<std::uint16_t>(a1);
    const bool limit = InLimitEditor(a) && (a->panel_id == AOC_EDITOR_LIMIT_UNITS ||
                                            a->panel_id == AOC_EDITOR_LIMIT_CURRENCY);
    const bool currency = a->state == AOC_ST_CURRENCY_EDITOR && a->panel_id == AOC_EDITOR_CURRENCY;
    const bool price = a->state == AOC_ST_PRICE_EDITOR && a->panel_id == AOC_EDITOR_PRICE;
    if (!limit && !currency && !price) return 0;
    const auto* text = ooc_as<const ucs2_char>(a2);
    switch (code) {
    case AOC_NTF_CLOSED:
    case AOC_NTF_END: EditorGone(a); break;
    case AOC_NTF_BACK:
        if (limit) LimitBack(a);
        else EditorBack(a);
        break;
    case AOC_NTF_ACCEPT:
        TextReported(a, text, AOC_TEXT_UNITS);
        if (limit) LimitOk(a);
        else if (currency) CurrencyOk(a);
        else PriceAccepted(a);
        break;
    case AOC_NTF_DECIMAL:
        if (!currency) DecimalKey(a);
        break;
    case AOC_NTF_OK:
        if (limit) LimitOk(a);
        else if (currency) CurrencyOk(a);
        else PriceOk(a);
        break;
    case AOC_NTF_TEXT: TextReported(a, text, static_cast<std::uint32_t>(a3) + 1); break;
    default: break;
    }
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = A(o);
    if (SM_PanelOpened(a, &a->panel_state) == SM_Next::fill) {
        Fill(a);
        a->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    }
    return 0;
}
OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    App* a = A(o);
    SM_PanelClosed(a, &a->panel_state, &a->pending_descriptor, &a->pending_argument);
    return 0;
}

// ---- Message in ----

void Keep(AocKept& k, const std::uint8_t* p, std::uint32_t n) {
    SM_Free(k.bytes);
    k.size = 0;
    k.bytes = static_cast<std::uint8_t*>(SM_ZeroedAlloc(n ? n : 1));
    if (!k.bytes) return;
    std::memcpy(k.bytes, p, n);
    k.size = n;
}
AocStatus StatusOf(const std::uint8_t* p, std::uint32_t n) {
    AocStatus s{};
    s.failed = n > 3 && p[3] != 0 ? 1 : 0;
    s.id = p[1];
    s.cause = s.failed && n > 7 ? p[7] : 0;
    return s;
}

void ValueChange(App* a) {  // 0x8465
    switch (a->state) {
    case AOC_ST_LIMIT_MENU_CHANGED:  // 4
        Push(a, 2);
        Values(a);
        break;
    case AOC_ST_MAIN:  // 76
        Push(a, 4);
        Values(a);
        break;
    case AOC_ST_LIMIT_MENU:  // 3
        Push(a, 1);
        Values(a);
        break;
    case AOC_ST_IDLE:  // 77
        Push(a, 5);
        Values(a);
        break;
    case AOC_ST_CURRENCY_EDITOR:  // 220
    case AOC_ST_PRICE_EDITOR:     // 247
        PanelClose(a);
        Push(a, a->state == AOC_ST_CURRENCY_EDITOR ? 10 : 11);
        Values(a);
        break;
    default: break;
    }
}

void ValuesAnswer(App* a) {  // answer 0x14, by state
    switch (a->state) {
    case AOC_ST_VALUES_AFTER_LIMIT:  // 26
        StoreSubBlocks(a);
        SoftShow(a);
        SoftUpdate(a);
        CloseMenu(a);
        break;
    case AOC_ST_VALUES_AFTER_CHANGE:  // 67
        StoreSubBlocks(a);
        SoftUpdate(a);
        ResumeValues(a);
        break;
    case AOC_ST_FULL_READ: FullReadAnswer(a); break;  // 89
    case AOC_ST_VALUES_AFTER_INFO:                    // 160
        StoreSubBlocks(a);
        SoftUpdate(a);
        a->state = AOC_ST_MAIN;
        Push(a, 9);
        LabelsRefresh(a);
        break;
    case AOC_ST_VALUES_FOR_LIMIT:  // 186
        StoreSubBlocks(a);
        LimitEditor(a);
        break;
    case AOC_ST_VALUES_FOR_PRICE:  // 237
        StoreSubBlocks(a);
        a->state = AOC_ST_FORMAT_FOR_PRICE;
        ReadNumberFormat(a);
        break;
    default: break;
    }
}

void WriteAnswer(App* a) {  // answer 0x18, by state
    switch (a->state) {
    case AOC_ST_MENUS_LEFT:  // 104
        SoftRefresh(a);
        Home(a);
        break;
    case AOC_ST_LIMIT_CLEARED: LimitCleared(a); break;  // 30
    case AOC_ST_LIMIT_WRITTEN: LimitWritten(a); break;  // 25
    case AOC_ST_PRICE_CLEARED: PriceCleared(a); break;  // 125
    case AOC_ST_CURRENCY_WRITTEN:                       // 119
        a->state = AOC_ST_PRICE_WRITTEN;
        Write(a, kWritePrice, CacheText(a, AOC_CACHE_PRICE));
        break;
    case AOC_ST_PRICE_WRITTEN: PriceWritten(a); break;  // 127
    default: break;
    }
}

void StoreAnswer(App* a) {  // the settings store's answer 0x03
    const AocKept& m = a->store_message;
    if (m.size < 3 || m.bytes[2] != AOC_APPL_RECORD_NUMBER_FORMAT) return;
    if (a->state == AOC_ST_FORMAT_FOR_CURRENCY) {  // 212
        Editor(a, AOC_EDITOR_CURRENCY);
    } else if (a->state == AOC_ST_FORMAT_FOR_PRICE) {  // 234
        a->comma_separator = m.size > 4 && m.bytes[3] == 0 && m.bytes[4] == AOC_APPL_COMMA_FORMAT ? 1 : 0;
        a->price_edited = 0;
        Editor(a, AOC_EDITOR_PRICE);
    }
}

void MenuSelected(App* a) {  // 0x1800
    switch (a->menu_mode) {
    case AOC_MODE_MAIN: MainSelection(a); break;
    case AOC_MODE_LIMIT: LimitSelection(a); break;
    case AOC_MODE_SHOW_IN: ShowInSelection(a); break;
    default: break;
    }
}

void MenuRecord(App* a) {  // 0x1802: 0x8463, then 0x8468
    const std::uint8_t how = a->menu_record[2];
    if ((a->menu_mode == AOC_MODE_LIMIT || a->menu_mode == AOC_MODE_SHOW_IN) && how == 3) {  // 9
        a->menu_item = Be16(a->menu_record);
        Tail(a);
    }
    if ((a->state == AOC_ST_LIMIT_MENU || a->state == AOC_ST_SHOW_IN_MENU) && a->menu_record[2] == 8)  // 27, 131
        Tail(a);
}

void Dispatch(App* a, const std::uint8_t* p, std::uint16_t key, std::uint32_t n) {
    auto Short = [&](std::uint32_t need) {
        if (n >= need) return false;
        SimTraceWrite("aoc_appl: a short message dropped\n");
        return true;
    };
    switch (key) {
    case 0x0104:
    case 0x0109:
        if (a->state == AOC_ST_LIMIT_MENU_CHANGED) {  // 50
            MenuShow(a, AOC_ITEM_LIMIT);
            Tail(a);
        }
        break;
    case 0x0105:
        if (InLimitEditor(a)) {  // 188, 191
            CloseEditor(a);
            Pop(a);
            MenuShow(a, AOC_ITEM_LIMIT);
            Tail(a);
        }
        break;
    case 0x0714:
        if (Short(4)) break;
        Keep(a->last_answer, p, n);
        ValuesAnswer(a);
        break;
    case 0x0715:
        if (Short(4) || a->state != AOC_ST_INFO) break;
        a->limit_status = StatusOf(p, n);
        InfoAnswer(a);
        break;
    case 0x0716:
        if (Short(4) || a->state != AOC_ST_LIMIT_STATUS) break;
        a->server_status = StatusOf(p, n);
        LimitStatusAnswer(a);
        break;
    case 0x0717:
        if (Short(4) || a->state != AOC_ST_CURRENCY_STATUS) break;
        a->server_status = StatusOf(p, n);
        CurrencyStatusAnswer(a);
        break;
    case 0x0718:
        if (Short(4)) break;
        a->server_status = StatusOf(p, n);
        WriteAnswer(a);
        break;
    case 0x0719:
        if (Short(3)) break;
        Keep(a->value_change, p, n);
        ValueChange(a);
        break;
    case 0x071A:
        if (Short(3) || a->state != AOC_ST_READ_ALL) break;
        a->tick_record[0] = a->tick_record[1] = a->tick_record[3] = 0;
        a->tick_record[2] = p[2];
        ReadAllDone(a);
        break;
    case 0x071D:
        if (Short(4) || a->state != AOC_ST_STARTED) break;
        a->start_answer[2] = p[2];
        a->start_answer[3] = p[3];
        StartAnswer(a);
        break;
    case 0x1800:
        if (Short(5)) break;
        a->menu_item = Be16(p + 2);
        a->menu_kind = p[4];
        a->menu_flag = n > 5 ? p[5] : 0;
        MenuSelected(a);
        break;
    case 0x1802:
        if (Short(6)) break;
        a->menu_record[0] = p[2], a->menu_record[1] = p[3], a->menu_record[2] = p[5], a->menu_record[3] = 0;
        MenuRecord(a);
        break;
    case 0x7A03:
        if (Short(3)) break;
        Keep(a->store_message, p, n);
        StoreAnswer(a);
        break;
    default: break;
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&aoc_applApplication_Class, o, id, a1, a2, a3);
    App* a = A(o);
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(App) - sizeof(PanelApp));
    a->stack = SM_StateStackN<3>{};
    a->state = AOC_ST_CREATED;
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    static const std::uint16_t kIndications[] = {0xFFFF, 0x0109, 0x0104, 0x0105, 0x0716, 0x071A,
                                                 0x0719, 0x0717, 0x1802, 0};
    static const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&aoc_applApplication_Class, o, id, a1, a2, a3);
    StartUp(A(o));
    return r;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    if (p && n >= 2) Dispatch(A(o), p, static_cast<std::uint16_t>(a3), n);
    return ooc_send_super(&aoc_applApplication_Class, o, id, a1, a2, a3);
}

// The blank delegate ended itself on a key: it is gone.
OocWord BlankEnded(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A(o)->blank = nullptr;
    return 0;
}
OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},
    {AOC_EV_MENU_OPENED, Nothing},
    {BLANK_DELEG_LEFT, BlankEnded},
    {BLANK_DELEG_KEY, BlankEnded},
    {BLANK_DELEG_RIGHT, BlankEnded},
    {BLANK_DELEG_BACK, BlankEnded},
    {0, nullptr},
};

}  // namespace

const OocClass aoc_applApplication_Class = {&aoc_applApplication_Class, &PanelApp_Class, kEvents,
                                            static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                            sizeof(aoc_applApplication), "aoc_applApplication"};

void aoc_applApplication_create(std::uint16_t object) {
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    g_app.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&aoc_applApplication_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

aoc_applApplication* aoc_appl_get() { return g_created ? &g_app : nullptr; }

void aoc_appl_destroy() {
    if (!g_created) return;
    App* a = &g_app;
    if (a->blank) ooc_send0(a->blank, 0x8460), a->blank = nullptr;
    SM_Free(a->value_change.bytes);
    SM_Free(a->last_answer.bytes);
    SM_Free(a->store_message.bytes);
    SM_Free(a->cache);
    SM_Free(a->limit_text);
    SM_Free(a->currency_text);
    SM_Free(a->price_text);
    if (CM_ComMgr_Record(&g_app)) CM_ComMgr_Unregister(&g_app);
    g_created = false;
    g_commands.clear();
}

std::u16string aoc_appl_cache_text(std::size_t offset) {
    if (!g_created || !g_app.cache || offset >= AOC_CACHE_SIZE) return {};
    std::u16string out;
    for (std::size_t k = offset; k + 1 < AOC_CACHE_SIZE; k += 2) {
        ucs2_char c;
        std::memcpy(&c, g_app.cache + k, sizeof c);
        if (c == 0) break;
        out.push_back(static_cast<char16_t>(c));
    }
    return out;
}

std::vector<AocPanelCommand> aoc_appl_panel_commands() { return g_commands; }
void aoc_appl_panel_commands_clear() { g_commands.clear(); }

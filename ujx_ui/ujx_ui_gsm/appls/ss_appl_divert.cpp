// Call divert of the supplementary services application: the divert
// type's actions (activate, cancel, check status, cancel all), where to
// divert to (a mailbox from the SIM or the phonebook, one of the three
// recent numbers of the line, or a typed number), the no-reply delay, the
// registration, the recent numbers kept in the permanent record and their
// names from the phonebook in the menu.
#include <cstring>
#include <utility>

#include "SimTrace.h"
#include "sms_vmbx_number.h"
#include "gsm_dial_string.h"
#include "kmf_name.h"
#include "kmf_params.h"
#include "menu_server.h"
#include "opt_app.h"
#include "query_deleg.h"
#include "ss_appl.h"
#include "text.h"
#include "ui_types.h"

namespace {

using App = SsAppl;

// The divert flow's own return points.
enum : std::uint16_t {
    kRpRegister = 4,
    kRpDelay = 5,
    kRpMailboxApp = 6,
    kRpMailboxChosen = 7,
    kRpTyped = 8,
    kRpRequest = 9,
    kRpMailboxTyped = 17,
    kRpQuery = 18,
};

constexpr std::uint32_t kNumberUnits = 21;        // 20 characters and a terminator
constexpr std::uint32_t kQueryUnits = 42;         // the 84-byte query text
constexpr std::uint32_t kNumberMax = 20;
constexpr std::uint8_t kBsFax = 13, kBsData = 20, kBsTelephony = 11, kBsLine2 = 89;
constexpr std::uint8_t kKindVoice = 'N', kKindData = 'O', kKindFax = 'P';

// The name index of the lookup: one for the module.
std::uint8_t g_name_index = 0;

const ucs2_char kEmpty[] = {0};

bool Line2(const App* a) { return a->selected_line == 1 && a->line2_supported; }
std::uint8_t VoiceBs(const App* a) { return Line2(a) ? kBsLine2 : kBsTelephony; }
std::uint32_t RecentBase(const App* a) { return Line2(a) ? SS_SET_RECENT_LINE2 : SS_SET_RECENT_LINE1; }

std::uint32_t Len(const ucs2_char* s) {
    std::uint32_t n = 0;
    while (s && s[n]) ++n;
    return n;
}
void Copy(ucs2_char* out, std::uint32_t room, const ucs2_char* in) {
    std::uint32_t k = 0;
    for (; in && in[k] && k + 1 < room; ++k) out[k] = in[k];
    out[k] = 0;
}

// Divert option items: the group (0 to 4 the voice types, 5 fax, 6 data)
// and the offset in it.
bool OptionItem(std::uint16_t item) { return item >= 259 && item <= 293; }
unsigned Group(std::uint16_t item) { return (item - 259u) / 5u; }
unsigned Offset(std::uint16_t item) { return (item - 259u) % 5u; }
std::uint16_t GroupFirst(std::uint16_t item) { return static_cast<std::uint16_t>(259 + 5 * Group(item)); }

// The three recent numbers of the line (3 x 21 units).
void RecentRead(const App* a, ucs2_char (*out)[kNumberUnits]) {
    std::memset(out, 0, 3 * kNumberUnits * sizeof(ucs2_char));
    ss_settings_read_field(RecentBase(a), out, 3 * kNumberUnits * sizeof(ucs2_char));
    for (unsigned k = 0; k < 3; ++k) out[k][kNumberUnits - 1] = 0;
}
void RecentWrite(const App* a, ucs2_char (*slots)[kNumberUnits]) {
    ucs2_char both[6][kNumberUnits] = {};
    ss_settings_read_field(SS_SET_RECENT_LINE1, both, sizeof both);
    std::memcpy(both[Line2(a) ? 3 : 0], slots, 3 * sizeof slots[0]);
    ss_settings_write_field(SS_SET_RECENT_LINE1, both, SS_SET_RECENT_SIZE);
}

// The last digits of a number, at most six, from the end.
unsigned LastDigits(const ucs2_char* s, ucs2_char* out) {
    unsigned n = 0;
    for (std::uint32_t k = Len(s); k-- > 0 && n < 6;)
        if (s[k] >= '0' && s[k] <= '9') out[n++] = s[k];
    return n;
}

void Finish(App* a) { ss_appl_return_to_idle(a); }
// The flow's return points off the stack down to and with the selection's.
std::uint16_t Top(const App* a) { return a->stack.depth ? a->stack.ids[a->stack.depth - 1] : 0; }
void PopFlow(App* a) {
    while (a->stack.depth > 0) {
        const std::uint16_t top = Top(a);
        ss_appl_pop(a);
        if (top == SS_RP_SELECT_DIVERT) break;
    }
}

void Query(App* a);
void Mailbox(App* a);
void Delay(App* a);

// ---- Activate, cancel, check status ----

void Request(App* a, std::uint16_t item) {
    ss_appl_push(a, kRpRequest);
    SsRequest& r = a->request;
    r = SsRequest{};
    r.operation = SS_REQ_OP_INTERROGATE;
    r.basic_service = VoiceBs(a);
    struct Row {
        std::uint16_t cancel, status, code;
        std::uint8_t bs;  // 0: the voice service
        std::uint16_t back;
    };
    static const Row kRows[] = {
        {184, 185, 21, 0, 175},      {187, 188, 67, 0, 176},  {190, 191, 61, 0, 177},
        {193, 194, 62, 0, 178},      {196, 0, 4, 0, 179},         {198, 199, 21, kBsFax, 180},
        {201, 202, 21, kBsData, 181},
    };
    if (item == SS_ITEM_DIVERT_CANCEL_ALL) {
        r.operation = SS_REQ_OP_ERASE;
        r.ss_code = 2;
        r.basic_service = Line2(a) ? kBsLine2 : 0;
        a->return_item = SS_ITEM_DIVERT_CANCEL_ALL;
    } else {
        for (const Row& row : kRows) {
            if (item != row.cancel && item != row.status) continue;
            r.operation = item == row.cancel ? SS_REQ_OP_ERASE : SS_REQ_OP_INTERROGATE;
            r.ss_code = row.code;
            if (row.bs) r.basic_service = row.bs;
            a->return_item = row.back;
        }
    }
    ss_appl_request_send(a);
}

// ---- The typed number ----

void Query(App* a) {
    ss_appl_push(a, kRpQuery);
    if (!a->query_params) a->query_params = static_cast<std::uint8_t*>(SM_AllocZeroed<std::uint8_t>(sizeof(QueryParams)));
    if (!a->query_text) a->query_text = SM_AllocZeroed<ucs2_char>(kQueryUnits);
    void* q = a->query_params && a->query_text ? query_delegApplication_create(0, a) : nullptr;
    if (!q) {
        SimTraceWrite("ss_appl: no number query\n");
        PopFlow(a);
        return Finish(a);
    }
    auto* p = reinterpret_cast<QueryParams*>(a->query_params);
    *p = QueryParams{};
    p->prompt = TEXT_ID(2318);
    p->header = TEXT_ID(2748);
    p->second_label = TEXT_ID(2765);
    p->buffer = a->query_text;
    p->max_length = kNumberMax;
    p->editor_kind = QUERY_EDITOR_NUMBER;
    p->number_flag = 1;
    p->input_mode = QUERY_INPUT_NUMBER;
    a->query_deleg = q;
    a->state = SS_QUERY;
    ooc_send1(q, QUERY_DELEG_START, ooc_ptr(p));
}

void QueryAccepted(App* a) {
    a->query_deleg = nullptr;
    ss_appl_pop(a);  // 18
    const std::uint32_t n = Len(a->query_text);
    char text[kQueryUnits + 1] = {};
    for (std::uint32_t k = 0; k < n && k < kQueryUnits; ++k)
        text[k] = a->query_text[k] < 0x80 ? static_cast<char>(a->query_text[k]) : '?';
    std::uint16_t warning = 0;
    if (n > kNumberMax) warning = 2156;
    else if (!gsm_ss_number_check(text)) warning = 2157;
    if (warning) {
        ss_appl_note_text_id(a, warning);
        ss_appl_note(a, &NOTE_WARNING);
        return Query(a);
    }
    if (a->mailbox_kind == kKindVoice) {
        ss_appl_push(a, kRpMailboxTyped);
        return Mailbox(a);
    }
    Copy(a->divert_number, kNumberUnits, a->query_text);
    ss_appl_pop(a);  // 8
    ss_appl_push(a, kRpDelay);
    Delay(a);
}

// ---- The mailbox number ----

void Mailbox(App* a) {
    if (std::uint8_t* m = ss_appl_msg(3)) {
        m[1] = SS_SIM_CPHS_REQ;
        m[2] = 0x3F;
        ss_appl_send(a, SS_APPL_RES_SIM, m);
    }
    a->state = SS_MAILBOX_CPHS;
}

void PhonebookMailboxRead(App* a) {
    kmf_msg_node* msg = kmf_msg_node_new(0x07);
    std::uint8_t* payload = nullptr;
    if (msg) {
        msg->header[2] = 1;
        msg->header[3] = 1;
        msg->header[6] = 2;
        msg->header[7] = 9;
        const std::uint16_t line = a->selected_line == 1 ? 2 : 1;
        std::memcpy(msg->header + 12, &line, 2);
        if (!kmf_msg_build(msg, &payload)) payload = nullptr;
        kmf_msg_node_free(msg);
    }
    a->state = SS_MAILBOX_PHONEBOOK;
    ss_appl_send(a, SS_APPL_RES_PHONEBOOK, payload);
}

// Stores a typed number among the recent numbers of the line, unless it is
// the mailbox number.
void RecentStore(App* a, const ucs2_char* typed, const ucs2_char* mailbox) {
    std::uint32_t k = 0;
    while (k < kNumberMax && typed[k] == mailbox[k] && typed[k]) ++k;
    if (k == kNumberMax || typed[k] == mailbox[k]) return;
    ucs2_char slots[3][kNumberUnits];
    RecentRead(a, slots);
    ucs2_char want[6];
    const unsigned wn = LastDigits(typed, want);
    unsigned stop = 2;
    for (unsigned s = 0; s < 3; ++s) {
        if (!slots[s][0]) {
            stop = s;
            break;
        }
        ucs2_char have[6];
        const unsigned hn = LastDigits(slots[s], have);
        if (hn == wn && std::memcmp(have, want, wn * sizeof(ucs2_char)) == 0) {
            stop = s;
            break;
        }
    }
    for (unsigned s = stop; s > 0; --s) std::memcpy(slots[s], slots[s - 1], sizeof slots[s]);
    Copy(slots[0], kNumberUnits, typed);
    RecentWrite(a, slots);
}

// The mailbox number found (null: none).
void MailboxFound(App* a, const ucs2_char* number) {
    const std::uint16_t point = Top(a);
    if (point == kRpMailboxTyped) {
        RecentStore(a, a->query_text, number ? number : kEmpty);
        Copy(a->divert_number, kNumberUnits, a->query_text);
        ss_appl_pop(a);  // 17
        ss_appl_pop(a);  // 8
        ss_appl_push(a, kRpDelay);
        return Delay(a);
    }
    if (number) {
        Copy(a->divert_number, kNumberUnits, number);
        ss_appl_pop(a);  // 7
        ss_appl_push(a, kRpDelay);
        return Delay(a);
    }
    ss_appl_note_text_id(a, 2314);
    ss_appl_note(a, &NOTE_NOTICE);
    ss_appl_pop(a);  // 7
    ss_appl_push(a, kRpMailboxApp);
    void* app = smsvmbx_numberApplication_create(0, a);
    if (!app) {
        PopFlow(a);
        return Finish(a);
    }
    a->mailbox_app = app;
    a->state = SS_MAILBOX_APP;
    ooc_send(app, SMSVMBX_START, SMSVMBX_INDEX_CURRENT_LINE, 0, SMSVMBX_MODE_EDIT);
}

void MissingNumber(App* a, std::uint16_t text) {
    ss_appl_note_text_id(a, text);
    ss_appl_note(a, &NOTE_NOTICE);
    if (OptionItem(a->selected_item) && Offset(a->selected_item) <= 3) ss_appl_menu_show(a, GroupFirst(a->selected_item));
    PopFlow(a);
    Finish(a);
}

void MailboxCphs(App* a) {
    const std::uint8_t* p = a->received;
    if (!p || a->received_length < 4 || p[3] != 1) return PhonebookMailboxRead(a);
    std::uint8_t record = 0;
    switch (a->mailbox_kind) {
    case kKindData: record = 2; break;
    case kKindFax: record = 3; break;
    default: record = a->selected_line == 1 ? 1 : 0; break;
    }
    if (std::uint8_t* m = ss_appl_msg(6)) {
        m[1] = SS_SIM_MAILBOX_READ;
        m[2] = 0x0B;
        m[5] = record;
        ss_appl_send(a, SS_APPL_RES_SIM, m);
    }
    a->state = SS_MAILBOX_SIM;
}

void SimMailbox(App* a) {
    const std::uint8_t* p = a->received;
    const std::uint32_t n = a->received_length;
    const bool read = p && n >= 4 && p[3] == 1;
    if (read && n >= 14) {
        ucs2_char u10 = 0, u12 = 0;
        std::memcpy(&u10, p + 10, 2);
        std::memcpy(&u12, p + 12, 2);
        if (u10 || u12) {
            ucs2_char number[kNumberUnits] = {};
            for (std::uint32_t k = 0, at = 10u + 2u * p[8]; k + 1 < kNumberUnits && at + 1 < n; ++k, at += 2) {
                std::memcpy(&number[k], p + at, 2);
                if (!number[k]) break;
            }
            number[kNumberUnits - 1] = 0;
            if (number[0]) return MailboxFound(a, number);
        }
        return PhonebookMailboxRead(a);
    }
    if (read) return PhonebookMailboxRead(a);
    switch (a->mailbox_kind) {
    case kKindData: return MissingNumber(a, 2303);
    case kKindFax: return MissingNumber(a, 2304);
    default: return PhonebookMailboxRead(a);
    }
}

void PhonebookMailbox(App* a) {
    ucs2_char number[kNumberUnits] = {};
    kmf_msg_node* tree = nullptr;
    if (a->received && kmf_msg_parse(a->received, &tree) && tree) {
        kmf_sb_node* seq = kmf_sb_find(tree, 1, nullptr);
        kmf_sb_node* sb = seq ? kmf_sb_seq_find(seq, 11) : nullptr;
        if (sb) {
            const std::uint8_t* b = kmf_sb_bytes(sb);
            const std::uint32_t capacity = kmf_sb_table_size(11);
            for (std::uint32_t k = 0, at = 14; k + 1 < kNumberUnits && at + 1 < capacity; ++k, at += 2) {
                std::memcpy(&number[k], b + at, 2);
                if (!number[k]) break;
            }
            number[kNumberUnits - 1] = 0;
        }
    }
    kmf_msg_node_free(tree);
    MailboxFound(a, number[0] ? number : nullptr);
}

void MailboxAppAnswer(App* a, std::uint8_t event) {
    a->mailbox_app = nullptr;
    ss_appl_pop(a);  // 6
    if (event == SS_IE_MAILBOX_9924) {
        ss_appl_push(a, kRpMailboxChosen);
        return Mailbox(a);
    }
    if (event == SS_IE_MAILBOX_9922 && OptionItem(a->selected_item)) ss_appl_menu_show(a, GroupFirst(a->selected_item));
    PopFlow(a);
    Finish(a);
}

// ---- The delay and the registration ----

void Register(App* a) {
    ss_appl_pop(a);  // 5
    ss_appl_push(a, kRpRegister);
    SsRequest& r = a->request;
    r = SsRequest{};
    r.operation = SS_REQ_OP_REGISTER;
    r.info_kind = 1;
    r.basic_service = VoiceBs(a);
    char number[kNumberMax + 1] = {};
    for (std::uint32_t k = 0; a->divert_number && k < kNumberMax && a->divert_number[k]; ++k) {
        const ucs2_char c = a->divert_number[k];
        if (c == 'p' || c == 'w') break;
        number[k] = c < 0x80 ? static_cast<char>(c) : '?';
    }
    r.info[20] = gsm_number_to_bcd(number, r.info);
    const std::uint16_t item = a->selected_item;
    std::uint8_t delay = 0;
    if (item == 197 || (OptionItem(item) && Group(item) == 5)) {
        r.ss_code = 21;
        r.basic_service = kBsFax;
        a->return_item = SS_ITEM_DIVERT_FAX;
    } else if (item == 200 || (OptionItem(item) && Group(item) == 6)) {
        r.ss_code = 21;
        r.basic_service = kBsData;
        a->return_item = SS_ITEM_DIVERT_DATA;
    } else {
        static const std::uint16_t kCodes[] = {21, 67, 61, 62, 4};
        const unsigned g = Group(item);
        r.ss_code = kCodes[g < 5 ? g : 0];
        if (g == 2 || g == 4) ss_settings_read_field(SS_SET_DELAY, &delay, 1);
    }
    r.info[43] = delay;
    ss_appl_request_send(a);
}

void Delay(App* a) {
    const std::uint16_t item = a->selected_item;
    const bool asks = OptionItem(item) && (Group(item) == 2 || Group(item) == 4);
    if (!asks) {
        SM_Free(a->options_params);
        return Register(a);
    }
    if (!a->options_params)
        a->options_params = static_cast<std::uint8_t*>(SM_AllocZeroed<std::uint8_t>(sizeof(OptListDelegStart)));
    void* list = a->options_params ? opt_delegApplication_create(0, a) : nullptr;
    if (!list) {
        SimTraceWrite("ss_appl: no delay list\n");
        SM_Free(a->options_params);
        PopFlow(a);
        return Finish(a);
    }
    auto* p = reinterpret_cast<OptListDelegStart*>(a->options_params);
    *p = OptListDelegStart{};
    static const std::uint16_t kTexts[] = {2816, 2811, 2812, 2813, 2814, 2815};
    for (unsigned k = 0; k < 6; ++k) {
        p->icons[k] = 1;
        p->items[k] = TEXT_ID(kTexts[k]);
    }
    p->title = TEXT_ID(534);
    p->texts[0] = TEXT_ID(2776);
    p->texts[1] = TEXT_ID(2731);
    std::uint8_t stored = 0;
    ss_settings_read_field(SS_SET_DELAY, &stored, 1);
    // A stored delay outside 5 to 30 seconds selects the first row.
    p->selected = stored >= 5 && stored <= 30 && stored % 5 == 0 ? static_cast<std::uint8_t>(stored / 5 - 1) : 0;
    p->count = 6;
    a->options_deleg = list;
    a->state = SS_OPTIONS;
    ooc_send(list, OPT_DELEG_START, ooc_ptr(p), 0, 0);
}

void DelayChosen(App* a) {
    a->options_deleg = nullptr;
    const std::uint8_t i = a->delay_choice < 6 ? a->delay_choice : 5;
    const std::uint8_t seconds = static_cast<std::uint8_t>(5 * i + 5);
    ss_settings_write_field(SS_SET_DELAY, &seconds, 1);
    Register(a);
}

// ---- The recent-number items of the menu ----

struct FocusItem {
    std::uint8_t event;
    std::uint16_t item;
};
constexpr FocusItem kFocusItems[] = {{50, 183}, {42, 186}, {46, 189}, {43, 192}, {47, 195},
                                     {49, 260}, {41, 265}, {45, 270}, {44, 275}, {48, 280}};

void Label(App* a, std::uint16_t item, const ucs2_char* text) {
    ss_appl_send(a, SS_APPL_RES_MENU, MenuServer_item_value_request(item, 1, text));
}

void RecentItems(App* a) {
    ucs2_char slots[3][kNumberUnits];
    RecentRead(a, slots);
    const std::uint16_t first = static_cast<std::uint16_t>(260 + 5 * (a->option_group - 66));
    for (unsigned k = 0; k < 3; ++k) {
        const bool empty = !slots[k][0];
        ss_appl_menu_visibility(a, static_cast<std::uint16_t>(first + k), empty ? 1 : 0);
        if (empty) Label(a, static_cast<std::uint16_t>(first + k), kEmpty);
    }
}

// The labels of the recent-number items of the five voice groups. The
// menu server keeps a label's reference, and the name buffers go when the
// menu is left: the labels are copies that live as long as the menu.
ucs2_char g_labels[5][3][kNumberUnits];

void NamesDone(App* a) {
    const unsigned g = a->option_group - 66u;
    if (g < 5) {
        const std::uint16_t first = static_cast<std::uint16_t>(260 + 5 * g);
        for (unsigned k = 0; k < 3; ++k) {
            if (!a->names[k]) continue;
            Copy(g_labels[g][k], kNumberUnits, a->names[k]);
            Label(a, static_cast<std::uint16_t>(first + k), g_labels[g][k]);
        }
    }
    Finish(a);
}

void NameNext(App* a) {
    if (g_name_index < 3 && a->names[g_name_index] && a->names[g_name_index][0]) {
        a->state = SS_NAME_LOOKUP;
        ss_appl_send(a, SS_APPL_RES_PHONEBOOK, kmf_name_msg_build(a->names[g_name_index]));
        return;
    }
    NamesDone(a);
}

void NameAnswer(App* a) {
    if (g_name_index < 3 && a->received) {
        if (kmf_name_record* r = kmf_name_msg_parse(a->received, false, false)) {
            if (r->name && r->name[0] && a->names[g_name_index]) Copy(a->names[g_name_index], kNumberUnits, r->name);
            kmf_name_record_free(r);
        }
    }
    // The lookup's group: the phonebook answer's routing took it.
    ++g_name_index;
    NameNext(a);
}

std::uint16_t g_lookup_group = 66;

void Focus(App* a, std::uint8_t event) {
    std::uint16_t item = 0;
    for (const FocusItem& f : kFocusItems)
        if (f.event == event) item = f.item;
    if (item >= 183 && item <= 195) {
        a->option_group = static_cast<std::uint16_t>(66 + (item - 183) / 3);
        return RecentItems(a);
    }
    if (item < 260) return;
    a->option_group = static_cast<std::uint16_t>(66 + (item - 260) / 5);
    g_lookup_group = a->option_group;
    ucs2_char slots[3][kNumberUnits];
    RecentRead(a, slots);
    for (unsigned k = 0; k < 3; ++k) {
        if (!a->names[k]) a->names[k] = SM_AllocZeroed<ucs2_char>(kNumberUnits);
        if (a->names[k]) Copy(a->names[k], kNumberUnits, slots[k]);
    }
    g_name_index = 0;
    NameNext(a);
}

}  // namespace

void ss_appl_divert_select(SsAppl* a) {
    const std::uint16_t item = a->selected_item;
    if (!OptionItem(item) && item != 197 && item != 200) return Request(a, item);
    if (item == 197 || item == 200) {
        if (a->fax_data_mailbox) {
            ss_appl_menu_show(a, item == 197 ? 284 : 289);
            ss_appl_pop(a);
            return Finish(a);
        }
        ss_appl_menu_show(a, item);
        a->mailbox_kind = item == 197 ? kKindFax : kKindData;
        if (!a->divert_number) a->divert_number = SM_AllocZeroed<ucs2_char>(kNumberUnits);
        ss_appl_push(a, kRpTyped);
        if (a->query_text) a->query_text[0] = 0;
        return Query(a);
    }
    if (!a->divert_number) a->divert_number = SM_AllocZeroed<ucs2_char>(kNumberUnits);
    if (!a->divert_number) {
        ss_appl_pop(a);
        return Finish(a);
    }
    const unsigned group = Group(item), offset = Offset(item);
    const std::uint8_t kind = group == 5 ? kKindFax : group == 6 ? kKindData : kKindVoice;
    switch (offset) {
    case 0:
        a->mailbox_kind = kind;
        ss_appl_push(a, kRpMailboxChosen);
        return Mailbox(a);
    case 1:
    case 2:
    case 3: {
        ucs2_char slots[3][kNumberUnits];
        RecentRead(a, slots);
        Copy(a->divert_number, kNumberUnits, slots[offset - 1]);
        if (offset == 2) {
            std::swap(slots[0], slots[1]);
            RecentWrite(a, slots);
        } else if (offset == 3) {
            ucs2_char third[kNumberUnits];
            std::memcpy(third, slots[2], sizeof third);
            std::memcpy(slots[2], slots[1], sizeof third);
            std::memcpy(slots[1], slots[0], sizeof third);
            std::memcpy(slots[0], third, sizeof third);
            RecentWrite(a, slots);
        }
        ss_appl_push(a, kRpDelay);
        return Delay(a);
    }
    default:
        a->mailbox_kind = kind;
        ss_appl_push(a, kRpTyped);
        if (a->query_text) a->query_text[0] = 0;
        return Query(a);
    }
}

void ss_appl_divert_entry(SsAppl* a) {
    a->option_group = 66;
    RecentItems(a);
    ss_appl_menu_show(a, 183);
}

void ss_appl_divert_event(SsAppl* a, std::uint8_t event) {
    switch (event) {
    case SS_IE_QUERY_CANCELLED:
        a->query_deleg = nullptr;
        PopFlow(a);
        return Finish(a);
    case SS_IE_QUERY_ACCEPTED: return QueryAccepted(a);
    case SS_IE_OPT_ENDED: SM_Free(a->options_params); return;
    case SS_IE_OPT_CHOSEN: return DelayChosen(a);
    case SS_IE_OPT_LEFT:
    case SS_IE_OPT_BACK:
        a->options_deleg = nullptr;
        PopFlow(a);
        return Finish(a);
    case SS_IE_NAMES_DONE:
        for (ucs2_char*& n : a->names) SM_Free(n);
        return;
    case SS_IE_PB_NAME:
        a->option_group = g_lookup_group;
        return NameAnswer(a);
    case SS_IE_SIM_MAILBOX: return SimMailbox(a);
    case SS_IE_PB_MAILBOX: return PhonebookMailbox(a);
    case SS_IE_MAILBOX_CPHS: return MailboxCphs(a);
    case SS_IE_MAILBOX_9924:
    case SS_IE_MAILBOX_9923:
    case SS_IE_MAILBOX_9922: return MailboxAppAnswer(a, event);
    default:
        if (event >= SS_IE_FOCUS_FIRST && event <= SS_IE_FOCUS_LAST) return Focus(a, event);
        return;
    }
}

// The phonebook browser's flow: start (view, language and memory in use),
// the existence check, the list engine (cache, reads, key queue, search,
// letter jump), choosing an entry and the one result to the owner.
#include "mbr_browser.h"

#include <cstring>
#include <iterator>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "language_pack.h"
#include "note_panels.h"
#include "cm_timer.h"
#include "editor_app.h"
#include "wgt_anim.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_collate.h"
#include "pb_notes.h"
#include "text.h"
#include "ui_types.h"

namespace {

using App = mbrApplication;
App* Self(GenApp* g) { return reinterpret_cast<App*>(g); }

// The framework gets its address through kKind; in this file it is only read, by mbr_exists.
bool g_single = false;

// Internal events.
enum : std::uint16_t {
    // Replies and panel notifications are turned into these events by kRoutes and NotifiedHook, so
    // that Dispatch is the one place that handles them.
    kEvWait = 1, kEvRead, kEvMemoryInUse, kEvSetting, kEvCalls, kEvNotified,
};

constexpr std::uint8_t kPbRead = 0x07;
constexpr std::uint8_t kSbName = 7, kSbNumber = 11, kSbCount = 25, kSbGroup = 30, kSbStatus = 15,
                       kSbFilter = 49, kSbLocation = 4, kSbSetting = 21;

// ---- Small helpers ----

void CopyText(ucs2_char* dst, unsigned cap, const std::uint8_t* src, unsigned bytes) {
    // Stops at the capacity, at a zero character or at the end of the bytes, and ignores an odd
    // last byte: 5 bytes give at most 2 characters. The characters are fetched with memcpy because
    // the source need not be aligned. The result is terminated in each case.
    unsigned n = 0;
    while (n + 1 < cap && 2 * n + 1 < bytes) {
        ucs2_char c;
        std::memcpy(&c, src + 2 * n, 2);
        if (!c) break;
        dst[n++] = c;
    }
    dst[n] = 0;
}
// A null source gives an empty string, which SendRows relies on for a row that has nothing to
// show.
void Copy(ucs2_char* dst, unsigned cap, const ucs2_char* src) {
    unsigned n = 0;
    if (src)
        while (n + 1 < cap && src[n]) dst[n] = src[n], ++n;
    dst[n] = 0;
}

bool Alphabetical(const App* a) { return a->order != 2; }

int RealSend(std::uint8_t resource, void* app, std::uint8_t* msg) { return CM_ComMgr_SendToResource(resource, app, msg); }
// The direct way goes straight to the panel with three arguments. The other sends the instance a
// PANELAPP_COMMAND event, which carries only two, so c is lost there.
void RealCommand(void* app, std::uint16_t code, OocWord a, OocWord b, OocWord c, bool direct) {
    if (direct) PanelApp_SendPanelCommand(app, code, a, b, c);
    else ooc_send(app, PANELAPP_COMMAND, code, a, b);
}
void RealFinish(GenApp* g, MbrResult* r) { GenApp_Finish(g, MBR_RESULT, ooc_ptr(r)); }
const MbrSeams kRealSeams = {RealSend, RealCommand, RealFinish};
// Requests, panel commands and the final result leave through this table, so a test can replace
// all three with mbr_set_seams.
const MbrSeams* g_seams = &kRealSeams;

int Send(std::uint8_t resource, void* app, std::uint8_t* msg) { return g_seams->send(resource, app, msg); }
void Cmd(App* a, std::uint16_t code, OocWord x = 0, OocWord y = 0) { g_seams->command(a, code, x, y, 0, false); }
void Direct(App* a, std::uint16_t code, OocWord x = 0, OocWord y = 0, OocWord z = 0) {
    g_seams->command(a, code, x, y, z, true);
}

// ---- Views ----

void ApplyView(App* a) {
    // Either a running search or the search panel alone selects the search layout, since the field
    // takes up room before any text is typed.
    const bool search = a->search_state != 0 || a->search_panel;
    std::uint8_t rpp = mbr_rows_per_page(a->view, search);
    // The memory views 6 to 8 have no search layout and report 0 rows for it. The plain count is
    // used then, as rows_per_page later serves as a limit for the highlight.
    if (!rpp) rpp = mbr_rows_per_page(a->view, false);
    a->rows_per_page = rpp;
    a->name_or_number = (a->view == 1 || a->view == 4) ? 0 : 1;
    // Each view has two neighbouring styles, plain and search: view 2 gives 0x104, and 0x105 with
    // a search.
    a->row_style = 0x100 + a->view * 2 + (search ? 1 : 0);
}

// ---- Cache ----

void ResetRow(MbrRow* r) {
    // Location -1 marks a row without an entry. SendRows, ShowHighlight and MarkHighlight test for
    // it, so a row must not be left merely zeroed.
    std::memset(r, 0, sizeof *r);
    r->location = -1;
    r->row_state = 3;
}
void ResetCache(App* a) {
    for (unsigned i = 0; i < a->rows_total; ++i) ResetRow(&a->rows[i]);
}

// An entry container into a row.
void RowFromEntry(App* a, MbrRow* r, kmf_sb_node* seq) {
    // Clears the row first, so fields that the entry does not carry cannot keep values of the
    // entry shown there before.
    ResetRow(r);
    const std::uint8_t* h = kmf_sb_bytes(seq);
    r->memory = h[5];
    // Memory and location together identify the entry. They are the starting point of the next
    // read and the key SameRow compares.
    std::memcpy(&r->location, h + 6, 2);
    bool number = false;
    for (kmf_sb_node* f = kmf_sb_seq_first(seq); f; f = f->next) {
        const std::uint8_t* b = kmf_sb_bytes(f);
        const unsigned size = kmf_sb_table_size(b[0]);
        switch (b[0]) {
        case kSbName:
            if (size > 6) CopyText(r->name, 51, b + 6, size - 6);
            break;
        case kSbNumber:
            // The first number with text wins. An empty one leaves the flag unset, so a later
            // number can still supply the text and the icon.
            if (!number && size > 10) {
                CopyText(r->text, 61, b + 10, size - 10);
                if (r->text[0]) {
                    number = true;
                    const std::uint32_t icon = pb_type_graphic(b[5]);
                    r->icon = icon ? icon : 0x8000009E;
                    r->row_state = 2;
                }
            }
            break;
        case kSbCount:
            // Only memory 2 shows a count. It is capped to two digits, and zero leaves the text
            // empty: 7 gives "7", 42 gives "42" and 120 gives "99".
            if (a->memory == 2 && size > 5 && b[5]) {
                unsigned v = b[5] > 99 ? 99 : b[5];
                unsigned i = 0;
                if (v >= 10) r->count_text[i++] = static_cast<ucs2_char>('0' + v / 10);
                r->count_text[i++] = static_cast<ucs2_char>('0' + v % 10);
                r->count_text[i] = 0;
            }
            break;
        default: break;
        }
    }
    // In memories 1 to 3 a row without a number gets a fixed text instead. Its row_state stays 3,
    // as only a real number sets 2.
    if (!number && a->memory >= 1 && a->memory <= 3) Copy(r->text, 61, text_get(TEXT_ID(MBR_TXT_NO_NUMBER), 0));
}

// An entry without a group sub-block counts as group 0.
std::uint8_t EntryGroup(kmf_sb_node* seq) {
    kmf_sb_node* g = kmf_sb_seq_find(seq, kSbGroup);
    return g ? kmf_sb_bytes(g)[5] : 0;
}

// ---- Requests ----

void SendSetting(App* a, std::uint8_t state, std::uint8_t setting) {
    std::uint8_t* p = CM_KMFMes_Alloc(4);
    p[0] = 0, p[1] = 0x02, p[2] = setting, p[3] = 0;
    // The state is set before the request goes out, because kRoutes accepts the reply only in the
    // state that waits for it.
    a->g.state = state;
    Send(CFRAME_RES_SETTINGS, a, p);
}

// The parameters of one phonebook read. A zeroed Read has location 0, not "none", so callers that
// start from no entry set -1 themselves.
struct Read {
    std::uint8_t mode, order, flag, count, dir, memory;
    std::int16_t location;
    const ucs2_char* text;
    bool filters;       // the variant's filter sub-block and the position sub-block
    std::uint8_t row_memory;  // memory of the row the read starts from (memory 21)
};

// Turns a Read into a phonebook message: the fixed header first, then the optional name, filter
// and position sub-blocks. The node is only a building aid and is freed once the flat message
// exists; the message itself passes to the send seam.
void SendRead(App* a, std::uint8_t state, const Read& r) {
    kmf_msg_node* n = kmf_msg_node_new(kPbRead);
    if (!n) return;
    std::uint8_t* h = n->header;
    h[2] = r.mode, h[3] = r.order, h[4] = r.flag, h[5] = r.count, h[6] = r.dir, h[7] = r.memory;
    const std::uint16_t loc = static_cast<std::uint16_t>(r.location);
    std::memcpy(h + 12, &loc, 2);
    if (r.text) {
        if (kmf_sb_node* s = kmf_sb_new(kSbName)) {
            std::uint8_t* b = kmf_sb_bytes(s);
            // The capacity is what the sub-block holds behind its 6 leading bytes, in two-byte
            // characters. A longer text is cut so that the terminator still fits.
            const unsigned cap = (kmf_sb_table_size(kSbName) - 6) / 2;
            unsigned i = 0;
            for (; i + 1 < cap && r.text[i]; ++i) std::memcpy(b + 6 + 2 * i, &r.text[i], 2);
            const ucs2_char z = 0;
            std::memcpy(b + 6 + 2 * i, &z, 2);
            kmf_sb_append(n, s);
        }
    }
    if (r.filters) {
        // Variant 1 sends the group and whether the filter is inverted. Variant 0 sends a filter
        // only when bit 0 of its flags is set, and variant 2 sends none.
        if (a->variant == 1) {
            if (kmf_sb_node* f = kmf_sb_new(kSbFilter)) {
                std::uint8_t* b = kmf_sb_bytes(f);
                b[4] = 1, b[5] = a->filter_flag == 1 ? 1 : 0;
                const std::uint32_t g = a->group;
                std::memcpy(b + 8, &g, 4);
                kmf_sb_append(n, f);
            }
        } else if (a->variant == 0 && (a->flags & 1)) {
            if (kmf_sb_node* f = kmf_sb_new(kSbFilter)) {
                kmf_sb_bytes(f)[4] = 4;
                kmf_sb_append(n, f);
            }
        }
        // Rows of memory 21 carry a memory of their own, so a location alone would not say which
        // entry is meant. The row's memory goes along with it.
        if (a->memory == 21 && r.location != -1) {
            if (kmf_sb_node* p = kmf_sb_new(kSbLocation)) {
                std::uint8_t* b = kmf_sb_bytes(p);
                std::memcpy(b + 6, &loc, 2);
                b[12] = r.row_memory;
                kmf_sb_append(n, p);
            }
        }
    }
    std::uint8_t* msg = nullptr;
    const int built = kmf_msg_build(n, &msg);
    kmf_msg_node_free(n);
    if (!built || !msg) return;
    a->g.state = state;
    Send(CFRAME_RES_PHONEBOOK, a, msg);
}

// Builds a read that continues the list from a given entry. Callers pass mode 4 for forward and 5
// for backward and need not care whether a search runs.
Read ListRead(App* a, std::uint8_t mode, std::uint8_t count, std::int16_t location, std::uint8_t row_memory) {
    Read r{};
    r.mode = mode;
    r.order = Alphabetical(a) && a->variant != 2 ? 2 : 1;
    r.flag = a->variant == 2 ? 0 : 1;
    r.count = count;
    r.memory = a->memory;
    r.location = location;
    r.filters = true;
    r.row_memory = row_memory;
    // With a search text the read moves to the search modes, 7 for backward and 6 for forward, and
    // the order follows the search type. Mode 5 with type 0 becomes mode 7, order 2; type 2 gives
    // order 8, types 1 and 3 give order 7.
    if (a->search_state == 2) {
        r.text = a->search_text;
        r.mode = (mode == 5 || mode == 3) ? 7 : 6;
        r.order = a->search_type == 2 ? 8 : (a->search_type == 0 ? 2 : 7);
    }
    return r;
}

// A parsed reply: its status (0 none) and its entries.
struct Reply {
    kmf_msg_node* node = nullptr;
    int status = 0;
    bool ok = false;
    // The entries found through First lie inside this node. They are gone when the Reply leaves
    // scope, so whatever must last is copied out before.
    ~Reply() {
        if (node) kmf_msg_node_free(node);
    }
    kmf_sb_node* First() const {
        return node ? kmf_sb_find_first(node->first, KMF_SB_SEQUENCE) : nullptr;
    }
};
void Parse(Reply& r, OocWord payload) {
    const std::uint8_t* p = ooc_as<const std::uint8_t>(payload);
    if (!p || !kmf_msg_parse(p, &r.node)) {
        // A message cut short leaves the part read so far.
        if (r.node) kmf_msg_node_free(r.node);
        r.node = nullptr;
        r.status = 35;  // unreadable
        return;
    }
    r.ok = true;
    // A reply with neither a status nor an entry is given status 59, which the callers treat as
    // "nothing found". Without a status sub-block, status 0 therefore means that at least one
    // entry is there.
    if (kmf_sb_node* s = kmf_sb_find(r.node, kSbStatus, nullptr)) r.status = kmf_sb_bytes(s)[4];
    else if (!r.First()) r.status = 59;
}

// ---- Forward declarations of the flow ----
void KeyPass(App* a);
void Finish(App* a);
void FillList(App* a);
void ShowList(App* a);
void Fail(App* a, int status);

// ---- Key queue ----

void QueueReset(App* a) { a->queued = 0; }
// A full queue drops the new key and keeps the older ones in order.
void QueuePush(App* a, std::uintptr_t code, std::uintptr_t value) {
    if (a->queued >= MBR_KEY_QUEUE) return;
    a->queue[a->queued++] = {code, value};
}
// Takes the oldest key and moves the rest down, so keys run in the order they came.
bool QueuePop(App* a, MbrKey* k) {
    if (!a->queued) return false;
    *k = a->queue[0];
    std::memmove(a->queue, a->queue + 1, (a->queued - 1) * sizeof(MbrKey));
    --a->queued;
    return true;
}

// A key event from the panel or the owner.
void Key(App* a, std::uintptr_t code, std::uintptr_t value) {
    // Once the browser is ending, further keys are ignored, so the outcome already decided cannot
    // change.
    if (a->finishing) return;
    switch (code) {
    case 3:
        // Back overrides everything still waiting. It is written to the queue directly and
        // finishing is set, so it stays the only key; if a list read is under way, cancel lets
        // ReadReply drop the reply and run it.
        QueueReset(a);
        a->cancel = 1, a->finishing = 1;
        a->queue[a->queued++] = {3, 0};
        break;
    case 4:
        if (!a->key4_allowed) return;
        QueuePush(a, code, value);
        break;
    case 6:
        // Without a search it ends the browser (kind 1) as back does.
        if (a->search_state == 0) {
            QueueReset(a);
            a->cancel = 1, a->finishing = 1;
            a->queue[a->queued++] = {6, 0};
            break;
        }
        QueuePush(a, code, value);
        break;
    case 9:
    case 16:
        // A new search text or character makes the waiting keys pointless, so they go. If the
        // browser is busy, cancel marks the list read's reply to be dropped instead of shown.
        QueueReset(a);
        if (a->busy) a->cancel = 1;
        QueuePush(a, code, value);
        break;
    case 12:
        // The newest waiting key is blanked, not removed: code 0 does nothing in HandleKey except
        // end the pass.
        if (a->queued) a->queue[a->queued - 1].code = 0;
        return;
    default: QueuePush(a, code, value); break;
    }
    // All three conditions are needed: the state alone is also idle while the panel is still
    // opening.
    if (a->g.state == MBR_S_IDLE && !a->busy && a->panel_ready) KeyPass(a);
}

// ---- Ending ----

void EndWith(App* a, std::uint32_t kind);

// Fetches what the result needs beyond the cached row. If the owner wants the full entry, that is
// read first and its reply starts the read of the following entry; otherwise only the following
// entry is read.
void StartChosenReads(App* a) {
    const MbrRow& r = a->rows[a->highlight];
    if (a->return_entry) {
        Read q{};
        q.mode = 1, q.order = 1, q.flag = 0, q.count = 1, q.memory = r.memory, q.location = r.location;
        SendRead(a, MBR_S_CHOSEN, q);
        return;
    }
    // ListRead would turn this into a search read while a text is set. Mode, order and text are
    // put back so that the neighbour comes from the whole list, not from the hits.
    Read q = ListRead(a, 4, 1, r.location, r.memory);
    q.order = a->variant == 2 ? 1 : 2;
    q.flag = 1;
    q.text = nullptr;
    q.mode = 4;
    SendRead(a, MBR_S_NEXT_ENTRY, q);
}

// Kinds 0, 2 and 3 stand for a chosen entry and need more reads before the result is complete.
// Kinds 1 and 4 finish at once.
void EndWith(App* a, std::uint32_t kind) {
    a->finishing = 1;
    a->result_kind = kind;
    a->result->kind = static_cast<std::int32_t>(kind);
    if (kind == 0 || kind == 2 || kind == 3) {
        const MbrRow& r = a->rows[a->highlight];
        a->result->entry_memory = r.memory;
        a->result->entry_location = r.location;
        // Without a real entry under the highlight there is nothing to read, so the result goes
        // out directly.
        if (a->list_empty || a->count == 0) return Finish(a);
        // Forgets an older neighbour. If the coming read finds none, -1 tells Finish so.
        a->next_location = -1;
        return StartChosenReads(a);
    }
    Finish(a);
}

// Ends the browser with an error as kind 4. The initial key is cleared first, as Finish would
// otherwise pass it on to the editor.
void Fail(App* a, int status) {
    a->result->failed = 1;
    a->result->error = status;
    a->initial_key = 0;
    a->result_kind = 4;
    a->result->kind = 4;
    Finish(a);
}

// The one way out for each ending. It completes the result, gives up the cache and hands the
// result to the owner through the seam, which owns it from then on together with its entry and
// position.
void Finish(App* a) {
    Direct(a, MBR_CMD_PASS);
    MbrResult* res = a->result;
    // A position is returned only for a chosen entry. A failed read, kinds 1 and 4 and an empty
    // list return none, and the block taken over from the owner is freed.
    const bool none = res->failed || a->result_kind == 1 || a->result_kind == 4 || a->list_empty ||
                      a->count == 0;
    if (none) {
        if (a->position) os_block_dealloc(a->position);
        res->position = nullptr;
    } else {
        // The block received at the start is used again if there is one. The memset also removes
        // its old neighbour.
        MbrPosition* p = a->position ? a->position : static_cast<MbrPosition*>(os_block_alloc(sizeof(MbrPosition)));
        std::memset(p, 0, sizeof *p);
        const MbrRow& r = a->rows[a->highlight];
        p->row = a->highlight;
        p->memory = r.memory;
        p->location = r.location;
        // A neighbour that is the chosen entry itself counts as none. In a list with a single
        // entry there is nothing else to return to.
        if (a->next_location != -1 && !(a->next_location == r.location && a->next_memory == r.memory)) {
            p->next_memory = a->next_memory;
            p->next_location = a->next_location;
        } else {
            p->next_location = -1;
        }
        res->position = p;
    }
    // The block now belongs to the result or is freed; clearing the pointer keeps Freeing from
    // releasing it a second time.
    a->position = nullptr;
    // A key that the list could not use, such as a digit in a list by location, is carried on as
    // the first character of the editor's text.
    if (a->initial_key) {
        if (void* ed = EditorApp_object()) {
            const ucs2_char t[2] = {a->initial_key, 0};
            ooc_send(ed, EDITOR_SET_TEXT, 0, ooc_ptr(t), 0);
        }
    }
    if (a->rows) os_block_dealloc(a->rows), a->rows = nullptr;
    // Pointers and state are settled before the owner is called, so whatever the owner triggers
    // finds an ended browser with nothing left to free.
    a->result = nullptr;
    a->g.state = MBR_S_ENDED;
    g_seams->finish(&a->g, res);
}

// ---- Panels ----

void OpenList(App* a) {
    // MBR_NTF_READY is acted on only when the state is idle and panel_ready is 0. Both are set
    // before the request for that reason.
    a->panel_ready = 0;
    a->g.state = MBR_S_IDLE;
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN_ANEW, MBR_CONTENT_LIST, a->list_panel, 0);
}

void SendRows(App* a, unsigned first, unsigned last);
void LocationHeader(App* a);

// ---- Start ----

void AfterSettings(App* a);
void ExistenceCheck(App* a);

// Copies the owner's start block for the given variant into the instance and begins the chain of
// questions: view, language, memory in use, existence check, panel. Each step waits for its reply,
// so nothing is shown yet.
void Begin(App* a, std::uint32_t variant, void* start, OocWord initial_key) {
    a->variant = variant;
    // The block is also kept by address, because MBR_EV_MEMORY_IND later writes its changed field.
    // It has to stay valid as long as the browser runs.
    a->start = start;
    a->result = static_cast<MbrResult*>(os_block_alloc(sizeof(MbrResult)));
    std::memset(a->result, 0, sizeof *a->result);
    a->first_fill = 1;
    a->next_location = -1;
    a->mark_location = -1;
    std::uintptr_t title = 0;
    std::uint32_t view_value = 0;
    if (variant == 0) {
        auto* s = static_cast<MbrListStart*>(start);
        a->memory = s->memory, view_value = s->view, a->key4_allowed = s->key4_allowed;
        a->order = s->order == 2 ? 2 : 1, a->flags = s->flags, a->return_entry = s->return_entry;
        title = s->title, a->label_1 = s->label_1, a->label_2 = s->label_2, a->label_flag = s->label_flag;
        a->position = s->position, a->position_variant = s->position_variant;
        Copy(a->start_name, 52, s->start_name);
        a->backward = s->backward, a->start_memory = s->start_memory, a->start_location = s->start_location;
        a->initial_key = static_cast<std::uint16_t>(initial_key);
        a->search_on_start = (s->flags & 2) ? 1 : 0;
        // Views 1 to 3 of the owner become 0 to 2 here and 3 to 5 in variant 1, so view 2 becomes
        // 1 or 4. Any other value gives 0xFF, which means the user's setting is asked for.
        a->view = view_value >= 1 && view_value <= 3 ? view_value - 1 : 0xFF;
    } else if (variant == 1) {
        auto* s = static_cast<MbrFindStart*>(start);
        a->memory = s->memory, a->group = s->group, a->filter_flag = s->filter_flag, view_value = s->view;
        a->key4_allowed = s->key4_allowed, a->order = s->order == 2 ? 2 : 1, a->return_entry = s->return_entry;
        title = s->title, a->label_1 = s->label_1, a->label_2 = s->label_2, a->label_flag = s->label_flag;
        a->position = s->position, a->position_variant = s->position_variant;
        a->start_memory = s->start_memory, a->start_location = s->start_location;
        a->view = view_value >= 1 && view_value <= 3 ? view_value + 2 : 0xFF;
    } else {
        auto* s = static_cast<MbrMemoryStart*>(start);
        a->memory = s->memory, a->key4_allowed = s->key4_allowed, a->return_entry = s->return_entry;
        title = s->title, a->label_1 = s->label_1, a->label_2 = s->label_2;
        a->position = s->position, a->position_variant = s->position_variant;
        a->start_location = s->start_location;
        a->order = 2;
        // Memory lists have fixed views and are always ordered by location. Memories 1 to 3 also
        // replace the owner's title below.
        a->view = a->memory == 1 ? 6 : a->memory == 2 ? 7 : 8;
        if (a->memory == 1) title = ooc_ptr(TEXT_ID(2043));
        if (a->memory == 2) title = ooc_ptr(TEXT_ID(2078));
        if (a->memory == 3) title = ooc_ptr(TEXT_ID(1996));
    }
    if (!title) title = ooc_ptr(TEXT_ID(MBR_TXT_HEADING));
    a->title_attrs[0] = 3, a->title_attrs[1] = attr_long(ATTR_TEXT), a->title_attrs[2] = title;
    // The attribute points at the instance's own buffer. LocationHeader rewrites that buffer and
    // can send the same attributes again.
    a->location_attrs[0] = 3, a->location_attrs[1] = attr_long(ATTR_TEXT), a->location_attrs[2] = ooc_ptr(a->location_text);
    if (a->view == 0xFF) {
        SendSetting(a, MBR_S_VIEW, 14);
        return;
    }
    SendSetting(a, MBR_S_LANGUAGE, 6);
}

// Serves both setting replies, told apart by the state. A short or failed reply counts as value 0,
// so the browser goes on with view 0 or language class 0 instead of ending.
void SettingReply(App* a, OocWord payload, OocWord length) {
    const std::uint8_t* p = ooc_as<const std::uint8_t>(payload);
    const bool ok = p && length >= 5 && p[3] == 0;
    const std::uint8_t value = ok ? p[4] : 0;
    if (a->g.state == MBR_S_VIEW) {
        a->view = value == 1 ? 1 : value == 2 ? 2 : 0;
        // The find variant uses the same three layouts under views 3 to 5.
        if (a->variant == 1) a->view += 3;
        SendSetting(a, MBR_S_LANGUAGE, 6);
        return;
    }
    a->lang_class = value == 22 ? 2 : value == 23 ? 3 : (value == 33 || value == 34) ? 1 : 0;
    // Language classes 2 and 3 do not use the three-row views: view 2 becomes 0 and view 5 becomes
    // 3.
    if ((a->lang_class == 2 || a->lang_class == 3) && (a->view == 2 || a->view == 5)) a->view -= 2;
    // Memory 254 stands for the memory in use. The real number has to be fetched before any list
    // read can name a memory.
    if (a->variant != 2 && a->memory == 254) {
        std::uint8_t* m = CM_KMFMes_Alloc(4);
        m[0] = 0, m[1] = 0x21, m[2] = 21, m[3] = 0;
        a->g.state = MBR_S_MEMUSE;
        Send(CFRAME_RES_PHONEBOOK, a, m);
        return;
    }
    AfterSettings(a);
}

void MemoryInUseReply(App* a, OocWord payload) {
    Reply r;
    Parse(r, payload);
    kmf_sb_node* s = r.node ? kmf_sb_find(r.node, kSbSetting, nullptr) : nullptr;
    // A reply that parsed but lacks the value may have status 0; 35 is put in its place so that
    // the owner never sees a failure without a code.
    if (!s) return Fail(a, r.status ? r.status : 35);
    a->memory = kmf_sb_bytes(s)[4];
    AfterSettings(a);
}

// With view, language and memory known, this picks the panel, creates the row cache and starts the
// existence check. The panel must be chosen before ApplyView, which counts rows by it.
void AfterSettings(App* a) {
    a->list_panel = a->variant == 2 ? &mbr_memory_panel : &mbr_list_panel;
    if (a->variant == 0 && Alphabetical(a)) {
        const bool given = a->position != nullptr;
        // Returning to a known position has priority over searching: the initial key is dropped
        // and the plain list panel is kept.
        if (given) a->initial_key = 0;
        else if (a->initial_key || (a->start_name[0] && a->lang_class != 2 && a->lang_class != 3) ||
                 a->search_on_start) {
            a->search_panel = 1;
            a->list_panel = &mbr_search_panel;
            if (a->start_name[0] && a->lang_class != 2 && a->lang_class != 3) {
                // The search field holds 8 characters, so a longer start name is cut here, while
                // the first read uses the full name.
                Copy(a->search_text, 9, a->start_name);
            }
        }
    }
    // Kept apart from the pointer because FillList may use the position only once, while the block
    // itself lives on until Finish.
    if (a->position) a->position_given = 1;
    ApplyView(a);
    // The extra row takes the entry behind the page, from which the forward read learns whether
    // the list goes on. A page of 5 needs 6 rows.
    a->rows_total = static_cast<std::uint8_t>(a->rows_per_page + 1);
    if (a->rows_total < 6) a->rows_total = 6;  // room for the search layout's switch back
    a->rows = static_cast<MbrRow*>(os_block_alloc(sizeof(MbrRow) * a->rows_total));
    ResetCache(a);
    ExistenceCheck(a);
}

// Asks for a single entry, only to learn whether there is something to list. Memory 21 is checked
// through memory 6.
void ExistenceCheck(App* a) {
    Read r{};
    r.mode = 2, r.order = 1, r.flag = 0, r.count = 1;
    r.memory = a->memory == 21 ? 6 : a->memory;
    r.location = -1;
    SendRead(a, MBR_S_CHECK, r);
}

void CheckReply(App* a, OocWord payload) {
    Reply r;
    Parse(r, payload);
    if (r.status == 0 || (r.status == 59 && r.First())) {
        // For memories 1 to 3 the first location is kept, as LocationHeader sends it along with
        // the highlighted one.
        if (a->memory >= 1 && a->memory <= 3) {
            std::int16_t loc;
            std::memcpy(&loc, kmf_sb_bytes(r.First()) + 6, 2);
            a->first_location = static_cast<std::uint16_t>(loc);
        }
        return OpenList(a);
    }
    // The check for memory 21 asked only memory 6, so status 37 from there does not rule out
    // entries and the list still opens.
    if (r.status == 37 && a->memory == 21) return OpenList(a);
    // Nothing stored: the user gets a note, and the flow continues in Notified when the note
    // closes.
    if (r.status == 38 || r.status == 39) {
        a->result->empty = 1;
        static const AttrWord kAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(MBR_TXT_EMPTY_NOTE))};
        a->g.state = MBR_S_EMPTY_NOTE;
        a->note_shown = 1;
        ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&NOTE_WARNING), ooc_ptr(kAttrs), 0);
        return;
    }
    // An empty selection is allowed for these starts. The list opens and the first fill then shows
    // it as empty.
    if (r.status == 48 && ((a->flags & 4) || (a->variant == 1 && a->filter_flag == 0))) return OpenList(a);
    Fail(a, r.status);
}

// ---- Filling ----

void Fill(GenApp* g, std::uint8_t content) {
    App* a = Self(g);
    if (content != MBR_CONTENT_LIST) return;
    // Before the first fill of variants 0 and 1 the list text is held at 0; ShowList sets it when
    // it is known whether there are rows.
    const bool first = a->first_fill && a->variant != 2;
    if (!first) {
        Cmd(a, MBR_CMD_LIST_TEXT, a->label_1);
        a->list_text = a->label_1;
    } else {
        a->list_text = 0;
    }
    Cmd(a, MBR_CMD_LIST_MODE, a->list_text != 0, a->label_flag != 0);
    Cmd(a, MBR_CMD_LABEL, a->search_state == 1 ? ooc_ptr(TEXT_ID(MBR_TXT_SEARCH)) : a->label_2);
    if (a->rows_per_page == 1) Cmd(a, MBR_CMD_ONE_ROW, 0, 238);
    Cmd(a, MBR_CMD_TITLE, 0, ooc_ptr(a->title_attrs));
    Cmd(a, MBR_CMD_HEADING_TEXT, 0, a->title_attrs[2]);
    Cmd(a, MBR_CMD_INITIAL, a->initial_key, 0);
    Cmd(a, MBR_CMD_OPENED, 0, 0);
}

void Inject(App* a, std::uint16_t k, bool release) {
    std::uint8_t* rec = a->key_record;
    rec[0] = 0, rec[1] = 0;
    std::memcpy(rec + 2, &k, 2);
    a->injected = UI_EVENT_REC{static_cast<std::uint16_t>((release ? UI_KEY_RELEASE : UI_KEY_PRESS) | k), UI_KIND_EVENT,
                               ooc_ptr(rec), 0, static_cast<OocWord>(release ? 6 : 3)};
    Cmd(a, MBR_CMD_INJECT, 0, ooc_ptr(&a->injected));
}

// Decides how the opened panel gets its first rows: through the typed key, an empty search, the
// start name after a timer, or a plain fill.
void ListReady(App* a) {
    a->panel_ready = 1;
    // Keys that came while the panel was opening referred to the old content and are dropped.
    QueueReset(a);
    if (a->search_panel && a->initial_key) {
        Inject(a, a->initial_key, false);
        if (!a->no_release) Inject(a, a->initial_key, true);
        // The search field took the key and will report its text, which then starts the fill.
        // Nothing is read until that notification arrives.
        if (mbr_language_accepts(a->lang_class, a->initial_key)) {
            a->initial_key = 0;
            a->first_fill = 0;
            a->g.state = MBR_S_IDLE;
            return;
        }
    }
    // Opens the search without text. The queued key 9 with an empty editor text goes through
    // SearchUpdate, which lists all entries from the top.
    if (a->search_panel && (a->initial_key || a->search_on_start || !a->search_text[0])) {
        a->search_on_start = 0;
        QueuePush(a, 9, 0);
        a->editor_text[0] = 0;
        a->search_state = 1;
        a->restart_top = 1;
        a->initial_key = 0;
        return KeyPass(a);
    }
    if (a->search_panel && a->first_fill) {
        a->first_fill = 0;
        // The start name waits in state MBR_S_DEFER until TimedOut hands it to the search field
        // and starts the search with it.
        a->g.state = MBR_S_DEFER;
        GenApp_StartTimer(&a->g, 0, 1);
        return;
    }
    FillList(a);
}

// Reads just one entry, the one that belongs on the highlighted row. AfterFirst then has the rows
// above and below it read around it, so a list can reopen with the same entry in the same place.
void FillList(App* a) {
    a->busy = 1;
    ResetCache(a);
    a->count = 0;
    // The list is taken to fit on one page until the forward read finds an entry beyond it.
    a->wrap = 1;
    if (a->position_given && a->position) {
        a->position_given = 0;
        const MbrPosition* p = a->position;
        // The saved row may come from a layout with more rows: row 4 does not exist on a page of
        // 3, so the highlight falls back to 0.
        a->highlight = p->row < a->rows_per_page ? p->row : 0;
        Read r{};
        r.mode = 1, r.order = 1, r.flag = 0, r.count = 1, r.memory = p->memory, r.location = p->location;
        // In this case the saved neighbour is wanted rather than the entry itself, for instance
        // when the owner moves on from it.
        if (a->position_variant == 1 && p->next_location != -1) r.memory = p->next_memory, r.location = p->next_location;
        SendRead(a, MBR_S_REOPEN, r);
        return;
    }
    a->position_given = 0;
    Read r{};
    r.count = 1, r.flag = a->variant == 2 ? 0 : 1, r.memory = a->memory, r.location = -1, r.filters = true;
    r.order = Alphabetical(a) && a->variant != 2 ? 2 : 1;
    // The first fill of a normal list follows the start block: a name first, then a location, then
    // the end of the list that the direction asks for.
    if (a->variant == 0 && a->first_fill) {
        if (a->start_name[0]) {
            r.mode = a->search_panel ? (a->backward ? 7 : 6) : (a->backward ? 5 : 4);
            r.order = 2;
            r.text = a->start_name;
        } else if (a->start_location != 0 && a->start_location != -1) {
            r.mode = 1, r.order = 1, r.memory = a->start_memory, r.location = a->start_location;
        } else {
            r.mode = a->backward ? 3 : 2;
        }
        // The direction counts for the first fill only; later ones start forward.
        a->backward = 0;
    } else if (a->variant == 2) {
        r.order = 1;
        if (a->start_location != 0 && a->start_location != -1) r.mode = 1, r.location = a->start_location;
        else r.mode = 2;
    } else if (a->variant == 1 && a->first_fill && a->start_location != 0 && a->start_location != -1) {
        r.mode = 1, r.order = 1, r.memory = a->start_memory, r.location = a->start_location;
    } else if (a->search_state == 2 || a->no_match || a->list_empty || a->mark_location == -1 ||
               (a->variant == 1 && a->first_fill)) {
        r.mode = 2, r.order = 2;
        if (!Alphabetical(a)) r.order = 1;
        if (a->search_state == 2) {
            r.text = a->search_text;
            r.mode = 6;
            r.order = a->search_type == 2 ? 8 : (a->search_type == 0 ? 2 : 7);
        }
    } else {
        // Otherwise the entry remembered by MarkHighlight is read again, which keeps the user's
        // place when the list is refilled.
        r.mode = 1, r.order = 1, r.memory = a->mark_memory, r.location = a->mark_location;
    }
    a->first_fill = 0;
    SendRead(a, MBR_S_FIRST, r);
}

// Asks for the rows below the highlight plus the spare one. On a page of 5 with highlight 2 that
// is 3 entries, for rows 3, 4 and 5.
void PageForward(App* a) {
    const MbrRow& r = a->rows[a->highlight];
    SendRead(a, MBR_S_PAGE_FWD, ListRead(a, 4, static_cast<std::uint8_t>(a->rows_per_page - a->highlight), r.location, r.memory));
}
// Asks for exactly the rows above the highlight. AfterFirst calls it only for a highlight above 0,
// so the count is not zero.
void PageBackward(App* a) {
    const MbrRow& r = a->rows[a->highlight];
    Read q = ListRead(a, 5, a->highlight, r.location, r.memory);
    q.dir = 2;
    SendRead(a, MBR_S_PAGE_BACK, q);
}

void AfterFirst(App* a) {
    if (a->no_match || a->list_empty) {
        // One row is kept valid so that the panel has a line for the "no hits" or "empty" text.
        a->count = 1;
        return ShowList(a);
    }
    if (a->highlight == 0) return PageForward(a);
    // The rows above come first. The reply handler then continues with PageForward, as the
    // highlight may still move up when entries are missing.
    PageBackward(a);
}

// Both parts are compared because the same location can occur in two memories of a combined list.
bool SameRow(const MbrRow& x, const MbrRow& y) { return x.memory == y.memory && x.location == y.location; }

// Throws away a reply that a newer key has made useless and runs that key, which is waiting in the
// queue.
bool DropCancelled(App* a) {
    if (!a->cancel) return false;
    a->cancel = 0, a->busy = 0;
    a->g.state = MBR_S_IDLE;
    KeyPass(a);
    return true;
}

// With filter_flag 0 the group's members pass, otherwise those outside it. The reopening read goes
// by location without a filter sub-block, so the test has to be made here.
bool PassesGroup(App* a, kmf_sb_node* e) {
    if (a->variant != 1) return true;
    const std::uint8_t g = EntryGroup(e);
    return a->filter_flag == 0 ? g == a->group : g != a->group;
}

// Handles each read reply by the state that asked for it. Most branches either start the next
// read, show the list or fail; the cache is changed only here and in the functions it calls.
void ReadReply(App* a, OocWord payload) {
    const std::uint8_t state = a->g.state;
    // The comparison relies on the numeric order of the states: the list reads must lie between
    // MBR_S_JUMP and MBR_S_EDGE.
    if (state >= MBR_S_JUMP && state <= MBR_S_EDGE && DropCancelled(a)) return;
    Reply r;
    Parse(r, payload);
    kmf_sb_node* e = r.First();
    switch (state) {
    case MBR_S_CHECK: return CheckReply(a, payload);
    case MBR_S_FIRST: {
        a->no_match = 0, a->list_empty = 0;
        if (!e) {
            // Finding nothing has three meanings: no hits for a search text, a list that is
            // allowed to be empty, or an error that ends the browser.
            if (r.status == 59 && a->search_state == 2) a->no_match = 1;
            else if ((r.status == 59 && a->variant == 1 && a->search_state == 0 && a->filter_flag == 0) ||
                     ((r.status == 48 || r.status == 59) && (a->flags & 4) && a->search_state == 0))
                a->list_empty = 1;
            else return Fail(a, r.status);
        } else {
            RowFromEntry(a, &a->rows[a->highlight], e);
        }
        return AfterFirst(a);
    }
    case MBR_S_PAGE_FWD: {
        if (!e) {
            if (r.status == 59 && a->variant != 2) {
                a->count = static_cast<std::uint8_t>(a->highlight + 1);
                return ShowList(a);
            }
            if (r.status == 59) {
                a->count = static_cast<std::uint8_t>(a->highlight + 1);
                return ShowList(a);
            }
            return Fail(a, r.status);
        }
        unsigned next = a->highlight + 1u;
        // Rows are filled from below the highlight up to the spare row behind the page, however
        // many entries the reply holds.
        for (; e && next < a->rows_total && next <= a->rows_per_page; e = kmf_sb_find_next(e, KMF_SB_SEQUENCE)) {
            MbrRow row;
            RowFromEntry(a, &row, e);
            // The read has come round to the first row, so all entries are known already. Going on
            // would show them twice.
            if (SameRow(row, a->rows[0])) break;
            a->rows[next++] = row;
        }
        // On a page of 5, five new entries below highlight 0 leave next at 6: the list goes on, so
        // keys scroll by reading. Four leave it at 5: everything fits and the highlight wraps
        // around.
        if (next > a->rows_per_page) a->count = a->rows_per_page, a->wrap = 0;
        else a->count = static_cast<std::uint8_t>(next);
        return ShowList(a);
    }
    case MBR_S_PAGE_BACK: {
        if (!e) {
            if (r.status == 59) {
                // Nothing lies above, so the highlighted entry is the first of the list and moves
                // to the top row.
                a->rows[0] = a->rows[a->highlight];
                a->highlight = 0;
                a->count = 1;
                return PageForward(a);
            }
            return Fail(a, r.status);
        }
        int row = a->highlight - 1;
        // The entries arrive nearest first and are stored upwards from the row above the
        // highlight.
        for (; e && row >= 0; e = kmf_sb_find_next(e, KMF_SB_SEQUENCE)) {
            MbrRow x;
            RowFromEntry(a, &x, e);
            if (SameRow(x, a->rows[a->highlight])) break;
            a->rows[row--] = x;
        }
        if (row < 0) return PageForward(a);
        // Short of entries: the rows move up by the number missing.
        const unsigned missing = static_cast<unsigned>(row + 1);
        // With highlight 4 and two entries found, rows 3 and 2 are filled and 2 are missing. Rows
        // 2 to 4 move to 0 to 2, the highlight becomes 2 and the count 3.
        for (unsigned i = 0; i + missing <= a->highlight; ++i) a->rows[i] = a->rows[i + missing];
        a->highlight = static_cast<std::uint8_t>(a->highlight - missing);
        a->count = static_cast<std::uint8_t>(a->highlight + 1);
        return PageForward(a);
    }
    case MBR_S_EDGE: {
        if (!e) return Fail(a, r.status);
        MbrRow x;
        RowFromEntry(a, &x, e);
        if (a->scroll_dir == 1) {
            // Scrolling down drops the top row and puts the new entry last; the highlight index
            // stays, so it now marks the new entry. The other branch does the same in reverse.
            for (unsigned i = 0; i + 1 < a->count; ++i) a->rows[i] = a->rows[i + 1];
            a->rows[a->count - 1] = x;
            a->scroll_delta = 1;
        } else {
            for (unsigned i = a->count - 1; i > 0; --i) a->rows[i] = a->rows[i - 1];
            a->rows[0] = x;
            a->scroll_delta = -1;
        }
        Cmd(a, MBR_CMD_SCROLL, static_cast<OocWord>(static_cast<std::intptr_t>(a->scroll_delta)));
        SendRows(a, 0, a->count);
        LocationHeader(a);
        a->busy = 0;
        a->g.state = MBR_S_IDLE;
        // Keys pressed while the read was running are handled now.
        return KeyPass(a);
    }
    case MBR_S_JUMP: {
        if (!e) return Fail(a, r.status);
        MbrRow x;
        RowFromEntry(a, &x, e);
        // If the entry is on the page already, only the highlight moves and no further read is
        // needed.
        for (unsigned i = 0; i < a->count; ++i)
            if (SameRow(a->rows[i], x)) {
                a->highlight = static_cast<std::uint8_t>(i);
                Cmd(a, MBR_CMD_HIGHLIGHT, a->highlight, 0);
                SendRows(a, 0, a->count);
                LocationHeader(a);
                a->busy = 0;
                a->g.state = MBR_S_IDLE;
                return KeyPass(a);
            }
        ResetCache(a);
        a->highlight = 0;
        a->rows[0] = x;
        // The target becomes the remembered entry, so a refill after a change returns to it.
        a->mark_memory = x.memory, a->mark_location = x.location;
        a->wrap = 1;
        a->count = 1;
        return PageForward(a);
    }
    case MBR_S_REOPEN:
    case MBR_S_REOPEN_NEXT: {
        const MbrPosition* p = a->position;
        // The saved entry is still there and still belongs to the list, so the page is built
        // around it.
        if (e && (state == MBR_S_REOPEN_NEXT || PassesGroup(a, e))) {
            RowFromEntry(a, &a->rows[a->highlight], e);
            a->count = static_cast<std::uint8_t>(a->highlight + 1);
            return AfterFirst(a);
        }
        if (state == MBR_S_REOPEN_NEXT) return Fail(a, r.status ? r.status : 48);
        if (e || r.status == 51 || r.status == 48) {
            if (e && !(p && p->next_location != -1)) {
                if (a->filter_flag) return Fail(a, 48);
                a->list_empty = 1;
                a->count = 1;
                return ShowList(a);
            }
            Read q{};
            q.count = 1, q.memory = a->memory;
            // The saved entry cannot be used. Its neighbour is tried if one was saved, otherwise
            // the first entry of the memory.
            if (p && p->next_location != -1) q.mode = 1, q.order = 1, q.memory = p->next_memory, q.location = p->next_location;
            else q.mode = 2, q.order = 2, q.location = -1, q.flag = 1;
            SendRead(a, MBR_S_REOPEN_NEXT, q);
            return;
        }
        return Fail(a, r.status);
    }
    case MBR_S_CHOSEN: {
        if (!e) {
            // The failure is noted, but the flow runs on to the next read, and Finish then returns
            // no position.
            a->result->failed = 1;
            a->result->error = r.status;
        } else {
            // Copied because the reply's node is freed when this function returns. The copy
            // belongs to the result.
            a->result->entry = kmf_sb_seq_copy(e);
        }
        const MbrRow& row = a->rows[a->highlight];
        Read q = ListRead(a, 4, 1, row.location, row.memory);
        q.order = a->variant == 2 ? 1 : 2;
        q.flag = 1, q.text = nullptr, q.mode = 4;
        SendRead(a, MBR_S_NEXT_ENTRY, q);
        return;
    }
    case MBR_S_NEXT_ENTRY: {
        // Having no following entry is no error: next_location keeps its -1 and the result is sent
        // all the same.
        if (e) {
            const std::uint8_t* h = kmf_sb_bytes(e);
            a->next_memory = h[5];
            std::memcpy(&a->next_location, h + 6, 2);
        }
        return Finish(a);
    }
    default: return;
    }
}

// ---- Showing ----

const ucs2_char kNoText[] = {0};

// Sends the cached rows from first up to, but not including, last, and blanks the labels of the
// rows that are not in use.
void SendRows(App* a, unsigned first, unsigned last) {
    for (unsigned i = first; i < last && i < a->count; ++i) {
        const MbrRow& r = a->rows[i];
        if (r.location == -1) continue;
        // The name is shown, or the number for a nameless entry in views that show one line of
        // either. In the other views the number has its own place, so the name stays empty.
        const ucs2_char* shown = r.name[0] ? r.name : (a->name_or_number && r.text[0] ? r.text : nullptr);
        if (i == 0) Copy(a->first_name, 51, shown);
        // The panel receives only addresses, so the records are kept in the instance rather than
        // on the stack.
        UI_EVENT_REC* recs = a->row_records[i % 8];
        const UI_EVENT_REC made[3] = {
            {191, UI_KIND_COMMAND, ooc_ptr(shown), r.text[0] ? ooc_ptr(r.text) : 0, 0},
            {188, UI_KIND_COMMAND, 0, r.icon, 0},
            {static_cast<std::uint16_t>(((a->variant == 2 && !r.text[0]) || (a->name_or_number && r.name[0])) ? 189 : 190),
             UI_KIND_COMMAND, 0, ooc_ptr(r.count_text), 0},
        };
        for (unsigned k = 0; k < 3; ++k) {
            recs[k] = made[k];
            Cmd(a, MBR_CMD_ROW, i, ooc_ptr(&recs[k]));
        }
        if (i < 5) Cmd(a, static_cast<std::uint16_t>(MBR_CMD_ROW_TEXT + i), 0, ooc_ptr(shown ? shown : kNoText));
    }
    // Without this, labels from a longer page would stay visible after the list got shorter.
    for (unsigned i = a->count; i < 5; ++i) Cmd(a, static_cast<std::uint16_t>(MBR_CMD_ROW_TEXT + i), 0, ooc_ptr(kNoText));
}

// The highlight drawn on the panel's rows: the highlighted row's label in
// the focused style, the others plain; none while the list offers no row to
// choose (one row a page, no hits, an empty list).
void ShowHighlight(App* a) {
    const bool selectable = !(a->rows_per_page == 1 || a->no_match || a->list_empty);
    for (unsigned i = 0; i < 5; ++i)
        Cmd(a, static_cast<std::uint16_t>(MBR_CMD_ROW_FOCUS + i), 0,
            selectable && i == a->highlight && i < a->count && a->rows[i].location != -1);
}

// Draws the highlight and whatever belongs to the highlighted entry: its location number in
// memories 1 to 3, or the SIM mark in memories 5, 6 and 21. It is called after each change of the
// highlight.
void LocationHeader(App* a) {
    ShowHighlight(a);
    if (a->count == 0) return;
    const MbrRow& r = a->rows[a->highlight];
    if (a->memory >= 1 && a->memory <= 3) {
        a->highlight_location = static_cast<std::uint16_t>(r.location);
        // A row without an entry has location -1 and is shown as 0.
        text_number_format(static_cast<std::uint32_t>(r.location < 0 ? 0 : r.location), a->location_text);
        Direct(a, MBR_CMD_LOC_TEXT, 0, ooc_ptr(a->location_attrs));
        Direct(a, MBR_CMD_LOC_HEADER, a->first_location, a->highlight_location);
    } else if (a->memory == 5 || a->memory == 6 || a->memory == 21) {
        static const AttrWord kSim[] = {3, attr_long(ATTR_ANIM_ID), 0x8000001D};
        if (r.memory != 6 || a->no_match) Cmd(a, MBR_CMD_NO_SIM_MARK, 0, 0);
        else Cmd(a, MBR_CMD_SIM_MARK, 0, ooc_ptr(kSim));
    }
}

// Ends the reading part of a fill. The panel is told how many rows there are and asks for them
// with MBR_NTF_ROWS, to which RowsWanted answers.
void ShowList(App* a) {
    Cmd(a, MBR_CMD_WRAP, 0, a->wrap != 0);
    Direct(a, MBR_CMD_PASS);
    if (a->search_state) Direct(a, MBR_CMD_SEARCH_PASS);
    a->list_text = a->no_match ? ooc_ptr(TEXT_ID(MBR_TXT_NO_HITS))
                   : a->list_empty ? ooc_ptr(TEXT_ID(MBR_TXT_EMPTY_LIST))
                                   : a->label_1;
    Cmd(a, MBR_CMD_LIST_MODE, 1, 1);
    Direct(a, MBR_CMD_LIST_TEXT, a->list_text);
    // Set before the refresh, since the panel's request for rows is answered only in this state.
    a->g.state = MBR_S_FILLING;
    // The panel gets the index of the last row, not the count; an empty cache gives 0 instead of
    // wrapping below zero.
    Cmd(a, MBR_CMD_REFRESH, a->count ? a->count - 1u : 0u, a->highlight);
}

// Answers the panel's request with styles, highlight and rows, and so completes the fill.
void RowsWanted(App* a, std::uint32_t first, std::uint16_t n) {
    // A count of 0 means "the rest", and a count past the end is cut: with 3 rows, first 1 and n 5
    // give 2 rows.
    if (n == 0 || first + n > a->count) n = static_cast<std::uint16_t>(a->count > first ? a->count - first : 0);
    const std::uint32_t style = a->no_match ? 0x1F0 : a->list_empty ? 0x1F1 : a->row_style;
    for (unsigned i = 0; i < n && i < 8; ++i) a->styles[i] = style;
    a->style_block[0] = first, a->style_block[1] = n, a->style_block[2] = ooc_ptr(a->styles);
    Direct(a, MBR_CMD_STYLES, ooc_ptr(a->style_block));
    Cmd(a, MBR_CMD_SELECTABLE, 0, !(a->rows_per_page == 1 || a->no_match || a->list_empty));
    Cmd(a, MBR_CMD_HIGHLIGHT, a->highlight, 0);
    SendRows(a, first, first + n);
    LocationHeader(a);
    // The list is idle again from here on, and the keys that gathered during the fill are run.
    a->busy = 0;
    a->g.state = MBR_S_IDLE;
    KeyPass(a);
}

// ---- Key pass ----

void MarkHighlight(App* a) {
    if (a->count && a->rows[a->highlight].location != -1) {
        a->mark_memory = a->rows[a->highlight].memory;
        a->mark_location = a->rows[a->highlight].location;
    }
}

// Opens the panel again with the layout of the current search state. The rows are read anew when
// it reports ready, so search_state and list_panel must be set before the call.
void ReopenPanel(App* a) {
    a->panel_ready = 0;
    ApplyView(a);
    a->g.state = MBR_S_IDLE;
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN_ANEW, MBR_CONTENT_LIST, a->list_panel, 0);
}

void LeaveSearch(App* a) {
    // The mark has to be taken while the highlight still points at the hit. The full list then
    // opens with that entry on its top row.
    MarkHighlight(a);
    a->search_state = 0;
    a->search_panel = 0;
    a->no_match = 0;
    a->highlight = 0;
    a->list_panel = a->variant == 2 ? &mbr_memory_panel : &mbr_list_panel;
    ReopenPanel(a);
}

// Applies a changed search text: the first letter starts the search, and an emptied field shows
// the whole list again while the search stays open.
void SearchUpdate(App* a) {
    Cmd(a, MBR_CMD_LABEL, a->search_state == 1 ? a->label_2 : ooc_ptr(TEXT_ID(MBR_TXT_SEARCH)));
    const bool text = a->search_text[0] != 0;
    const std::uint8_t before = a->search_state;
    // State 2 is a search with text, 1 an open search without text and 0 no search. Deleting the
    // last letter goes from 2 to 1, not to 0.
    a->search_state = text ? 2 : ((before == 1 || before == 2) ? 1 : 0);
    if (a->search_state == 2) {
        a->highlight = 0;
    } else {
        MarkHighlight(a);
        if (a->restart_top) a->highlight = 0, a->restart_top = 0;
    }
    ApplyView(a);
    // The search layout has fewer rows: a highlight on row 4 does not fit a page of 4 and goes to
    // the top.
    if (a->highlight >= a->rows_per_page) a->highlight = 0;
    FillList(a);
}

// Moves the list to the next initial letter, reckoned from the highlighted name.
void LetterJump(App* a) {
    a->busy = 1;
    const MbrRow& r = a->rows[a->highlight];
    ucs2_char c = 0;
    // Leading spaces, also the non-breaking one, are skipped. A name without any other character
    // leaves the letter at 0, and the jump goes to the start of the list.
    for (unsigned i = 0; r.name[i]; ++i)
        if (r.name[i] != 0x20 && r.name[i] != 0xA0) {
            c = r.name[i];
            break;
        }
    std::uint16_t key = c ? pb_collate_first_letter(c) : 0;
    // The collation's letter groups are those of the Chinese tables; a
    // letter of another script jumps to the names from the next letter on.
    if (c && c < 0x2E80 && (key == 0xFFFF || key >= 681)) {
        // Capitals and small letters are treated alike: both "Bob" and "bob" give the key 'C', and
        // the read starts at the first name from there on.
        ucs2_char u = c;
        if (u >= 'a' && u <= 'z') u = static_cast<ucs2_char>(u - 'a' + 'A');
        key = static_cast<std::uint16_t>(u + 1);
    }
    const ucs2_char text[2] = {key, 0};
    Read q{};
    q.mode = key ? 4 : 2, q.order = 2, q.flag = 1, q.location = -1, q.count = 1, q.memory = a->memory;
    q.text = key ? text : nullptr;
    q.filters = a->variant == 1;
    SendRead(a, MBR_S_JUMP, q);
}

// The record points into the cached row instead of copying it. The row stays as it is meanwhile,
// because keys are only queued in state MBR_S_ITEM_VIEW.
void OpenItemView(App* a) {
    const MbrRow& r = a->rows[a->highlight];
    a->item_view_rec.name = ooc_ptr(r.name);
    a->item_view_rec.text = ooc_ptr(r.text);
    a->item_view_rec.icon = r.icon;
    a->item_view_rec.icon_flag = 0;
    a->item_view = pb_view_item_delegApplication_create(0, a);
    if (!a->item_view) return;
    a->g.state = MBR_S_ITEM_VIEW;
    ooc_send1(a->item_view, PB_VIEW_ITEM_START, ooc_ptr(&a->item_view_rec));
}

// The search type of the search field's input mode (notification 181):
// 0x2A, 0x2C and 0x2B the match orders' types 1, 2 and 3, any other mode
// (among them the editing modes 23 and 0x34) type 0, the alphabetical one.
std::uint32_t SearchType(std::uintptr_t mode) { return mode == 0x2A ? 1 : mode == 0x2C ? 2 : mode == 0x2B ? 3 : 0; }

bool IdleKey(ucs2_char c) { return (c >= '0' && c <= '9') || c == '#' || c == '*'; }

// One key: true when it started something that ends the pass.
bool HandleKey(App* a, const MbrKey& k) {
    // While the search field is being edited, the list's movement keys are passed to it as the
    // characters '8', '2' and '5', and the list stays still.
    if (a->editing) {
        switch (k.code) {
        case 1: Inject(a, 0x38, false); return false;
        case 2: Inject(a, 0x32, false); return false;
        case 3: EndWith(a, 4); return true;
        case 7: Inject(a, 0x35, false); return false;
        case 9: Copy(a->search_text, 9, a->editor_text); return false;
        // A change of the input mode ends the editing, and only now does the list follow the text
        // that was stored in the meantime.
        case 17: a->editing = 0; a->search_type = SearchType(k.value); SearchUpdate(a); return true;
        default: return k.code == 0;
        }
    }
    switch (k.code) {
    case 0: return true;
    case 1:
        if (!a->count) return false;
        // If all entries are on the page, the highlight runs round from the last to the first. In
        // a longer list it stops at the edge and one more entry is read.
        if (a->wrap) {
            a->highlight = static_cast<std::uint8_t>((a->highlight + 1) % a->count);
        } else if (a->highlight + 1 < a->count) {
            ++a->highlight;
        } else {
            a->scroll_dir = 1, a->busy = 1;
            const MbrRow& r = a->rows[a->count - 1];
            SendRead(a, MBR_S_EDGE, ListRead(a, 4, 1, r.location, r.memory));
            return true;
        }
        a->scroll_delta = 1;
        Cmd(a, MBR_CMD_SCROLL, 1);
        LocationHeader(a);
        return false;
    case 2:
        if (!a->count) return false;
        if (a->wrap) {
            // Adding ten times the count keeps the value positive before the modulo: from row 0 of
            // 5 this is 49 % 5 = 4. Without it the result would be -1.
            a->highlight = static_cast<std::uint8_t>((a->highlight + a->count * 10 - 1) % a->count);
        } else if (a->highlight > 0) {
            --a->highlight;
        } else {
            a->scroll_dir = 2, a->busy = 1;
            const MbrRow& r = a->rows[0];
            SendRead(a, MBR_S_EDGE, ListRead(a, 5, 1, r.location, r.memory));
            return true;
        }
        a->scroll_delta = -1;
        Cmd(a, MBR_CMD_SCROLL, static_cast<OocWord>(static_cast<std::intptr_t>(-1)));
        LocationHeader(a);
        return false;
    case 3: EndWith(a, 4); return true;
    case 4:
        if (a->no_match || a->list_empty) return false;
        EndWith(a, 3);
        return true;
    case 5:
        // There is no entry to choose, so the key leaves the search instead.
        if (a->no_match) return LeaveSearch(a), true;
        EndWith(a, 0);
        return true;
    case 6:
        if (a->search_state) {
            Cmd(a, MBR_CMD_LABEL, a->label_2);
            LeaveSearch(a);
            return true;
        }
        a->cancel = 1;
        EndWith(a, 1);
        return true;
    case 7:
        if (a->no_match) return LeaveSearch(a), true;
        EndWith(a, 2);
        return true;
    case 9:
        Copy(a->search_text, 9, a->editor_text);
        SearchUpdate(a);
        return true;
    case 11:
        if (Alphabetical(a) || a->memory == 12) {
            if (a->queued) return true;
            if (a->no_match || a->list_empty || a->view == 1 || a->view == 4 || !a->count) return false;
            OpenItemView(a);
            return a->item_view != nullptr;
        }
        // In a list by location the key belongs to the editor: Finish passes it on as initial
        // text. The star key further down works the same way.
        a->initial_key = '#';
        EndWith(a, 4);
        return true;
    case 13:
        // The phonebook has changed. A changed memory list opens anew from the top, a search is
        // run again, and a plain list is refilled around the entry that was highlighted.
        a->busy = 1;
        if (a->memory_changed) {
            a->memory_changed = 0;
            a->highlight = 0;
            ReopenPanel(a);
            return true;
        }
        if (a->search_state == 2) return SearchUpdate(a), true;
        MarkHighlight(a);
        FillList(a);
        return true;
    case 14:
        if (Alphabetical(a)) {
            if (a->list_empty || !a->count) return false;
            LetterJump(a);
            return true;
        }
        a->initial_key = '*';
        EndWith(a, 4);
        return true;
    case 15: LeaveSearch(a); return true;
    case 16: {
        const ucs2_char c = static_cast<ucs2_char>(k.value);
        // In an alphabetical list a typed character opens the search panel and is kept as the
        // initial key, which ListReady then feeds to the search field.
        if (Alphabetical(a)) {
            if (a->list_empty) return true;
            a->initial_key = c;
            a->search_panel = 1;
            QueueReset(a);
            a->list_panel = &mbr_search_panel;
            ReopenPanel(a);
            return true;
        }
        if (IdleKey(c)) {
            a->initial_key = c;
            EndWith(a, 4);
        }
        return true;
    }
    case 17:
        a->search_type = SearchType(k.value);
        // These two modes mean that the text is being edited, so the following keys go through the
        // branch at the top until the mode changes again.
        if (k.value == 23 || k.value == 0x34) a->editing = 1;
        return true;
    default: return false;
    }
}

void KeyPass(App* a) {
    // A handler can lead back here before it returns. The flag makes the inner call do nothing,
    // and the outer loop takes the remaining keys.
    if (a->in_pass) return;
    a->in_pass = 1;
    Direct(a, MBR_CMD_PASS);
    if (a->search_state) Direct(a, MBR_CMD_SEARCH_PASS);
    MbrKey k;
    bool stopped = false;
    while (!stopped && QueuePop(a, &k)) stopped = HandleKey(a, k);
    a->in_pass = 0;
    if (!stopped && a->g.state != MBR_S_ENDED && a->g.state == MBR_S_IDLE) a->g.state = MBR_S_IDLE;
}

// ---- Dispatcher ----

void Notified(App* a, std::uint16_t code, OocWord x, OocWord y) {
    switch (code) {
    case MBR_NTF_NOTE_END:
        a->note_shown = 0;
        // Only the note about an empty memory holds up the flow; the end of a note in any other
        // state has no effect.
        if (a->g.state != MBR_S_EMPTY_NOTE) return;
        a->note_result = static_cast<std::uint8_t>(x);
        if (x == 2) return OpenList(a);
        a->result_kind = 4;
        a->result->kind = 4;
        return Finish(a);
    case MBR_NTF_READY:
        // A repeated notice from a panel that is ready already would otherwise read the list again
        // and lose the waiting keys.
        if (a->g.state == MBR_S_IDLE && !a->panel_ready) ListReady(a);
        return;
    case MBR_NTF_ROWS:
        a->first_row = static_cast<std::uint32_t>(x), a->row_count = static_cast<std::uint16_t>(y);
        if (a->g.state == MBR_S_FILLING) RowsWanted(a, a->first_row, a->row_count);
        return;
    case MBR_NTF_ROWS_STORE: a->first_row = static_cast<std::uint32_t>(x), a->row_count = static_cast<std::uint16_t>(y); return;
    case MBR_NTF_PASS:
        Direct(a, MBR_CMD_PASS);
        if (a->search_state) Direct(a, MBR_CMD_SEARCH_PASS);
        return;
    case MBR_NTF_NO_RELEASE: a->no_release = x != 0; return;
    case MBR_NTF_DOWN: return Key(a, 1, 0);
    case MBR_NTF_UP: return Key(a, 2, 0);
    case MBR_NTF_BACK: return Key(a, 3, 0);
    case MBR_NTF_CALL: return Key(a, 4, 0);
    case MBR_NTF_SELECT: return Key(a, 5, 0);
    case MBR_NTF_CLEAR: return Key(a, 6, 0);
    case MBR_NTF_KEY7: return Key(a, 7, 0);
    case MBR_NTF_SEARCH_TEXT: {
        const ucs2_char* t = ooc_as<const ucs2_char>(y);
        // The text is kept in editor_text and copied to search_text only when key 9 runs, so a
        // running search keeps its own text until then.
        a->editor_text[0] = 0;
        if (t) Copy(a->editor_text, 9, t);
        return Key(a, 9, 0);
    }
    case MBR_NTF_HASH: return Key(a, 11, 0);
    case MBR_NTF_UNDO: return Key(a, 12, 0);
    case MBR_NTF_STAR: return Key(a, 14, 0);
    case MBR_NTF_LEAVE_SEARCH: return Key(a, 15, 0);
    case MBR_NTF_CHAR: {
        const std::uint8_t* rec = ooc_as<const std::uint8_t>(x);
        return Key(a, 16, rec ? rec[2] : 0);
    }
    case MBR_NTF_SEARCH_TYPE: return Key(a, 17, x);
    default: return;
    }
}

void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3) {
    App* a = Self(g);
    switch (event) {
    case kEvWait:
        g->state = MBR_S_CREATED;
        GenApp_RequestPanel(g, SM_REQUEST_OPEN_ANEW, MBR_CONTENT_WAIT, &mbr_wait_panel, 0);
        return;
    case MBR_START_LIST:
    case MBR_START_FIND:
    case MBR_START_MEMORY:
        // A start is accepted once, in the state before Begin, and only with a start block.
        if (g->state != MBR_S_CREATED || !x1) return;
        return Begin(a, event == MBR_START_LIST ? 0 : event == MBR_START_FIND ? 1 : 2, ooc_as<void>(x1), x3);
    case MBR_CANCEL:
        if (g->state == MBR_S_ENDED) return;
        // The owner may cancel before any start. A result is still needed then, since Finish fills
        // one in and hands it over.
        if (!a->result) {
            a->result = static_cast<MbrResult*>(os_block_alloc(sizeof(MbrResult)));
            std::memset(a->result, 0, sizeof *a->result);
        }
        // With a list on show the cancel is handled as the back key, so a running read is dropped
        // in the usual way.
        if (a->rows && (g->state == MBR_S_IDLE || (g->state >= MBR_S_JUMP && g->state <= MBR_S_EDGE) ||
                        g->state == MBR_S_FILLING || g->state == MBR_S_DEFER)) {
            Key(a, 3, 0);
            // In these states no read reply will come to run the queued key, so the browser is
            // ended right here.
            if (g->state == MBR_S_FILLING || g->state == MBR_S_DEFER || (g->state == MBR_S_IDLE && !a->panel_ready)) {
                a->finishing = 1;
                a->result_kind = 4, a->result->kind = 4;
                Finish(a);
            }
            return;
        }
        // An entry has been chosen and its result is on the way, so the cancel is ignored.
        if (g->state == MBR_S_CHOSEN || g->state == MBR_S_NEXT_ENTRY) return;
        a->finishing = 1;
        a->result_kind = 4, a->result->kind = 4;
        return Finish(a);
    case kEvRead: return ReadReply(a, x1);
    case kEvSetting: return SettingReply(a, x1, x2);
    case kEvMemoryInUse: return MemoryInUseReply(a, x1);
    case kEvCalls: {
        // The state must be restored before the key is given, because Key runs the queue only when
        // idle.
        g->state = a->saved_state;
        const std::uint8_t* p = ooc_as<const std::uint8_t>(x1);
        if (p && x2 >= 3 && p[2] == 0) Key(a, 4, 0);
        return;
    }
    case MBR_EV_CALLS: {
        // The flag is set only when the count was asked for outside MBR_S_CALLS. It makes sure
        // that one question leads to one key at most.
        if (!a->calls_asked || g->state == MBR_S_ENDED) return;
        a->calls_asked = 0;
        const std::uint8_t* p = ooc_as<const std::uint8_t>(x1);
        if (p && x2 >= 3 && p[2] == 0) Key(a, 4, 0);
        return;
    }
    case MBR_EV_ACCESSORY: {
        const std::uint8_t* p = ooc_as<const std::uint8_t>(x1);
        if (!p || x2 < 3 || (p[2] & 0x60) == 0x60) return;
        if (g->state == MBR_S_CALLS || g->state == MBR_S_ENDED || a->calls_asked) return;
        // Idle, the browser waits for the call server in state 4. While a
        // reply or the panel is awaited it keeps its state (a reply or a
        // panel notification for it would be dropped in state 4 and the
        // browser would wait for ever); the count is taken whenever it
        // comes.
        if (g->state == MBR_S_IDLE && a->panel_ready && !a->busy) {
            a->saved_state = g->state;
            g->state = MBR_S_CALLS;
        } else {
            a->calls_asked = 1;
        }
        std::uint8_t* m = CM_KMFMes_Alloc(2);
        m[0] = 0, m[1] = 0x20;
        Send(CFRAME_RES_CALL, a, m);
        return;
    }
    case MBR_EV_CHANGED: return Key(a, 13, 0);
    case MBR_EV_MEMORY_IND: {
        // Matters only to a memory list whose rows exist, and below only if the indication names
        // the memory on show.
        if (a->variant != 2 || !a->rows) return;
        Reply r;
        Parse(r, x1);
        kmf_sb_node* s = r.node ? kmf_sb_find(r.node, 2, nullptr) : nullptr;
        if (!s || kmf_sb_bytes(s)[4] != a->memory) return;
        if (a->memory == 2) {
            // Tells the owner through its own start block, and makes key 13 reopen the panel
            // instead of just refilling it.
            static_cast<MbrMemoryStart*>(a->start)->changed = 1;
            a->memory_changed = 1;
        }
        return Key(a, 13, 0);
    }
    case PB_VIEW_ITEM_CLOSED:
        if (g->state != MBR_S_ITEM_VIEW) return;
        // The view has closed by itself, so the pointer is cleared to keep Freeing from
        // terminating it again.
        a->item_view = nullptr;
        g->state = MBR_S_IDLE;
        return KeyPass(a);
    case kEvNotified: return Notified(a, static_cast<std::uint16_t>(x1), x2, x3);
    default: return;
    }
}

void NotifiedHook(GenApp* g, std::uint16_t code, OocWord a, OocWord b) {
    GenApp_Dispatch(g, kEvNotified, code, a, b);
}

// Ends the wait that ListReady began for a start name. In any other state the search has been
// overtaken and the timer is ignored.
void TimedOut(GenApp* g, std::uint8_t) {
    App* a = Self(g);
    if (g->state != MBR_S_DEFER) return;
    Cmd(a, MBR_CMD_SEARCH_TEXT, 0, ooc_ptr(a->search_text));
    // The list has to be idle before the key is given, or it would only be queued with nothing to
    // run it.
    g->state = MBR_S_IDLE;
    // The search field reports the text with its notification; without a
    // panel that does, the search runs with the start name.
    Copy(a->editor_text, 9, a->search_text);
    Key(a, 9, 0);
}

// Releases what the instance still holds, however far it got. After a regular Finish the rows,
// position and result are gone already and their pointers are null.
void Freeing(GenApp* g) {
    App* a = Self(g);
    // The note service tells a note's owner when it closes: a browser that
    // ends under its note takes the note down, so no notice reaches it.
    if (a->note_shown) ooc_send(a, PANELAPP_NOTE_3, ooc_ptr(&NOTE_WARNING), 0, 0), a->note_shown = 0;
    if (a->item_view) ooc_send0(a->item_view, GEN_APP_TERMINATE), a->item_view = nullptr;
    // The owner's position, taken over at the start and not yet handed back.
    if (a->position) os_block_dealloc(a->position), a->position = nullptr;
    if (a->rows) os_block_dealloc(a->rows), a->rows = nullptr;
    if (a->result) {
        if (a->result->entry) kmf_sb_seq_free(a->result->entry);
        os_block_dealloc(a->result);
        a->result = nullptr;
    }
}

const std::uint16_t kNoLocal[] = {0};
const std::uint16_t kIndications[] = {0xFFFF, CFrameKey(CFRAME_RES_ACCESSORY, 0x26), CFrameKey(CFRAME_RES_PHONEBOOK, 0x1B),
                                      CFrameKey(CFRAME_RES_PHONEBOOK, 0x3B), 0};
const std::uint16_t* const kSubscriptions[] = {kNoLocal, kIndications, nullptr};
constexpr std::uint16_t kRead = CFrameKey(CFRAME_RES_PHONEBOOK, 0x08);
// Ties each reply to the state that waits for it, so a late reply in another state does not reach
// the cache. A new state that waits for a read needs its own line here; indications are taken in
// any state.
const CFrameRoute kRoutes[] = {
    {CFrameKey(CFRAME_RES_CALL, 0x21), MBR_S_CALLS, kEvCalls},
    {CFrameKey(CFRAME_RES_CALL, 0x21), CFRAME_ANY_STATE, MBR_EV_CALLS},
    {kRead, MBR_S_CHECK, kEvRead},
    {kRead, MBR_S_JUMP, kEvRead},
    {kRead, MBR_S_PAGE_FWD, kEvRead},
    {kRead, MBR_S_PAGE_BACK, kEvRead},
    {kRead, MBR_S_FIRST, kEvRead},
    {kRead, MBR_S_REOPEN, kEvRead},
    {kRead, MBR_S_REOPEN_NEXT, kEvRead},
    {kRead, MBR_S_EDGE, kEvRead},
    {kRead, MBR_S_NEXT_ENTRY, kEvRead},
    {kRead, MBR_S_CHOSEN, kEvRead},
    {CFrameKey(CFRAME_RES_PHONEBOOK, 0x22), MBR_S_MEMUSE, kEvMemoryInUse},
    {CFrameKey(CFRAME_RES_SETTINGS, 0x03), MBR_S_VIEW, kEvSetting},
    {CFrameKey(CFRAME_RES_SETTINGS, 0x03), MBR_S_LANGUAGE, kEvSetting},
    {CFrameKey(CFRAME_RES_PHONEBOOK, 0x3B), CFRAME_ANY_STATE, MBR_EV_CHANGED},
    {CFrameKey(CFRAME_RES_PHONEBOOK, 0x1B), CFRAME_ANY_STATE, MBR_EV_MEMORY_IND},
    {CFrameKey(CFRAME_RES_ACCESSORY, 0x26), CFRAME_ANY_STATE, MBR_EV_ACCESSORY},
    {0, 0, 0},
};

const ContactsFrameKind kKind = {
    {&mbrApplication_Class, &g_single, offsetof(mbrApplication, stack), 5, /*timer=*/true, kSubscriptions, kEvWait,
     SM_PANEL_OPEN_REPLACEABLE, Dispatch, Fill, NotifiedHook, TimedOut, Freeing},
    kRoutes, 0, nullptr};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind.gen, a1, a2, a3);
}

// Only events listed here reach the instance. The starts, the cancel and the indications go
// through the frame to Dispatch, the panel events to the shared application code.
const OocEvent kMbrEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, CFrame_MessageIn},
    {MBR_START_LIST, CFrame_Event},
    {MBR_START_FIND, CFrame_Event},
    {MBR_START_MEMORY, CFrame_Event},
    {MBR_CANCEL, CFrame_Event},
    {MBR_EV_ACCESSORY, CFrame_Event},
    {MBR_EV_CHANGED, CFrame_Event},
    {MBR_EV_CALLS, CFrame_Event},
    {MBR_EV_MEMORY_IND, CFrame_Event},
    {PB_VIEW_ITEM_CLOSED, CFrame_Event},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, GenApp_PanelNotified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {CM_TIMER_EXPIRY, GenApp_TimerExpired},
    {0, nullptr},
};

// ---- Language ----

bool DefaultProbe(std::uint32_t tag, std::uint32_t id, char out[4]) {
    PPM_CURSOR cursor{};
    const std::uint8_t* section = nullptr;
    if (!ppm_load_language_pack(nullptr)) return false;
    const std::uint8_t* chunk = ppm_find_chunk(&cursor, &section, id, nullptr, tag, 0);
    if (!chunk) return false;
    std::memcpy(out, chunk + 8, 4);
    return true;
}
MbrChunkProbe g_probe = DefaultProbe;

}  // namespace

// The count leaves out the closing null entry of kMbrEvents.
const OocClass mbrApplication_Class = {&mbrApplication_Class, &PanelApp_Class, kMbrEvents,
                                       static_cast<std::uint16_t>(std::size(kMbrEvents) - 1), sizeof(mbrApplication),
                                       "mbrApplication"};

void* mbrApplication_create(OocWord object, void* owner) {
    return CFrame_Create(&kKind, static_cast<std::uint16_t>(object), owner);
}

bool mbr_exists() { return g_single; }

// A search field costs one row: 5 becomes 4 and 3 becomes 2, while the one-row views stay at 1.
// For views 6 to 8 the 0 says that there is no search layout, and ApplyView falls back to the
// plain count.
std::uint8_t mbr_rows_per_page(std::uint32_t view, bool search) {
    switch (view) {
    case 0: case 3: return search ? 4 : 5;
    case 1: case 4: return 1;
    case 2: case 5: return search ? 2 : 3;
    case 6: case 7: case 8: return search ? 0 : 5;
    default: return search ? 4 : 5;
    }
}

// A null table brings back the real functions, so the pointer can be called without a check. The
// table is not copied and must outlive its use.
void mbr_set_seams(const MbrSeams* seams) { g_seams = seams ? seams : &kRealSeams; }
const ContactsFrameKind* mbr_kind() { return &kKind; }

void mbr_set_chunk_probe(MbrChunkProbe probe) { g_probe = probe ? probe : DefaultProbe; }

// Tells whether the search field can take the key as its first input. Only classes 2 and 3
// restrict it, and only if the pack holds the expected mark; otherwise each key is accepted.
bool mbr_language_accepts(std::uint32_t lang_class, std::uint16_t key) {
    char m[4];
    // The order of the conditions matters, as m is filled only by a successful probe. With a
    // match, '1' is refused here and ListReady opens an empty search instead.
    if (lang_class == 2 && g_probe(0x4C444200, 22, m) && std::memcmp(m, "CHNS", 4) == 0)
        return key >= '2' && key <= '9';
    if (lang_class == 3 && g_probe(0x414F5244, 23, m) && std::memcmp(m, "CHNH", 4) == 0)
        return key >= '1' && key <= '5';
    return true;
}

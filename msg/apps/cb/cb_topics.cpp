// The cell broadcast application's topic, language and SIM-topic flows:
// languages (item 694), activating topics (695), adding, editing and
// deleting a topic (696, 697, 698), adding and removing SIM topics (700,
// 701).
#include <cstring>
#include <iterator>

#include "cb_app_internal.h"
#include "cb_app_readers.h"
#include "cm_commgr.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "sms_msg.h"
#include "text.h"

namespace {

using App = cbApplication;

// Steps of the flows (CbApp::flow_step).
enum : std::uint8_t {
    kNumber = 1,   // the number is asked
    kName,         // the name is asked
    kReplace,      // "replace the topic?" (1064)
    kChoice,       // the topic choice list
    kDelete,       // "delete the topic?" (1063)
    kSimChoice,    // the SIM topic list
    kSimRemove,    // "remove the SIM topic?" (1062)
    // cb_topics_sim_written acts on a reply in this step and ignores it in the others.
    kSimWrite,     // the SIM's list being written
    kRouting,      // the routing update runs
};

constexpr std::uint8_t kSimServer = 0x09;

// ---- Buffers ----

template <typename T>
T* Alloc(T*& slot, std::size_t bytes) {
    // A block already in the slot is reused and cleared again, not resized, so a slot must be
    // asked for with the same size every time. Pointers held inside the block are wiped by the
    // clearing; what they own has to be freed beforehand.
    if (!slot) slot = static_cast<T*>(os_block_alloc(static_cast<std::uint32_t>(bytes)));
    if (slot) std::memset(static_cast<void*>(slot), 0, bytes);
    return slot;
}
template <typename T>
void Release(T*& slot) {
    if (slot) os_block_dealloc(slot);
    slot = nullptr;
}

bool Buffers(App* a) {
    // Two bytes for a UCS-2 character, with one more character for the terminator. If a later
    // allocation fails the earlier blocks stay in their slots, and the caller's End releases them.
    return Alloc(a->name, 2 * (CB_APP_NAME_CHARS + 1)) && Alloc(a->number, 2 * (CB_APP_NUMBER_CHARS + 1)) &&
           Alloc(a->topic, sizeof(CbTopicRecord));
}
void FreeBuffers(App* a) {
    Release(a->name);
    Release(a->number);
    Release(a->topic);
}
void FreeNames(App* a) {
    if (a->topic_names) {
        // The whole array is walked, not just the filled part; Alloc zeroed it, so unused entries
        // are null. The record indexes come from the topic library's list call and go back through
        // sms_buf_free, unlike the blocks of this file.
        for (unsigned i = 0; i < CB_APP_TOPIC_NAMES; ++i) cb_app_text_free(a->topic_names[i]);
        Release(a->topic_names);
    }
    if (a->record_indexes) sms_buf_free(a->record_indexes);
    a->record_indexes = nullptr;
}
void FreeList(App* a) {
    Release(a->mslist_request);
    Release(a->mslist_result);
}

// The common way out of the flows: buffers, names, list blocks and the query request are released
// before the application goes idle. Callers return straight after it, since the pointers they
// worked with are gone.
void End(App* a) {
    FreeBuffers(a);
    FreeNames(a);
    FreeList(a);
    if (a->request_block) os_block_dealloc(a->request_block);
    a->request_block = nullptr;
    cb_app_idle(a);
}

void CopyName(ucs2_char* to, const ucs2_char* from) {
    std::uint32_t n = 0;
    // A null source gives an empty name and a longer one is cut. The target needs room for
    // CB_APP_NAME_CHARS characters and the terminator.
    while (from && from[n] && n < CB_APP_NAME_CHARS) {
        to[n] = from[n];
        ++n;
    }
    to[n] = 0;
}

void NumberText(std::uint16_t id, ucs2_char* text) {
    ucs2_char t[12];
    cb_number_to_text(id, 1, '0', t);
    std::uint32_t n = 0;
    for (; t[n] && n < CB_APP_NUMBER_CHARS; ++n) text[n] = t[n];
    text[n] = 0;
}

// ---- The delegates ----

void* Create(CbAppCreate given, CbAppCreate own, App* a) { return (given ? given : own)(0, a); }

// Expects a filled mslist_request, which must stay allocated while the list runs. On false nothing
// has been started and the caller has to end the flow. The wait state is entered before the start
// is sent, so that an answer finds the application already waiting.
bool ListStart(App* a) {
    a->mslist = Create(cb_app_delegates()->mslist, mslist_delegApplication_create, a);
    if (!a->mslist) {
        cb_app_log("no selection list");
        return false;
    }
    cb_app_wait(a, CB_ST_MSLIST);
    ooc_send1(a->mslist, MSLIST_START, ooc_ptr(a->mslist_request));
    return true;
}

// The query of the number (query kind 1) or the name (0).
void Ask(App* a, std::uint8_t number) {
    a->query_kind = number;
    a->flow_step = number ? kNumber : kName;
    // The request of the previous query is replaced, as one flow asks for the number and then the
    // name.
    if (a->request_block) os_block_dealloc(a->request_block);
    auto* q = static_cast<QueryParams*>(os_block_alloc(sizeof(QueryParams)));
    a->request_block = q;
    if (!q) {
        cb_app_log("no memory for the query");
        return End(a);
    }
    std::memset(static_cast<void*>(q), 0, sizeof *q);
    q->prompt = TEXT_ID(number ? CB_TXT_NUMBER_PROMPT : CB_TXT_NAME_PROMPT);
    q->second_label = TEXT_ID(CB_TXT_CLEAR);
    // The query edits the application's own buffer: text already there is what the user starts
    // from, and NumberGiven and NameGiven read the result from it. Buffers must therefore have
    // succeeded before. The length limit leaves out the terminator, for which Buffers reserved an
    // extra character.
    q->buffer = number ? a->number : a->name;
    q->max_length = number ? CB_APP_NUMBER_CHARS : CB_APP_NAME_CHARS;
    q->number_flag = number;
    q->editor_kind = number ? 13 : QUERY_EDITOR_TEXT;
    q->input_mode = number ? QUERY_INPUT_NUMBER : QUERY_INPUT_TEXT;
    a->query = Create(cb_app_delegates()->query, query_delegApplication_create, a);
    if (!a->query) {
        cb_app_log("no query");
        return End(a);
    }
    cb_app_wait(a, CB_ST_QUERY);
    ooc_send1(a->query, QUERY_DELEG_START, ooc_ptr(q));
}

void Confirm(App* a, std::uint8_t step, std::uint16_t prompt) {
    a->flow_step = step;
    if (!cb_app_confirm_start(a, prompt)) End(a);
}

// The flow goes on in Changed when CB_EV_ROUTING_DONE comes back, so callers must have stored
// their change and shown their note by now.
void Routing(App* a) {
    a->flow_step = kRouting;
    cb_app_routing_update(a, a->mode, CB_CTX_STORED);
}

// ---- Languages ----

std::uint32_t MaskOf(App* a) { return cb_app_language_mask(a); }

void Languages(App* a) {
    MSLIST_REQUEST* r = Alloc(a->mslist_request, sizeof(MSLIST_REQUEST));
    if (!r) return End(a);
    r->focus = 0;
    r->count = CB_APP_LANGUAGES;
    r->mask = MaskOf(a);
    r->options = 0;
    // Item e of the list stands for bit e of the mask, both here and in the answer.
    for (std::uint8_t e = 0; e < CB_APP_LANGUAGES; ++e) r->items[e] = TEXT_ID(cb_app_language_text(e));
    r->title = TEXT_ID(CB_TXT_LANG_TITLE);
    r->prompt = TEXT_ID(MSLIST_TXT_PROMPT);
    r->changed_label = TEXT_ID(CB_TXT_LIST_CHANGED);
    r->confirm = 1;
    if (!ListStart(a)) End(a);
}

void LanguagesAnswer(App* a, const MSLIST_RESULT& r) {
    if (r.result != MSLIST_RESULT_ACCEPTED) return End(a);
    // Keeps bits 0 to 16, as many as the checks and the three stored bytes below deal with.
    std::uint32_t mask = r.mask & 0x1FFFFu;
    std::uint8_t count = 0;
    // Counting begins at bit 1, so item 0 does not use up the allowance. A mask of 0x5 has bits 0
    // and 2 set and counts as one language.
    for (std::uint8_t e = 1; e < CB_APP_LANGUAGES; ++e) count = static_cast<std::uint8_t>(count + (mask >> e & 1));
    // Nothing marked is stored as item 0 alone, with a count of 0, so the stored mask is never
    // empty.
    if (mask == 0) {
        mask = 1;
        count = 0;
    }
    if (count > CB_APP_LANGUAGES_MAX) {
        cb_app_note(a, CB_NOTE_ERROR, CB_TXT_TOO_MANY_LANGUAGES);
        // The request block is still allocated, so the list is opened again from it and the stored
        // languages stay untouched.
        if (!ListStart(a)) End(a);
        return;
    }
    // Lowest byte first: languages 1, 8 and 16 give the mask 0x10102, stored as 0x02, 0x01, 0x01
    // with a count of 3.
    a->language_mask[0] = static_cast<std::uint8_t>(mask);
    a->language_mask[1] = static_cast<std::uint8_t>(mask >> 8);
    a->language_mask[2] = static_cast<std::uint8_t>(mask >> 16);
    a->language_count = count;
    // Frees the application's copy of the result too; `r` refers to the event handler's local copy
    // and is not affected.
    FreeList(a);
    cb_app_note(a, CB_NOTE_CONFIRMATION, CB_TXT_SAVED_SETTINGS);
    cb_app_settings_write(a);
    Routing(a);
}

// ---- Topic list ----

std::uint16_t ReadTopics(App* a, CbTopicSet* selected) {
    std::uint16_t count = 0;
    // The old index list is dropped before the slot is filled again. A failed read returns 0,
    // which callers treat like an empty topic store. `selected` may be null when the marks are not
    // wanted.
    if (a->record_indexes) sms_buf_free(a->record_indexes);
    a->record_indexes = nullptr;
    if (!cb_topic_list(&a->record_indexes, selected, &count)) return 0;
    return count;
}

void TopicList(App* a) {
    if (!Alloc(a->topic_names, CB_APP_TOPIC_NAMES * sizeof(ucs2_char*))) return End(a);
    MSLIST_REQUEST* r = Alloc(a->mslist_request, sizeof(MSLIST_REQUEST));
    if (!r) return End(a);
    CbTopicSet selected{};
    const std::uint16_t count = ReadTopics(a, &selected);
    std::uint32_t mask = 0;
    // The selection travels in a 32-bit mask, so marks beyond topic 31 are not carried over.
    for (std::uint16_t i = 0; i < count && i < 32; ++i)
        if (cb_set_test(&selected, i)) mask |= 1u << i;
    cb_set_free(&selected);
    static const ucs2_char kEmpty[] = {0};
    for (std::uint16_t i = 0; i < count && i < OPT_DELEG_ITEMS_MAX_COUNT; ++i) {
        CbTopicRecord rec{};
        cb_record_read(a->record_indexes[i], &rec);
        // The copies are held in topic_names because the request merely points at them; they live
        // until the flow ends.
        a->topic_names[i] = cb_app_text_copy(rec.name);
        r->items[i] = a->topic_names[i] ? a->topic_names[i] : kEmpty;
    }
    r->focus = 0;
    // An empty store is shown as a single blank line, and a long one is cut to what the request
    // can hold.
    r->count = count ? (count > OPT_DELEG_ITEMS_MAX_COUNT ? OPT_DELEG_ITEMS_MAX_COUNT : count) : 1;
    if (!count) r->items[0] = kEmpty;
    r->mask = mask;
    r->options = 0;
    r->title = TEXT_ID(CB_TXT_TOPIC_TITLE);
    r->prompt = TEXT_ID(MSLIST_TXT_PROMPT);
    r->changed_label = TEXT_ID(CB_TXT_LIST_CHANGED);
    r->confirm = 1;
    if (!ListStart(a)) End(a);
}

void TopicListAnswer(App* a, const MSLIST_RESULT& r) {
    if (r.result == MSLIST_RESULT_ACCEPTED || r.result == MSLIST_RESULT_CHOSEN) {
        // The mask in the request is the state the list was opened with, so comparing it with the
        // answer shows which topics were changed.
        const std::uint32_t initial = a->mslist_request ? a->mslist_request->mask : 0;
        const std::uint32_t count = a->mslist_request && a->record_indexes ? a->mslist_request->count : 0;
        bool ok = true;
        for (std::uint32_t i = 0; i < count && i < 32 && ok; ++i) {
            const bool now = r.mask >> i & 1;
            // Unchanged topics are not written. From 0101 to 0110 bits 0 and 1 differ: record 0 is
            // written as not selected, record 1 as selected, and record 2 is left alone.
            if (now == static_cast<bool>(initial >> i & 1)) continue;
            CbTopicRecord rec{};
            // The record is read first so that its number and name survive the write. The first
            // failure stops the loop; records written before it keep their new state.
            ok = cb_record_read(a->record_indexes[i], &rec) != 0;
            if (!ok) break;
            rec.selected = now ? 1 : 0;
            ok = cb_topic_write(a->record_indexes[i], &rec, 0) != 0;
        }
        cb_app_note(a, ok ? CB_NOTE_CONFIRMATION : CB_NOTE_INFORMATION, ok ? CB_TXT_SAVED_SETTINGS : CB_TXT_FAILED);
    }
    End(a);
}

// ---- Add, edit and delete ----

void TopicChoice(App* a, std::uint16_t title) {
    // Must come before Alloc, which would clear the array and lose the name copies of a list shown
    // earlier in this flow.
    FreeNames(a);
    if (!Alloc(a->topic_names, CB_APP_TOPIC_NAMES * sizeof(ucs2_char*))) return End(a);
    // The item chosen last is selected again when the list returns after a refusal or a deletion.
    // If the last of five was deleted, item 4 is no longer below the count of 4 and the selection
    // goes to 0.
    const std::uint8_t preselected = a->chosen_item;
    a->options_request = OptListDelegStart{};
    OptListDelegStart& o = a->options_request;
    o.title = TEXT_ID(title);
    o.texts[0] = TEXT_ID(CB_TXT_SELECT);
    o.texts[1] = TEXT_ID(CB_TXT_BACK);
    const std::uint16_t count = ReadTopics(a, nullptr);
    static const ucs2_char kEmpty[] = {0};
    for (std::uint16_t i = 0; i < count && i < OPT_DELEG_ITEMS_MAX_COUNT; ++i) {
        CbTopicRecord rec{};
        // A record that cannot be read ends the flow, so the list is never shown with a gap
        // between its items and the record indexes.
        if (!cb_record_read(a->record_indexes[i], &rec)) {
            cb_app_note(a, CB_NOTE_INFORMATION, CB_TXT_FAILED);
            return End(a);
        }
        a->topic_names[i] = cb_app_text_copy(rec.name);
        o.items[i] = a->topic_names[i] ? a->topic_names[i] : kEmpty;
        o.icons[i] = 1;
    }
    // The blank line stands for no topic, so the select key is switched off with it.
    if (!count) {
        o.items[0] = kEmpty;
        o.icons[0] = 1;
        o.flags = OPT_FLAG_NO_SOFTKEY_A;
    }
    o.count = static_cast<std::uint8_t>(count ? (count > OPT_DELEG_ITEMS_MAX_COUNT ? OPT_DELEG_ITEMS_MAX_COUNT : count) : 1);
    o.selected = preselected < o.count ? preselected : 0;
    a->flow_step = kChoice;
    if (!cb_app_options_start(a)) End(a);
}

std::uint16_t Title(App* a) { return a->flow == CB_FLOW_TOPIC_DELETE ? CB_TXT_DELETE_TITLE : CB_TXT_EDIT_TITLE; }

void Chosen(App* a, std::uint8_t item) {
    a->chosen_item = item;
    const std::uint16_t count = a->options_request.count;
    if (!a->record_indexes || item >= count) return End(a);
    // Taken over as the record index because the item number is just a position in this list; the
    // later write or delete addresses the record itself.
    a->chosen_record = static_cast<std::int16_t>(a->record_indexes[item]);
    if (a->flow == CB_FLOW_TOPIC_DELETE) return Confirm(a, kDelete, CB_TXT_DELETE_PROMPT);
    // Deleting needs no more than the record index. Editing loads the record and puts its number
    // and name into the query buffers, so the user starts from the present values.
    if (!Buffers(a)) return End(a);
    if (!cb_record_read(static_cast<std::uint16_t>(a->chosen_record), a->topic)) {
        cb_app_note(a, CB_NOTE_INFORMATION, CB_TXT_FAILED);
        return End(a);
    }
    NumberText(a->topic->topic, a->number);
    CopyName(a->name, a->topic->name);
    Ask(a, 1);
}

// The number typed: the add and edit flows.
void NumberGiven(App* a) {
    const std::int32_t v = ucs2_atoi(a->number);
    // A negative number is taken as topic 0.
    a->entry_id = static_cast<std::uint16_t>(v < 0 ? 0 : v);
    a->entry_duplicate = 0;
    CbTopicRecord other{};
    std::uint16_t index = CB_RECORD_NONE;
    const bool exists = cb_record_find(a->entry_id, &other, &index) != 0;
    if (a->flow == CB_FLOW_TOPIC_EDIT) {
        // Checked before `exists`, because the lookup finds the edited topic itself when its
        // number was not changed, and that is no duplicate.
        if (a->entry_id == a->topic->topic) return Ask(a, 0);
        if (exists) {
            // Editing topic 50 to number 60 while 60 exists leaves two records for 60 once the
            // edit is written. The index of the old one is kept so that NameGiven can delete it,
            // and its name is offered for the query.
            a->entry_duplicate = 1;
            a->duplicate_index = index;
            CopyName(a->name, other.name);
            return Confirm(a, kReplace, CB_TXT_REPLACE_TOPIC);
        }
        // Puts the edited topic's own name back, since an earlier attempt with a taken number may
        // have left the other topic's name in the buffer.
        CopyName(a->name, a->topic->name);
        return Ask(a, 0);
    }
    // When adding, the existing name is offered for change, and no duplicate is marked:
    // cb_app_topic_save gets the record under the same number.
    if (exists) {
        CopyName(a->name, other.name);
        return Confirm(a, kReplace, CB_TXT_REPLACE_TOPIC);
    }
    a->name[0] = 0;
    Ask(a, 0);
}

void NameGiven(App* a) {
    CbTopicRecord& t = *a->topic;
    t.topic = a->entry_id;
    // A name left empty is replaced by the text of the number, so the topic has something to show
    // in the lists.
    if (a->name[0]) CopyName(t.name, a->name);
    else cb_app_id_text(a->entry_id, t.name);
    if (a->flow == CB_FLOW_TOPIC_ADD) {
        t.selected = 1;
        if (!cb_app_topic_save(a, &t)) {
            cb_app_note(a, CB_NOTE_INFORMATION, CB_TXT_FAILED);
            return End(a);
        }
        cb_app_note(a, CB_NOTE_CONFIRMATION, CB_TXT_TOPIC_SAVED);
        return Routing(a);
    }
    bool ok = cb_topic_write(static_cast<std::uint16_t>(a->chosen_record), &t, 0) != 0;
    // The duplicate goes after the edited record has been written. In the other order a failed
    // write would already have cost the user the old topic.
    if (ok && a->entry_duplicate) ok = cb_topic_delete(a->duplicate_index) != 0;
    if (!ok) {
        cb_app_note(a, CB_NOTE_INFORMATION, CB_TXT_FAILED);
        return End(a);
    }
    cb_app_note(a, CB_NOTE_CONFIRMATION, CB_TXT_TOPIC_EDITED);
    Routing(a);
}

// ---- SIM topics ----

void SimSave(App* a) {
    // Taken just before the list in memory is changed, so that SimRestore can undo the change if
    // the SIM does not accept it. Element 0 holds the number of saved ids.
    a->sim_saved[0] = cbmm_sim_topic_count();
    for (std::uint8_t i = 0; i < a->sim_saved[0]; ++i) a->sim_saved_ids[i] = cbmm_sim_topic_get(i);
}
void SimRestore(App* a) {
    while (cbmm_sim_topic_count()) cbmm_sim_topic_remove_at(0);
    // The list has been emptied first, so adding the ids in their saved order also restores their
    // positions.
    for (std::uint8_t i = 0; i < a->sim_saved[0]; ++i) cbmm_sim_topic_add(a->sim_saved_ids[i]);
}

// Sends the whole list of ids from memory, not the single change, so the change must already be
// made and SimSave called before it. The flow continues in cb_topics_sim_written.
void SimWrite(App* a) {
    std::uint8_t* m = CM_KMFMes_Alloc(34);
    a->flow_step = kSimWrite;
    if (!m) {
        cb_app_log("no memory for the write of the SIM topics");
        SimRestore(a);
        return End(a);
    }
    // Four leading bytes leave 30 for the ids, room for 15. The places after the last id keep
    // 0xFF, so a removed topic does not linger at the end.
    std::memset(m, 0xFF, 34);
    m[0] = 0;
    m[1] = 0x3F;
    m[2] = 0x69;
    m[3] = 0;
    const std::uint8_t n = cbmm_sim_topic_count();
    for (std::uint8_t i = 0; i < n && i < CBMM_SIM_TOPICS_MAX; ++i) {
        const std::uint16_t id = cbmm_sim_topic_get(i);
        // High byte first: id 0x1234 as the third entry (i = 2) puts 0x12 in m[8] and 0x34 in
        // m[9].
        m[4 + 2 * i] = static_cast<std::uint8_t>(id >> 8);
        m[5 + 2 * i] = static_cast<std::uint8_t>(id);
    }
    cb_app_wait(a, CB_ST_SIM_TOPICS_WRITE);
    CM_ComMgr_SendToResource(kSimServer, a, m);
}

void SimChoice(App* a) {
    FreeNames(a);
    if (!Alloc(a->topic_names, CB_APP_TOPIC_NAMES * sizeof(ucs2_char*))) return End(a);
    a->options_request = OptListDelegStart{};
    OptListDelegStart& o = a->options_request;
    o.title = TEXT_ID(CB_TXT_DELETE_TITLE);
    o.texts[0] = TEXT_ID(CB_TXT_SELECT);
    o.texts[1] = TEXT_ID(CB_TXT_BACK);
    const std::uint8_t n = cbmm_sim_topic_count();
    for (std::uint8_t i = 0; i < n && i < OPT_DELEG_ITEMS_MAX_COUNT; ++i) {
        ucs2_char t[12];
        // The SIM list holds ids without names, so the number's text is shown. The items keep the
        // order of that list, and the chosen item is used directly as the position to remove.
        cb_app_id_text(cbmm_sim_topic_get(i), t);
        a->topic_names[i] = cb_app_text_copy(t);
        o.items[i] = a->topic_names[i];
        o.icons[i] = 1;
    }
    o.count = n;
    o.selected = 0;
    a->flow_step = kSimChoice;
    // With no ids the flow ends without showing a list.
    if (!n || !cb_app_options_start(a)) End(a);
}

void SimNumberGiven(App* a) {
    const std::int32_t v = ucs2_atoi(a->number);
    const std::uint16_t id = static_cast<std::uint16_t>(v < 0 ? 0 : v);
    if (cbmm_sim_topic_has(id)) {
        cb_app_note(a, CB_NOTE_INFORMATION, CB_TXT_SIM_PRESENT);
        cb_app_menu_notify(a, CB_ITEM_SIM_ADD);
        return End(a);
    }
    // The snapshot comes before cb_sim_topic_add, or a refused write would restore a list that
    // still has the new id.
    SimSave(a);
    // The capacity is tested first, so a full list is not touched.
    if (cbmm_sim_topic_count() >= a->sim_capacity || !cb_sim_topic_add(id)) {
        cb_app_note(a, CB_NOTE_INFORMATION, CB_TXT_FAILED);
        cb_app_menu_notify(a, CB_ITEM_SIM_ADD);
        return End(a);
    }
    cb_app_note(a, CB_NOTE_CONFIRMATION, CB_TXT_SIM_ADDED);
    SimWrite(a);
}

// The routing update after a change has ended.
void Changed(App* a) {
    switch (a->flow) {
    case CB_FLOW_TOPIC_ADD:
        cb_app_topic_items(a);
        cb_app_menu_notify(a, CB_ITEM_TOPIC_ADD);
        return End(a);
    case CB_FLOW_TOPIC_EDIT:
        cb_app_topic_items(a);
        cb_app_menu_notify(a, CB_ITEM_TOPIC_EDIT);
        return End(a);
    case CB_FLOW_TOPIC_DELETE: {
        cb_app_topic_items(a);
        std::uint16_t count = 0;
        cb_topic_count(&count);
        // Several topics can be deleted in a row: the list returns while some are left, and after
        // the last one the menu is pointed at adding.
        if (count) return TopicChoice(a, CB_TXT_DELETE_TITLE);
        cb_app_menu_notify(a, CB_ITEM_TOPIC_ADD);
        return End(a);
    }
    case CB_FLOW_SIM_ADD: {
        cb_app_sim_items(a);
        cb_app_menu_notify(a, CB_ITEM_SIM_TOPICS);
        // A full SIM list leaves nothing to add, so the menu is then pointed at removing.
        cb_app_menu_notify(a, cbmm_sim_topic_count() >= a->sim_capacity ? CB_ITEM_SIM_REMOVE : CB_ITEM_SIM_ADD);
        return End(a);
    }
    case CB_FLOW_SIM_REMOVE:
        cb_app_sim_items(a);
        if (cbmm_sim_topic_count()) return SimChoice(a);
        cb_app_menu_notify(a, CB_ITEM_SIM_ADD);
        return End(a);
    default: return End(a);
    }
}

}  // namespace

// The flow is stored before its first step, because the later events carry no flow of their own
// and are sorted by it. An item not listed leaves the running flow as it is.
void cb_topics_menu(cbApplication* a, std::uint16_t item) {
    switch (item) {
    case CB_ITEM_LANGUAGES: a->flow = CB_FLOW_LANGUAGES; return Languages(a);
    case CB_ITEM_TOPIC_LIST: a->flow = CB_FLOW_TOPIC_LIST; return TopicList(a);
    case CB_ITEM_TOPIC_ADD:
        a->flow = CB_FLOW_TOPIC_ADD;
        // Comes before Ask, which points the query at these buffers. As they are also cleared, the
        // number starts empty.
        if (!Buffers(a)) return End(a);
        return Ask(a, 1);
    case CB_ITEM_TOPIC_EDIT: a->flow = CB_FLOW_TOPIC_EDIT; return TopicChoice(a, CB_TXT_EDIT_TITLE);
    case CB_ITEM_TOPIC_DELETE: a->flow = CB_FLOW_TOPIC_DELETE; return TopicChoice(a, CB_TXT_DELETE_TITLE);
    case CB_ITEM_SIM_ADD:
        a->flow = CB_FLOW_SIM_ADD;
        if (!Buffers(a)) return End(a);
        return Ask(a, 1);
    case CB_ITEM_SIM_REMOVE: a->flow = CB_FLOW_SIM_REMOVE; return SimChoice(a);
    default: return;
    }
}

void cb_topics_event(cbApplication* a, std::uint16_t event, OocWord x1, OocWord x2, OocWord) {
    if (event == CB_EV_ROUTING_DONE) return Changed(a);
    if (event == MSLIST_ANSWER) {
        // The list has finished, so its pointer is dropped before a handler can start a new one.
        a->mslist = nullptr;
        // The list keeps its result block; the application keeps a copy.
        const auto* given = ooc_as<MSLIST_RESULT>(x1);
        // An answer without a result counts as cancelled.
        const MSLIST_RESULT r = given ? *given : MSLIST_RESULT{0, 0, MSLIST_RESULT_CANCELLED};
        if (Alloc(a->mslist_result, sizeof(MSLIST_RESULT))) *a->mslist_result = r;
        if (a->flow == CB_FLOW_LANGUAGES) return LanguagesAnswer(a, r);
        if (a->flow == CB_FLOW_TOPIC_LIST) return TopicListAnswer(a, r);
        return End(a);
    }
    if (event == QUERY_DELEG_NO_WORD || event == QUERY_DELEG_WORD) {
        // The query is over whichever way it ended, and its request can go. The typed text is in
        // the name or number buffer and is not lost.
        if (a->request_block) os_block_dealloc(a->request_block);
        a->request_block = nullptr;
    }
    switch (a->flow) {
    case CB_FLOW_TOPIC_ADD:
    case CB_FLOW_TOPIC_EDIT: {
        const bool edit = a->flow == CB_FLOW_TOPIC_EDIT;
        if (event == QUERY_DELEG_WORD) return a->flow_step == kNumber ? NumberGiven(a) : NameGiven(a);
        if (event == QUERY_DELEG_NO_WORD) {
            // Stepping back goes one query at a time: from the name to the number, and from the
            // number to the topic list when editing. An x1 of 2 ends the flow from either query.
            if (a->flow_step == kNumber) {
                if (!edit || x1 == 2) return End(a);
                return TopicChoice(a, CB_TXT_EDIT_TITLE);
            }
            if (x1 == 2) return End(a);
            return Ask(a, 1);
        }
        if (event == CONFQ_DELEG_ANSWER && a->flow_step == kReplace) {
            if (x1 == CONFQ_ANSWER_YES) return Ask(a, 0);
            if (x1 == CONFQ_ANSWER_NO) {
                // The refused number is replaced by the edited topic's own. When adding, the typed
                // number stays in the buffer to be corrected.
                if (edit) NumberText(a->topic->topic, a->number);
                // Without this a later, free number would still make NameGiven delete the topic
                // that was not to be replaced.
                a->entry_duplicate = 0;
                return Ask(a, 1);
            }
            return End(a);
        }
        if (event == CB_EV_OPTIONS_DONE && a->flow_step == kChoice) {
            if (x1 != OPT_DELEG_CHOSEN) return End(a);
            return Chosen(a, static_cast<std::uint8_t>(x2));
        }
        return;
    }
    case CB_FLOW_TOPIC_DELETE:
        if (event == CB_EV_OPTIONS_DONE && a->flow_step == kChoice) {
            if (x1 != OPT_DELEG_CHOSEN) return End(a);
            return Chosen(a, static_cast<std::uint8_t>(x2));
        }
        if (event == CONFQ_DELEG_ANSWER && a->flow_step == kDelete) {
            if (x1 == CONFQ_ANSWER_YES) {
                if (cb_topic_delete(static_cast<std::uint16_t>(a->chosen_record))) {
                    cb_app_note(a, CB_NOTE_CONFIRMATION, CB_TXT_TOPIC_DELETED);
                    return Routing(a);
                }
                cb_app_note(a, CB_NOTE_INFORMATION, CB_TXT_FAILED);
                // After a failed deletion the list is read again from the store and shown with the
                // same item selected.
                return TopicChoice(a, CB_TXT_DELETE_TITLE);
            }
            if (x1 == CONFQ_ANSWER_NO) return TopicChoice(a, CB_TXT_DELETE_TITLE);
            return End(a);
        }
        return;
    case CB_FLOW_SIM_ADD:
        if (event == QUERY_DELEG_WORD) return SimNumberGiven(a);
        if (event == QUERY_DELEG_NO_WORD) {
            if (x1 != 2) cb_app_menu_notify(a, CB_ITEM_SIM_ADD);
            return End(a);
        }
        return;
    case CB_FLOW_SIM_REMOVE:
        if (event == CB_EV_OPTIONS_DONE && a->flow_step == kSimChoice) {
            // Back also ends the flow: the next test is true for it as well, so the menu is merely
            // told first.
            if (x1 == OPT_DELEG_BACK) cb_app_menu_notify(a, CB_ITEM_SIM_REMOVE);
            if (x1 != OPT_DELEG_CHOSEN) return End(a);
            a->chosen_item = static_cast<std::uint8_t>(x2);
            return Confirm(a, kSimRemove, CB_TXT_SIM_REMOVE_PROMPT);
        }
        if (event == CONFQ_DELEG_ANSWER && a->flow_step == kSimRemove) {
            // The position was chosen before the question was asked, so it is checked against the
            // present count before it is used.
            if (x1 == CONFQ_ANSWER_YES && a->chosen_item < cbmm_sim_topic_count()) {
                cb_app_note(a, CB_NOTE_CONFIRMATION, CB_TXT_SIM_REMOVED);
                // Saved before the removal, for the same undo as when adding.
                SimSave(a);
                cb_sim_topic_remove(a->chosen_item);
                return SimWrite(a);
            }
            if (x1 == CONFQ_ANSWER_NO) return SimChoice(a);
            return End(a);
        }
        return;
    default: return;
    }
}

void cb_topics_sim_written(cbApplication* a, const std::uint8_t* reply, std::uint32_t size) {
    if (a->flow_step != kSimWrite) return;
    if (!cb_reply_sim_ok(reply, size, 4)) {
        cb_app_log("the SIM refused the write of its topic ids; the list set back");
        // The change was made in memory before the write, so a refusal must take it back there,
        // and the menu items are then set from the restored list.
        SimRestore(a);
        cb_app_sim_items(a);
        cb_app_note(a, CB_NOTE_INFORMATION, CB_TXT_FAILED);
        return End(a);
    }
    Routing(a);
}

void cb_topics_free(cbApplication* a) {
    // Releases what End does but leaves the application's state alone. The slots are set to null,
    // so a second call finds nothing to free.
    FreeBuffers(a);
    FreeNames(a);
    FreeList(a);
    if (a->request_block) os_block_dealloc(a->request_block);
    a->request_block = nullptr;
}

// The topic index browser of the cell broadcast application: the levels of
// the index messages (topic 0 and the index messages they refer to) shown
// in the options list, and topics saved from them.
#include <cstring>

#include "cb_read_internal.h"
#include "opt_app.h"
#include "os_mem.h"
#include "text.h"

namespace {

using App = cbApplication;

constexpr std::uint16_t kTxtIndexTitle = 2030;
constexpr std::uint16_t kTxtSelect = 2776;
constexpr std::uint16_t kTxtBack = 2731;
constexpr std::uint16_t kTxtSaved = 1724;
constexpr std::uint16_t kTxtFailed = 2317;
constexpr std::uint16_t kTxtLevelError = 1052;
constexpr std::uint16_t kOptionsBack = 0x9052, kOptionsChosen = 0x9054;
constexpr std::uint32_t kFlagNoFirstKey = 128;

const ucs2_char kEmpty[] = {0};

// The node owns a copy of the name, so the caller may free the entry the name came from; a null
// name is stored as an empty text. The parent is linked but not counted: whoever pushes the node
// raises `depth` itself.
CbIndexNode* NodeNew(std::uint16_t topic, const ucs2_char* name, CbIndexNode* parent) {
    auto* n = static_cast<CbIndexNode*>(os_block_alloc(sizeof(CbIndexNode)));
    if (!n) return nullptr;
    n->topic = topic;
    n->chosen = 0;
    n->name = cb_text_dup(name ? name : kEmpty);
    n->parent = parent;
    return n;
}
void NodeFree(CbIndexNode* n) {
    if (n->name) os_block_dealloc(n->name);
    os_block_dealloc(n);
}
// The top node popped; false when the root has gone.
bool Pop(CbBrowseState* b) {
    // `depth` counts the nodes below the root, so it is already 0 when the root goes. With the
    // root and two children it is 2; the first pop leaves 1 and returns true, the third empties
    // the path and returns false.
    CbIndexNode* n = b->path;
    if (!n) return false;
    b->path = n->parent;
    NodeFree(n);
    if (b->depth) --b->depth;
    return b->path != nullptr;
}

void ItemsClear(CbBrowseState* b) {
    if (b->items) cb_index_list_clear(b->items);
}

// The lines of the top node's level into the item stack; false when the
// level cannot be shown.
bool ReadLevel(CbBrowseState* b) {
    ItemsClear(b);
    if (!b->items || !b->path) return false;
    const std::uint16_t topic = b->path->topic;
    if (!cb_index_valid(topic, CB_INDEX_CODE)) return false;
    CbIndexReader* r = cb_index_reader_new(topic, false);
    if (!r) return false;
    bool ok = cb_index_version_ok(r);
    if (ok) ok = cb_index_read_level(r, b->path->name, b->items);
    cb_index_reader_free(r);
    // A level that reads without error but has no lines counts as one that cannot be shown, so
    // Show has at least one item.
    return ok && b->items->count > 0;
}

void Show(App* a) {
    CbBrowseState* b = a->browse;
    // The texts of the list shown before go first, because list_texts is filled anew below and the
    // old pointers would be lost. The new ones must outlive this call: the request points at them
    // until the list reports its end.
    cb_read_list_texts_free(b);
    OptListDelegStart& r = a->options_request;
    r = OptListDelegStart{};
    r.title = TEXT_ID(kTxtIndexTitle);
    r.texts[0] = TEXT_ID(kTxtSelect);
    r.texts[1] = TEXT_ID(kTxtBack);
    std::uint16_t records = 0;
    cb_topic_count(&records);
    // With the topic store full the list can still be looked through, but its select key is blank
    // and switched off.
    if (records >= CB_TOPICS_MAX) {
        r.texts[0] = kEmpty;
        r.flags |= kFlagNoFirstKey;
    }
    const std::uint8_t n = b->items->count;
    for (std::uint8_t i = 0; i < n; ++i) {
        CbIndexEntry e{};
        if (cb_index_item_parse(b->items->lines[i], &e)) {
            b->list_texts[i] = cb_text_dup(e.text ? e.text : kEmpty);
            cb_index_entry_free(&e);
        } else {
            // A line that cannot be parsed keeps its place as a blank item. Chosen uses the item
            // number as an index into the lines, so leaving one out would shift the items after
            // it.
            b->list_texts[i] = cb_text_dup(kEmpty);
        }
        r.items[i] = b->list_texts[i] ? b->list_texts[i] : kEmpty;
    }
    b->list_count = n;
    r.count = n;
    r.selected = static_cast<std::uint8_t>(b->path->chosen < n ? b->path->chosen : 0);
    b->options_kind = CB_OPTS_INDEX;
    if (!cb_app_options_start(a)) {
        cb_index_browse_free(a);
        cb_read_end(a);
    }
}

void End(App* a, bool exit);

// The top node's level read and shown; a level that cannot be shown goes
// up as its kind wants: `entered` a child level just entered, `again` a
// level shown again after back.
void Level(App* a, bool entered, bool again) {
    // Example: a child entered at depth 2 that cannot be read is popped with the failure note, and
    // its parent at depth 1 is read as a level shown again. If that fails too, it is popped with
    // the error note, and so on up until a level reads or the root has gone and the browser ends.
    // A root that fails at the very start ends the browser at once.
    CbBrowseState* b = a->browse;
    while (!ReadLevel(b)) {
        if (!again && (b->depth == 0 || !entered)) {
            cb_app_note(a, CB_NOTE_INFORMATION, kTxtFailed);
            return End(a, false);
        }
        if (entered) {
            cb_app_note(a, CB_NOTE_INFORMATION, kTxtFailed);
            entered = false;
            if (!Pop(b)) return End(a, false);
            again = true;
            continue;
        }
        cb_app_note(a, CB_NOTE_ERROR, kTxtLevelError);
        if (!Pop(b)) return End(a, false);
    }
    Show(a);
}

void SaveTopic(App* a, const CbIndexEntry& e) {
    CbTopicRecord record{};
    record.topic = static_cast<std::uint16_t>(e.number);
    const ucs2_char* name = e.text ? e.text : kEmpty;
    std::size_t i = 0;
    for (; i < CB_TOPIC_NAME_CHARS - 1 && name[i]; ++i) record.name[i] = name[i];
    record.name[i] = 0;
    record.selected = 1;
    if (cb_app_topic_save(a, &record)) {
        cb_app_note(a, CB_NOTE_CONFIRMATION, kTxtSaved);
        cb_app_topic_items(a);
        // The list comes back when CB_EV_ROUTING_DONE arrives and finds this flag. It is set
        // before the update starts, since the event is swallowed without redrawing while the flag
        // is 0.
        a->browse->waiting_routing = 1;
        cb_app_routing_update(a, a->mode, CB_CTX_STORED);
        return;
    }
    cb_app_note(a, CB_NOTE_INFORMATION, kTxtFailed);
    Show(a);
}

void Chosen(App* a, std::uint8_t item) {
    CbBrowseState* b = a->browse;
    if (item >= b->items->count) return Show(a);
    CbIndexEntry e{};
    if (!cb_index_item_parse(b->items->lines[item], &e)) return Show(a);
    // Kept in the node of the current level, so that Show selects the same line again after a
    // return from a child.
    b->path->chosen = item;
    if (e.type == CB_INDEX_TOPIC) {
        SaveTopic(a, e);
        cb_index_entry_free(&e);
        return;
    }
    // The root has depth 0, so with a maximum of 3 the path holds up to four nodes. At the limit,
    // or without memory for a node, the current level is shown again.
    if (b->depth < CB_INDEX_DEPTH_MAX) {
        // A reference moves to another topic's index message and starts there with no prefix.
        // Other entries stay in the same message and narrow it to the lines under their prefix.
        const bool own = e.type == CB_INDEX_REFERENCE;
        CbIndexNode* n = NodeNew(own ? static_cast<std::uint16_t>(e.number) : b->path->topic,
                                 own ? kEmpty : e.prefix, b->path);
        if (n) {
            b->path = n;
            ++b->depth;
            cb_index_entry_free(&e);
            return Level(a, true, false);
        }
    }
    cb_index_entry_free(&e);
    Level(a, false, true);
}

void End(App* a, bool exit) {
    CbBrowseState* b = a->browse;
    const std::uint8_t context = b->index_context;
    cb_index_browse_free(a);
    if (context == CB_INDEX_FROM_LIST && !exit) return cb_read_list_again(a);
    cb_read_end(a);
}

}  // namespace

void cb_index_browse_start(cbApplication* a, std::uint8_t context) {
    CbBrowseState* b = a->browse;
    if (!b) return cb_app_idle(a);
    // Clears what an earlier run may have left. It must come before the assignments below, because
    // it resets index_running.
    cb_index_browse_free(a);
    b->index_running = 1;
    b->index_context = context;
    b->list_kind = CB_LIST_ALL;
    b->depth = 0;
    b->path = NodeNew(0, kEmpty, nullptr);
    b->items = static_cast<CbIndexList*>(os_block_alloc(sizeof(CbIndexList)));
    if (b->items) std::memset(static_cast<void*>(b->items), 0, sizeof(CbIndexList));
    if (!b->path || !b->items) {
        cb_app_log("no memory for the index");
        cb_index_browse_free(a);
        return cb_read_end(a);
    }
    Level(a, false, false);
}

bool cb_index_browse_event(cbApplication* a, std::uint16_t event, OocWord x1, OocWord x2, OocWord) {
    CbBrowseState* b = a->browse;
    if (!b || !b->index_running) return false;
    if (event == CB_EV_ROUTING_DONE) {
        // A routing update that the browser did not wait for is still taken here, so the caller
        // does not handle it as well.
        if (!b->waiting_routing) return true;
        b->waiting_routing = 0;
        Show(a);
        return true;
    }
    if (event != CB_EV_OPTIONS_DONE || b->options_kind != CB_OPTS_INDEX) return false;
    cb_read_list_texts_free(b);
    const auto how = static_cast<std::uint16_t>(x1);
    if (how == kOptionsChosen) {
        Chosen(a, static_cast<std::uint8_t>(x2));
    } else if (how == kOptionsBack) {
        // Back at the root empties the path, and End then returns to the read list if the browser
        // was opened from there. An ending other than chosen or back skips that list and ends the
        // reading.
        if (Pop(b)) Level(a, false, true);
        else End(a, false);
    } else {
        End(a, true);
    }
    return true;
}

void cb_index_browse_free(cbApplication* a) {
    // Frees the path and the lines but leaves the browse state itself, which cb_read_list_again
    // still needs. With nothing allocated it does no harm, so it also serves the half-built state
    // of a failed start.
    CbBrowseState* b = a->browse;
    if (!b) return;
    while (b->path) {
        CbIndexNode* n = b->path;
        b->path = n->parent;
        NodeFree(n);
    }
    b->depth = 0;
    if (b->items) {
        cb_index_list_clear(b->items);
        os_block_dealloc(b->items);
        b->items = nullptr;
    }
    b->index_running = 0;
}

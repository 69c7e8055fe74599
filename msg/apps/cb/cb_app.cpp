// The cell broadcast application: start-up, service modes, the routing
// update every flow ends in, received pages, network and SIM indications,
// the factory reset and the varek keys.
#include "cb_app.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "cb_app_internal.h"
#include "cb_app_panels.h"
#include "cb_app_readers.h"
#include "cb_dlg.h"
#include "cb_read.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "os_mem.h"
#include "sms_msg.h"
#include "text.h"

namespace {

using App = cbApplication;

// The single instance lives in static storage; cbApplication_create clears and constructs it, and
// g_made tells whether it is in use.
App g_app;
bool g_made = false;
// The routing dialog's create function.
CbAppCreate DialogCreate() { return cb_dlgApplication_create; }
// Filled one reply at a time by VarekReply. RoutingStep resets it before each load, so a partial
// earlier load leaves nothing behind.
CbVarek g_varek;
// Create functions that replace the built-in delegates; a null entry means that CreateWith uses
// the application's own one.
CbAppDelegates g_delegates = {};
const ucs2_char kEmpty[] = {0};

// Resources.
constexpr std::uint8_t kSmsServer = 0x02;
constexpr std::uint8_t kSimServer = 0x09;
constexpr std::uint8_t kNetServer = 0x0A;
constexpr std::uint8_t kMenuServer = 0x18;
constexpr std::uint8_t kFactoryReset = 0x30;
constexpr std::uint8_t kGpdsStub = 0x31;

// Resource in the high byte, message id in the low one: Key(0x0A, 0x35) is 0x0A35. MessageIn gets
// the resource back with key >> 8.
constexpr std::uint16_t Key(std::uint8_t resource, std::uint8_t id) { return static_cast<std::uint16_t>(resource << 8 | id); }

// The routing dialog's events.
constexpr std::uint16_t kDlgStart = CB_DLG_START;
constexpr std::uint16_t kDlgRouting = CB_DLG_ROUTING;
constexpr std::uint16_t kDlgEnd = CB_DLG_ROUTING_FINAL;
constexpr std::uint16_t kDlgClass0Note = CB_DLG_NOTE;
constexpr std::uint16_t kDlgPage = CB_DLG_PAGE;
constexpr std::uint16_t kDlgGone = CB_DLG_ENDED;

// Results of the delegates.
constexpr std::uint16_t kMsListAnswer = MSLIST_ANSWER;  // 0x9AB1
constexpr std::uint16_t kReaderResult = 0x8848;
constexpr std::uint16_t kReaderPosition = 0x8845;
constexpr std::uint16_t kUddText = 0x6125;
constexpr std::uint16_t kUddBack = 0x6126;
constexpr std::uint16_t kUddExit = 0x6127;

// Soft notification codes.
constexpr OocWord kSoftLeft = 0x3C, kSoftOpen = 0x3D, kSoftRight = 0x3E;

// The language list: text ids and language codes.
constexpr std::uint16_t kLanguageTexts[CB_APP_LANGUAGES] = {1706, 103, 99, 104, 76, 98, 77, 78, 80,
                                                            95,   79,  101, 83, 139, 100, 96, 75};
// Entry e belongs to bit e of language_mask and to entry e of kLanguageTexts, so the three must
// keep the same order. Entry 0 means no language choice, and Languages does not put its code into
// a request.
constexpr std::uint8_t kLanguageCodes[CB_APP_LANGUAGES] = {15, 9, 10, 6, 7, 5, 0, 1, 3, 2, 4, 8, 11, 12, 14, 13, 32};

App* Self(void* o) { return static_cast<App*>(o); }
GenApp* G(App* a) { return &a->g; }
std::uint8_t State(App* a) { return a->g.state; }
void SetState(App* a, std::uint8_t s) { a->g.state = s; }

// For message fields sent high byte first. The varek key and the SIM service words do not use this
// order, so the helpers are not interchangeable.
std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint32_t Be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
// Reads in the processor's own byte order; the memcpy keeps it valid at an address that is not
// aligned to 4.
std::uint32_t Host32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// ---- Requests ----

void Send(App* a, std::uint8_t resource, std::uint8_t* m) {
    // A null message is logged and dropped here, which lets callers pass the result of Request or
    // of a builder on without a check of their own.
    if (!m) return cb_app_log("no memory for a request; not sent");
    CM_ComMgr_SendToResource(resource, a, m);
}
// Everything except the id in byte 1 is zero, so callers write only the fields that differ from 0.
// bytes must be at least 2.
std::uint8_t* Request(std::uint32_t bytes, std::uint8_t id) {
    std::uint8_t* m = CM_KMFMes_Alloc(bytes);
    if (!m) return nullptr;
    std::memset(m, 0, bytes);
    m[1] = id;
    return m;
}
// The waiting state is set before the request goes out, because OnSimReply recognises a reply by
// the state as well as by its id.
void SimRequest(App* a, std::uint8_t id, std::uint8_t service, std::uint8_t wait) {
    std::uint8_t* m = Request(4, id);
    if (m) m[2] = service;
    SetState(a, wait);
    Send(a, kSimServer, m);
}

// ---- Varek keys ----

void RoutingStep(App* a);
void IndicatorOff(App* a);

// Reached when the keys are complete and also on any failed or malformed reply. Marking them
// loaded in both cases lets RoutingStep go past its key check instead of asking the SIM again
// without end, and the call resumes the routing update that was put off for the load.
void VarekDone(App* a) {
    g_varek.loaded = 1;
    a->varek_loaded = 1;
    RoutingStep(a);
}
void VarekNextKey(App* a) {
    // Checked before each request, so the store in VarekReply always has a free entry in keys.
    if (g_varek.key_count >= g_varek.capacity || g_varek.key_count >= std::size(g_varek.keys)) return VarekDone(a);
    std::uint8_t* m = Request(6, 0x27);
    if (m) {
        m[2] = 0x34;
        // The number of keys read so far is also the index of the next one. It goes into bytes 4
        // and 5 in the processor's own byte order.
        const std::uint16_t index = g_varek.key_count;
        std::memcpy(m + 4, &index, 2);
    }
    SetState(a, CB_ST_VAREK_KEY);
    Send(a, kSimServer, m);
}
// One step of the chain IMSI, size, ids, then one reply for each key. Each good reply sends the
// next request, and a bad one ends the chain through VarekDone, so the routing update goes on with
// what was read.
void VarekReply(App* a, std::uint8_t state, const std::uint8_t* p, std::uint32_t n) {
    const bool ok = n >= 5 && p[3] == 1;
    switch (state) {
    case CB_ST_SIM_IMSI: {
        // p[4] is the length of the data that starts at p[5]. For length 8 the reply needs 13
        // bytes, and the two kept are p[11] and p[12], the last of the data. A length of 0 or 1
        // does not hold two bytes.
        if (!ok || p[4] <= 1 || n < static_cast<std::uint32_t>(p[4]) + 5u) return VarekDone(a);
        g_varek.imsi_tail[0] = p[p[4] + 3];
        g_varek.imsi_tail[1] = p[p[4] + 4];
        return SimRequest(a, 0x23, 0x28, CB_ST_VAREK_SIZE);
    }
    case CB_ST_VAREK_SIZE:
        if (!ok) return VarekDone(a);
        // Cut to the size of ids, since the loop that stores the ids runs up to capacity.
        g_varek.capacity = p[4] > std::size(g_varek.ids) ? static_cast<std::uint8_t>(std::size(g_varek.ids)) : p[4];
        if (g_varek.capacity == 0) return VarekDone(a);
        return SimRequest(a, 0x27, 0x6A, CB_ST_VAREK_IDS);
    case CB_ST_VAREK_IDS: {
        // The id reply must announce exactly the capacity kept from the size reply and hold all of
        // it: for 4 ids that is 6 + 2 * 4 = 14 bytes.
        if (!ok || p[4] != g_varek.capacity || n < 6u + 2u * g_varek.capacity) return VarekDone(a);
        for (std::uint8_t i = 0; i < g_varek.capacity; ++i) g_varek.ids[i] = Be16(p + 6 + 2 * i);
        g_varek.id_count = g_varek.capacity;
        return VarekNextKey(a);
    }
    case CB_ST_VAREK_KEY:
        if (!ok || n < 8) return VarekDone(a);
        // The key comes low byte first, unlike the ids: 0x34 in p[6] and 0x12 in p[7] give 0x1234.
        g_varek.keys[g_varek.key_count++] = static_cast<std::uint16_t>(p[7] << 8 | p[6]);
        return VarekNextKey(a);
    default: break;
    }
}

// ---- The routing update ----

// The languages of the mask: none when entry 0 is set.
std::uint8_t Languages(App* a, std::uint8_t* codes) {
    if (a->language_mask[0] & 1) return 0;
    std::uint8_t n = 0;
    // Entry e is bit e % 8 of byte e / 8, so entry 10 is bit 2 of byte 1. A mask of 0x06, 0, 0
    // selects entries 1 and 2 and gives the codes 9 and 10. codes must have room for
    // CB_APP_LANGUAGES_MAX entries, where the loop stops.
    for (std::uint8_t e = 1; e < CB_APP_LANGUAGES && n < CB_APP_LANGUAGES_MAX; ++e)
        if (a->language_mask[e / 8] >> (e % 8) & 1) codes[n++] = kLanguageCodes[e];
    return n;
}

// The active topics (by sequence number) then the SIM topics, at most 48.
std::uint16_t TopicIds(std::uint16_t* ids) {
    // ids must have room for CB_REQUEST_TOPICS_MAX entries. SIM topics are added whether or not
    // the topic list could be read, so they alone can keep the service on.
    std::uint16_t count = 0;
    std::uint16_t* indexes = nullptr;
    std::uint16_t records = 0;
    CbTopicSet selected{};
    if (cb_topic_list(&indexes, &selected, &records)) {
        for (std::uint16_t i = 0; i < records; ++i) {
            // The set is tested by position in the list, while the record itself is read by the
            // number stored at that position.
            if (!cb_set_test(&selected, i)) continue;
            CbTopicRecord r{};
            if (cb_record_read(indexes[i], &r)) cb_request_topic_add(ids, &count, r.topic);
        }
    }
    // Outside the success branch, so that an index list left by a failed call is released as well.
    if (indexes) sms_buf_free(indexes);
    cb_set_free(&selected);
    for (std::uint8_t i = 0; i < cbmm_sim_topic_count(); ++i) cb_request_topic_add(ids, &count, cbmm_sim_topic_get(i));
    return count;
}

// Builds the request for index mode from the topic ids of the index and the chosen languages.
// RoutingStep uses it when the mode is set, and PageReceived again after each stored page in that
// mode.
std::uint8_t* IndexRouting(App* a) {
    CbTopicList list{};
    cb_index_topic_ids(&list);
    std::uint8_t codes[CB_APP_LANGUAGES_MAX];
    const std::uint8_t n = Languages(a, codes);
    return cb_routing_topics_build(list.ids, list.count, codes, n);
}

// The created object gets the application as its second argument. The result is null when there is
// no create function or when it fails, and callers have to check for that.
void* CreateWith(CbAppCreate given, CbAppCreate own, App* a) {
    CbAppCreate f = given ? given : own;
    return f ? f(0, a) : nullptr;
}

// Last step of a routing update: saves mode and languages, then sends the prepared request.
// pending_routing is cleared before the send because the message is given away there, and
// cb_app_forget or the next update would otherwise free it again.
void SendOwnRouting(App* a) {
    cb_app_settings_write(a);
    std::uint8_t* m = a->pending_routing;
    a->pending_routing = nullptr;
    SetState(a, CB_ST_ROUTING);
    Send(a, kSmsServer, m);
}

// Can run several times for one update: it returns to wait for the varek keys and is called again
// by VarekDone, and it calls itself once more when the service has to fall back. Everything it
// needs is therefore kept in the application's fields, not in arguments.
void RoutingStep(App* a) {
    const std::uint32_t mode = a->routing_mode;
    // Switching off needs no keys, so that path goes straight to its request.
    if ((mode == CB_MODE_ON || mode == CB_MODE_INDEX) && !a->varek_loaded) {
        g_varek = CbVarek{};
        return SimRequest(a, 0x1D, 0x2D, CB_ST_SIM_IMSI);
    }
    // Drops a request that an earlier update prepared but did not send, for example while it still
    // waited for the dialog to end.
    if (a->pending_routing) sms_buf_free(a->pending_routing);
    a->pending_routing = nullptr;
    if (mode == CB_MODE_ON) {
        std::uint16_t ids[CB_REQUEST_TOPICS_MAX];
        const std::uint16_t count = TopicIds(ids);
        // Without topics the service cannot be on. An update asked for with CB_CTX_ON goes to
        // index mode, and the changed context makes RoutingReply show the index note; any other
        // context goes to off. The fallback is never CB_MODE_ON, so the call cannot repeat itself
        // endlessly.
        if (count == 0) {
            a->routing_mode = a->routing_fallback;
            if (a->context == CB_CTX_ON) a->context = CB_CTX_ON_INDEX;
            return RoutingStep(a);
        }
        std::uint8_t codes[CB_APP_LANGUAGES_MAX];
        const std::uint8_t n = Languages(a, codes);
        a->mode = CB_MODE_ON;
        // The dialog outlives a single update: later updates in this mode only send it a new
        // routing request, and the start event goes out once, right after creation.
        if (!a->dialog_exists) {
            a->dialog = CreateWith(g_delegates.dialog, DialogCreate(), a);
            if (a->dialog) {
                a->dialog_exists = 1;
                ooc_send0(a->dialog, kDlgStart);
            } else {
                cb_app_log("no routing dialog: pages come from the SMS server alone");
            }
        }
        // The request is built twice because it has two receivers: one copy goes to the dialog,
        // the other waits in pending_routing for the SMS server.
        if (a->dialog_exists) ooc_send1(a->dialog, kDlgRouting, ooc_ptr(cb_routing_topics_build(ids, count, codes, n)));
        a->pending_routing = cb_routing_topics_build(ids, count, codes, n);
        return SendOwnRouting(a);
    }
    if (mode == CB_MODE_INDEX) {
        a->mode = CB_MODE_INDEX;
        a->pending_routing = IndexRouting(a);
    } else {
        a->mode = CB_MODE_OFF;
        a->pending_routing = cb_routing_off_build();
    }
    // Index and off mode run without the dialog, so it is told to end first. The request stays in
    // pending_routing until kDlgGone arrives and Dispatch calls SendOwnRouting; sending here as
    // well would send it twice.
    if (a->dialog_exists && a->dialog) {
        // Set before the end event, because Dispatch sends the pending request only if kDlgGone
        // finds this state.
        SetState(a, CB_ST_DIALOG_END);
        ooc_send0(a->dialog, kDlgEnd);
        return;
    }
    SendOwnRouting(a);
}

void FlowEvent(App* a, std::uint16_t event, OocWord x1 = 0, OocWord x2 = 0, OocWord x3 = 0);

// Works from the mode that RoutingStep settled on, not the one the user asked for, so a fallback
// from on to index shows as index in the menu.
void ServiceTexts(App* a) {
    const std::uint16_t text = a->mode == CB_MODE_ON ? CB_TXT_SERVICE_ON
                               : a->mode == CB_MODE_INDEX ? CB_TXT_SERVICE_INDEX
                                                          : CB_TXT_SERVICE_OFF;
    const std::uint16_t child = a->mode == CB_MODE_ON ? CB_ITEM_ON : a->mode == CB_MODE_INDEX ? CB_ITEM_INDEX : CB_ITEM_OFF;
    cb_menu_item_attr_set(a->menu_sender, CB_ITEM_SERVICE, 1, TEXT_ID(text));
    cb_menu_req0c_send(a->menu_sender, CB_ITEM_SERVICE, child);
}

// Ends each routing update: shows the note that fits the context, refreshes the menu and passes
// the result to the running flow. Contexts without a case, such as the stored mode at start-up, go
// on without a note.
void RoutingReply(App* a, const std::uint8_t* p, std::uint32_t n) {
    const bool ok = n >= 3 && p[2] == 0;
    // The packet status answer taken before the service was switched on; 1 replaces the usual
    // confirmation with the packet information text.
    const bool info = a->packet_answer == 1;
    switch (a->context) {
    case CB_CTX_ON:
        if (!ok) cb_app_note(a, CB_NOTE_INFORMATION, CB_TXT_FAILED);
        else if (info) cb_app_note(a, CB_NOTE_INFORMATION, CB_TXT_PACKET_INFO);
        else cb_app_note(a, CB_NOTE_CONFIRMATION, CB_TXT_ON_DONE);
        break;
    case CB_CTX_ON_INDEX:
    case CB_CTX_INDEX:
        if (!ok) cb_app_note(a, CB_NOTE_INFORMATION, CB_TXT_FAILED);
        else if (info) cb_app_note(a, CB_NOTE_INFORMATION, CB_TXT_PACKET_INFO);
        else cb_app_note(a, CB_NOTE_CONFIRMATION, CB_TXT_INDEX_DONE);
        break;
    case CB_CTX_OFF: cb_app_note(a, ok ? CB_NOTE_CONFIRMATION : CB_NOTE_INFORMATION, ok ? CB_TXT_OFF_DONE : CB_TXT_FAILED); break;
    case CB_CTX_STOP_TOPIC: cb_app_note(a, CB_NOTE_CONFIRMATION, CB_TXT_STOPPED); break;
    default: break;
    }
    // A factory reset that failed leaves the menu texts as they were; every other context
    // refreshes them.
    if (a->context != CB_CTX_FACTORY_RESET || ok) ServiceTexts(a);
    // The flow gets the result as x1, 1 for success and 0 for failure.
    FlowEvent(a, CB_EV_ROUTING_DONE, ok ? 1 : 0);
}

// ---- Start-up ----

void StartupSettings(App* a) {
    // Preset to off, with an empty selection below, so a settings read that fills in nothing
    // starts with the service off.
    std::uint32_t settings = CB_MODE_OFF;
    CbLanguageSelection sel{};
    cb_settings_read(&settings, &sel);
    if (settings > CB_MODE_INDEX) {
        std::fprintf(stderr, "CB_APP : stored service mode %u unknown; taken as off\n", static_cast<unsigned>(settings));
        settings = CB_MODE_OFF;
    }
    a->mode = settings;
    std::memcpy(a->language_mask, sel.bitmap, 3);
    // Counted again from the mask, without entry 0: a mask of 0x07, 0, 0 gives 2.
    a->language_count = 0;
    for (std::uint8_t e = 1; e < CB_APP_LANGUAGES; ++e)
        if (a->language_mask[e / 8] >> (e % 8) & 1) ++a->language_count;
    // Shows all topic items and sets the flags to match, so that cb_app_topic_items has a known
    // starting point and later sends only the differences. The loop relies on the item ids from
    // CB_ITEM_TOPIC_LIST to CB_ITEM_TOPIC_DELETE being consecutive.
    for (std::uint16_t item = CB_ITEM_TOPIC_LIST; item <= CB_ITEM_TOPIC_DELETE; ++item) cb_app_item_show(a, item, true);
    a->add_item_shown = 1;
    a->list_items_shown = 1;
    a->items_known |= 1;
    cbmm_clear_all();
    // Sent directly, because cb_app_read_item would skip it when read_item_shown is already 0, and
    // the menu would not be told.
    cb_app_item_show(a, CB_ITEM_READ, false);
    a->read_item_shown = 0;
    // Cleared so that the first cell seen after start-up does not count as a change of network.
    a->cell_known = 0;
    a->varek_loaded = 0;
    a->dialog_exists = 0;
    cb_app_text_free(a->indicator_text);
    SimRequest(a, 0x23, 0x25, CB_ST_SIM_TOPICS_SIZE);
}

// Dispatch and MessageIn both return at once in this state, so no later reply or indication moves
// the application on.
void Disable(App* a) {
    cb_app_item_show(a, CB_ITEM_ENTRY, false);
    SetState(a, CB_ST_DISABLED);
    cb_app_log("cell broadcast is not allowed by the SIM card; everything ignored until restart");
}

// Start-up goes on whether the read worked or not. Only a good reply replaces the SIM topics;
// otherwise the stored ones stay.
void SimTopicsRead(App* a, const std::uint8_t* p, std::uint32_t n) {
    // Large enough because sim_capacity, passed to the parser as its limit, was cut to
    // CBMM_SIM_TOPICS_MAX when the size reply came in.
    std::uint16_t ids[CBMM_SIM_TOPICS_MAX];
    std::uint8_t count = 0;
    if (n < 4 || p[1] != 0x40 || p[2] != 0x48) {
        cb_app_log("a reply to the read of the SIM topic ids of another kind; the read taken as failed");
    } else if (cb_reply_sim_topics(p, n, a->sim_capacity, ids, &count)) {
        while (cbmm_sim_topic_count()) cbmm_sim_topic_remove_at(0);
        for (std::uint8_t i = 0; i < count; ++i) cbmm_sim_topic_add(ids[i]);
    }
    cb_app_sim_items(a);
    // The flow has to be set before the update, since FlowEvent uses it to choose what follows
    // CB_EV_ROUTING_DONE; here that is the network status request.
    a->flow = CB_FLOW_STARTUP;
    cb_app_routing_update(a, a->mode, CB_CTX_STORED);
}

void NetStatusReply(App* a, const std::uint8_t* m) {
    CbNetRecord r;
    cb_net_record_read(m, kmf_payload_available(m), 0, &r);
    // A reply without a status counts as in service.
    a->in_service = r.has_status ? (r.status_byte3 == 2) : 1;
    std::uint8_t cell[CB_CONTEXT_SIZE] = {};
    if (r.has_cell) {
        std::memcpy(cell, r.cell, sizeof cell);
        // Byte 9 of the context is a flag taken from the status, not part of the cell.
        // CellIndication hands it back to cb_net_record_read as the earlier value.
        cell[9] = r.has_status && r.status_byte2 == 0 ? 1 : 0;
    }
    // Without a cell in the reply an all-zero context is stored, and cell_known keeps it from
    // being taken for a real one.
    cbmm_context_set(cell);
    a->cell_known = r.has_cell;
    // The last step of start-up; from here on menu selections are accepted.
    cb_app_idle(a);
}

// ---- Indications ----

void CellIndication(App* a, const std::uint8_t* m) {
    CbNetRecord r;
    cb_net_record_read(m, m ? kmf_payload_available(m) : 0, cbmm_context_get()[9], &r);
    if (r.has_status) a->in_service = r.status_byte3 == 2;
    if (!r.has_cell) return;
    std::uint8_t old[CB_CONTEXT_SIZE];
    // Copied before cbmm_context_set replaces the context, because the comparisons further down
    // still need the earlier cell.
    std::memcpy(old, cbmm_context_get(), sizeof old);
    const std::uint8_t position = cb_position_compare(r.cell, old);
    cbmm_context_set(r.cell);
    const bool known = a->cell_known;
    a->cell_known = 1;
    // Bytes 6 to 8 of the cell decide whether the network is another one. Nothing is dropped while
    // out of service or with the service off.
    if (a->in_service && std::memcmp(r.cell + 6, old + 6, 3) != 0 && a->mode != CB_MODE_OFF) {
        cb_app_pages_clear(a);
        // The first cell after start-up clears the pages silently; the user is told only if an
        // earlier cell was known.
        if (known) cb_app_note(a, CB_NOTE_INFORMATION, CB_TXT_OTHER_NETWORK);
    }
    // The indicator text stays only while the position compares as the same cell and the first 10
    // bytes of the context are unchanged.
    if (position != CB_POSITION_SAME_CELL || std::memcmp(r.cell, old, 10) != 0) IndicatorOff(a);
}

void StatusIndication(App* a, const std::uint8_t* m) {
    CbNetRecord r;
    cb_net_record_read(m, m ? kmf_payload_available(m) : 0, 0, &r);
    if (r.has_2c && r.byte2_2c == 2 && a->mode != CB_MODE_OFF) cb_app_pages_clear(a);
}

// The panel is told to drop the indicator before the text is freed, because indicator_block points
// to that text. Can be called with nothing shown; then it only makes sure the text is gone.
void IndicatorOff(App* a) {
    if (a->indicator_owned) ooc_send1(a, PANELAPP_SOFT_IND_3, ooc_ptr(cb_app_indicator()));
    a->indicator_owned = 0;
    cb_app_text_free(a->indicator_text);
}

// Frees the text and the record of the class-0 notification. class0_note_text has its own life and
// is freed by the callers.
void ClassZeroTexts(App* a) {
    cb_app_text_free(a->class0_text);
    if (a->class0_block) {
        os_block_dealloc(a->class0_block);
        a->class0_block = nullptr;
    }
}

// A copy of at most `max` characters (a phone memory block).
ucs2_char* Cut(const ucs2_char* t, std::uint32_t max) {
    // Cuts at max characters and adds the terminator: 5 characters with max 3 take 2 * 3 + 2 = 8
    // bytes. A null text gives an empty string; null comes back only when there is no memory.
    std::uint32_t n = t ? ucs2_strlen(t) : 0;
    if (n > max) n = max;
    auto* c = static_cast<ucs2_char*>(os_block_alloc(2 * n + 2));
    if (!c) return nullptr;
    if (n) std::memcpy(c, t, 2 * n);
    c[n] = 0;
    return c;
}

void ImmediateText(App* a, const CbPage* page) {
    const std::uint16_t code = cb_serial_code(page->serial);
    // A message of several pages is shown once, when its last missing page has come in; until then
    // its pages are only stored.
    if (!cb_message_complete(page->message_id, code)) return;
    IndicatorOff(a);
    const std::uint8_t total = cbmm_message_page_count(page->message_id, code);
    ucs2_char* text = cb_text_dup(kEmpty);
    for (std::uint8_t i = 0; i < total; ++i) {
        ucs2_char* t = cb_page_read_text(page->message_id, code, i, false);
        if (t) text = cb_text_join(text, t);
    }
    // Runs of separators become one space.
    if (text) {
        // Works in place, which is possible because w never gets ahead of r. Separators at the
        // start are dropped since w is still 0, and the loop after this one removes a space left
        // at the end: CR LF, Hi, space, LF, all, space becomes "Hi all".
        std::uint32_t w = 0;
        bool gap = false;
        for (std::uint32_t r = 0; text[r]; ++r) {
            const ucs2_char c = text[r];
            const bool sep = c == ' ' || c == '\r' || c == '\n';
            if (sep) {
                if (!gap && w) text[w++] = ' ';
                gap = true;
            } else {
                text[w++] = c;
                gap = false;
            }
        }
        while (w && text[w - 1] == ' ') --w;
        text[w] = 0;
    }
    cbmm_message_mark_read(page->message_id, code);
    // Copied into a phone memory block, since cb_app_text_free releases that kind of memory while
    // the joined text belongs to sms_buf_free.
    a->indicator_text = text ? cb_app_text_copy(text) : nullptr;
    if (text) sms_buf_free(text);
    if (!a->indicator_text) return;
    // The record is a member and the text stays with the application, because the indicator is
    // given pointers to both.
    a->indicator_block[0] = 3;
    a->indicator_block[1] = 0x30040002;
    a->indicator_block[2] = ooc_ptr(a->indicator_text);
    a->indicator_owned = 1;
    ooc_send(a, PANELAPP_SOFT_IND_1, ooc_ptr(cb_app_indicator()), ooc_ptr(a->indicator_block), 0);
}

void ClassZeroPage(App* a, const CbPage* page) {
    // Takes down whichever notification is up before the new one is raised. new_shown is cleared
    // too, so the class-0 notification stands in for the one about new messages.
    if (a->class0_shown) {
        ooc_send1(a, PANELAPP_SOFT_NOTIF_3, ooc_ptr(cb_app_class0_panel()));
    } else if (a->new_shown) {
        ooc_send1(a, PANELAPP_SOFT_NOTIF_3, ooc_ptr(cb_app_new_panel()));
        a->new_shown = 0;
    }
    a->class0_shown = 1;
    ucs2_char* text = cb_page_text(page);
    // The text and record of the previous notification are released only after its panel was told
    // to go.
    ClassZeroTexts(a);
    const ucs2_char* body = text ? text : kEmpty;
    // The notification and the note are formatted from the same body with different templates and
    // kept as separate cut copies, because they are freed at different times. An unreadable page
    // gives an empty body.
    a->class0_text = Cut(text_format(TEXT_ID(CB_TXT_CLASS0_NOTIF), body), CB_APP_CLASS0_CHARS);
    cb_app_text_free(a->class0_note_text);
    a->class0_note_text = Cut(text_format(TEXT_ID(CB_TXT_CLASS0_NOTE), body), CB_APP_CLASS0_CHARS);
    if (text) sms_buf_free(text);
    // The dialog frees the text it is given.
    if (a->dialog_exists && a->dialog && a->class0_note_text)
        ooc_send1(a->dialog, kDlgClass0Note, ooc_ptr(cb_app_text_copy(a->class0_note_text)));
    else if (a->class0_note_text)
        cb_app_note_text(a, CB_NOTE_INFORMATION, a->class0_note_text);
    a->class0_block = static_cast<OocWord*>(os_block_alloc(3 * sizeof(OocWord)));
    if (!a->class0_block) return cb_app_log("no memory for the class-0 notification");
    a->class0_block[0] = 3;
    a->class0_block[1] = 0x30040002;
    a->class0_block[2] = ooc_ptr(a->class0_text ? a->class0_text : kEmpty);
    ooc_send(a, PANELAPP_SOFT_NOTIF_1, ooc_ptr(cb_app_class0_panel()), ooc_ptr(a->class0_block),
             CB_APP_CLASS0_PRIORITY);
}

// Decides by service mode. On takes subscribed topics only; index takes topic 0 and any page whose
// serial code is CB_INDEX_CODE; off takes nothing.
bool Accepted(App* a, const CbPage* page) {
    switch (a->mode) {
    case CB_MODE_ON: return cb_topic_subscribed(page->message_id) != 0;
    case CB_MODE_INDEX: return page->message_id == 0 || cb_serial_code(page->serial) == CB_INDEX_CODE;
    default: return false;
    }
}

// Owns the page, whether it was made from a server message or came from the dialog, and frees it
// at the end on every path. A null page, from a message that gave no record, is ignored.
void PageReceived(App* a, CbPage* page) {
    if (!page) return;
    // Valid only during this call; it is cleared before the page is freed.
    a->current_page = page;
    if (Accepted(a, page)) {
        std::uint8_t stored = 0, first = 0;
        cb_page_accept(page, &stored, &first);
        // Only a page that was really stored changes the menu, sounds the tone or shows anything.
        if (stored) {
            cb_app_read_item(a, true);
            // 0x4000 and above means that the top two bits of the serial number, the geographical
            // scope, are not 00, the value for immediate display. Serial 0x4010 sounds the tone
            // and raises a notification, while 0x0010 of an ordinary class in on mode goes
            // silently to the indicator.
            if (a->mode == CB_MODE_INDEX || cb_dcs_is_class0(page->dcs) || page->serial >= 0x4000) cb_tone_play(a);
            if (a->mode == CB_MODE_INDEX) {
                // A stored page can change which topics the index names, so the routing is sent
                // again. The state is left alone, so this does not start a new routing update.
                Send(a, kSmsServer, IndexRouting(a));
                cb_app_new_notification(a);
            } else if (cb_dcs_is_class0(page->dcs)) {
                ClassZeroPage(a, page);
            } else if (page->serial >= 0x4000) {
                cb_app_new_notification(a);
            } else {
                ImmediateText(a, page);
            }
        }
    }
    a->current_page = nullptr;
    sms_buf_free(page);
}

// ---- Service selections ----

void MenuSelection(App* a, std::uint16_t item) {
    switch (item) {
    case CB_ITEM_ON:
        // Switching on takes three exchanges: the cell query, the packet status query and then the
        // routing update. flow_step carries the choice across them, and MessageIn reads it when
        // the packet status arrives.
        a->flow = CB_FLOW_SERVICE;
        a->flow_step = CB_CTX_ON;
        Send(a, kNetServer, Request(3, 0x36));
        SetState(a, CB_ST_CELL_QUERY);
        break;
    case CB_ITEM_OFF:
        a->flow = CB_FLOW_SERVICE;
        a->flow_step = CB_CTX_OFF;
        cb_app_routing_update(a, CB_MODE_OFF, CB_CTX_OFF);
        break;
    case CB_ITEM_INDEX: {
        // Message id 0 is the index page. If the mode is index already and that page is stored,
        // the selection opens it; in any other case it switches the service to index mode.
        CbTopicList topics{};
        cbmm_topics_list(0, &topics);
        std::uint16_t at = 0;
        const bool index_page = cb_list_find(&topics, 0, &at);
        if (a->mode == CB_MODE_INDEX && index_page) {
            a->flow = CB_FLOW_READ;
            return cb_read_index_start(a);
        }
        // Index mode skips the cell query and starts with the packet status.
        a->flow = CB_FLOW_SERVICE;
        a->flow_step = CB_CTX_INDEX;
        Send(a, kGpdsStub, Request(2, 0x19));
        SetState(a, CB_ST_PACKET_STATUS);
        break;
    }
    case CB_ITEM_READ:
        a->flow = CB_FLOW_READ;
        cb_read_list_start(a);
        break;
    case CB_ITEM_LANGUAGES:
    case CB_ITEM_TOPIC_LIST:
    case CB_ITEM_TOPIC_ADD:
    case CB_ITEM_TOPIC_EDIT:
    case CB_ITEM_TOPIC_DELETE:
    case CB_ITEM_SIM_ADD:
    case CB_ITEM_SIM_REMOVE: cb_topics_menu(a, item); break;
    default: break;
    }
}

// End of a service change. Only switching off takes down the indicator text; after the other
// changes it may stay.
void ServiceDone(App* a) {
    if (a->flow_step == CB_CTX_OFF) {
        if (a->indicator_owned) ooc_send1(a, PANELAPP_SOFT_IND_3, ooc_ptr(cb_app_indicator()));
        a->indicator_owned = 0;
        cb_app_text_free(a->indicator_text);
    }
    cb_app_menu_notify(a, CB_ITEM_SERVICE);
    cb_app_idle(a);
}

// ---- Factory reset ----

void FactoryReset(App* a, const std::uint8_t* p, std::uint32_t n) {
    // 0xFF in byte 2 asks for the user's data to go as well: topics, languages and pages. With any
    // other value only the service is switched off.
    if (n >= 3 && p[2] == 0xFF) {
        std::uint16_t count = 0;
        // Deletes from the last topic down, so the indexes still to be deleted do not depend on
        // what a deletion does to the records after it: a count of 3 deletes 2, 1 and 0.
        if (cb_topic_count(&count))
            while (count-- > 0) cb_topic_delete(count);
        a->language_count = 0;
        // Sets entry 0 alone, which makes Languages return no codes.
        a->language_mask[0] = 1;
        a->language_mask[1] = a->language_mask[2] = 0;
        cb_app_pages_clear(a);
    }
    a->flow = CB_FLOW_FACTORY_RESET;
    cb_app_routing_update(a, CB_MODE_OFF, CB_CTX_FACTORY_RESET);
}

// Hands an event to the flow that is running. With no flow it is dropped, and every flow not named
// here belongs to the topic functions.
void FlowEvent(App* a, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3) {
    switch (a->flow) {
    case CB_FLOW_STARTUP:
        // Start-up goes on only after its routing update: it then sets the topic items and asks
        // for the network status, whose reply brings the application to idle.
        if (event != CB_EV_ROUTING_DONE) return;
        cb_app_topic_items(a);
        Send(a, kNetServer, Request(2, 0x00));
        SetState(a, CB_ST_NET_STATUS);
        return;
    case CB_FLOW_SERVICE:
        if (event == CB_EV_ROUTING_DONE) ServiceDone(a);
        return;
    case CB_FLOW_FACTORY_RESET:
        if (event != CB_EV_ROUTING_DONE) return;
        // x1 is the result from RoutingReply. After a failure the settings and notifications are
        // left alone, but the application still returns to idle.
        if (x1) {
            cb_app_settings_write(a);
            cb_app_refresh_notifications(a);
            cb_app_topic_items(a);
        }
        cb_app_idle(a);
        return;
    case CB_FLOW_READ: cb_read_event(a, event, x1, x2, x3); return;
    case CB_FLOW_NONE: return;
    default: cb_topics_event(a, event, x1, x2, x3); return;
    }
}

// ---- The dispatcher ----

void OnSimReply(App* a, std::uint8_t id, const std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t s = State(a);
    // Whatever answers the read of the topic ids is taken as its reply.
    if (s == CB_ST_SIM_TOPICS) return SimTopicsRead(a, p, n);
    // For the requests sent in these functions the reply id is the request id plus one, for
    // example 0x2F and 0x30. Each case also checks the state, so a late or repeated reply is
    // ignored.
    switch (id) {
    case 0x30:
        if (s != CB_ST_SIM_SERVICES) return;
        // Both low bits of the word at byte 12 must be set for the second check, the one that can
        // disable the application. A failed or short reply goes straight on with start-up.
        if (n >= 16 && p[3] == 1 && (Host32(p + 12) & 3u) == 3u) {
            std::uint8_t* m = Request(5, 0x31);
            if (m) m[2] = 0x3B;
            SetState(a, CB_ST_SIM_PCN_DATA);
            return Send(a, kSimServer, m);
        }
        return StartupSettings(a);
    case 0x32:
        if (s != CB_ST_SIM_PCN_DATA) return;
        // This reply decides: bit 0x10 of the word at byte 24 must be set, and a failed or short
        // reply disables the application just as a cleared bit does.
        if (n >= 28 && p[3] == 1 && (Host32(p + 24) & 0x10u)) return StartupSettings(a);
        return Disable(a);
    case 0x24:
        // Two size requests share this reply id, and only the state tells the SIM topics from the
        // varek keys.
        if (s == CB_ST_SIM_TOPICS_SIZE) {
            // A failed size reply counts as capacity 0. The read is still sent, since its reply is
            // what carries start-up on.
            a->sim_capacity = n >= 5 && p[3] == 1 ? p[4] : 0;
            if (a->sim_capacity > CBMM_SIM_TOPICS_MAX) a->sim_capacity = CBMM_SIM_TOPICS_MAX;
            return SimRequest(a, 0x3F, 0x48, CB_ST_SIM_TOPICS);
        }
        if (s == CB_ST_VAREK_SIZE) return VarekReply(a, s, p, n);
        return;
    case 0x40:
        if (s == CB_ST_SIM_TOPICS) return SimTopicsRead(a, p, n);
        if (s == CB_ST_SIM_TOPICS_WRITE) return cb_topics_sim_written(a, p, n);
        return;
    case 0x1E:
        if (s == CB_ST_SIM_IMSI) VarekReply(a, s, p, n);
        return;
    case 0x28:
        // The id list and the single keys also come under one reply id; VarekReply tells them
        // apart by the state passed in.
        if (s == CB_ST_VAREK_IDS || s == CB_ST_VAREK_KEY) VarekReply(a, s, p, n);
        return;
    default: return;
    }
}

void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3) {
    // This cast is right only while g is the first member of cbApplication.
    App* a = reinterpret_cast<App*>(g);
    const std::uint8_t s = State(a);
    if (s == CB_ST_DISABLED) return;
    switch (event) {
    case CL_START:
        a->menu_sender = a;
        SetState(a, CB_ST_WAIT_SIM);
        return;
    case CB_EV_SIM_IND: {
        const auto* p = ooc_as<const std::uint8_t>(x1);
        // Only the indication with 11 in byte 3 starts the SIM checks, and only once: the state
        // then leaves CB_ST_WAIT_SIM and repeated indications are ignored.
        if (s != CB_ST_WAIT_SIM || !p || x2 < 4 || p[3] != 11) return;
        return SimRequest(a, 0x2F, 0x3F, CB_ST_SIM_SERVICES);
    }
    case CB_EV_CELL_IND: return CellIndication(a, ooc_as<const std::uint8_t>(x1));
    case CB_EV_NET_STATUS_IND: return StatusIndication(a, ooc_as<const std::uint8_t>(x1));
    case CB_EV_PAGE_IND: return PageReceived(a, cb_page_record_from_ind(ooc_as<const std::uint8_t>(x1)));
    case kDlgPage: return PageReceived(a, ooc_as<CbPage>(x1));
    case kDlgGone:
        // Cleared in every state, so that the next update in on mode creates a new dialog instead
        // of sending to one that has gone.
        a->dialog_exists = 0;
        a->dialog = nullptr;
        // The routing request held back by RoutingStep goes out now.
        if (s == CB_ST_DIALOG_END) SendOwnRouting(a);
        return;
    case CB_EV_FACTORY_RESET:
        // A reset that arrives during another flow is dropped, because it would overwrite flow and
        // state.
        if (s == CB_ST_IDLE) FactoryReset(a, ooc_as<const std::uint8_t>(x1), static_cast<std::uint32_t>(x2));
        return;
    case PANELAPP_NOTIFIED: {
        const OocWord code = x1 & 0xFFFF;
        const auto* d = ooc_as<const PANEL_DEFINITION>(x2);
        if (d == cb_app_class0_panel()) {
            // Left and right both dismiss the class-0 notification. class0_shown is cleared first,
            // since cb_app_new_notification does nothing while it is set, and only the right key
            // goes on to announce other unread messages.
            if (code == kSoftLeft || code == kSoftRight) {
                a->class0_shown = 0;
                cbmm_mark_unread_seen(1);
                ClassZeroTexts(a);
                cb_app_text_free(a->class0_note_text);
                if (code == kSoftRight && cbmm_unread_count(false)) cb_app_new_notification(a);
            } else if (code == kSoftOpen && s == CB_ST_IDLE) {
                a->flow = CB_FLOW_READ;
                cb_read_class0_open(a);
            }
        } else if (d == cb_app_new_panel()) {
            if (code == kSoftLeft || code == kSoftRight) {
                a->new_shown = 0;
                cbmm_mark_unread_seen(0);
            } else if (code == kSoftOpen && s == CB_ST_IDLE) {
                a->flow = CB_FLOW_READ;
                cb_read_new_open(a);
            }
        }
        return;
    }
    case CB_EV_MENU_VALUE:
    case CB_EV_MENU_OBSERVED: return;
    case 0x0001:  // a menu selection (item)
        return MenuSelection(a, static_cast<std::uint16_t>(x1));
    case kMsListAnswer:
        if (s != CB_ST_MSLIST) return;  // the list frees its own result
        return FlowEvent(a, event, x1, x2, x3);
    case kReaderResult:
    case kReaderPosition:
        if (s == CB_ST_READER) FlowEvent(a, event, x1, x2, x3);
        return;
    case QUERY_DELEG_NO_WORD:
    case QUERY_DELEG_WORD:
        if (s != CB_ST_QUERY) return;
        // The pointer is dropped before the flow gets the answer, so a flow that starts another
        // query from here does not have its new pointer overwritten.
        a->query = nullptr;
        a->query_result = x1;
        return FlowEvent(a, event, x1, x2, x3);
    case CONFQ_DELEG_ANSWER:
        if (s != CB_ST_CONFIRM) return;
        a->confirm = nullptr;
        a->confirm_answer = static_cast<std::uint8_t>(x1);
        return FlowEvent(a, event, x1, x2, x3);
    case OPT_DELEG_BACK:
    case OPT_DELEG_KEY:
    case OPT_DELEG_CHOSEN:
        if (s != CB_ST_OPTIONS) return;
        // The options list ends in two steps. The choice is only noted here, as the low byte of
        // the event, and the flow hears of it when OPT_DELEG_GONE arrives, after the list has
        // gone.
        a->options_choice = static_cast<std::uint8_t>(event & 0xFF);
        // Changes only when an item was chosen; after back or key it still holds the earlier item.
        if (event == OPT_DELEG_CHOSEN) a->chosen_item = static_cast<std::uint8_t>(x1);
        SetState(a, CB_ST_OPTIONS_END);
        return;
    case OPT_DELEG_GONE:
        if (s != CB_ST_OPTIONS_END) return;
        a->options = nullptr;
        // The flow gets the noted low byte under 0x9000 as x1: a low byte of 0x21 arrives as
        // 0x9021. x2 is the chosen item.
        return FlowEvent(a, CB_EV_OPTIONS_DONE, 0x9000u | a->options_choice, a->chosen_item);
    case kUddText: return cb_read_use_details_text(a);
    case kUddBack:
    case kUddExit:
        if (s == CB_ST_USE_DETAILS) FlowEvent(a, event, x1, x2, x3);
        return;
    default: return;
    }
}

// ---- Messages ----

void MessageIn(App* a, const std::uint8_t* p, std::uint16_t key) {
    // A null payload counts as length 0 and is dropped by the check below, so every case may read
    // p[0] and p[1].
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    const std::uint8_t s = State(a);
    if (s == CB_ST_DISABLED || n < 2) return;
    switch (key >> 8) {
    case kSmsServer:
        // Replies that belong to a step are checked against the state here, while indications go
        // through Dispatch and are judged there.
        if (p[1] == 0x0C && s == CB_ST_ROUTING) RoutingReply(a, p, n);
        else if (p[1] == 0x0D) GenApp_Dispatch(G(a), CB_EV_PAGE_IND, ooc_ptr(p));
        return;
    case kSimServer:
        // 0xEF is the one SIM message that comes unasked; all others are treated as replies to the
        // step in progress.
        if (p[1] == 0xEF) return GenApp_Dispatch(G(a), CB_EV_SIM_IND, ooc_ptr(p), n);
        return OnSimReply(a, p[1], p, n);
    case kNetServer:
        if (p[1] == 0x01 && s == CB_ST_NET_STATUS) return NetStatusReply(a, p);
        // Either message moves the switch-on forward, and its content is not read.
        if ((p[1] == 0x37 || p[1] == 0xF0) && s == CB_ST_CELL_QUERY) {
            Send(a, kGpdsStub, Request(2, 0x19));
            SetState(a, CB_ST_PACKET_STATUS);
            return;
        }
        if (p[1] == 0x02) return GenApp_Dispatch(G(a), CB_EV_CELL_IND, ooc_ptr(p));
        if (p[1] == 0x35) return GenApp_Dispatch(G(a), CB_EV_NET_STATUS_IND, ooc_ptr(p));
        return;
    case kMenuServer:
        // A selection has 2 in byte 4 and the item in bytes 2 and 3, high byte first. panel_owner
        // must be idle, which cb_app_idle sets, so selections before the end of start-up are
        // ignored.
        if (p[1] == 0x00 && n >= 5 && p[4] == 2 && a->g.panel_owner == CB_ST_IDLE)
            return GenApp_Dispatch(G(a), 0x0001, Be16(p + 2));
        if (p[1] == 0x01 && n >= 6 && p[5] == 1 && n >= 4) return GenApp_Dispatch(G(a), CB_EV_MENU_VALUE, Be16(p + 2), ooc_ptr(p));
        if (p[1] == 0x02 && n >= 4) return GenApp_Dispatch(G(a), CB_EV_MENU_OBSERVED, Be16(p + 2), ooc_ptr(p));
        return;
    case kFactoryReset:
        if (p[1] == 0x01) GenApp_Dispatch(G(a), CB_EV_FACTORY_RESET, ooc_ptr(p), n);
        return;
    case kGpdsStub:
        if (p[1] == 0x1A && s == CB_ST_PACKET_STATUS) {
            // An answer too short to hold the status counts as 0, which gives the ordinary
            // confirmation later.
            a->packet_answer = n >= 3 ? p[2] : 0;
            // Both ways of switching the service meet here, and flow_step, set by the menu
            // selection, picks the mode.
            if (a->flow_step == CB_CTX_INDEX) cb_app_routing_update(a, CB_MODE_INDEX, CB_CTX_INDEX);
            else cb_app_routing_update(a, CB_MODE_ON, CB_CTX_ON);
        }
        return;
    default: return;
    }
}

// ---- The class ----

// An indication list begins with 0xFFFF (the comm manager reads only such
// lists as indications).
const std::uint16_t kIndications[] = {0xFFFF, Key(kNetServer, 0x35), Key(kNetServer, 0x02), Key(kFactoryReset, 0x01),
                                      Key(kSimServer, 0xEF), Key(kSmsServer, 0x0D), 0};
const std::uint16_t kNoLocal[] = {0};
const std::uint16_t* const kSubscriptions[] = {kNoLocal, kIndications, nullptr};

const GenAppKind kKind = {&cbApplication_Class, nullptr, offsetof(cbApplication, stack), CB_APP_STACK_CAPACITY,
                          false, kSubscriptions, 0, SM_PANEL_OPEN_REPLACEABLE, Dispatch, nullptr, nullptr, nullptr,
                          nullptr};

// The base construction runs first, because it also sets up the part that holds the state. The
// record choice starts at -1, since 0 is a possible record index.
OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = GenApp_Construct(o, &kKind, a1, a2, a3);
    App* a = Self(o);
    a->chosen_record = -1;
    SetState(a, CB_ST_NONE);
    return r;
}
// The application sets its waiting state before the superclass handles the start event.
OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    GenApp_Dispatch(G(Self(o)), CL_START);
    return ooc_send_super(&cbApplication_Class, o, id, a1, a2, a3);
}
// a2 is the payload and a3 the key of resource and message id. The superclass gets the same event
// afterwards with unchanged arguments.
OocWord MessageInHandler(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    MessageIn(Self(o), ooc_as<const std::uint8_t>(a2), static_cast<std::uint16_t>(a3));
    return ooc_send_super(&cbApplication_Class, o, id, a1, a2, a3);
}
OocWord Event(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    GenApp_Dispatch(G(Self(o)), id, a1, a2, a3);
    return 0;
}

// An event reaches Dispatch from outside only if it is listed here. The menu selection 0x0001 is
// absent because MessageIn dispatches it directly. The null entry ends the table and is left out
// of the count in cbApplication_Class.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {CL_MESSAGE_IN, MessageInHandler},
    {kMsListAnswer, Event},
    {kReaderResult, Event},
    {kReaderPosition, Event},
    {kDlgGone, Event},
    {QUERY_DELEG_NO_WORD, Event},
    {QUERY_DELEG_WORD, Event},
    {CONFQ_DELEG_ANSWER, Event},
    {OPT_DELEG_BACK, Event},
    {OPT_DELEG_KEY, Event},
    {OPT_DELEG_CHOSEN, Event},
    {OPT_DELEG_GONE, Event},
    {kUddBack, Event},
    {kUddExit, Event},
    {kUddText, Event},
    {CB_EV_CELL_IND, Event},
    {CB_EV_NET_STATUS_IND, Event},
    {CB_EV_PAGE_IND, Event},
    {kDlgPage, Event},
    {CB_EV_FACTORY_RESET, Event},
    {CB_EV_SIM_IND, Event},
    {PANELAPP_NOTIFIED, Event},
    {CB_EV_MENU_VALUE, Event},
    {CB_EV_MENU_OBSERVED, Event},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {0, nullptr},
};

}  // namespace

const OocClass cbApplication_Class = {&cbApplication_Class, &PanelApp_Class, kEvents,
                                      static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(cbApplication),
                                      "cbApplication"};

void* cbApplication_create(OocWord object, void*) {
    // A second create returns the running instance untouched, so its state is not lost.
    if (g_made) return &g_app;
    g_made = true;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    g_varek = CbVarek{};
    // The index and the kind must follow the memset, which would wipe them, and precede ooc_new,
    // which runs the construction.
    g_app.g.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    g_app.g.kind = &kKind;
    ooc_new(&cbApplication_Class, &g_app, static_cast<std::uint16_t>(object), 0);
    return &g_app;
}

cbApplication* cb_app_of(void* o) { return static_cast<cbApplication*>(o); }
cbApplication* cb_app_instance() { return g_made ? &g_app : nullptr; }
std::uint8_t cb_app_state(const cbApplication* a) { return a->g.state; }
std::uint32_t cb_app_mode(const cbApplication* a) { return a->mode; }
std::uint8_t cb_app_language_count(const cbApplication* a) { return a->language_count; }
std::uint32_t cb_app_language_mask(const cbApplication* a) {
    // Packs the three bytes so that entry e is bit e of the result: 0x02, 0x00, 0x01 gives
    // 0x010002, entries 1 and 16.
    return a->language_mask[0] | a->language_mask[1] << 8 | static_cast<std::uint32_t>(a->language_mask[2]) << 16;
}
std::uint8_t cb_app_sim_capacity(const cbApplication* a) { return a->sim_capacity; }
bool cb_app_class0_shown(const cbApplication* a) { return a->class0_shown; }
bool cb_app_new_shown(const cbApplication* a) { return a->new_shown; }
const ucs2_char* cb_app_indicator_text(const cbApplication* a) { return a->indicator_owned ? a->indicator_text : nullptr; }
const CbVarek* cb_app_varek() { return &g_varek; }
std::uint16_t cb_app_language_text(std::uint8_t e) { return e < CB_APP_LANGUAGES ? kLanguageTexts[e] : 0; }
std::uint8_t cb_app_language_code(std::uint8_t e) { return e < CB_APP_LANGUAGES ? kLanguageCodes[e] : 15; }

// Releases what the application holds, unregisters it and clears g_made, so the next create builds
// a fresh instance in the same storage. The delegates set by cb_app_delegates_use stay in force.
void cb_app_forget() {
    if (!g_made) return;
    cb_topics_free(&g_app);
    cb_read_free(&g_app);
    ClassZeroTexts(&g_app);
    cb_app_text_free(g_app.class0_note_text);
    cb_app_text_free(g_app.indicator_text);
    if (g_app.pending_routing) sms_buf_free(g_app.pending_routing);
    CM_ComMgr_Unregister(&g_app);
    g_made = false;
}

// ---- Shared operations ----

void cb_app_log(const char* what) { std::fprintf(stderr, "CB_APP : %s\n", what); }

namespace {
const PANEL_DEFINITION* NoteStyle(std::uint8_t kind) {
    switch (kind) {
    case CB_NOTE_CONFIRMATION: return &NOTE_WAIT;
    case CB_NOTE_ERROR: return &NOTE_WARNING;
    default: return &NOTE_NOTICE;
    }
}
// The note's text records live until the note has taken them: one per
// note kind in turn.
OocWord g_note_records[8][3];
unsigned g_note_next = 0;
}  // namespace

void cb_app_note_text(cbApplication* a, std::uint8_t kind, const ucs2_char* text) {
    // Takes the eight records in turn, so a record is reused by the eighth note after it. The
    // record stores only the pointer, so the text must stay valid until the note has taken it.
    OocWord* r = g_note_records[g_note_next++ % std::size(g_note_records)];
    r[0] = 3;
    r[1] = 0x30040002;
    r[2] = ooc_ptr(text);
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(NoteStyle(kind)), ooc_ptr(r), 0);
}
void cb_app_note(cbApplication* a, std::uint8_t kind, std::uint16_t text_id) {
    cb_app_note_text(a, kind, TEXT_ID(text_id));
}

void cb_app_item_show(cbApplication* a, std::uint16_t item, bool shown) {
    // The menu call takes 0 for shown and 1 for hidden, the reverse of this function's flag.
    // menu_sender is null until CL_START, and the application then stands in for it.
    cb_menu_item_enable(a->menu_sender ? a->menu_sender : a, item, shown ? 0 : 1);
}
void cb_app_menu_notify(cbApplication* a, std::uint16_t item) { SM_MenuNotify(a, item); }

void cb_app_read_item(cbApplication* a, bool shown) {
    // Sends nothing when the item is already as wanted, so it can be called for every page
    // received.
    if ((a->read_item_shown != 0) == shown) return;
    a->read_item_shown = shown ? 1 : 0;
    cb_app_item_show(a, CB_ITEM_READ, shown);
}

// Adding needs a free place, while list, edit and delete need at least one topic: with no topics
// only the add item is shown, and with CB_TOPICS_MAX topics it is the one hidden. Only changes are
// sent to the menu.
void cb_app_topic_items(cbApplication* a) {
    std::uint16_t count = 0;
    cb_topic_count(&count);
    const bool add = count < CB_TOPICS_MAX, list = count > 0;
    if ((a->add_item_shown != 0) != add) {
        a->add_item_shown = add;
        cb_app_item_show(a, CB_ITEM_TOPIC_ADD, add);
    }
    if ((a->list_items_shown != 0) != list) {
        a->list_items_shown = list;
        cb_app_item_show(a, CB_ITEM_TOPIC_LIST, list);
        cb_app_item_show(a, CB_ITEM_TOPIC_EDIT, list);
        cb_app_item_show(a, CB_ITEM_TOPIC_DELETE, list);
    }
}

void cb_app_sim_items(cbApplication* a) {
    const std::uint8_t count = cbmm_sim_topic_count();
    // Bit 0 is the SIM topics item, bit 1 add and bit 2 remove, in the order of items below. A
    // full card with capacity 5 and 5 topics gives 1 + 4 = 5, so add is hidden.
    const std::uint8_t want = static_cast<std::uint8_t>((a->sim_capacity > 0 ? 1 : 0) | (count < a->sim_capacity ? 2 : 0) |
                                                        (count > 0 ? 4 : 0));
    // Until the first call has run, the shown state is not known and all three items are sent;
    // after that only differences are.
    const bool known = a->items_known & 2;
    const std::uint16_t items[3] = {CB_ITEM_SIM_TOPICS, CB_ITEM_SIM_ADD, CB_ITEM_SIM_REMOVE};
    for (unsigned i = 0; i < 3; ++i) {
        const bool on = want >> i & 1;
        if (!known || ((a->sim_items_shown >> i & 1) != 0) != on) cb_app_item_show(a, items[i], on);
    }
    a->sim_items_shown = want;
    a->items_known |= 2;
}

// Entry point for every routing change. The result comes later as CB_EV_ROUTING_DONE to the flow
// in a->flow, so callers set the flow before calling. Only a user's request to switch on may fall
// back to index mode; all others fall back to off.
void cb_app_routing_update(cbApplication* a, std::uint32_t mode, std::uint8_t context) {
    a->context = context;
    a->routing_mode = mode;
    a->routing_fallback = context == CB_CTX_ON ? CB_MODE_INDEX : CB_MODE_OFF;
    RoutingStep(a);
}

// Writes mode and languages together, so a caller that changes only one of them still saves the
// current value of the other. A failed write is logged and the running values stay in use.
void cb_app_settings_write(cbApplication* a) {
    CbLanguageSelection sel{};
    sel.count = a->language_count;
    std::memcpy(sel.bitmap, a->language_mask, 3);
    if (!cb_settings_write(a->mode, &sel)) cb_app_log("the settings record could not be written");
}

void cb_app_new_notification(cbApplication* a) {
    // A class-0 notification takes precedence, and one that is already up is not raised twice.
    if (a->class0_shown || a->new_shown) return;
    a->new_shown = 1;
    // Static, because the panel is given a pointer to the record, which must outlast this call.
    static const OocWord kRecord[] = {3, 0x30040002, ooc_ptr(TEXT_ID(CB_TXT_NEW_MESSAGE))};
    ooc_send(a, PANELAPP_SOFT_NOTIF_1, ooc_ptr(cb_app_new_panel()), ooc_ptr(kRecord), CB_APP_NEW_PRIORITY);
}

void cb_app_refresh_notifications(cbApplication* a) {
    // Takes down a notification whose messages are no longer unread. When the class-0 one goes,
    // other unread messages may still need the ordinary one, which is raised once class0_shown is
    // cleared.
    if (a->class0_shown && !cbmm_has_unread_class0()) {
        ooc_send1(a, PANELAPP_SOFT_NOTIF_3, ooc_ptr(cb_app_class0_panel()));
        a->class0_shown = 0;
        cbmm_mark_unread_seen(1);
        ClassZeroTexts(a);
        cb_app_text_free(a->class0_note_text);
        if (cbmm_unread_count(false)) cb_app_new_notification(a);
    } else if (a->new_shown && !cbmm_unread_count(false)) {
        ooc_send1(a, PANELAPP_SOFT_NOTIF_3, ooc_ptr(cb_app_new_panel()));
        a->new_shown = 0;
        cbmm_mark_unread_seen(0);
    }
}

// The read item goes with the pages, since there is nothing left to open.
void cb_app_pages_clear(cbApplication* a) {
    cbmm_clear_all();
    cb_app_read_item(a, false);
}

// The caller fills options_request first. On failure the state is unchanged and no event will
// follow, so the caller has to end its flow itself.
bool cb_app_options_start(cbApplication* a) {
    a->options = CreateWith(g_delegates.options, opt_delegApplication_create, a);
    if (!a->options) {
        cb_app_log("no options list");
        return false;
    }
    // Set before the start event, as Dispatch accepts answers from the list only in this state.
    SetState(a, CB_ST_OPTIONS);
    ooc_send1(a->options, OPT_DELEG_START, ooc_ptr(&a->options_request));
    return true;
}

bool cb_app_confirm_start(cbApplication* a, std::uint16_t prompt) {
    // The request is kept in the application, because the query is given a pointer to it.
    a->confirm_request = ConfqDelegStart{};
    a->confirm_request.message = TEXT_ID(prompt);
    a->confirm_request.flag = 1;
    a->confirm_request.reserved = 0;
    a->confirm = CreateWith(g_delegates.confirm, confq_delegApplication_create, a);
    if (!a->confirm) {
        cb_app_log("no confirmation query");
        return false;
    }
    SetState(a, CB_ST_CONFIRM);
    ooc_send1(a->confirm, CONFQ_DELEG_START, ooc_ptr(&a->confirm_request));
    return true;
}

// Ends any flow. panel_owner must go back to idle together with the state, because MessageIn
// checks it before it accepts a menu selection.
void cb_app_idle(cbApplication* a) {
    a->flow = CB_FLOW_NONE;
    SetState(a, CB_ST_IDLE);
    a->g.panel_owner = CB_ST_IDLE;
}

void cb_app_wait(cbApplication* a, std::uint8_t state) { SetState(a, state); }

bool cb_app_topic_save(cbApplication*, CbTopicRecord* record) {
    CbTopicRecord old{};
    std::uint16_t index = CB_RECORD_NONE;
    // A topic number that is already stored is overwritten in its own record and keeps its
    // sequence number, so saving neither creates a duplicate nor moves the topic; any other number
    // gets a new record.
    if (cb_record_find(record->topic, &old, &index)) {
        record->sequence = old.sequence;
        return cb_topic_write(index, record, 0) != 0;
    }
    return cb_topic_create(record) != 0;
}

void cb_app_id_text(std::uint16_t id, ucs2_char* text) { cb_number_to_text(id, 3, '0', text); }

ucs2_char* cb_app_text_copy(const ucs2_char* t) {
    // A null text is copied as an empty string, so a null result means no memory. The copy is
    // released with cb_app_text_free.
    const std::uint32_t n = t ? ucs2_strlen(t) : 0;
    auto* c = static_cast<ucs2_char*>(os_block_alloc(2 * n + 2));
    if (!c) return nullptr;
    if (n) std::memcpy(c, t, 2 * n);
    c[n] = 0;
    return c;
}
// Takes the pointer by reference and sets it to null, so calling it again on the same field does
// nothing.
void cb_app_text_free(ucs2_char*& t) {
    if (t) os_block_dealloc(t);
    t = nullptr;
}

// Copies the table, so the caller need not keep it; null brings back the built-in delegates.
void cb_app_delegates_use(const CbAppDelegates* d) { g_delegates = d ? *d : CbAppDelegates{}; }
const CbAppDelegates* cb_app_delegates() { return &g_delegates; }

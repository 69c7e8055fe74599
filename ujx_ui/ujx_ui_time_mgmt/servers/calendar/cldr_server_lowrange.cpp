#include "cldr_server_lowrange.h"

#include <cstdio>

#include "cldr_alarm.h"
#include "cldr_lowrange.h"
#include "kmf_msg.h"
#include "pmm.h"

namespace {

std::uint32_t Available(const std::uint8_t* msg) { return msg ? kmf_payload_available(msg) : 0; }

// A new note id of class 0, as the note id request takes one; 0 when the
// class is full or no record can be reserved.
std::uint32_t NewNoteId(CalendarServer* server) {
    CldrStore* store = &server->store;
    const std::uint8_t category = srvcldr_category_of(0);
    if (srvcldr_category_is_full(store, category)) return 0;
    if (cldr_note_record_reserve(store, cldr_note_reserve_size_get(category)) != PMM_OK) return 0;
    do srvcldr_note_id_next(store);
    while (srvcldr_index_find_by_id(store, store->note_id_counter) != CLDR_INDEX_NONE);
    return store->note_id_counter;
}

}  // namespace

CldrLowrangeResult srvcldr_lowrange_translate(CalendarServer* server, CldrRequestEntry* entry) {
    std::uint8_t* request = entry->request;
    if (entry->lowrange_id != 0 || Available(request) < 2 || !cldr_lr_is_request(request[1]))
        return CLDR_LOWRANGE_NOT;
    const std::uint8_t low_id = request[1];

    static std::uint32_t ids[CLDR_LIST_MAX];
    static std::uint16_t types[CLDR_LIST_MAX];
    CldrLrState state{ids, types, 0, 0};
    CldrLrListQuery query{};
    if (cldr_lr_list_query(request, &query)) {
        CldrNoteList* list = server->list;
        std::uint16_t count = 0;
        if (query.year == 0xFFFF) {
            count = srvcldr_list_by_category(&server->store, list, query.category, query.order);
            // The buffer no longer holds the day list it may have been valid for.
            srvcldr_list_invalidate(list);
        } else {
            const CldrDate date{query.year, query.month, query.day};
            count = srvcldr_list_by_day(&server->store, list, &date, query.category, query.order);
        }
        for (std::uint16_t i = 0; i < count && i < CLDR_LIST_MAX; ++i) {
            ids[i] = list->entries[i].note_id;
            types[i] = cldr_list_entry_type(&list->entries[i]);
        }
        state.list_count = count;
    }
    if (low_id == CLDR_LR_NOTE_RECORD_WRITE_REQ) state.new_note_id = NewNoteId(server);

    std::uint8_t* high = cldr_lr_request_translate(request, &state);
    if (!high) {
        std::fprintf(stderr, "cldr_server: low-range request 0x%02X not readable: dropped\n", low_id);
        return CLDR_LOWRANGE_DONE;
    }
    CM_KMFMes_Free(request);
    entry->request = high;
    entry->lowrange_id = low_id;
    return CLDR_LOWRANGE_TRANSLATED;
}

std::uint8_t* srvcldr_lowrange_reply(CldrRequestEntry* entry, std::uint8_t* reply) {
    std::uint8_t* low = cldr_lr_reply_translate(reply, entry->lowrange_id);
    CM_KMFMes_Free(reply);
    return low;
}

void srvcldr_lowrange_alarm_copy(CalendarServer* server, const std::uint8_t* indication) {
    srvcldr_indication_send(server, cldr_lr_alarm_ind_copy(indication));
}

void srvcldr_lowrange_install() {
    srvcldr_lowrange_translate_set(srvcldr_lowrange_translate);
    srvcldr_alarm_lowrange_hook_set(srvcldr_lowrange_alarm_copy);
}

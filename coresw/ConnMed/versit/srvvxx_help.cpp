/*
 * Builds and sends the OBEX and WDP requests of the versit server and its stores, and reads fields
 * and datagrams out of what arrives. An OBEX request fills a record with a transaction number from
 * the counter of its type, packs it and posts the result with srvvxx_self as sender; the record is
 * freed at once because only the packed message travels. Running out of memory is logged and the
 * request dropped, and the void functions give their caller no sign of it. The WDP port functions
 * work on the handles the server collected in srvvxx_state.
 */
#include "srvvxx_help.h"

#include <algorithm>
#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "srvvxx.h"
#include "versit_charset.h"

// Each counter holds the number last given out, not the next one: the first card request carries 1
// and the first calendar request 51.
std::uint8_t srvvxx_trans_vcard = 0;
std::uint8_t srvvxx_trans_vcal = 50;

namespace {

// Where a unitdata indication (message 14) holds its data reference: after
// the transaction, message id, handle, port, coding byte and data length.
constexpr std::uint32_t kDataReferenceAt = 8;

void Log(const char* what) { SimTraceWritef("versit: %s", what); }

// A value block of at least 4 bytes (a 32-bit item value can be read as a
// word), zeroed, holding `n` bytes of `bytes` when given.
std::uint8_t* ValueBlock(const void* bytes, std::uint32_t n) {
    // The minimum applies to n = 0 as well, so an empty value still gets a block of four zero
    // bytes, and null means lost memory and nothing else.
    const std::uint32_t size = std::max<std::uint32_t>(n, 4);
    auto* p = static_cast<std::uint8_t*>(os_block_alloc(size));
    if (!p) return nullptr;
    std::memset(p, 0, size);
    if (bytes && n) std::memcpy(p, bytes, n);
    return p;
}

// Fills `item` with a copy of the value; false without memory.
bool ItemSet(ObexHeaderItem* item, std::uint8_t id, const void* bytes, std::uint16_t n) {
    item->id = id;
    item->value = ValueBlock(bytes, n);
    // Without a block the length is set to 0, so a failed item never claims bytes it does not
    // have.
    item->value_length = item->value ? n : 0;
    obex_item_size(item);
    return item->value != nullptr;
}

bool ItemSet32(ObexHeaderItem* item, std::uint8_t id, std::uint32_t value) {
    // The four bytes are copied as they lie in memory, in the processor's own byte order.
    return ItemSet(item, id, &value, sizeof value);
}

// A zeroed array of `count` items.
ObexHeaderItem* Items(unsigned count) {
    auto* items = static_cast<ObexHeaderItem*>(os_block_alloc(count * sizeof(ObexHeaderItem)));
    // Zeroing leaves the value pointer of an item not yet filled at null, so an array abandoned
    // half way holds no stray pointers when it is freed.
    if (items) std::memset(static_cast<void*>(items), 0, count * sizeof(ObexHeaderItem));
    return items;
}

void SendObex(std::uint8_t* message) {
    // The callers pass the result of the packing straight in, so a failed pack ends here.
    if (!message) {
        Log("no memory for an OBEX request; not sent");
        return;
    }
    CM_ComMgr_SendToResource(OBEX_RESOURCE, srvvxx_self, message);
}

// A standard-layout record {transaction, message, session, b3, b4, 0, 0,
// count} with its items; the record is packed, sent and freed.
void SendStd(std::uint8_t type, std::uint8_t message, std::uint8_t session, std::uint8_t b3, std::uint8_t b4,
             ObexHeaderItem* items, std::uint8_t count) {
    // The items belong to this function from the call on: they are freed here if there is no
    // record, and with the record otherwise. A caller must not touch them afterwards.
    ObexStdRec* rec = obex_std_new();
    if (!rec) {
        obex_items_free(items, count);
        Log("no memory for an OBEX request; not sent");
        return;
    }
    // The number is used up even if the packing then fails, so a gap in the sequence is possible.
    rec->head[0] = srvvxx_trans_next(type);
    rec->head[1] = message;
    rec->head[2] = session;
    rec->head[3] = b3;
    rec->head[4] = b4;
    // The count is forced to 0 without items, so the packing is never told of items that do not
    // exist.
    rec->head[7] = items ? count : 0;
    rec->items = items;
    SendObex(obex_std_pack(message, rec));
    obex_std_free(&rec);
}

void SendShort(std::uint8_t type, std::uint8_t message, std::uint8_t session) {
    ObexShortRec* rec = obex_short_new();
    if (!rec) {
        Log("no memory for an OBEX request; not sent");
        return;
    }
    rec->head[0] = srvvxx_trans_next(type);
    rec->head[1] = message;
    rec->head[2] = session;
    rec->head[3] = 0;
    SendObex(obex_short_pack(message, rec));
    obex_short_free(&rec);
}

void SendWdp(std::uint8_t* message) {
    if (!message) {
        Log("no memory for a WDP request; not sent");
        return;
    }
    CM_ComMgr_SendToResource(WDP_RESOURCE, srvvxx_self, message);
}

// Whether the port at `index` belongs to the store of `type` (1 the vCard
// store; any other type the vCalendar store).
bool PortOf(std::uint8_t type, unsigned index) {
    const std::uint8_t owner = type == SRVVXX_TYPE_VCARD ? SRVVXX_OWNER_VCARD : SRVVXX_OWNER_VCAL;
    return versit_port_table[index].owner == owner;
}

// Handles beyond this count were not filled by a response. The cap keeps the index within the port
// table and the handle array.
unsigned Bound() { return std::min<unsigned>(srvvxx_state.bound_count, SRVVXX_PORTS); }

// The data block a unitdata indication names, or null.
std::uint8_t* NamedBlock(const std::uint8_t* message, std::uint32_t available) {
    // The whole reference must lie in the payload. It is copied out bytewise because the message
    // gives no promise of pointer alignment.
    if (!message || available < kDataReferenceAt + WDP_REF) return nullptr;
    std::uint8_t* block = nullptr;
    std::memcpy(&block, message + kDataReferenceAt, WDP_REF);
    return block;
}

}  // namespace

std::uint8_t srvvxx_trans_next(std::uint8_t type) {
    if (type == SRVVXX_TYPE_VCARD) {
        // Runs 1, 2 and so on to 50, then 0, then 1 again: the step to 51 is what wraps.
        if (++srvvxx_trans_vcard > 50) srvvxx_trans_vcard = 0;
        return srvvxx_trans_vcard;
    }
    if (type == SRVVXX_TYPE_VCAL) {
        // The calendar counter runs 51 to 100, then returns to 50.
        if (++srvvxx_trans_vcal > 100) srvvxx_trans_vcal = 50;
        return srvvxx_trans_vcal;
    }
    // Other types have no counter, and their requests carry 0.
    return 0;
}

// ---- OBEX requests ----

void srvvxx_obex_connect_req(std::uint8_t type, int over_link, std::uint8_t device, std::uint8_t object) {
    if (over_link)
        SendStd(type, SRVVXX_OBEX_CONNECT_REQ, SRVVXX_CONNECT_LINK, device, object, nullptr, 0);
    else
        SendStd(type, SRVVXX_OBEX_CONNECT_REQ, SRVVXX_CONNECT_NEW, 0, 0, nullptr, 0);
}

void srvvxx_obex_disconnect(std::uint8_t type, std::uint8_t session) {
    SendShort(type, SRVVXX_OBEX_DISCONNECT_REQ, session);
}

void srvvxx_obex_disc_ind_resp(std::uint8_t type, std::uint8_t session) {
    SendShort(type, SRVVXX_OBEX_DISC_IND_RESP, session);
}

void srvvxx_obex_put_headers_req(std::uint8_t type, std::uint8_t session, std::uint32_t length) {
    static const char kCard[] = "Velto.vcf";
    static const char kNote[] = "Velto.vcs";
    ObexHeaderItem* items = Items(2);
    // Both names take 10 bytes with the terminating zero, so sizeof kCard serves for either. Names
    // of different lengths would each need their own size.
    if (!items || !ItemSet(&items[0], SRVVXX_HI_NAME, type == SRVVXX_TYPE_VCARD ? kCard : kNote, sizeof kCard) ||
        !ItemSet32(&items[1], SRVVXX_HI_LENGTH, length)) {
        // Nothing has been handed to SendStd yet, so the array is still this function's to free,
        // along with a name that may already be filled in.
        obex_items_free(items, 2);
        Log("no memory for a put request; not sent");
        return;
    }
    SendStd(type, SRVVXX_OBEX_PUT_REQ, session, 0, 0, items, 2);
}

void srvvxx_obex_put_data_req(std::uint8_t type, std::uint8_t session, const VersitBuffer* buffer,
                              std::uint8_t final_flag) {
    const std::uint16_t n = buffer && buffer->data ? buffer->length : 0;
    ObexHeaderItem* items = Items(2);
    // The length item gives the size of this chunk, not of the whole object. A missing or empty
    // buffer still sends both items, with length 0 and an empty body.
    if (!items || !ItemSet32(&items[0], SRVVXX_HI_LENGTH, n) ||
        !ItemSet(&items[1], SRVVXX_HI_BODY, n ? buffer->data : nullptr, n)) {
        obex_items_free(items, 2);
        Log("no memory for put data; not sent");
        return;
    }
    SendStd(type, SRVVXX_OBEX_PUT_DATA_REQ, session, final_flag, 0, items, 2);
}

void srvvxx_obex_put_ind_resp(std::uint8_t type, std::uint8_t session) {
    SendStd(type, SRVVXX_OBEX_PUT_IND_RESP, session, 0, 0, nullptr, 0);
}

void srvvxx_obex_put_data_resp(std::uint8_t type, std::uint8_t session, std::uint8_t status) {
    SendStd(type, SRVVXX_OBEX_PUT_DATA_RESP, session, status, 0, nullptr, 0);
}

void srvvxx_obex_get_ind_resp(std::uint8_t type, std::uint8_t session) {
    SendStd(type, SRVVXX_OBEX_GET_IND_RESP, session, 0, 0, nullptr, 0);
}

void srvvxx_obex_get_data_resp(std::uint8_t type, std::uint8_t session, const VersitBuffer* buffer,
                               std::uint8_t status, std::uint8_t final_flag) {
    ObexHeaderItem* items = nullptr;
    std::uint8_t count = 0;
    // A null buffer sends a response without any item, while a buffer that holds no data sends one
    // empty body item.
    if (buffer) {
        const std::uint16_t n = buffer->data ? buffer->length : 0;
        items = Items(1);
        if (!items || !ItemSet(&items[0], SRVVXX_HI_BODY, n ? buffer->data : nullptr, n)) {
            obex_items_free(items, 1);
            Log("no memory for get data; not sent");
            return;
        }
        count = 1;
    }
    // final_flag goes into byte 3 and status into byte 4, the reverse of their order in the
    // parameter list.
    SendStd(type, SRVVXX_OBEX_GET_DATA_RESP, session, final_flag, status, items, count);
}

void srvvxx_obex_abort_req(std::uint8_t type, std::uint8_t session) {
    SendShort(type, SRVVXX_OBEX_ABORT_REQ, session);
}

void srvvxx_obex_setpath_resp(std::uint8_t type, std::uint8_t session, ObexHeaderItem* name,
                              std::uint8_t accept) {
    // SendStd is not used because it frees the items with its record, and name here is part of a
    // record its caller still owns.
    ObexStdRec* rec = obex_std_new();
    if (!rec) {
        Log("no memory for a set path response; not sent");
        return;
    }
    rec->head[0] = srvvxx_trans_next(type);
    rec->head[1] = SRVVXX_OBEX_SETPATH_RESP;
    rec->head[2] = session;
    // Only the value 1 accepts; any other sends 0 as the result.
    rec->head[3] = accept == 1 ? SRVVXX_SETPATH_OK : 0;
    rec->head[7] = name ? 1 : 0;
    rec->items = name;
    SendObex(obex_std_pack(SRVVXX_OBEX_SETPATH_RESP, rec));
    // The item is the caller's.
    rec->items = nullptr;
    // Pointer and count are both cleared before the record is freed, so the borrowed item is left
    // alone.
    rec->head[7] = 0;
    obex_std_free(&rec);
}

// ---- Reading an unpacked indication ----

ObexHeaderItem* srvvxx_obex_body_find(ObexStdRec* rec) {
    if (!rec || !rec->items) return nullptr;
    // The first body item of either kind wins. The pointer leads into the record and is valid only
    // as long as the record is.
    for (unsigned i = 0; i < obex_rec_count(rec); ++i)
        if (rec->items[i].id == SRVVXX_HI_BODY || rec->items[i].id == SRVVXX_HI_END_OF_BODY) return &rec->items[i];
    return nullptr;
}

ObexHeaderItem* srvvxx_obex_item_find(ObexStdRec* rec, std::uint8_t id) {
    if (!rec || !rec->items) return nullptr;
    for (unsigned i = 0; i < obex_rec_count(rec); ++i)
        if (rec->items[i].id == id) return &rec->items[i];
    return nullptr;
}

char* srvvxx_obex_name_text(const ObexHeaderItem* name) {
    if (!name) return nullptr;
    // The OBEX server hands the name as one byte per unit (the low byte of
    // each), its terminating zero included.
    std::uint16_t n = 0;
    if (name->value)
        while (n < name->value_length && name->value[n] != 0) ++n;
    // For a 9-byte value "/telecom" with its zero, n is 8 and the block takes 9 bytes. An item
    // without a value gives an empty string, not null. The caller frees the text with
    // os_block_dealloc.
    auto* text = static_cast<char*>(os_block_alloc(n + 1u));
    if (!text) return nullptr;
    if (n) std::memcpy(text, name->value, n);
    text[n] = 0;
    return text;
}

bool srvvxx_obex_is_folder_listing(const ObexHeaderItem* type) {
    static const char kListing[] = "x-obex/folder-listing";
    // 21 characters, so value lengths 21 and 22 are the two that can match.
    constexpr std::uint16_t kLength = sizeof kListing - 1;
    if (!type || !type->value) return false;
    // The text itself, with or without its terminating zero: neither a
    // prefix of it nor an empty Type counts.
    if (type->value_length != kLength && type->value_length != kLength + 1) return false;
    // With length 22 the comparison covers the last byte too, which must then be the terminating
    // zero.
    return std::memcmp(type->value, kListing, type->value_length) == 0;
}

// ---- WDP ----

void srvvxx_wdp_bind_req(std::uint8_t port_high, std::uint8_t port_low) {
    // Cleared first, so fields not set below are sent as zero.
    WDP_HandleReqRecord r{};
    r.tid = 1;
    r.mode = 1;
    r.params[0] = 0;
    r.params[1] = 0;
    r.params[2] = 1;
    r.params[3] = port_high;
    r.params[4] = port_low;
    SendWdp(wdp_handle_req_pack(WDP_HANDLE_REQ, &r));
}

void srvvxx_wdp_handle_get(const std::uint8_t* message, std::uint8_t* handle) {
    if (!message || !handle) return;
    // The caller's handle stays as it was when the message is too short.
    if (kmf_payload_available(message) < 3) {
        Log("a handle response cut short");
        return;
    }
    *handle = message[2];
}

int srvvxx_wdp_data_get(const std::uint8_t* message, VersitBuffer* buffer, std::uint8_t* handle) {
    if (!message) return 1;
    const std::uint32_t available = kmf_payload_available(message);
    std::uint8_t* block = NamedBlock(message, available);
    // The only exit that leaves the reference in place: a block the allocator does not know must
    // not be freed, read or converted.
    if (block && !os_block_known(block)) {
        Log("a data indication naming no block; dropped");
        return 1;
    }
    WDP_UnitdataRecord r;
    const bool whole = wdp_unitdata_ind_unpack(message, available, &r) != nullptr;
    int result = 1;
    if (!whole) {
        Log("a data indication cut short; dropped");
    } else {
        // Filled in even if the datagram is refused below, so a handle alone does not show that
        // data was taken; the result does.
        if (handle) *handle = r.handle;
        // A length equal to the maximum is refused as well.
        if (r.dataLength >= SRVVXX_WDP_DATA_MAX) {
            Log("a datagram too long for an object; dropped");
        } else if (r.dataLength > 0 && !block) {
            Log("a data indication without its data; dropped");
        } else {
            // The data counts only within its block.
            std::uint16_t n = r.dataLength;
            if (block && os_block_requested_size(block) < n) {
                Log("a datagram shorter than its length; cut");
                // The narrowing cannot lose anything, because the block's size was just found to
                // be below n, itself a 16-bit value.
                n = static_cast<std::uint16_t>(os_block_requested_size(block));
            }
            // The conversion is done in place on the block and on n bytes only, so it has to
            // follow the cut to the block's real size.
            if (n && r.coding == 1) versit_gsm_to_latin1(block, n);
            // A datagram of length 0 appends nothing and still counts as read if the buffer
            // agrees.
            result = versit_buf_append(buffer, n ? block : nullptr, n);
            if (result != 0) Log("a datagram that the buffer cannot take; dropped");
        }
    }
    // The receiver of the indication owns the block. The reference is
    // cleared so that no one frees it twice (the router offers a datagram of
    // an unknown handle to both stores, and frees a block nobody took).
    if (block) {
        // Reached after refusals too, so a known block is freed here whether or not its data went
        // into the buffer. Nothing may use the block after this point.
        os_block_dealloc(block);
        std::memset(const_cast<std::uint8_t*>(message) + kDataReferenceAt, 0, WDP_REF);
    }
    return result;
}

void srvvxx_wdp_record_init(WDP_SendRecord* record) {
    if (!record) return;
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    record->six[0] = 1;
}

void srvvxx_wdp_data_send(const WDP_SendRecord* record) {
    if (!record) return;
    SendWdp(wdp_unitdata_req_pack(WDP_UNITDATA_REQ, record));
}

void srvvxx_wdp_ports_hold(std::uint8_t type) {
    // Only ports bound so far are held; one bound later is not covered by an earlier hold.
    for (unsigned i = 0; i < Bound(); ++i) {
        if (!PortOf(type, i)) continue;
        WDP_HandleMarkRecord r{};
        r.tid = 0;
        // Handle and port share the index, which is why PortOf can judge the handle by its table
        // row.
        r.handle = srvvxx_state.handles[i];
        r.value = 1;
        SendWdp(wdp_handle_mark_req_pack(WDP_HANDLE_MARK_REQ, &r));
    }
}

void srvvxx_wdp_ports_release(std::uint8_t type) {
    for (unsigned i = 0; i < Bound(); ++i) {
        if (!PortOf(type, i)) continue;
        WDP_HandleMarkRecord r{};
        r.tid = 0;
        r.handle = srvvxx_state.handles[i];
        // Goes over the same ports as the hold, provided no bind came in between. The value field
        // keeps its cleared 0.
        SendWdp(wdp_short_req_build(WDP_HANDLE_UNMARK_REQ, &r));
    }
}

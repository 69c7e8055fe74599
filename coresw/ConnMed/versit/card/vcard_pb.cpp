/*
 * Maps contacts between PbEntry and the phonebook's sequence container and carries the messages
 * that move them. For a write, vcard_from_pb_entry makes the container, srvvcf_pb_write_req wraps
 * it in a message and Send posts it to resource 0x03. Requests do not wait: the caller later hands
 * the received payload to the matching reader, which checks it with ParseReply and, for a read,
 * fills the entry through vcard_to_pb_entry. Answers to applications are packed as entry data
 * messages and leave through Reply. No state is kept between calls, so ownership is what to watch:
 * a container given to a write request or an indication is gone afterwards.
 */
#include "vcard_pb.h"

#include <algorithm>
#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_fast_trace.h"
#include "pb_protocol.h"

namespace {

// ORed with a code per operation: the high byte is the section (1 mapping, 2 requests, 3 replies,
// 4 application messages), the low byte the operation within it.
constexpr std::uint32_t kTrace = VCARD_TRACE;

// Characters of a text held in a sub-block node: up to its terminator, no
// more than `bytes` / 2 and no more than the node holds from `at`.
std::uint32_t NodeTextLength(const kmf_sb_node* node, unsigned at, std::uint32_t bytes) {
    // The byte count comes out of the sub-block itself, so the node's own size, looked up from
    // byte 0, bounds it as well. With `at` 6, a size of 56 and a claimed 100 bytes, room is 25 and
    // the scan stops at 25 characters, not 50.
    const std::uint8_t* b = kmf_sb_bytes(node);
    const std::uint16_t capacity = kmf_sb_table_size(b[0]);
    // The comparison keeps the unsigned subtraction from wrapping when the text would start beyond
    // the node.
    const std::uint32_t room = capacity > at ? (capacity - at) / 2 : 0;
    const std::uint32_t limit = std::min(bytes / 2, room);
    std::uint32_t n = 0;
    while (n < limit && pb_get16(b + at + 2 * n) != 0) ++n;
    return n;
}

// Copies `n` characters of a node's text into `out` (at least n + 1 units)
// and terminates it.
void NodeTextCopy(const kmf_sb_node* node, unsigned at, std::uint32_t n, ucs2_char* out) {
    std::memcpy(out, kmf_sb_bytes(node) + at, n * sizeof(ucs2_char));
    out[n] = 0;
}

// The count is tested before the character is read, so s[max] is not touched and the text needs no
// terminator within `max`.
std::uint32_t BoundedLength(const ucs2_char* s, std::uint32_t max) {
    std::uint32_t n = 0;
    while (n < max && s[n] != 0) ++n;
    return n;
}

// 0 marks a kind without a sub-block; vcard_from_pb_entry then skips the item without using up a
// position.
std::uint8_t TextSbOfKind(std::uint8_t kind) {
    switch (kind) {
    case PB_TEXT_NOTE: return VCARD_PB_SB_NOTE;
    case PB_TEXT_EMAIL: return VCARD_PB_SB_EMAIL;
    case PB_TEXT_URL: return VCARD_PB_SB_URL;
    case PB_TEXT_ADDRESS: return VCARD_PB_SB_ADDRESS;
    default: return 0;
    }
}

// A text sub-block of `id` holding the text cut to `max_bytes` (the
// terminator included while it fits), its position byte `position`.
kmf_sb_node* TextSb(std::uint8_t id, const ucs2_char* text, std::uint32_t length, std::uint8_t max_bytes,
                    std::uint8_t position) {
    kmf_sb_node* sb = kmf_sb_new(id);
    if (!sb) return nullptr;
    std::uint8_t* b = kmf_sb_bytes(sb);
    // Ten characters give 22 bytes, terminator included. Seventy characters with a limit of 120
    // give 120 bytes and 60 characters, with no terminator, so a reader has to go by byte 5 as
    // well.
    const std::uint32_t bytes = std::min<std::uint32_t>(2 * length + 2, max_bytes);
    const std::uint32_t chars = std::min(length, bytes / 2);
    b[4] = position;
    b[5] = static_cast<std::uint8_t>(bytes);
    // The terminator is not written here: it relies on the new node's bytes being zero. A null
    // text must come with length 0 and yields an empty text of 2 bytes.
    if (text) std::memcpy(b + 6, text, chars * sizeof(ucs2_char));
    return sb;
}

// Pause and wait count in lower case only; 'P' and 'W' are dropped like any other letter.
bool IsDialChar(ucs2_char c) {
    return (c >= '0' && c <= '9') || c == '#' || c == '*' || c == '+' || c == 'p' || c == 'w';
}

void Refused(const char* what) { SimTraceWritef("vcard pb: %s refused", what); }

// Parses a reply of message id `id`; null (logged) when it is malformed.
kmf_msg_node* ParseReply(const std::uint8_t* message, std::uint8_t id, const char* what) {
    if (!message) {
        Refused(what);
        return nullptr;
    }
    // The length test comes first so that the id in byte 1 is read only from a message that has
    // one. Replies carry the request's id plus one, e.g. 0x08 for the read request 0x07.
    if (CM_KMFMes_GetLength(message) < 2 || message[1] != id) {
        SimTraceWritef("vcard pb: %s refused: not message 0x%02X", what, id);
        return nullptr;
    }
    kmf_msg_node* node = nullptr;
    if (!kmf_msg_parse(message, &node)) {
        // Frees whatever the parser left behind on failure; node starts as null for the case that
        // it left nothing. On success the node passes to the caller, who frees it.
        kmf_msg_node_free(node);
        SimTraceWritef("vcard pb: %s refused: malformed", what);
        return nullptr;
    }
    return node;
}

// The flag is separate from the cause because a cause of 0 in an error sub-block must not look
// like a reply without an error.
std::uint8_t ErrorCause(kmf_msg_node* node, bool* has_error) {
    kmf_sb_node* e = kmf_sb_find(node, VCARD_PB_SB_ERROR, nullptr);
    *has_error = e != nullptr;
    return e ? kmf_sb_bytes(e)[4] : 0;
}

// The write and erase classes of a cause.
int WriteClass(std::uint8_t cause) {
    if (cause == 47) return VCARD_PB_NO_SPACE;
    if (cause == 48 || cause == 51 || cause == 59 || cause == 64) return VCARD_PB_NOT_FOUND;
    return VCARD_PB_FAILED;
}

// Takes the node over on every path and accepts null, so the request functions can pass a
// builder's result straight in. Read and write share transaction id 6, erase and field information
// 7, so a reply is told apart by its message id, not by its transaction.
void Send(void* sender, kmf_msg_node* node, std::uint8_t tid, const char* what) {
    if (!node) {
        SimTraceWritef("vcard pb: %s not sent: no memory", what);
        return;
    }
    node->header[0] = tid;
    std::uint8_t* payload = nullptr;
    const int built = kmf_msg_build(node, &payload);
    // The node is done with once the payload is built, and is freed before the result is tested so
    // that the failure path releases it too.
    kmf_msg_node_free(node);
    if (!built || !payload) {
        SimTraceWritef("vcard pb: %s not sent: no memory", what);
        return;
    }
    CM_ComMgr_SendToResource(VCARD_PB_RESOURCE, sender, payload);
}

void Reply(void* sender, void* requester, std::uint8_t* msg, const char* what) {
    if (!msg) {
        SimTraceWritef("vcard pb: %s not sent: no memory", what);
        return;
    }
    if (!requester) {
        SimTraceWritef("vcard pb: %s dropped: no requester", what);
        // The packed message is owned here until it is sent, so dropping it means freeing it.
        CM_KMFMes_Free(msg);
        return;
    }
    ConnLayer_SendWithResource(requester, sender, VCARD_VERSIT_RESOURCE, msg);
}

std::uint8_t* ShortPack(std::uint8_t id, std::uint8_t tid, std::uint8_t byte2) {
    // Zeroed so that the fields not set below, such as the sequence, are empty when the packer
    // reads them.
    PbEntryData record{};
    record.tid = tid;
    record.byte2 = byte2;
    return pb_entry_data_pack(id, &record);
}

}  // namespace

// ---- Mapping ----

void vcard_number_clean(ucs2_char* number) {
    mon_trace_point(kTrace | 0x0101);
    if (!number) return;
    // Compacts in place: `out` cannot overtake `i`, so no character is overwritten before it is
    // read. "+49 (30) 12" becomes "+493012". A number of VCARD_NUMBER_MAX or more dialling
    // characters gets its terminator at index VCARD_NUMBER_MAX, so the buffer must have that unit;
    // whatever followed is cut off.
    std::uint32_t out = 0;
    for (std::uint32_t i = 0; i < VCARD_NUMBER_MAX && number[i] != 0; ++i)
        if (IsDialChar(number[i])) number[out++] = number[i];
    number[out] = 0;
}

std::uint8_t vcard_to_pb_entry(PbEntry* entry, kmf_sb_node* container) {
    mon_trace_point(kTrace | 0x0102);
    if (!entry) return 0;
    // Cleared before the container is checked, so a refused container still leaves an empty entry.
    // Lists the entry already held are forgotten, not freed; the caller has to release them first.
    std::memset(entry, 0, sizeof *entry);
    if (!container || kmf_sb_id(container) != VCARD_PB_SB_CONTAINER) return 0;
    kmf_sb_node* first = kmf_sb_seq_first(container);

    if (kmf_sb_node* name = kmf_sb_find_first(first, VCARD_PB_SB_NAME)) {
        const std::uint32_t n = std::min<std::uint32_t>(NodeTextLength(name, 6, kmf_sb_bytes(name)[5]),
                                                        PB_ENTRY_NAME_UNITS - 1);
        NodeTextCopy(name, 6, n, entry->name);
    }

    // The order is a priority, since all four kinds share one limit of five: four e-mails and
    // three notes leave the four e-mails and one note, and no URL or address.
    static constexpr struct {
        std::uint8_t sb;
        std::uint8_t kind;
    } kTexts[] = {{VCARD_PB_SB_EMAIL, PB_TEXT_EMAIL},
                  {VCARD_PB_SB_NOTE, PB_TEXT_NOTE},
                  {VCARD_PB_SB_URL, PB_TEXT_URL},
                  {VCARD_PB_SB_ADDRESS, PB_TEXT_ADDRESS}};
    std::uint32_t texts = 0;
    for (const auto& t : kTexts) {
        for (kmf_sb_node* e = kmf_sb_find_first(first, t.sb); e && texts < VCARD_ITEMS_MAX;
             e = kmf_sb_find_next(e, t.sb)) {
            // Holds 64 units. Byte 5 can claim up to 255 bytes, or 127 characters, so the length
            // is cut to 63 to leave room for the terminator NodeTextCopy adds.
            ucs2_char text[VCARD_PB_TEXT_BYTES / 2 + 4];
            const std::uint32_t n =
                std::min<std::uint32_t>(NodeTextLength(e, 6, kmf_sb_bytes(e)[5]), sizeof text / 2 - 1);
            NodeTextCopy(e, 6, n, text);
            // A text that could not be added does not use up one of the five places.
            if (pb_entry_text_add(text, static_cast<std::uint8_t>(n), t.kind, &entry->texts) == 0) ++texts;
        }
    }

    std::uint32_t numbers = 0;
    // Unlike the texts, each number sub-block visited counts towards the limit, whether or not the
    // append worked. The numbers are taken as they stand; vcard_number_clean is applied on the way
    // back, in vcard_from_pb_entry.
    for (kmf_sb_node* e = kmf_sb_find_first(first, VCARD_PB_SB_NUMBER); e && numbers < VCARD_ITEMS_MAX;
         e = kmf_sb_find_next(e, VCARD_PB_SB_NUMBER), ++numbers) {
        ucs2_char number[VCARD_PB_NUMBER_BYTES / 2 + 4];
        const std::uint8_t* b = kmf_sb_bytes(e);
        const std::uint32_t n = std::min<std::uint32_t>(NodeTextLength(e, 10, b[9]), VCARD_NUMBER_MAX);
        NodeTextCopy(e, 10, n, number);
        pb_entry_number_append(number, b[5], &entry->numbers, static_cast<std::uint8_t>(n));
    }

    if (kmf_sb_node* group = kmf_sb_find_first(first, VCARD_PB_SB_CALLER_GROUP)) {
        entry->caller_group = kmf_sb_bytes(group)[5];
        return entry->caller_group;
    }
    return 0;
}

kmf_sb_node* vcard_from_pb_entry(PbEntry* entry, std::uint8_t selector1, std::uint8_t selector2,
                                 std::uint16_t location, std::uint32_t value) {
    mon_trace_point(kTrace | 0x0103);
    if (!entry) return nullptr;
    // A failed allocation does not return at once: the loops below still run so that the entry's
    // lists are freed as promised, and `add` frees the sub-blocks that have no container to go to.
    kmf_sb_node* container = kmf_sb_seq_new();
    // One count runs through name, texts and numbers: a name, one e-mail and two numbers get 1, 2,
    // 3 and 4. Without a name the first text gets 1.
    std::uint8_t position = 1;
    auto add = [&](kmf_sb_node* sb) {
        if (!sb) return;
        if (container)
            kmf_sb_seq_append(container, sb);
        else
            kmf_sb_free(sb);
    };

    const std::uint32_t name_length = BoundedLength(entry->name, PB_ENTRY_NAME_UNITS - 1);
    if (name_length != 0) add(TextSb(VCARD_PB_SB_NAME, entry->name, name_length, VCARD_PB_NAME_BYTES, position++));

    // An item of an unknown kind is not sent but still counts as one of the five taken.
    for (std::uint32_t taken = 0; entry->texts && taken < VCARD_ITEMS_MAX; ++taken) {
        const PbTextItem* item = entry->texts;
        if (const std::uint8_t id = TextSbOfKind(item->kind))
            add(TextSb(id, item->text, item->text ? BoundedLength(item->text, item->length) : 0,
                       VCARD_PB_TEXT_BYTES, position++));
        // Popped after its text has been copied into the sub-block, as the item belongs to the
        // list.
        pb_entry_text_pop(&entry->texts);
    }

    for (std::uint32_t taken = 0; entry->numbers && taken < VCARD_ITEMS_MAX; ++taken) {
        PbNumberItem* item = entry->numbers;
        kmf_sb_node* sb = kmf_sb_new(VCARD_PB_SB_NUMBER);
        if (sb) {
            std::uint8_t* b = kmf_sb_bytes(sb);
            // The byte length is the number's as stored; its text may be
            // shorter (the rest of the length then stays zero).
            const std::uint32_t bytes = std::min<std::uint32_t>(2u * item->length + 2, VCARD_PB_NUMBER_BYTES);
            // At most 48 characters, half of VCARD_PB_NUMBER_BYTES. The local copy below holds
            // VCARD_NUMBER_MAX and a terminator, so the two constants must be changed together.
            const std::uint32_t chars =
                item->number ? BoundedLength(item->number, std::min<std::uint32_t>(item->length, bytes / 2)) : 0;
            ucs2_char number[VCARD_NUMBER_MAX + 1] = {};
            if (item->number) std::memcpy(number, item->number, chars * sizeof(ucs2_char));
            // Cleans the copy, not the item. "+49 30 12345" has 12 characters and so 26 bytes in
            // byte 9; ten characters remain after cleaning, and byte 9 stays 26.
            vcard_number_clean(number);
            // What cleaning freed within the length stays zero.
            std::memcpy(b + 10, number, BoundedLength(number, chars) * sizeof(ucs2_char));
            b[4] = position++;
            b[5] = item->type;
            b[9] = static_cast<std::uint8_t>(bytes);
            add(sb);
        }
        pb_entry_number_pop(&entry->numbers);
    }

    // The lists are consumed whole: what is beyond the five is dropped.
    while (entry->texts) pb_entry_text_pop(&entry->texts);
    while (entry->numbers) pb_entry_number_pop(&entry->numbers);

    // Reported only now, when both lists are empty; the entry cannot be mapped again with its
    // texts and numbers.
    if (!container) {
        SimTraceWrite("vcard pb: entry not mapped: no memory");
        return nullptr;
    }
    std::uint8_t* c = kmf_sb_bytes(container);
    c[4] = selector1;
    c[5] = selector2;
    pb_put16(c + 6, location);
    pb_put32(c + 8, value);
    return container;
}

// ---- Phonebook requests ----

kmf_msg_node* vcard_pb_read_req_new(std::uint8_t selector1, std::uint8_t selector2, std::uint16_t location,
                                    std::uint32_t value, std::uint8_t mode, std::uint8_t b) {
    kmf_msg_node* node = kmf_msg_node_new(VCARD_PB_MSG_READ);
    if (!node) return nullptr;
    std::uint8_t* h = node->header;
    h[0] = VCARD_PB_TID_READ;
    h[2] = mode;
    h[3] = b;
    h[4] = 0;
    h[5] = 1;
    h[6] = selector1;
    h[7] = selector2;
    // The value comes before the location here, the reverse of the container and of the erase
    // request's sub-block.
    pb_put32(h + 8, value);
    pb_put16(h + 12, location);
    return node;
}

kmf_msg_node* vcard_pb_write_req_new(kmf_sb_node* container) {
    kmf_msg_node* node = kmf_msg_node_new(VCARD_PB_MSG_WRITE);
    if (!node) {
        // The container was taken over with the call, so it is freed even though no message came
        // about.
        kmf_sb_free(container);
        return nullptr;
    }
    node->header[0] = VCARD_PB_TID_WRITE;
    if (container) kmf_sb_append(node, container);
    return node;
}

kmf_msg_node* vcard_pb_erase_req_new(std::uint8_t selector, std::uint8_t b, std::uint16_t location,
                                     std::uint32_t value) {
    kmf_msg_node* node = kmf_msg_node_new(VCARD_PB_MSG_ERASE);
    if (!node) return nullptr;
    node->header[0] = VCARD_PB_TID_ERASE;
    kmf_sb_node* sb = kmf_sb_new(VCARD_PB_SB_LOCATION);
    if (!sb) {
        kmf_msg_node_free(node);
        return nullptr;
    }
    // Location and value sit at the same offsets as in the container, and srvvcf_pb_write_resp
    // reads them there from the same kind of sub-block.
    std::uint8_t* s = kmf_sb_bytes(sb);
    s[4] = 1;
    s[5] = selector;
    pb_put16(s + 6, location);
    pb_put32(s + 8, value);
    s[12] = b;
    kmf_sb_append(node, sb);
    return node;
}

kmf_msg_node* vcard_pb_field_info_req_new(std::uint8_t memory) {
    kmf_msg_node* node = kmf_msg_node_new(VCARD_PB_MSG_FIELD_INFO);
    if (!node) return nullptr;
    node->header[0] = VCARD_PB_TID_FIELD_INFO;
    node->header[2] = memory;
    return node;
}

kmf_msg_node* vcard_pb_mem_status_req_new(std::uint8_t memory) {
    kmf_msg_node* node = kmf_msg_node_new(VCARD_PB_MSG_MEM_STATUS);
    if (!node) return nullptr;
    node->header[0] = VCARD_PB_TID_MEM_STATUS;
    node->header[2] = memory;
    // The phonebook server takes the memory of a status request from byte 3.
    node->header[3] = memory;
    return node;
}

void srvvcf_pb_read_req(void* sender, std::uint8_t selector1, std::uint8_t selector2, std::uint16_t location,
                        std::uint32_t value, std::uint8_t mode, std::uint8_t b) {
    mon_trace_point(kTrace | 0x0201);
    Send(sender, vcard_pb_read_req_new(selector1, selector2, location, value, mode, b), VCARD_PB_TID_READ,
         "read request");
}

// The container is gone after this call, sent or not, so the caller must not free or reuse it.
void srvvcf_pb_write_req(void* sender, kmf_sb_node* container) {
    mon_trace_point(kTrace | 0x0202);
    Send(sender, vcard_pb_write_req_new(container), VCARD_PB_TID_WRITE, "write request");
}

void srvvcf_pb_erase_req(void* sender, std::uint8_t selector, std::uint8_t b, std::uint16_t location,
                         std::uint32_t value) {
    mon_trace_point(kTrace | 0x0203);
    Send(sender, vcard_pb_erase_req_new(selector, b, location, value), VCARD_PB_TID_ERASE, "erase request");
}

void srvvcf_pb_field_info_req(void* sender, std::uint8_t memory) {
    mon_trace_point(kTrace | 0x0204);
    Send(sender, vcard_pb_field_info_req_new(memory), VCARD_PB_TID_FIELD_INFO, "field information request");
}

void srvvcf_pb_mem_status_req(void* sender, std::uint8_t memory) {
    mon_trace_point(kTrace | 0x0205);
    Send(sender, vcard_pb_mem_status_req_new(memory), VCARD_PB_TID_MEM_STATUS, "memory status request");
}

// ---- Phonebook replies ----

int srvvcf_pb_read_resp(const std::uint8_t* message, PbEntry* entry, std::uint32_t* value) {
    mon_trace_point(kTrace | 0x0301);
    kmf_msg_node* node = ParseReply(message, VCARD_PB_MSG_READ + 1, "read reply");
    if (!node) return VCARD_PB_FAILED;
    int result = VCARD_PB_OK;
    // A container takes precedence over an error. A reply with neither gives VCARD_PB_OK and
    // leaves entry and *value as they were, so the result alone does not show that an entry was
    // filled.
    if (kmf_sb_node* container = kmf_sb_find(node, VCARD_PB_SB_CONTAINER, nullptr)) {
        if (entry) vcard_to_pb_entry(entry, container);
        if (value) *value = pb_get32(kmf_sb_bytes(container) + 8);
    } else {
        bool has_error = false;
        const std::uint8_t cause = ErrorCause(node, &has_error);
        // Not the set of WriteClass: cause 52 counts as not found here, while 64 and 47 are plain
        // failures.
        if (has_error)
            result = cause == 48 || cause == 51 || cause == 52 || cause == 59 ? VCARD_PB_NOT_FOUND : VCARD_PB_FAILED;
    }
    kmf_msg_node_free(node);
    return result;
}

int srvvcf_pb_write_resp(const std::uint8_t* message, std::uint32_t* value, std::uint16_t* location) {
    mon_trace_point(kTrace | 0x0302);
    kmf_msg_node* node = ParseReply(message, VCARD_PB_MSG_WRITE + 1, "write reply");
    if (!node) return VCARD_PB_FAILED;
    int result = VCARD_PB_OK;
    if (node->first) {
        bool has_error = false;
        const std::uint8_t cause = ErrorCause(node, &has_error);
        if (has_error) result = WriteClass(cause);
        // Looked up even beside an error. Without this sub-block *value and *location keep what
        // the caller put there, so preset them.
        if (kmf_sb_node* at = kmf_sb_find(node, VCARD_PB_SB_LOCATION, nullptr)) {
            const std::uint8_t* b = kmf_sb_bytes(at);
            if (value) *value = pb_get32(b + 8);
            if (location) *location = pb_get16(b + 6);
        }
    }
    kmf_msg_node_free(node);
    return result;
}

int srvvcf_pb_erase_resp(const std::uint8_t* message) {
    mon_trace_point(kTrace | 0x0303);
    kmf_msg_node* node = ParseReply(message, VCARD_PB_MSG_ERASE + 1, "erase reply");
    if (!node) return VCARD_PB_FAILED;
    int result = VCARD_PB_OK;
    if (node->first) {
        bool has_error = false;
        const std::uint8_t cause = ErrorCause(node, &has_error);
        // Stricter than the write reply: for an erase, any sub-block means it did not succeed,
        // even one that is not an error.
        result = has_error ? WriteClass(cause) : VCARD_PB_FAILED;
    }
    kmf_msg_node_free(node);
    return result;
}

int srvvcf_pb_field_info_resp(const std::uint8_t* message) {
    mon_trace_point(kTrace | 0x0304);
    kmf_msg_node* node = ParseReply(message, VCARD_PB_MSG_FIELD_INFO + 1, "field information reply");
    if (!node) return VCARD_PB_FAILED;
    const int result = kmf_sb_find(node, VCARD_PB_SB_ERROR, nullptr) ? VCARD_PB_FAILED : VCARD_PB_OK;
    kmf_msg_node_free(node);
    return result;
}

std::uint16_t srvvcf_pb_used_get(const std::uint8_t* message) {
    mon_trace_point(kTrace | 0x0305);
    kmf_msg_node* node = ParseReply(message, VCARD_PB_MSG_MEM_STATUS + 1, "memory status reply");
    // The same 0xFFFF stands for a refused reply and for one without the status sub-block; the log
    // tells them apart.
    if (!node) return 0xFFFF;
    kmf_sb_node* status = kmf_sb_find(node, VCARD_PB_SB_MEM_STATUS, nullptr);
    // Bytes 4-5 hold the memory's capacity, bytes 6-7 the locations in use.
    const std::uint16_t used = status ? pb_get16(kmf_sb_bytes(status) + 6) : 0xFFFF;
    kmf_msg_node_free(node);
    return used;
}

// Takes the same message as srvvcf_pb_read_resp but parses it afresh and fills no entry, so both
// may be called on one reply in either order.
std::uint16_t srvvcf_pb_count_get(const std::uint8_t* message) {
    mon_trace_point(kTrace | 0x0306);
    kmf_msg_node* node = ParseReply(message, VCARD_PB_MSG_READ + 1, "read reply");
    if (!node) return 0xFFFF;
    kmf_sb_node* container = kmf_sb_find(node, VCARD_PB_SB_CONTAINER, nullptr);
    const std::uint16_t location = container ? pb_get16(kmf_sb_bytes(container) + 6) : 0xFFFF;
    kmf_msg_node_free(node);
    return location;
}

// ---- Messages to the applications ----

std::uint8_t* vcard_pb_msg04_pack(kmf_sb_node* container, std::uint8_t value) {
    PbEntryData record{};
    record.tid = VCARD_IND_TID;
    record.byte2 = 0;
    record.byte3 = value;
    record.extra[0] = 1;
    // Lent to the record for the packing only; the container is neither copied into it nor
    // released here.
    record.sequence = container;
    return pb_entry_data_pack(PB_ENTRY_DATA_RECEIVED, &record);
}

void srvvcf_msg02_reply(void* sender, void* requester, std::uint8_t transaction, std::uint8_t status) {
    mon_trace_point(kTrace | 0x0401);
    Reply(sender, requester, ShortPack(PB_ENTRY_DATA_SEND_ACCEPT, transaction, status), "reply 0x02");
}

void srvvcf_msg03_reply(void* sender, void* requester, std::uint8_t value) {
    mon_trace_point(kTrace | 0x0402);
    // This message carries a fixed transaction id, so the requester cannot match it to a
    // transaction of its own choosing as it can with 0x02 and 0x09.
    Reply(sender, requester, ShortPack(PB_ENTRY_DATA_SEND_RESULT, PB_ENTRY_DATA_RESULT_TID, value), "reply 0x03");
}

void srvvcf_msg07_reply(void* sender, void* requester, PbEntryData* record) {
    mon_trace_point(kTrace | 0x0403);
    if (!record) {
        SimTraceWrite("vcard pb: reply 0x07 dropped: no record");
        return;
    }
    Reply(sender, requester, pb_entry_data_pack(PB_ENTRY_DATA_PARSED, record), "reply 0x07");
}

void srvvcf_msg09_reply(void* sender, void* requester, std::uint8_t transaction) {
    mon_trace_point(kTrace | 0x0404);
    Reply(sender, requester, ShortPack(PB_ENTRY_DATA_CANCELLED, transaction, 0), "reply 0x09");
}

void srvvcf_msg04_ind(void* sender, kmf_sb_node* container, std::uint8_t value) {
    mon_trace_point(kTrace | 0x0405);
    std::uint8_t* msg = vcard_pb_msg04_pack(container, value);
    // Freed after packing, because the record points to it, and before the result is tested, so
    // that it is released on both paths.
    kmf_sb_free(container);
    if (!msg) {
        SimTraceWrite("vcard pb: indication 0x04 not sent: no memory");
        return;
    }
    CM_ComMgr_SendIndWithResource(sender, VCARD_VERSIT_RESOURCE, msg);
}

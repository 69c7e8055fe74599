/*
 * Turns contact cards into phonebook messages and back. A card owns a heap copy of each text, and
 * every path that replaces or drops a field frees the old copy first. Outgoing requests are built
 * as a tree of sub-blocks, flattened into one payload, and the tree is freed at once. Incoming
 * sequences are copied field by field into a card, so the card does not depend on the message
 * afterwards. Both directions take the text's position from one shared function, which keeps
 * writer and reader in step.
 */
#include "pb_entry.h"

#include <algorithm>
#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"

namespace {


// Copied bytewise because p may be unaligned; the value stays in the processor's own byte order.
void Put16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, sizeof v); }
std::uint16_t Get16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}


// Takes over msg: the tree is freed whether or not the build succeeds, so callers must not touch
// it afterwards. Null means the build failed.
std::uint8_t* Build(kmf_msg_node* msg) {
    std::uint8_t* payload = nullptr;
    if (!kmf_msg_build(msg, &payload)) payload = nullptr;
    kmf_msg_node_free(msg);
    return payload;
}

// Resetting the field after the release makes a second call harmless.
void FieldFree(PbCardField& f) {
    if (f.text) os_block_dealloc(f.text);
    f = PbCardField{nullptr, 0, 0};
}

}  // namespace

// A number's text starts four bytes later than the others. The byte just before the text holds its
// size, so that is byte 9 for a number and byte 5 otherwise.
std::uint32_t PbCard_TextAt(std::uint8_t type) { return type == PB_FT_NUMBER ? 10 : 6; }

kmf_sb_node* PbCard_TextSb(std::uint8_t type, std::uint8_t id, const ucs2_char* text, std::uint32_t length,
                     std::uint8_t numberType) {
    kmf_sb_node* sb = kmf_sb_new(type);
    if (!sb) return nullptr;
    std::uint8_t* b = kmf_sb_bytes(sb);
    const std::uint32_t at = PbCard_TextAt(type);
    // One character is kept back for the terminator, and the cap of 126 keeps the size byte in
    // range: 2 * 126 + 2 = 254, while 127 characters would give 256 and wrap to 0. Longer text is
    // cut without notice.
    const std::uint32_t room = std::min<std::uint32_t>((kmf_sb_table_size(type) - at) / 2 - 1, 126);
    const std::uint32_t n = std::min(length, room);
    b[4] = id;
    // Only a number has its type in byte 5; in the other kinds that byte is the text size written
    // below.
    if (type == PB_FT_NUMBER) b[5] = numberType;
    if (n) std::memcpy(b + at, text, n * sizeof(ucs2_char));
    b[at - 1] = static_cast<std::uint8_t>(2 * n + 2);
    return sb;
}

// ---- Phonebook entry packing ----

std::uint8_t* PbCard_PackRaw(std::uint8_t id, const std::uint8_t* data, std::uint32_t length) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(sizeof(PbCardRawHeader) + length));
    if (!m) return nullptr;
    PbCardRawHeader h{0, id, {0, 0}, length};
    std::memcpy(m, &h, sizeof h);
    if (length) std::memcpy(m + sizeof h, data, length);
    return m;
}

// On success data points into the payload, so it is valid only as long as the payload is. On false
// the outputs are left untouched.
bool PbCard_UnpackRaw(const std::uint8_t* payload, std::uint8_t* id, const std::uint8_t** data,
                       std::uint32_t* length) {
    if (!payload) return false;
    const std::uint32_t available = kmf_payload_available(payload);
    if (available < sizeof(PbCardRawHeader)) return false;
    PbCardRawHeader h;
    std::memcpy(&h, payload, sizeof h);
    // Subtracting on this side, after the size check above, means a huge length cannot wrap the
    // sum and pass.
    if (h.length > available - sizeof h) return false;
    *id = h.id;
    *data = payload + sizeof h;
    *length = h.length;
    return true;
}

// The card must start zeroed, since setting or clearing a field frees whatever non-null text
// pointer it finds.
PbCard* PbCard_New() {
    auto* e = static_cast<PbCard*>(os_block_alloc(sizeof(PbCard)));
    if (e) std::memset(e, 0, sizeof *e);
    return e;
}

void PbCard_Clear(PbCard* entry) {
    if (!entry) return;
    FieldFree(entry->name);
    for (auto& f : entry->numbers) FieldFree(f);
    for (auto& f : entry->texts) FieldFree(f);
    std::memset(entry, 0, sizeof *entry);
}

void PbCard_Free(PbCard* entry) {
    if (!entry) return;
    PbCard_Clear(entry);
    os_block_dealloc(entry);
}

// The old text is released before the new one is copied, so text must not be the field's own. A
// null text leaves an empty field with its type set and counts as success; false means no memory,
// with the field empty.
bool PbCard_FieldSet(PbCardField* field, const ucs2_char* text, std::uint8_t type) {
    FieldFree(*field);
    field->type = type;
    if (!text) return true;
    const std::uint32_t n = ucs2_strlen(text);
    auto* copy = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!copy) return false;
    std::memcpy(copy, text, (n + 1) * sizeof(ucs2_char));
    field->text = copy;
    // The copy is always whole; only the stored length stops at 0xFFFF.
    field->length = static_cast<std::uint16_t>(std::min<std::uint32_t>(n, 0xFFFF));
    return true;
}

namespace {

// A copy of the text of a field sub-block, read up to its terminator within
// the sub-block's bytes.
bool TextFieldSet(PbCardField* field, const kmf_sb_node* sb, std::uint8_t type) {
    FieldFree(*field);
    field->type = type;
    const std::uint8_t* b = kmf_sb_bytes(sb);
    const std::uint32_t at = PbCard_TextAt(kmf_sb_id(sb));
    const std::uint32_t capacity = kmf_sb_table_size(kmf_sb_id(sb));
    const std::uint32_t length = kmf_sb_length_field(b);
    // A length field of 0 means the whole table size counts, and a larger one is cut to it.
    const std::uint32_t bytes = length ? std::min(length, capacity) : capacity;
    // Both bytes of a character must lie inside the limit: with text at 6 and 12 bytes, at most
    // three characters are read, and a missing terminator ends there too.
    std::uint32_t n = 0;
    while (at + 2 * n + 1 < bytes && (b[at + 2 * n] | b[at + 2 * n + 1]) != 0) ++n;
    auto* copy = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!copy) return false;
    if (n) std::memcpy(copy, b + at, n * sizeof(ucs2_char));
    copy[n] = 0;
    field->text = copy;
    field->length = static_cast<std::uint16_t>(std::min<std::uint32_t>(n, 0xFFFF));
    return true;
}

}  // namespace

std::uint8_t PbCard_TextType(std::uint8_t fieldType) {
    switch (fieldType) {
    case PB_FT_EMAIL: return 2;
    case PB_FT_POSTAL_ADDRESS: return 3;
    case PB_FT_NOTE: return 4;
    default: return 5;
    }
}

// A missing sequence, or a block of another kind, yields an empty card and true; false means only
// that a copy failed, and the card is then emptied. The first name wins, and numbers or texts
// beyond the arrays are skipped.
bool PbCard_FromSequence(PbCard* entry, const kmf_sb_node* sequence) {
    PbCard_Clear(entry);
    if (!sequence || kmf_sb_id(sequence) != KMF_SB_SEQUENCE) return true;
    bool ok = true;
    bool named = false;
    for (const kmf_sb_node* e = kmf_sb_seq_first(sequence); e && ok; e = e->next) {
        const std::uint8_t id = kmf_sb_id(e);
        if (id == PB_FT_NAME && !named) {
            ok = TextFieldSet(&entry->name, e, 0);
            named = true;
        } else if (id == PB_FT_NUMBER && entry->numberCount < PB_ENTRY_NUMBERS_MAX) {
            ok = TextFieldSet(&entry->numbers[entry->numberCount++], e, kmf_sb_bytes(e)[5]);
        } else if ((id == PB_FT_EMAIL || id == PB_FT_POSTAL_ADDRESS || id == PB_FT_NOTE || id == PB_FT_URL) &&
                   entry->textCount < PB_ENTRY_TEXTS_MAX) {
            ok = TextFieldSet(&entry->texts[entry->textCount++], e, PbCard_TextType(id));
        }
    }
    if (!ok) PbCard_Clear(entry);
    return ok;
}

// The inverse of PbCard_TextType for 2 to 5; any other value is sent as a URL.
std::uint8_t PbCard_TextFieldType(std::uint8_t type) {
    switch (type) {
    case 2: return PB_FT_EMAIL;
    case 3: return PB_FT_POSTAL_ADDRESS;
    case 4: return PB_FT_NOTE;
    default: return PB_FT_URL;
    }
}

std::uint8_t* PbCard_WriteReqPack(std::uint8_t tid, const PbCard* entry, std::uint16_t location) {
    if (!entry) return nullptr;
    kmf_msg_node* msg = kmf_msg_node_new(PB_WRITE_REQ);
    kmf_sb_node* seq = msg ? kmf_sb_seq_new() : nullptr;
    if (!seq) {
        kmf_msg_node_free(msg);
        return nullptr;
    }
    msg->header[0] = tid;
    kmf_sb_bytes(seq)[5] = PB_MEM_DEFAULT;
    Put16(kmf_sb_bytes(seq) + 6, location);
    bool ok = true;
    // Ids run from 1 over the fields that have text. With a name, a number without text and an
    // email, the name gets 1 and the email 2.
    std::uint8_t id = 1;
    const auto add = [&](std::uint8_t type, const PbCardField& f, std::uint8_t numberType) {
        if (!ok || !f.text) return;
        kmf_sb_node* sb = PbCard_TextSb(type, id++, f.text, f.length, numberType);
        if (sb)
            kmf_sb_seq_append(seq, sb);
        else
            ok = false;
    };
    add(PB_FT_NAME, entry->name, 0);
    for (int i = 0; i < std::min<int>(entry->numberCount, PB_ENTRY_NUMBERS_MAX); ++i)
        add(PB_FT_NUMBER, entry->numbers[i], entry->numbers[i].type);
    for (int i = 0; i < std::min<int>(entry->textCount, PB_ENTRY_TEXTS_MAX); ++i)
        add(PbCard_TextFieldType(entry->texts[i].type), entry->texts[i], 0);
    // Attached even after a failed field, so that freeing the message releases the sequence with
    // it.
    kmf_sb_append(msg, seq);
    if (!ok) {
        kmf_msg_node_free(msg);
        return nullptr;
    }
    return Build(msg);
}

std::uint8_t* PbCard_FindReqPack(std::uint8_t tid, const ucs2_char* name) {
    kmf_msg_node* msg = kmf_msg_node_new(PB_READ_REQ);
    if (!msg) return nullptr;
    msg->header[0] = tid;
    msg->header[2] = 5;  // walk by name
    msg->header[3] = 1;
    msg->header[4] = 1;
    msg->header[5] = 2;
    msg->header[7] = PB_MEM_DEFAULT;
    Put16(msg->header + 12, 0xFFFF);
    // A null name is sent as an empty one, with a size byte of 2 for the terminator alone.
    const std::uint32_t n = name ? ucs2_strlen(name) : 0;
    kmf_sb_node* sb = PbCard_TextSb(PB_FT_NAME, 0, name, n, 0);
    if (!sb) {
        kmf_msg_node_free(msg);
        return nullptr;
    }
    kmf_sb_append(msg, sb);
    return Build(msg);
}

bool PbAnswer_Has(const std::uint8_t* payload, std::uint8_t id) {
    kmf_msg_node* tree = nullptr;
    // The result is reduced to a bool before the tree it was found in is freed.
    const bool has = payload && kmf_msg_parse(payload, &tree) && kmf_sb_find(tree, id, nullptr);
    kmf_msg_node_free(tree);
    return has;
}

// The first matching top-level block decides; location is written only when true is returned.
bool PbAnswer_Location(const std::uint8_t* payload, std::uint16_t* location) {
    kmf_msg_node* tree = nullptr;
    bool found = false;
    if (payload && kmf_msg_parse(payload, &tree)) {
        for (kmf_sb_node* n = tree->first; n && !found; n = n->next)
            if (kmf_sb_id(n) == PB_SB_RECORD || kmf_sb_id(n) == PB_SB_RECORD_REF) {
                *location = Get16(kmf_sb_bytes(n) + 6);
                found = true;
            }
    }
    kmf_msg_node_free(tree);
    return found;
}

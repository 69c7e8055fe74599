// The family of resource 0x13: each type's descriptor (its fixed fields and
// variable parts, from its field list) drives the engine's one generic pack,
// unpack, length and clean.
#include "cldr_msg.h"

#include "cldr_msg_engine.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"

namespace {

// ---- The descriptors, one per type, from the field lists ----

#define CLDR_DESCRIPTOR(ID, NAME, m, R, FIELDS) CLDR_DESCRIPTOR_OF(m, R, FIELDS)
// Each entry of the type list yields a namespace d_<m> holding a descriptor and a parts table. The
// macros below reach both by pasting the same m, so this expansion has to come before them.
CLDR_MESSAGE_TYPES(CLDR_DESCRIPTOR)
#undef CLDR_DESCRIPTOR

}  // namespace

// ---- The operations ----

#define CLDR_OFFSET_OP(R, m, kind, name, length)                                          \
    std::uint32_t cldr_##m##_##name##_offset(const R* record) {                          \
        unsigned part = 0;                                                                \
        while (d_##m::parts[part].at != offsetof(R, name)) ++part;                        \
        return record ? cldr_engine::Offset(d_##m::descriptor, reinterpret_cast<const std::uint8_t*>(record), part) : 0; \
    }

// Generates the typed functions for one message type. Pack and unpack only bind the descriptor and
// sizeof(R) to the shared engine; the field list then adds one offset function per variable part.
// That function finds its part index by comparing offsetof(R, name) with the parts table. The
// search has no upper bound: it ends because the name and the table come from the same list. A
// null record gives offset 0.
#define CLDR_OPS(ID, NAME, m, R, FIELDS)                                                           \
    std::uint8_t* cldr_kmf_##m##_pack(std::uint8_t id, const R* record) {                         \
        return cldr_engine::Pack(d_##m::descriptor, id, record);                                               \
    }                                                                                             \
    bool cldr_kmf_##m##_unpack(const std::uint8_t* payload, R* record) {                          \
        return cldr_engine::Unpack(d_##m::descriptor, payload, record, sizeof(R));                             \
    }                                                                                             \
    CLDR_COMMON_OPS(m, R)                                                                         \
    FIELDS(CLDR_NO_FIELD, CLDR_OFFSET_OP, R, m)
CLDR_MESSAGE_TYPES(CLDR_OPS)
#undef CLDR_OPS
#undef CLDR_OFFSET_OP

static_assert(d_note_write_req::descriptor.fixed == CLDR_NOTE_FIXED);
// Fails the build if an edit to a note's field list changes its fixed size without CLDR_NOTE_FIXED
// changing too.
static_assert(d_note_read_resp::descriptor.fixed == CLDR_NOTE_FIXED);

// ---- Generic access ----

namespace {

// Builds one row for access by id. The lambdas cast the untyped pointer back to R unchecked, so
// callers must pass a record of the very type the row describes.
#define CLDR_TYPE_ENTRY(ID, NAME, m, R, FIELDS)                                                       \
    CldrMessageType{ID,                                                                               \
                    #m,                                                                               \
                    sizeof(R),                                                                        \
                    d_##m::descriptor.fixed,                                                          \
                    d_##m::descriptor.part_count,                                                     \
                    [](std::uint8_t id, const void* r) { return cldr_kmf_##m##_pack(id, static_cast<const R*>(r)); }, \
                    [](const std::uint8_t* p, void* r) { return cldr_kmf_##m##_unpack(p, static_cast<R*>(r)); }, \
                    [](void* r) { cldr_##m##_clean(static_cast<R*>(r)); },                            \
                    [](const void* r) { return cldr_##m##_length(static_cast<const R*>(r)); }},

// Not const, because Sort reorders the rows in place.
CldrMessageType g_types[] = {CLDR_MESSAGE_TYPES(CLDR_TYPE_ENTRY)};
#undef CLDR_TYPE_ENTRY
constexpr unsigned kTypes = sizeof g_types / sizeof g_types[0];

// Insertion sort by id: 5, 3, 4 becomes 3, 5, 4 and then 3, 4, 5. The result is always true and
// exists only so that a static can be initialised from the call.
bool Sort() {
    for (unsigned i = 1; i < kTypes; ++i)
        for (unsigned j = i; j > 0 && g_types[j - 1].id > g_types[j].id; --j) {
            const CldrMessageType t = g_types[j - 1];
            g_types[j - 1] = g_types[j];
            g_types[j] = t;
        }
    return true;
}

}  // namespace

const CldrMessageType* cldr_message_types(unsigned* count) {
    // A function-local static is initialised once, even with concurrent first callers, so rows
    // stop moving before any pointer to them is handed out.
    static const bool sorted = Sort();  // in id order
    (void)sorted;
    if (count) *count = kTypes;
    return g_types;
}

// Goes through cldr_message_types so the table is sorted before a row's address is returned. The
// scan itself doesn't depend on the order; an unknown id gives nullptr.
const CldrMessageType* cldr_message_type(std::uint8_t id) {
    unsigned count = 0;
    const CldrMessageType* types = cldr_message_types(&count);
    for (unsigned i = 0; i < count; ++i)
        if (types[i].id == id) return &types[i];
    return nullptr;
}

// ---- A save request from a read note ----

namespace {

// Copies count elements, not bytes: 5 elements of a 2-byte type allocate 10 bytes. An absent or
// empty source is a success that leaves the target null; false means only that allocation failed.
template <typename T>
bool CopyPart(T*& to, const T* from, std::uint32_t count) {
    // Cleared first, so a failed copy leaves null rather than a stale pointer for the cleanup to
    // find.
    to = nullptr;
    if (!from || count == 0) return true;
    to = static_cast<T*>(os_block_alloc(count * sizeof(T)));
    if (!to) return false;
    std::memcpy(to, from, count * sizeof(T));
    return true;
}

}  // namespace

// Makes a deep copy that shares no part buffers with the read note, so either can be released
// first. The caller owns the result; nullptr means a null input or a failed allocation.
CldrNote* cldr_note_read_to_write_req(const CldrNoteRead* read) {
    if (!read) return nullptr;
    CldrNote* w = cldr_note_write_req_new();
    if (!w) return nullptr;
    w->transaction = read->transaction;
    // Set rather than copied, since the new record is a write request whatever message the source
    // carried.
    w->message = CLDR_NOTE_WRITE_REQ;
    w->category = read->category;
    w->note_id = read->note_id;
    w->reserved8 = read->reserved4;
    w->alarm_lead = read->alarm_lead;
    w->icon = read->icon;
    w->alarm_option = read->alarm_option;
    w->type = read->type;
    w->start_year = read->start_year, w->start_month = read->start_month, w->start_day = read->start_day;
    w->start_hour = read->start_hour, w->start_minute = read->start_minute;
    w->end_year = read->end_year, w->end_month = read->end_month, w->end_day = read->end_day;
    w->end_hour = read->end_hour, w->end_minute = read->end_minute;
    w->repeat = read->repeat;
    w->birth_year = read->birth_year;
    w->priority = read->priority;
    w->todo_state = read->todo_state;
    w->text1_length = read->text1_length;
    w->subject_length = read->subject_length;
    w->number_length = read->number_length;
    w->block_length = read->block_length;
    // The first failed copy skips the rest, and the whole request is then released, so no
    // half-filled note reaches the caller.
    if (!CopyPart(w->text1, read->text1, read->text1_length) ||
        !CopyPart(w->subject, read->subject, read->subject_length) ||
        !CopyPart(w->number, read->number, read->number_length) ||
        !CopyPart(w->block, read->block, read->block_length)) {
        cldr_note_write_req_free(&w);
        return nullptr;
    }
    return w;
}

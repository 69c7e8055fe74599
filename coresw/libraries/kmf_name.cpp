#include "kmf_name.h"

#include <cstring>
#include <initializer_list>

#include "kmf_params.h"
#include "os_mem.h"

namespace {

constexpr std::uint8_t kRequestId = 7;
constexpr std::uint8_t kNameBlock = 11;
constexpr std::uint8_t kTextBlock = 7;
constexpr std::uint8_t kTypeBlock = 30;
constexpr std::uint8_t kReferenceBlock = 31;
constexpr std::uint8_t kTypeKind = 5;
constexpr std::uint8_t kUndetermined = 254;

// A text field of a node: from `offset`, at most to the node's end.
struct TextField {
    const ucs2_char* units;
    std::uint32_t max_units;  // room for units in the node
};

TextField FieldOf(const kmf_sb_node* node, std::uint32_t offset) {
    const std::uint16_t capacity = kmf_sb_table_size(kmf_sb_id(node));
    return {reinterpret_cast<const ucs2_char*>(kmf_sb_bytes(node) + offset), (capacity - offset) / 2};
}

std::uint32_t FieldLength(const TextField& f) {
    std::uint32_t n = 0;
    while (n < f.max_units && f.units[n] != 0) ++n;
    return n;
}

bool FieldsEqual(const TextField& a, const TextField& b) {
    const std::uint32_t n = FieldLength(a);
    return n == FieldLength(b) && std::memcmp(a.units, b.units, n * sizeof(ucs2_char)) == 0;
}

ucs2_char* CopyField(const TextField& f) {
    const std::uint32_t n = FieldLength(f);
    auto* copy = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!copy) return nullptr;
    std::memcpy(copy, f.units, n * sizeof(ucs2_char));
    copy[n] = 0;
    return copy;
}

kmf_name_record* NewRecord() {
    auto* r = static_cast<kmf_name_record*>(os_block_alloc(sizeof(kmf_name_record)));
    if (r) *r = kmf_name_record{nullptr, nullptr, KMF_NAME_VALUE_DEFAULT, 0};
    return r;
}

kmf_sb_node* NextSequence(kmf_sb_node* after) { return kmf_sb_find_next(after, KMF_SB_SEQUENCE); }

}  // namespace

std::uint8_t* kmf_name_msg_build(const ucs2_char* name) {
    kmf_msg_node* msg = kmf_msg_node_new(kRequestId);
    if (!msg) return nullptr;
    static const std::uint8_t kHeader[15] = {0, kRequestId, 1, 3, 1, 3, 0, 0xFE, 0, 0, 0, 0, 0xFF, 0xFF, 0};
    std::memcpy(msg->header, kHeader, sizeof kHeader);
    kmf_sb_node* sb = kmf_sb_new(kNameBlock);
    std::uint8_t* payload = nullptr;
    if (sb) {
        // Room for the name and its terminator up to the node's end.
        const std::uint32_t room = (kmf_sb_table_size(kNameBlock) - 10) / 2 - 1;
        std::uint32_t n = ucs2_strlen(name);
        if (n > room) n = room;
        std::memcpy(kmf_sb_bytes(sb) + 10, name, n * sizeof(ucs2_char));
        kmf_sb_bytes(sb)[9] = static_cast<std::uint8_t>(2 * n + 2);
        kmf_sb_append(msg, sb);
        kmf_msg_build(msg, &payload);
    }
    kmf_msg_node_free(msg);
    return payload;
}

kmf_name_record* kmf_name_msg_parse(const std::uint8_t* reply, bool want_second, bool want_type) {
    kmf_msg_node* tree = nullptr;
    if (!kmf_msg_parse(reply, &tree)) {
        kmf_msg_node_free(tree);
        return nullptr;
    }
    kmf_sb_node* s1 = kmf_sb_find_first(tree->first, KMF_SB_SEQUENCE);
    kmf_sb_node* s2 = NextSequence(s1);
    kmf_sb_node* s3 = NextSequence(s2);
    kmf_name_record* record = nullptr;
    if (!s1 || s3) {
        kmf_msg_node_free(tree);
        return nullptr;
    }
    bool ok = true;
    const auto make = [&record, &ok]() {
        if (!record && !(record = NewRecord())) ok = false;
        return record != nullptr;
    };

    // The name.
    kmf_sb_node* t1 = kmf_sb_seq_find(s1, kTextBlock);
    if (!s2) {
        if (t1 && make()) record->name = CopyField(FieldOf(t1, 6));
    } else {
        kmf_sb_node* t2 = kmf_sb_seq_find(s2, kTextBlock);
        // Different names give no name; the type value is still taken.
        if (t1 && t2 && FieldsEqual(FieldOf(t1, 6), FieldOf(t2, 6)) && make())
            record->name = CopyField(FieldOf(t1, 6));
    }

    // The second text and the value shared by the referenced items.
    if (want_second && ok) {
        bool have_value = false;
        std::uint8_t value = 0;
        bool text_open = true;  // no disagreement so far
        const kmf_sb_node* text = nullptr;
        for (kmf_sb_node* s : {s1, s2}) {
            if (!s) continue;
            for (kmf_sb_node* ref = kmf_sb_seq_find(s, kReferenceBlock); ref; ref = kmf_sb_find_next(ref, kReferenceBlock)) {
                const std::uint8_t key = kmf_sb_bytes(ref)[5];
                kmf_sb_node* item = kmf_sb_seq_find(s, kNameBlock);
                while (item && kmf_sb_bytes(item)[4] != key) item = kmf_sb_find_next(item, kNameBlock);
                if (!item) continue;
                const std::uint8_t v = kmf_sb_bytes(item)[5];
                if (!have_value) {
                    have_value = true;
                    value = v;
                } else if (value != v) {
                    value = kUndetermined;
                }
                if (text_open) {
                    if (!text) {
                        text = item;
                    } else if (!FieldsEqual(FieldOf(text, 10), FieldOf(item, 10))) {
                        text = nullptr;
                        text_open = false;
                    }
                }
            }
        }
        const bool value_found = have_value && value < kUndetermined;
        if ((value_found || text) && make()) {
            if (value_found && value >= 1) record->value = value;
            if (text) record->second = CopyField(FieldOf(text, 10));
        }
    }

    // The type value.
    if (want_type && ok) {
        kmf_sb_node* e1 = kmf_sb_seq_find(s1, kTypeBlock);
        kmf_sb_node* e2 = s2 ? kmf_sb_seq_find(s2, kTypeBlock) : nullptr;
        if ((e1 || e2) && make()) {
            if (e1 && (!s2 || kmf_sb_bytes(s1)[5] == kTypeKind))
                record->type = kmf_sb_bytes(e1)[5];
            else if (e2 && kmf_sb_bytes(s2)[5] == kTypeKind)
                record->type = kmf_sb_bytes(e2)[5];
        }
    }

    kmf_msg_node_free(tree);
    return record;
}

void kmf_name_record_free(kmf_name_record* record) {
    if (!record) return;
    os_block_dealloc(record->name);
    os_block_dealloc(record->second);
    os_block_dealloc(record);
}

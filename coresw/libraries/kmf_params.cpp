#include "kmf_params.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "host/byte_reader.h"
#include "kmf_msg.h"
#include "os_mem.h"

namespace {

std::uint16_t Pad4(std::uint32_t n) { return static_cast<std::uint16_t>(std::min<std::uint32_t>((n + 3) & ~3u, 0xFFFC)); }

bool In(std::uint8_t id, std::initializer_list<int> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Place of the sub-block count in a message header (0: none).
std::uint8_t CountPlace(std::uint8_t msg_id) {
    if (In(msg_id, {1, 2, 5, 6, 8, 10, 11, 12, 14, 15, 16, 18, 19, 20, 22, 24, 26, 27, 29, 31, 32, 34, 35, 36, 38,
                    39, 40, 42, 43}))
        return 3;
    if (In(msg_id, {3, 21, 23})) return 7;
    if (In(msg_id, {4, 13, 30})) return 11;
    if (In(msg_id, {7, 9, 28})) return 15;
    return 0;
}

// Most bytes of a sub-block copied into its node when reading.
std::uint16_t LargestCopy(std::uint8_t sb_id) {
    if (In(sb_id, {7, 11, 23})) return 106;
    if (In(sb_id, {8, 9, 10, 44})) return 126;
    if (sb_id == 18) return 14;
    if (sb_id == 27) return 11;
    if (sb_id == 42) return 70;
    if (sb_id == 43) return 755;
    if (In(sb_id, {45, 46})) return 10;
    return kmf_sb_table_size(sb_id);
}

// Sub-block length fields are in host order, which is little-endian here.
static_assert(std::endian::native == std::endian::little);

// The bytes from p to end (none when p lies beyond end).
host::ByteReader Rest(const std::uint8_t* p, const std::uint8_t* end) {
    return host::ByteReader(p, p <= end ? static_cast<std::size_t>(end - p) : 0);
}

void Set16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, sizeof v); }

// Bytes of a UCS-2 text with its terminator, looking at no more than `room`
// bytes (a text without terminator counts what is there).
std::uint32_t Ucs2TextBytes(const std::uint8_t* p, std::uint32_t room) {
    std::uint32_t n = 0;
    while (n + 1 < room && (p[n] | p[n + 1]) != 0) n += 2;
    return n + 2;
}

std::uint32_t Text8Bytes(const std::uint8_t* p, std::uint32_t room) {
    std::uint32_t n = 0;
    while (n < room && p[n] != 0) ++n;
    return n + 1;
}

std::uint32_t CountOf(kmf_sb_node* chain) {
    std::uint32_t n = 0;
    for (; chain; chain = chain->next) ++n;
    return n;
}

kmf_sb_node* LastOf(kmf_sb_node* chain) {
    while (chain && chain->next) chain = chain->next;
    return chain;
}

}  // namespace

std::uint8_t kmf_msg_header_size(std::uint8_t msg_id) {
    if (msg_id == 0 || msg_id > KMF_MSG_ID_MAX) return 0;
    if (In(msg_id, {3, 21, 23})) return 8;
    if (In(msg_id, {4, 13, 30, 49, 50, 53, 65})) return 12;
    if (In(msg_id, {7, 9, 28})) return 16;
    if (msg_id == 48) return 24;
    return 4;
}

std::uint16_t kmf_sb_table_size(std::uint8_t sb_id) {
    if (In(sb_id, {3, 5, 6, 12, 13, 15, 17, 20, 21, 24, 25, 28, 30, 31, 32, 33, 35, 36, 37, 39, 40, 41, 47, 48}))
        return 8;
    if (In(sb_id, {2, 16, 27, 29, 34, 45, 46, 49, 50})) return 12;
    if (In(sb_id, {1, 4, 18, 19, 26, 51, 55})) return 16;
    if (sb_id == 38) return 68;
    if (sb_id == 42) return 72;
    if (In(sb_id, {7, 11, 23})) return 108;
    if (In(sb_id, {8, 9, 10, 44})) return 128;
    if (sb_id == 43) return 756;
    return 0;
}

std::uint16_t kmf_sb_length_field(const std::uint8_t* bytes) { return host::ByteReader(bytes, 4).le16(2); }

kmf_sb_node* kmf_sb_seq_first(const kmf_sb_node* seq) {
    kmf_sb_node* first;
    std::memcpy(&first, kmf_sb_bytes(seq) + KMF_SEQ_SIZE, sizeof first);
    return first;
}

void kmf_sb_seq_set_first(kmf_sb_node* seq, kmf_sb_node* first) {
    std::memcpy(kmf_sb_bytes(seq) + KMF_SEQ_SIZE, &first, sizeof first);
}

// ---- Nodes ----

kmf_msg_node* kmf_msg_node_new(std::uint8_t msg_id) {
    if (kmf_msg_header_size(msg_id) == 0) return nullptr;
    auto* msg = static_cast<kmf_msg_node*>(os_block_alloc(sizeof(kmf_msg_node)));
    if (!msg) return nullptr;
    std::memset(msg, 0, sizeof *msg);
    msg->header[1] = msg_id;
    return msg;
}

void kmf_msg_node_free(kmf_msg_node* msg) {
    if (!msg) return;
    for (kmf_sb_node* n = msg->first; n;) {
        kmf_sb_node* next = n->next;
        kmf_sb_free(n);
        n = next;
    }
    os_block_dealloc(msg);
}

std::uint8_t kmf_msg_sb_count_get(const kmf_msg_node* msg) {
    const std::uint8_t place = CountPlace(msg->header[1]);
    return place ? msg->header[place] : 0;
}

void kmf_msg_sb_count_set(kmf_msg_node* msg, std::uint8_t count) {
    const std::uint8_t place = CountPlace(msg->header[1]);
    if (place) msg->header[place] = count;
}

kmf_sb_node* kmf_sb_new(std::uint8_t sb_id) {
    const std::uint16_t size = kmf_sb_table_size(sb_id);
    if (size == 0) return nullptr;
    const std::size_t bytes = sizeof(kmf_sb_node) + size + (sb_id == KMF_SB_SEQUENCE ? sizeof(void*) : 0);
    auto* node = static_cast<kmf_sb_node*>(os_block_alloc(static_cast<std::uint32_t>(bytes)));
    if (!node) return nullptr;
    std::memset(node, 0, bytes);
    kmf_sb_bytes(node)[0] = sb_id;
    return node;
}

void kmf_sb_free(kmf_sb_node* node) {
    if (!node) return;
    if (kmf_sb_id(node) == KMF_SB_SEQUENCE) {
        kmf_sb_seq_free(node);
        return;
    }
    os_block_dealloc(node);
}

kmf_sb_node* kmf_sb_seq_new() { return kmf_sb_new(KMF_SB_SEQUENCE); }

void kmf_sb_seq_free(kmf_sb_node* seq) {
    if (!seq) return;
    for (kmf_sb_node* n = kmf_sb_seq_first(seq); n;) {
        kmf_sb_node* next = n->next;
        kmf_sb_free(n);
        n = next;
    }
    os_block_dealloc(seq);
}

int kmf_sb_append(kmf_msg_node* msg, kmf_sb_node* chain) {
    if (!msg || !chain) return 0;
    if (kmf_sb_node* last = LastOf(msg->first))
        last->next = chain;
    else
        msg->first = chain;
    kmf_msg_sb_count_set(msg, static_cast<std::uint8_t>(kmf_msg_sb_count_get(msg) + CountOf(chain)));
    return 1;
}

kmf_sb_node* kmf_sb_find(kmf_msg_node* msg, std::uint8_t sb_id, kmf_sb_node** prev) {
    kmf_sb_node* before = nullptr;
    for (kmf_sb_node* n = msg ? msg->first : nullptr; n; before = n, n = n->next)
        if (kmf_sb_id(n) == sb_id) {
            if (prev) *prev = before;
            return n;
        }
    if (prev) *prev = nullptr;
    return nullptr;
}

int kmf_sb_remove(kmf_msg_node* msg, std::uint8_t sb_id) {
    kmf_sb_node* prev = nullptr;
    kmf_sb_node* node = kmf_sb_find(msg, sb_id, &prev);
    if (!node) return 0;
    if (prev)
        prev->next = node->next;
    else
        msg->first = node->next;
    node->next = nullptr;
    kmf_sb_free(node);
    kmf_msg_sb_count_set(msg, static_cast<std::uint8_t>(kmf_msg_sb_count_get(msg) - 1));
    return 1;
}

kmf_sb_node* kmf_sb_find_first(kmf_sb_node* head, std::uint8_t sb_id) {
    for (; head; head = head->next)
        if (kmf_sb_id(head) == sb_id) return head;
    return nullptr;
}

kmf_sb_node* kmf_sb_find_next(kmf_sb_node* node, std::uint8_t sb_id) {
    return node ? kmf_sb_find_first(node->next, sb_id) : nullptr;
}

int kmf_sb_seq_append(kmf_sb_node* seq, kmf_sb_node* chain) {
    if (!seq || !chain || kmf_sb_id(seq) != KMF_SB_SEQUENCE) return 0;
    if (kmf_sb_node* last = LastOf(kmf_sb_seq_first(seq)))
        last->next = chain;
    else
        kmf_sb_seq_set_first(seq, chain);
    std::uint8_t* bytes = kmf_sb_bytes(seq);
    bytes[15] = static_cast<std::uint8_t>(bytes[15] + CountOf(chain));
    return 1;
}

kmf_sb_node* kmf_sb_seq_find(kmf_sb_node* seq, std::uint8_t sb_id) {
    if (!seq || kmf_sb_id(seq) != KMF_SB_SEQUENCE) return nullptr;
    return kmf_sb_find_first(kmf_sb_seq_first(seq), sb_id);
}

kmf_sb_node* kmf_sb_copy(const kmf_sb_node* node) {
    if (!node) return nullptr;
    const std::uint8_t id = kmf_sb_id(node);
    kmf_sb_node* copy = kmf_sb_new(id);
    if (!copy) return nullptr;
    std::memcpy(kmf_sb_bytes(copy), kmf_sb_bytes(node), kmf_sb_table_size(id));
    if (id == KMF_SB_SEQUENCE) kmf_sb_seq_set_first(copy, nullptr);
    return copy;
}

kmf_sb_node* kmf_sb_seq_copy(const kmf_sb_node* seq) {
    if (!seq || kmf_sb_id(seq) != KMF_SB_SEQUENCE) return nullptr;
    kmf_sb_node* copy = kmf_sb_copy(seq);
    if (!copy) return nullptr;
    kmf_sb_node* tail = nullptr;
    for (const kmf_sb_node* e = kmf_sb_seq_first(seq); e; e = e->next) {
        kmf_sb_node* c = kmf_sb_id(e) == KMF_SB_SEQUENCE ? kmf_sb_seq_copy(e) : kmf_sb_copy(e);
        if (!c) {
            kmf_sb_seq_free(copy);
            return nullptr;
        }
        if (tail)
            tail->next = c;
        else
            kmf_sb_seq_set_first(copy, c);
        tail = c;
    }
    return copy;
}

// ---- Sizes ----

std::uint16_t kmf_sb_size_get(kmf_sb_node* node) {
    std::uint8_t* b = kmf_sb_bytes(node);
    const std::uint8_t id = b[0];
    const std::uint16_t capacity = kmf_sb_table_size(id);
    std::uint16_t size = capacity;
    if (In(id, {7, 8, 9, 10, 18, 23, 44, 11})) {
        const std::uint32_t fixed = id == 11 ? 10 : 6;
        std::uint8_t& data = b[fixed - 1];
        if (data == 0) data = static_cast<std::uint8_t>(std::min<std::uint32_t>(
                            Ucs2TextBytes(b + fixed, capacity > fixed ? capacity - fixed : 0), 0xFE));
        size = Pad4(fixed + data);
    } else if (id == 27) {
        std::uint16_t data = host::ByteReader(b, capacity).le16(8);
        if (data == 0) {
            Set16(b + 8, 126);
            size = capacity;
        } else {
            size = Pad4(10u + data);
        }
    } else if (id == 38) {
        size = Pad4(8u + 4u * b[7]);
    } else if (id == 42 || id == 43) {
        std::uint16_t data = host::ByteReader(b, capacity).le16(4);
        if (data == 0) {
            data = static_cast<std::uint16_t>(Text8Bytes(b + 6, capacity - 6u));
            Set16(b + 4, data);
        }
        size = Pad4(6u + data);
    }
    Set16(b + 2, size);
    return size;
}

std::uint32_t kmf_sb_seq_size_get(kmf_sb_node* seq) {
    if (!seq || kmf_sb_id(seq) != KMF_SB_SEQUENCE) return 0;
    std::uint32_t size = kmf_sb_size_get(seq);
    for (kmf_sb_node* e = kmf_sb_seq_first(seq); e; e = e->next) size += kmf_sb_size_get(e);
    return size;
}

std::uint32_t kmf_msg_size_get(kmf_msg_node* msg) {
    std::uint32_t size = kmf_msg_header_size(msg->header[1]);
    for (kmf_sb_node* n = msg->first; n; n = n->next)
        size += kmf_sb_id(n) == KMF_SB_SEQUENCE ? kmf_sb_seq_size_get(n) : kmf_sb_size_get(n);
    return size;
}

// ---- Reading and writing ----

void kmf_sb_write(std::uint8_t** pos, const kmf_sb_node* node) {
    const std::uint8_t* b = kmf_sb_bytes(node);
    const std::uint16_t length = kmf_sb_length_field(b);
    const std::uint16_t have = std::min(length, kmf_sb_table_size(b[0]));
    std::memcpy(*pos, b, have);
    std::memset(*pos + have, 0, length - have);
    *pos += length;
}

bool kmf_sb_read(kmf_sb_node* node, const std::uint8_t** pos, const std::uint8_t* end) {
    const std::uint8_t* p = *pos;
    host::ByteReader in = Rest(p, end);
    const std::uint16_t length = in.le16(2);
    if (!in.ok() || length > in.size()) return false;
    const std::uint8_t id = kmf_sb_id(node);
    const std::uint16_t copy = std::min(length, LargestCopy(id));
    std::memcpy(kmf_sb_bytes(node), p, copy);
    if (id == KMF_SB_SEQUENCE) kmf_sb_seq_set_first(node, nullptr);
    *pos = p + length;
    return true;
}

void kmf_sb_seq_write(kmf_sb_node* seq, std::uint8_t** pos) {
    if (!seq || kmf_sb_id(seq) != KMF_SB_SEQUENCE) return;
    std::memcpy(*pos, kmf_sb_bytes(seq), KMF_SEQ_SIZE);
    *pos += KMF_SEQ_SIZE;
    for (kmf_sb_node* e = kmf_sb_seq_first(seq); e; e = e->next) kmf_sb_write(pos, e);
}

namespace {
// Reads the sequence at *pos with its elements; r is the rounded remaining
// length. Returns the node (already holding what was read) and whether all
// went well.
bool ReadSequence(const std::uint8_t** pos, const std::uint8_t* end, std::uint32_t* r, kmf_sb_node* seq) {
    if (*r < KMF_SEQ_SIZE) return false;
    *r -= KMF_SEQ_SIZE;
    if (!kmf_sb_read(seq, pos, end)) return false;
    std::uint8_t* bytes = kmf_sb_bytes(seq);
    const std::uint8_t k = bytes[15];
    bytes[15] = 0;
    for (std::uint8_t i = 0; i < k; ++i) {
        const std::uint8_t* p = *pos;
        host::ByteReader in = Rest(p, end);
        const std::uint16_t length = in.le16(2);
        if (!in.ok() || *r < length) return false;
        *r -= length;
        kmf_sb_node* element = kmf_sb_new(p[0]);
        if (!element) return false;
        const bool read = kmf_sb_read(element, pos, end);
        kmf_sb_seq_append(seq, element);
        if (!read) return false;
    }
    return true;
}
}  // namespace

int kmf_sb_seq_read(const std::uint8_t** pos, const std::uint8_t* end, kmf_sb_node* holder) {
    const std::uint8_t* p = *pos;
    if (!holder || p >= end || p[0] != KMF_SB_SEQUENCE) return 0;
    kmf_sb_node* seq = kmf_sb_seq_new();
    if (!seq) return 0;
    std::uint32_t r = static_cast<std::uint32_t>(end - p);
    const bool ok = ReadSequence(pos, end, &r, seq);
    seq->next = holder->next;
    holder->next = seq;
    return ok ? kmf_sb_bytes(seq)[15] : 0;
}

int kmf_msg_parse(const std::uint8_t* payload, kmf_msg_node** out) {
    *out = nullptr;
    const std::uint16_t field = zn_length(payload - KMF_HEADER_SIZE);
    if (field < 2 + KMF_MESSAGE_ID + 1) return 0;
    const std::uint32_t length = field - 2u;
    const std::uint8_t* end = payload + length;
    std::uint32_t r = (length + 3) & ~3u;
    const std::uint8_t msg_id = payload[KMF_MESSAGE_ID];
    const std::uint8_t h = kmf_msg_header_size(msg_id);
    // The header must lie inside the message.
    if (h == 0 || r < h || h > length) return 0;
    r -= h;
    kmf_msg_node* msg = kmf_msg_node_new(msg_id);
    if (!msg) return 0;
    *out = msg;
    std::memcpy(msg->header, payload, h);
    const std::uint8_t n = kmf_msg_sb_count_get(msg);
    kmf_msg_sb_count_set(msg, 0);
    const std::uint8_t* p = payload + h;
    for (std::uint8_t i = 0; i < n; ++i) {
        host::ByteReader in = Rest(p, end);
        if (!in.has(0, 4)) return 0;
        kmf_sb_node* node = kmf_sb_new(p[0]);
        if (!node) return 0;
        if (kmf_sb_id(node) == KMF_SB_SEQUENCE) {
            kmf_sb_append(msg, node);
            if (!ReadSequence(&p, end, &r, node)) return 0;
            continue;
        }
        const std::uint16_t sb_length = in.le16(2);
        if (r < sb_length) {
            kmf_sb_free(node);
            return 0;
        }
        r -= sb_length;
        const bool read = kmf_sb_read(node, &p, end);
        kmf_sb_append(msg, node);
        if (!read) return 0;
    }
    return 1;
}

int kmf_msg_build(kmf_msg_node* msg, std::uint8_t** out_payload) {
    const std::uint32_t size = kmf_msg_size_get(msg);
    std::uint8_t* payload = CM_KMFMes_Alloc(size);
    if (!payload) return 0;
    const std::uint8_t h = kmf_msg_header_size(msg->header[1]);
    std::memcpy(payload, msg->header, h);
    std::uint8_t* p = payload + h;
    for (kmf_sb_node* n = msg->first; n; n = n->next) {
        if (kmf_sb_id(n) == KMF_SB_SEQUENCE)
            kmf_sb_seq_write(n, &p);
        else
            kmf_sb_write(&p, n);
    }
    *out_payload = payload;
    return 1;
}

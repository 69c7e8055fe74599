#include "coding.h"

#include <algorithm>
#include <cstring>

#include "os_mem.h"

// ---- Two-way list ----

namespace {
bool Contains(const code_dlist* list, const code_dlist_node* node) {
    for (const code_dlist_node* n = list->first; n; n = n->next)
        if (n == node) return true;
    return false;
}

std::uint32_t KeyOf(const code_dlist_node* node, std::uint32_t offset, std::uint8_t width) {
    const auto* payload = reinterpret_cast<const std::uint8_t*>(node + 1) + offset;
    if (width <= 1) return *payload;
    if (width == 2) {
        std::uint16_t v;
        std::memcpy(&v, payload, sizeof v);
        return v;
    }
    std::uint32_t v;
    std::memcpy(&v, payload, sizeof v);
    return v;
}

code_dlist_node* FindFrom(code_dlist_node* n, std::uint32_t offset, std::uint8_t width, std::uint32_t key) {
    for (; n; n = n->next)
        if (KeyOf(n, offset, width) == key) return n;
    return nullptr;
}
}  // namespace

int code_dlist_push_front(code_dlist* list, code_dlist_node* node) {
    if (!list || !node) return 0;
    node->prev = nullptr;
    node->next = list->first;
    if (list->first)
        list->first->prev = node;
    else
        list->last = node;
    list->first = node;
    return 1;
}

int code_dlist_push_back(code_dlist* list, code_dlist_node* node) {
    if (!list || !node) return 0;
    node->next = nullptr;
    node->prev = list->last;
    if (list->last)
        list->last->next = node;
    else
        list->first = node;
    list->last = node;
    return 1;
}

int code_dlist_insert_after(code_dlist* list, code_dlist_node* anchor, code_dlist_node* node) {
    if (!list || !anchor || !node || !list->first || !Contains(list, anchor)) return 0;
    node->prev = anchor;
    node->next = anchor->next;
    if (anchor->next)
        anchor->next->prev = node;
    else
        list->last = node;
    anchor->next = node;
    return 1;
}

int code_dlist_remove(code_dlist* list, code_dlist_node* node) {
    if (!list || !node || !list->first || !Contains(list, node)) return 0;
    if (node->prev)
        node->prev->next = node->next;
    else
        list->first = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        list->last = node->prev;
    return 1;
}

int code_list_find(const code_dlist* list, std::uint32_t key_offset, std::uint8_t key_width,
                   std::uint32_t key, code_dlist_node** out) {
    if (!list || !list->first || !out) return 0;
    *out = FindFrom(list->first, key_offset, key_width, key);
    return *out ? 1 : 0;
}

int code_dlist_find_next(const code_dlist* list, std::uint32_t key_offset, std::uint8_t key_width,
                         std::uint32_t key, code_dlist_node** cursor) {
    if (!list || !list->first || !cursor) return 0;
    code_dlist_node* start = *cursor ? (*cursor)->next : list->first;
    *cursor = FindFrom(start, key_offset, key_width, key);
    return *cursor ? 1 : 0;
}

// ---- Numbers as semi-octets ----

namespace {
constexpr char kSemiOctetChars[] = "0123456789*#a";

std::uint8_t AddressDigit(char c) { return c >= '0' && c <= '9' ? static_cast<std::uint8_t>(c - '0') : 0xF; }

std::uint8_t DialDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c == '*') return 10;
    if (c == '#') return 11;
    if (c == 'a') return 12;
    return 15;
}

// Writes the type byte and the semi-octets of text (cut to 20 digits) from
// out[1]; returns the digit count.
template <typename Digit>
int PutSemiOctets(std::uint8_t* out, const char* text, Digit digit) {
    std::uint8_t type = CODE_TON_UNKNOWN;
    if (*text == '+') {
        type = CODE_TON_INTERNATIONAL;
        ++text;
    }
    out[1] = type;
    int n = 0;
    for (; text[n] != 0 && n < CODE_NUMBER_MAX_DIGITS; ++n) {
        const std::uint8_t d = digit(text[n]);
        std::uint8_t& byte = out[2 + n / 2];
        if (n % 2 == 0)
            byte = static_cast<std::uint8_t>(0xF0 | d);
        else
            byte = static_cast<std::uint8_t>((byte & 0x0F) | d << 4);
    }
    return n;
}

// Semi-octet i of the digits from `digits` (low half first).
std::uint8_t SemiOctet(const std::uint8_t* digits, int i) {
    const std::uint8_t byte = digits[i / 2];
    return i % 2 == 0 ? (byte & 0x0F) : (byte >> 4);
}
}  // namespace

int code_number_to_address(std::uint8_t* address, const char* text) {
    if (*text == 0) {
        address[0] = 0;
        address[1] = CODE_TON_UNKNOWN;
        return 2;
    }
    const int n = PutSemiOctets(address, text, AddressDigit);
    address[0] = static_cast<std::uint8_t>(n);
    return 2 + (n + 1) / 2;
}

void code_address_to_number(char* text, const std::uint8_t* address) {
    const int count = std::min<int>(address[0], CODE_NUMBER_MAX_DIGITS);
    if (count != 0 && (address[1] | 0x80) == CODE_TON_INTERNATIONAL) *text++ = '+';
    for (int i = 0; i < count; ++i) {
        const std::uint8_t d = SemiOctet(address + 2, i);
        if (d >= 13) break;
        *text++ = kSemiOctetChars[d];
    }
    *text = 0;
}

int code_number_to_bcd(std::uint8_t* bcd, const char* text) {
    if (*text == 0) {
        bcd[0] = 0;
        return 1;
    }
    const int n = PutSemiOctets(bcd, text, DialDigit);
    bcd[0] = static_cast<std::uint8_t>((n + 1) / 2 + 1);
    return 2 + (n + 1) / 2;
}

char* code_bcd_to_number(char* text, const std::uint8_t* bcd) {
    const int count = bcd[0] == 0 ? 0 : std::min(2 * (bcd[0] - 1), CODE_NUMBER_MAX_DIGITS);
    if (count > 0 && (bcd[1] | 0x80) == CODE_TON_INTERNATIONAL) *text++ = '+';
    for (int i = 0; i < count; ++i) {
        const std::uint8_t d = SemiOctet(bcd + 2, i);
        if (d >= 13) break;
        *text++ = kSemiOctetChars[d];
    }
    *text = 0;
    return text;
}

// ---- GSM 7-bit ----

int code_gsm7_pack(std::uint8_t* octets, const std::uint8_t* septets, int count) {
    if (count <= 0) return 0;
    const int n = (7 * count + 7) / 8;
    std::memset(octets, 0, static_cast<std::size_t>(n));
    for (int i = 0; i < count; ++i) {
        const int bit = 7 * i;
        const unsigned v = septets[i] & 0x7Fu;
        octets[bit / 8] = static_cast<std::uint8_t>(octets[bit / 8] | v << (bit % 8));
        if (bit % 8 > 1) octets[bit / 8 + 1] = static_cast<std::uint8_t>(octets[bit / 8 + 1] | v >> (8 - bit % 8));
    }
    return n;
}

void code_gsm7_unpack(std::uint8_t* septets, const std::uint8_t* octets, int count) {
    for (int i = 0; i < count; ++i) {
        const int bit = 7 * i;
        unsigned v = octets[bit / 8] >> (bit % 8);
        if (bit % 8 > 1) v |= static_cast<unsigned>(octets[bit / 8 + 1]) << (8 - bit % 8);
        septets[i] = static_cast<std::uint8_t>(v & 0x7F);
    }
}

// ---- Hexadecimal ----

namespace {
std::uint8_t HexValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    return 0;
}
}  // namespace

bool code_hex_to_bytes(const char* hex, std::uint8_t* bytes, std::uint32_t count) {
    if (!hex || !bytes || count == 0) return false;
    for (std::uint32_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(HexValue(hex[2 * i]) << 4 | HexValue(hex[2 * i + 1]));
    return true;
}

bool code_bytes_to_hex(const std::uint8_t* bytes, char* hex, std::uint32_t count) {
    if (!bytes || !hex || count == 0) return false;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (std::uint32_t i = 0; i < count; ++i) {
        hex[2 * i] = kDigits[bytes[i] >> 4];
        hex[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    return true;
}

// ---- Picture crop ----

bool code_picture_crop(std::uint16_t width, std::uint16_t height, const std::uint8_t* bits,
                       std::uint8_t* out_width, std::uint8_t* out_height, std::uint8_t** out_bits) {
    const int w = width;
    const int h = height;
    const int oh = std::min(h, CODE_PICTURE_MAX_HEIGHT);
    const int ow = (std::min(w, CODE_PICTURE_MAX_WIDTH) + 7) / 8 * 8;
    int c = (w - ow) / 2;
    if (c <= 0 || w < ow) c = 1;
    int r = (h - oh) / 2;
    if (r <= 0) r = 1;
    const int first_col = c - 1;
    const int first_row = r - 1;
    const std::uint32_t size = static_cast<std::uint32_t>(ow * oh + 7) / 8;
    auto* out = static_cast<std::uint8_t*>(os_block_alloc(size));
    if (!out) return false;
    std::memset(out, 0, size);
    for (int y = 0; y < oh; ++y) {
        for (int x = 0; x < ow; ++x) {
            const int col = first_col + x;
            if (col >= w) continue;
            const long bit = static_cast<long>(first_row + y) * w + col;
            if ((bits[bit / 8] >> (7 - bit % 8)) & 1) {
                const int o = y * ow + x;
                out[o / 8] = static_cast<std::uint8_t>(out[o / 8] | 0x80 >> (o % 8));
            }
        }
    }
    *out_width = static_cast<std::uint8_t>(ow);
    *out_height = static_cast<std::uint8_t>(oh);
    *out_bits = out;
    return true;
}

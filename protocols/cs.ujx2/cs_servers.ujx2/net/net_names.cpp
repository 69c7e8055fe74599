/*
 * Turns PLMNs and received name elements into texts, UCS-2 sub-blocks and name records. Table
 * texts are built in static buffers and copied when a record must keep them. Names sent by the
 * network are converted to sub-blocks first, then stored for one PLMN at a time, and from there
 * read by records or copied out for a message. Sub-blocks carry their id in byte 0 and their whole
 * size in byte 1, which the copying code relies on.
 */
#include "net_names.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "host/fatal.h"
#include "net_ppm_gsm_name.h"
#include "net_server.h"
#include "os_mem.h"
#include "rm_net.h"

namespace {

// Shared by the three text kinds: the next call overwrites the text, so a caller that keeps it
// must copy it. The initials have their own buffer and leave this one alone.
char g_text[64];
char g_initials[8];

// The names of one PLMN. Both pointers are blocks owned here, made by CopySubBlock, and either may
// be null.
struct Nitz {
    std::uint8_t plmn[3] = {0xFF, 0xFF, 0xFF};
    std::uint8_t* full = nullptr;
    std::uint8_t* short_name = nullptr;
};
Nitz g_nitz;

// Pads the MNC to its digit count: 7 becomes "07" with two digits and "007" with three. A value
// too large for the width gives an empty text.
void Mnc(char* out, std::size_t size, std::uint16_t mnc, std::uint8_t digits) {
    const unsigned limit = digits == 3 ? 1000 : 100;
    if (mnc >= limit)
        out[0] = 0;
    else
        std::snprintf(out, size, digits == 3 ? "%03u" : "%02u", mnc);
}

std::uint8_t* CopySubBlock(const std::uint8_t* sb) {
    // The minimum of 6 lets later readers use the kind in byte 2, the character count in byte 5
    // and the text from byte 6 without checking again.
    if (!sb || sb[1] < 6) return nullptr;
    auto* copy = static_cast<std::uint8_t*>(os_block_alloc(sb[1]));
    if (copy) std::memcpy(copy, sb, sb[1]);
    return copy;
}

// An operator-list byte against the network's: D is a wildcard nibble.
bool ByteMatches(std::uint8_t entry, std::uint8_t network) {
    if (entry == network || entry == 0xDD) return true;
    // One wildcard nibble leaves the other to be compared: entry 0xD2 matches 0xF2 but not 0xF3.
    if ((entry >> 4) == 0xD) return (entry & 0x0F) == (network & 0x0F);
    if ((entry & 0x0F) == 0xD) return (entry >> 4) == (network >> 4);
    return false;
}

// From the name table source: ASCII names become UCS-2.
std::uint16_t PlmnName(const std::uint8_t* plmn, gsm_ucs2* out, std::uint16_t room) {
    const char* text = network_name_text_get(plmn);
    std::uint16_t n = 0;
    // The text gets no terminator; the returned count is its length, cut at room.
    for (; text && text[n] && n < room; ++n) out[n] = static_cast<unsigned char>(text[n]);
    return n;
}

std::uint16_t TableName(const std::uint8_t* plmn, gsm_ucs2* out, std::uint16_t room) {
    std::uint8_t count = 0;
    const std::uint8_t* text = network_name_ucs2_get(plmn, &count);
    std::uint16_t n = 0;
    // The table holds two bytes per character, high byte first, and count is in characters.
    for (; text && n < count && n < room; ++n) out[n] = static_cast<gsm_ucs2>(text[2 * n] << 8 | text[2 * n + 1]);
    return n;
}

// The name string the SIM gave (service 62), kept by the server.
const gsm_ucs2* SimName() {
    std::uint16_t count = 0;
    return net_sim_name_string_get(&count);
}

const RmNetNameSource kRmNames = {PlmnName, SimName, TableName};

}  // namespace

// ---- Name texts ----

const char* network_name_text_of_kind(const std::uint8_t* plmn, std::uint8_t kind) {
    std::uint16_t mcc = 0, mnc = 0;
    const std::uint8_t digits = gsm_plmn_to_mcc_mnc(plmn, &mcc, &mnc);
    char mnc_text[8];
    Mnc(mnc_text, sizeof mnc_text, mnc, digits);
    switch (kind) {
    case 0: {
        const char* name = net_ppm_oper_name(mcc, mnc, digits);
        if (!name) return nullptr;
        std::snprintf(g_text, sizeof g_text, "%s", name);
        return g_text;
    }
    case 1: {
        const char* country = net_ppm_country_initials(mcc);
        if (!country) return nullptr;
        std::snprintf(g_text, sizeof g_text, "%s %s", country, mnc_text);
        return g_text;
    }
    case 2:
        // This kind has a text for any PLMN, so the search through the kinds ends here at the
        // latest.
        std::snprintf(g_text, sizeof g_text, "%03u %s", mcc, mnc_text);
        return g_text;
    default:
        return nullptr;
    }
}

const char* network_name_text_get(const std::uint8_t* plmn) {
    for (std::uint8_t kind = 0; kind < 3; ++kind)
        if (const char* text = network_name_text_of_kind(plmn, kind)) return text;
    return nullptr;
}

const char* network_name_country_initials(std::uint16_t mcc) {
    if (const char* country = net_ppm_country_initials(mcc)) {
        std::snprintf(g_initials, sizeof g_initials, "%s", country);
    } else {
        // The remainder keeps the number to three digits, which fit the small buffer.
        std::snprintf(g_initials, sizeof g_initials, "%03u", mcc % 1000u);
    }
    return g_initials;
}

const std::uint8_t* network_name_ucs2_get(const std::uint8_t* plmn, std::uint8_t* usc2_name_length) {
    std::uint16_t mcc = 0, mnc = 0;
    const std::uint8_t digits = gsm_plmn_to_mcc_mnc(plmn, &mcc, &mnc);
    return net_ppm_oper_name_ucs2(mcc, mnc, digits, usc2_name_length);
}

const RmNetNameSource* net_rm_name_source() { return &kRmNames; }

// ---- The SIM's operator list ----

std::uint8_t net_oper_list_record(const NET_OPER_LIST_ENTRY* list, std::size_t count, const std::uint8_t* plmn,
                                  std::uint16_t lac) {
    // Tested before the list, so the home PLMN gets record 1 even when there is no list.
    if (gsm_plmn_is_home(plmn)) return 1;
    if (!list) return 0;
    if (count > NET_OPER_LIST_MAX) count = NET_OPER_LIST_MAX;
    std::uint16_t mcc = 0, mnc = 0;
    // For these networks a third MNC digit of 0 and a filler F may stand for each other, as
    // handled below.
    const bool pcs_three = gsm_plmn_to_mcc_mnc(plmn, &mcc, &mnc) == 3 && gsm_mcc_is_pcs1900(mcc);
    for (std::size_t i = 0; i < count; ++i) {
        const NET_OPER_LIST_ENTRY& e = list[i];
        bool match = gsm_plmn_compare(e.plmn, plmn) == 1;
        // Bytes 0 and 2 hold the first two digits of MCC and MNC. Byte 1 holds the third MCC digit
        // in its low nibble and the third MNC digit, or F, in its high one, so it is compared
        // apart.
        if (!match && ByteMatches(e.plmn[0], plmn[0]) && ByteMatches(e.plmn[2], plmn[2])) {
            match = ByteMatches(e.plmn[1], plmn[1]);
            if (!match && pcs_three) {
                const std::uint8_t eh = e.plmn[1] >> 4, nh = plmn[1] >> 4;
                const bool low = (e.plmn[1] & 0x0F) == (plmn[1] & 0x0F) || (e.plmn[1] & 0x0F) == 0xD;
                // With pcs_three set, an entry 13 F0 62 matches the network 13 00 62: the low
                // nibbles agree and the high ones are F and 0.
                match = low && ((eh == 0 && nh == 0xF) || (eh == 0xF && nh == 0));
            }
        }
        if (!match) continue;
        const std::uint16_t first = static_cast<std::uint16_t>(e.lac_first[0] << 8 | e.lac_first[1]);
        const std::uint16_t last = static_cast<std::uint16_t>(e.lac_last[0] << 8 | e.lac_last[1]);
        // Both ends belong to the range, so equal ends name a single area. An entry whose PLMN
        // fits but whose range does not is passed over, and a later one may still match.
        if (lac >= first && lac <= last) return e.record;
    }
    return 0;
}

// ---- Network name elements ----

std::uint8_t* cs_net_name_to_sub_block(const std::uint8_t* network_name, std::uint16_t mcc, std::uint8_t name_kind) {
    if (!network_name) return nullptr;
    const std::uint8_t length = network_name[0];
    // The length counts the coding octet and the text, so 2 means one byte of text.
    if (length < 2 || length > 254) return nullptr;
    const std::uint8_t coding = network_name[1];
    // Scheme 0 is packed 7-bit text and scheme 1 is UCS-2. The top bit of the octet is ignored.
    const std::uint8_t scheme = (coding >> 4) & 0x07;
    if (scheme > 1) return nullptr;
    const std::uint8_t* text = network_name + 2;
    const std::size_t text_length = length - 1u;
    const bool initials = coding & 0x08;

    gsm_ucs2 chars[NET_NAME_MAX_CHARS + 8];
    std::size_t n = 0;
    // The initials and a blank come first and use up part of the character limit, so a long name
    // loses its end, not its prefix.
    if (initials) {
        for (const char* c = network_name_country_initials(mcc); *c && n < NET_NAME_MAX_CHARS; ++c)
            chars[n++] = static_cast<unsigned char>(*c);
        if (n < NET_NAME_MAX_CHARS) chars[n++] = ' ';
    }
    if (scheme == 1) {
        // Takes whole pairs: 5 bytes of text give 2 characters and the odd byte is dropped.
        for (std::size_t i = 0; 2 * i + 1 < text_length && n < NET_NAME_MAX_CHARS; ++i)
            chars[n++] = static_cast<gsm_ucs2>(text[2 * i] << 8 | text[2 * i + 1]);
    } else {
        // Seven bytes hold 8 septets. If the coding octet reports 7 spare bits, the last septet is
        // padding and 7 remain. The longest text, 253 bytes, gives 289 septets, which fit in
        // codes.
        std::uint16_t count = static_cast<std::uint16_t>(text_length * 8 / 7);
        if (count > 7 && (coding & 0x07) == 7 && count % 8 == 0) --count;
        std::uint8_t codes[300];
        gsm_unpack_7bit(codes, text, count);
        std::uint16_t decoded = count;
        // The count is passed by address, and the loop uses the value left there. If the
        // conversion yields nothing, the block is still built with the characters gathered so far,
        // perhaps none.
        if (gsm_ucs2* ucs2 = gsm_default_to_ucs2(codes, &decoded)) {
            for (std::uint16_t i = 0; i < decoded && n < NET_NAME_MAX_CHARS; ++i) chars[n++] = ucs2[i];
            os_block_dealloc(ucs2);
        }
    }
    // Header and text rounded up to a multiple of 4: 5 characters take 16 bytes, and the limit of
    // 123 takes 252, which still fits the size byte.
    const std::size_t size = (6 + 2 * n + 3) & ~std::size_t{3};
    auto* sb = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(size)));
    if (!sb) return nullptr;
    std::memset(sb, 0, size);
    sb[0] = NET_SB_NAME;
    sb[1] = static_cast<std::uint8_t>(size);
    sb[2] = name_kind;
    sb[3] = initials ? 1 : 0;
    sb[5] = static_cast<std::uint8_t>(n & 0x7F);
    for (std::size_t i = 0; i < n; ++i) {
        sb[6 + 2 * i] = static_cast<std::uint8_t>(chars[i] >> 8);
        sb[7 + 2 * i] = static_cast<std::uint8_t>(chars[i]);
    }
    return sb;
}

// ---- Operator name records ----

NET_OPER_NAME* net_oper_name_get(const std::uint8_t* plmn_code, std::uint8_t type) {
    // Builds a record that the caller releases with net_oper_name_free. Types 0, 6 and 7 own a
    // copy of their text. Types 2 and 3 point into the stored network names, so such a record must
    // not be used after net_oper_name_store_nitz has replaced them.
    HOST_ASSERT(plmn_code != NULL);
    switch (type) {
    case 0:
    case 6:
    case 7: {
        // Types 0, 6 and 7 stand for the text kinds 0, 1 and 2.
        const char* text = network_name_text_of_kind(plmn_code, type == 0 ? 0 : type == 6 ? 1 : 2);
        if (!text) return nullptr;
        const std::size_t length = std::strlen(text);
        auto* name = static_cast<NET_OPER_NAME*>(os_block_alloc(sizeof(NET_OPER_NAME)));
        auto* copy = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(length + 1)));
        if (!name || !copy) {
            os_block_dealloc(name);
            os_block_dealloc(copy);
            return nullptr;
        }
        std::memcpy(copy, text, length + 1);
        *name = NET_OPER_NAME{copy, type, static_cast<std::uint8_t>(length), 0, 0, 1};
        return name;
    }
    case 2:
    case 3: {
        // Type 3 is the network's full name, type 2 its short one.
        if (gsm_plmn_equal(plmn_code, g_nitz.plmn) != 1) return nullptr;
        const std::uint8_t kind = type == 3 ? NET_NAME_KIND_FULL : NET_NAME_KIND_SHORT;
        std::uint8_t* sb = nullptr;
        // The block's kind byte decides, not the place it was stored in.
        if (g_nitz.full && g_nitz.full[2] == kind)
            sb = g_nitz.full;
        else if (g_nitz.short_name && g_nitz.short_name[2] == kind)
            sb = g_nitz.short_name;
        if (!sb) return nullptr;
        auto* name = static_cast<NET_OPER_NAME*>(os_block_alloc(sizeof(NET_OPER_NAME)));
        if (!name) return nullptr;
        std::uint8_t chars = sb[5];
        // Limits the count to what the block can hold: a size of 16 with a count of 9 is cut to 5.
        if (6u + 2u * chars > sb[1]) chars = static_cast<std::uint8_t>((sb[1] - 6) / 2);
        *name = NET_OPER_NAME{sb + 6, type, chars, 0, 1, 0};
        return name;
    }
    case NET_HIGHEST_PRIORITY_OPER_NAME:
        // The names from the network come first, full before short, then the table name, the
        // initials with the MNC and finally the plain digits.
        for (const std::uint8_t t : {3, 2, 4, 0, 6, 7}) {
            HOST_ASSERT(t != NET_HIGHEST_PRIORITY_OPER_NAME);
            if (NET_OPER_NAME* name = net_oper_name_get(plmn_code, t)) return name;
        }
        return nullptr;
    default:
        return nullptr;
    }
}

void net_oper_name_free(NET_OPER_NAME* name) {
    if (!name) return;
    // Text borrowed from the stored names stays with its owner.
    if (name->own) os_block_dealloc(name->text);
    os_block_dealloc(name);
}

std::uint8_t* net_oper_name_sub_block(NET_OPER_NAME* operator_name, std::uint8_t* sub_block, std::uint8_t max_chars) {
    HOST_ASSERT(operator_name != NULL);
    HOST_ASSERT(sub_block != NULL);
    std::size_t n = operator_name->length;
    if (max_chars != 0 && max_chars < n) n = max_chars;
    // 124 characters make 252 bytes, the largest multiple of 4 that the size byte can hold with
    // this header.
    if (n > 124) n = 124;
    // An odd count is padded by one character to keep the size a multiple of 4: 5 characters give
    // 16 bytes. The caller's buffer must have room for this size.
    const std::size_t size = (n + n % 2) * 2 + 4;
    std::memset(sub_block, 0, size);
    sub_block[0] = NET_SB_OPER_NAME;
    sub_block[1] = static_cast<std::uint8_t>(size);
    sub_block[2] = operator_name->type;
    sub_block[3] = static_cast<std::uint8_t>(n);
    if (operator_name->ucs2) {
        std::memcpy(sub_block + 4, operator_name->text, 2 * n);
    } else {
        std::uint8_t* text = operator_name->text;
        // Both steps change the record's own text in place, so afterwards it is in the GSM
        // alphabet.
        gsm_name_clean(text, static_cast<std::uint8_t>(n));
        gsm_alphabet_convert(GSM_CONVERT_TO_GSM, text, static_cast<std::uint16_t>(n));
        std::uint16_t count = static_cast<std::uint16_t>(n);
        if (gsm_ucs2* ucs2 = gsm_default_to_ucs2(text, &count)) {
            // Brings the characters into the high-byte-first order that the UCS-2 branch copies as
            // it is.
            gsm_uint16_swap(ucs2, count);
            std::memcpy(sub_block + 4, ucs2, 2u * count);
            os_block_dealloc(ucs2);
        }
    }
    return sub_block + size;
}

void net_oper_name_store_nitz(const std::uint8_t* plmn_code, const std::uint8_t* full, const std::uint8_t* short_name) {
    HOST_ASSERT(plmn_code != NULL);
    std::memcpy(g_nitz.plmn, plmn_code, 3);
    // The old blocks are freed before the new ones are copied, so the arguments must not point at
    // them. Null arguments clear the names while the PLMN is still replaced.
    os_block_dealloc(g_nitz.full);
    os_block_dealloc(g_nitz.short_name);
    g_nitz.full = CopySubBlock(full);
    g_nitz.short_name = CopySubBlock(short_name);
}

std::uint8_t* net_oper_name_nitz_sub_blocks(const std::uint8_t* plmn, std::uint8_t* count, std::uint16_t* length) {
    *count = 0;
    *length = 0;
    // Count and length are already 0 here, so they agree with the null result on this path and
    // when the allocation fails.
    if (gsm_plmn_equal(plmn, g_nitz.plmn) != 1 || (!g_nitz.full && !g_nitz.short_name)) return nullptr;
    const std::uint16_t total = static_cast<std::uint16_t>((g_nitz.full ? g_nitz.full[1] : 0) +
                                                           (g_nitz.short_name ? g_nitz.short_name[1] : 0));
    auto* out = static_cast<std::uint8_t*>(os_block_alloc(total));
    if (!out) return nullptr;
    std::uint16_t at = 0;
    for (const std::uint8_t* sb : {g_nitz.full, g_nitz.short_name}) {
        if (!sb) continue;
        // Each block's own size byte gives the step to the next; the sum of both sizes was
        // allocated above.
        std::memcpy(out + at, sb, sb[1]);
        at = static_cast<std::uint16_t>(at + sb[1]);
        ++*count;
    }
    *length = total;
    return out;
}

void net_oper_name_reset_for_test() { net_oper_name_store_nitz(reinterpret_cast<const std::uint8_t*>("\xFF\xFF\xFF"), nullptr, nullptr); }

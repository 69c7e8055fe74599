#include "sms_mem_concat.h"

#include <cstring>

#include "os_mem.h"
#include "sms_mem_trace.h"

namespace {

SMSMemoryConcat g_table{{&SMSMemoryConcat_Class}, nullptr};

SMSMemoryConcat* Self(void* obj) { return static_cast<SMSMemoryConcat*>(obj); }

std::uint8_t SlotOf(std::uint8_t part) { return static_cast<std::uint8_t>((part - 1) % SMS_CONCAT_SLOTS); }
std::uint8_t BaseOf(std::uint8_t part) {
    return static_cast<std::uint8_t>((part - 1) / SMS_CONCAT_SLOTS * SMS_CONCAT_SLOTS);
}

// A part from a received header may name sequence 0 or one above its total;
// its slot would fall before its entry's group. Such a part is no part.
bool PartUsable(const SmsConcatPart* p) { return p->part >= 1 && p->part <= p->total; }

SmsConcatEntry* FindGroup(SMSMemoryConcat* t, const SmsConcatPart* p, std::uint8_t* out_slot) {
    const std::uint8_t slot = SlotOf(p->part), base = BaseOf(p->part);
    for (SmsConcatEntry* e = t->head; e; e = e->next) {
        if (std::memcmp(e->key, p->key, sizeof e->key) != 0) continue;
        if (e->location[slot] != 0 && e->location[slot] != p->location) continue;
        if (e->memory[slot] != 0 && e->memory[slot] != p->memory) continue;
        if (e->reference != p->reference || e->total != p->total || e->base != base) continue;
        if (out_slot) *out_slot = slot;
        return e;
    }
    return nullptr;
}

SmsConcatEntry* FindLocation(SMSMemoryConcat* t, const SmsConcatKey* k, std::uint8_t* out_slot) {
    for (SmsConcatEntry* e = t->head; e; e = e->next) {
        for (std::uint8_t s = 0; s < SMS_CONCAT_SLOTS; ++s) {
            if (e->location[s] == k->location && e->memory[s] == k->memory &&
                (k->folder == 0 || e->folder[s] == k->folder)) {
                if (out_slot) *out_slot = s;
                return e;
            }
        }
    }
    return nullptr;
}

void FreeAll(SMSMemoryConcat* t) {
    for (SmsConcatEntry* e = t->head; e;) {
        SmsConcatEntry* next = e->next;
        os_block_dealloc(e);
        e = next;
    }
    t->head = nullptr;
}

OocWord Construct(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    Self(obj)->head = nullptr;
    return ooc_ptr(obj);
}

OocWord Finalize(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    FreeAll(Self(obj));
    return 0;
}

OocWord Add(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* p = ooc_as<const SmsConcatPart>(a1);
    if (!p || !PartUsable(p)) {
        if (p) SMS_STORE_TRACE("*** sms store: part %u of %u at %u kept as a single message\n", p->part, p->total,
                               p->location);
        return 0;
    }
    std::uint8_t slot = 0;
    SmsConcatEntry* e = FindGroup(Self(obj), p, &slot);
    if (!e) {
        e = static_cast<SmsConcatEntry*>(os_block_alloc(sizeof(SmsConcatEntry)));
        if (!e) return 0;
        std::memset(e, 0, sizeof *e);
        slot = SlotOf(p->part);
        e->reference = p->reference;
        std::memcpy(e->key, p->key, sizeof e->key);
        e->base = BaseOf(p->part);
        e->total = p->total;
        e->next = Self(obj)->head;
        Self(obj)->head = e;
    }
    e->location[slot] = p->location;
    e->memory[slot] = p->memory;
    e->folder[slot] = p->folder;
    return 1;
}

OocWord Remove(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    std::uint8_t slot = 0;
    SmsConcatEntry* e = FindLocation(Self(obj), ooc_as<const SmsConcatKey>(a1), &slot);
    if (!e) return 0;
    e->location[slot] = 0;
    e->memory[slot] = 0;
    for (std::uint8_t s = 0; s < SMS_CONCAT_SLOTS; ++s)
        if (e->location[s] != 0) return 1;
    for (SmsConcatEntry** link = &Self(obj)->head; *link; link = &(*link)->next) {
        if (*link == e) {
            *link = e->next;
            break;
        }
    }
    os_block_dealloc(e);
    return 1;
}

OocWord FindGroupEv(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const auto* p = ooc_as<const SmsConcatPart>(a1);
    if (!p || !PartUsable(p)) return 0;
    return ooc_ptr(FindGroup(Self(obj), p, ooc_as<std::uint8_t>(a2)));
}

OocWord FindEv(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    return ooc_ptr(FindLocation(Self(obj), ooc_as<const SmsConcatKey>(a1), nullptr));
}

OocWord IsFirst(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* k = ooc_as<const SmsConcatKey>(a1);
    SmsConcatEntry* e = FindLocation(Self(obj), k, nullptr);
    if (!e) return 0;
    for (std::uint8_t s = 0; s < SMS_CONCAT_SLOTS; ++s) {
        if (e->location[s] == 0) continue;
        return e->location[s] == k->location && e->memory[s] == k->memory &&
               (k->folder == 0 || e->folder[s] == k->folder);
    }
    return 0;
}

OocWord GetParts(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* out = ooc_as<SmsConcatParts>(a1);
    SmsConcatEntry* e = FindLocation(Self(obj), ooc_as<const SmsConcatKey>(a2), nullptr);
    if (!e) return 0;
    std::memset(out, 0, sizeof *out);
    for (std::uint8_t s = 0; s < SMS_CONCAT_SLOTS; ++s) {
        out->memory[s] = e->memory[s];
        out->location[s] = e->location[s];
    }
    return 1;
}

OocWord FreeReference(void* obj, std::uint16_t, OocWord a1, OocWord, OocWord) {
    std::uint16_t n = 1;
    for (;; ++n) {
        bool used = false;
        for (SmsConcatEntry* e = Self(obj)->head; e && !used; e = e->next) used = e->reference == n;
        if (!used || n > SMS_CONCAT_REFERENCE_MAX) break;
    }
    if (auto* result = ooc_as<std::uint8_t>(a1)) *result = n > SMS_CONCAT_REFERENCE_MAX ? 8 : 0;
    return n;
}

OocWord GetPart(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    std::uint8_t slot = 0;
    SmsConcatEntry* e = FindLocation(Self(obj), ooc_as<const SmsConcatKey>(a1), &slot);
    if (!e) return 0;
    auto* out = ooc_as<SmsConcatPart>(a2);
    out->location = e->location[slot];
    out->reference = e->reference;
    out->total = e->total;
    out->part = static_cast<std::uint8_t>(e->base + slot + 1);
    out->memory = e->memory[slot];
    out->folder = e->folder[slot];
    std::memcpy(out->key, e->key, sizeof out->key);
    return 1;
}

OocWord Clear(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    FreeAll(Self(obj));
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {OOC_FINALIZE, Finalize},       {CT_ADD, Add},
    {CT_REMOVE, Remove},        {CT_FIND_GROUP, FindGroupEv},   {CT_FIND, FindEv},
    {CT_IS_FIRST, IsFirst},     {CT_GET_PARTS, GetParts},       {CT_FREE_REFERENCE, FreeReference},
    {CT_GET_PART, GetPart},     {CT_CLEAR, Clear},              {0, nullptr},
};

}  // namespace

const OocClass SMSMemoryConcat_Class = {&SMSMemoryConcat_Class, &Object_Class, kEvents, 11, sizeof(SMSMemoryConcat),
                                        "SMSMemoryConcat"};

SMSMemoryConcat* sms_concat_table() { return &g_table; }

void sms_concat_table_construct() {
    FreeAll(&g_table);
    ooc_new(&SMSMemoryConcat_Class, &g_table, 0, 0);
}

bool sms_concat_part_from_header(const SmsMessageHeader* header, std::uint8_t memory, std::uint8_t folder,
                                 SmsConcatPart* out) {
    if (!header || header->parts == 0) return false;
    std::memset(out, 0, sizeof *out);
    out->location = header->location;
    out->reference = header->reference;
    out->total = header->parts;
    out->part = header->sequence;
    out->memory = memory;
    out->folder = folder;
    std::memcpy(out->key, header->party, sizeof out->key);
    return true;
}

bool sms_concat_complete(SMSMemoryConcat* table, const SmsMessageHeader* header, std::uint8_t memory,
                         std::uint8_t folder) {
    const SmsConcatKey key{header->location, memory, folder};
    SmsConcatParts parts{};
    if (!ooc_send2(table, CT_GET_PARTS, ooc_ptr(&parts), ooc_ptr(&key))) return false;
    unsigned filled = 0;
    for (std::uint16_t loc : parts.location) filled += loc != 0;
    if (filled == SMS_CONCAT_SLOTS) return true;
    const unsigned total = header->parts;
    return total % SMS_CONCAT_SLOTS != 0 && filled == total % SMS_CONCAT_SLOTS &&
           (header->sequence + 2u) / 3 == (total + 2u) / 3;
}

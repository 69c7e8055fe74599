// KMFPrep and EditorKSD.
#include "editor_ksd.h"

#include <cstring>
#include <initializer_list>

#include "cm_connlayer.h"
#include "keyseq_msgs.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "prep_list.h"

namespace {

// ---- KMFPrep ----

PrepList g_patterns = nullptr;   // pointers to the patterns
PrepList g_addresses = nullptr;  // 16-bit link addresses
PrepList g_sequences = nullptr;  // 16-bit sequence ids
PrepList g_complete = nullptr;   // bytes, 1..n
PrepList g_prefix = nullptr;     // bytes, 1..n
std::uint8_t g_transaction = 0;
void* g_sender = nullptr;

void Status(OocWord at, std::uint32_t value) {
    if (auto* s = reinterpret_cast<std::uint32_t*>(at)) *s = value;
}

std::uint8_t NextTransaction() {
    g_transaction = g_transaction >= 127 ? 0 : static_cast<std::uint8_t>(g_transaction + 1);
    return static_cast<std::uint8_t>(128 + g_transaction);
}

template <class T>
T Read(std::uint8_t* list, unsigned i) {
    T v;
    std::memcpy(&v, prep_list_at(list, i), sizeof v);
    return v;
}

void FreeAll() {
    for (PrepList* l : {&g_patterns, &g_addresses, &g_sequences, &g_complete, &g_prefix}) {
        prep_list_free(*l);
        *l = nullptr;
    }
}

OocWord Init(void* cls, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    g_transaction = 0;
    if (auto* o = reinterpret_cast<void**>(a1)) *o = cls;
    FreeAll();
    const bool ok = prep_list_new(&g_patterns, sizeof(const ucs2_char*)) && prep_list_new(&g_addresses, 2) &&
                    prep_list_new(&g_sequences, 2) && prep_list_new(&g_complete, 1) && prep_list_new(&g_prefix, 1);
    Status(a2, ok ? 1 : 0);
    return 0;
}

OocWord Add(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const auto* const* pattern = reinterpret_cast<const ucs2_char* const*>(a2);
    if (!pattern || !*pattern || !g_patterns || !g_prefix) return 0;
    const unsigned n = prep_list_count(g_patterns);
    for (unsigned i = 1; i <= n; ++i) {
        if (ucs2_strcmp(prep_list_pointer_at(g_patterns, i), *pattern) == 0) return 1;
    }
    const auto address = static_cast<std::uint16_t>(a3);
    const auto sequence = static_cast<std::uint16_t>(a1);
    const std::uint8_t zero = 0;
    PrepList* lists[] = {&g_patterns, &g_addresses, &g_sequences, &g_complete, &g_prefix};
    const void* values[] = {pattern, &address, &sequence, &zero, &zero};
    for (unsigned k = 0; k < 5; ++k) {
        if (prep_list_append(lists[k], values[k])) continue;
        while (k-- > 0) prep_list_remove(lists[k], prep_list_count(*lists[k]));
        return 0;
    }
    return 1;
}

OocWord Check(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const auto* text = reinterpret_cast<const ucs2_char*>(a2);
    const unsigned n = prep_list_count(g_patterns);
    for (unsigned i = 1; i <= n; ++i) g_complete[i] = g_prefix[i] = 0;
    PREP_MATCH match{g_complete, g_prefix, static_cast<std::uint8_t>(a3 > 255 ? 255 : a3), 0};
    if (text) prep_check_match(&match, g_patterns, text);
    std::uint32_t status = KMFPREP_NONE;
    for (unsigned i = 1; i <= n; ++i) {
        if (!g_prefix[i]) continue;
        EDITOR_KEYSEQ_PARTIAL_IND(g_sender, Read<std::uint16_t>(g_addresses, i), NextTransaction(),
                                  Read<std::uint16_t>(g_sequences, i));
        status = KMFPREP_PARTIAL;
    }
    for (unsigned i = 1; i <= n; ++i) {
        if (!g_complete[i]) continue;
        const auto address = Read<std::uint16_t>(g_addresses, i);
        const auto sequence = Read<std::uint16_t>(g_sequences, i);
        EDITOR_KEYSEQ_MATCH_IND(g_sender, address, NextTransaction(), sequence);
        if (status != KMFPREP_CLOSE_EDITOR) {
            status = KMFPREP_MATCH;
            if (ooc_send(const_cast<OocClass*>(&EditorKSD_Class), EDITORKSD_SHOULD_CLOSE, sequence, address, 0) != 0)
                status = KMFPREP_CLOSE_EDITOR;
        }
    }
    Status(a1, status);
    return status;
}

OocWord Remove(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const auto* pattern = reinterpret_cast<const ucs2_char*>(a2);
    std::uint32_t removed = 0;
    for (unsigned i = prep_list_count(g_patterns); i >= 1 && pattern; --i) {
        if (ucs2_strcmp(prep_list_pointer_at(g_patterns, i), pattern) != 0) continue;
        for (PrepList* l : {&g_patterns, &g_addresses, &g_sequences, &g_complete, &g_prefix}) prep_list_remove(l, i);
        removed = 1;
    }
    Status(a1, removed);
    return removed;
}

OocWord CloseEvent(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Status(a1, 1);
    return 1;
}

// ---- EditorKSD ----

struct Subscription {
    Subscription* next;
    Subscription* previous;
    std::uint16_t sequence;
    void* subscriber;  // the requester's proxy, kept
    const ucs2_char* pattern;
    ucs2_char text[1];  // the pattern's copy
};
Subscription* g_first = nullptr;
Subscription* g_last = nullptr;

struct BuiltIn {
    std::uint16_t sequence;
    std::uint16_t object;
    const char16_t* pattern;
};
// The service sequences' digits are our own choice, all distinct.
const BuiltIn kBuiltIn[] = {
    {1, 0x8E, u"*#4737#"},   {2, 0x8E, u"*#06#"},      {3, 0x91, u"*#76273625#"}, {4, 0xC8, u"**04*"},
    {5, 0xC8, u"**042*"},    {6, 0xC8, u"**05*"},      {7, 0xC8, u"**052*"},      {1, 0x7A, u"*#472843#"},
    {1, 0x97, u"*7328#"},    {2, 0x97, u"#7328#"},     {3, 0x97, u"*2633#"},      {4, 0x97, u"#2633#"},
    {5, 0x97, u"*#7324#"},   {6, 0x97, u"*#2634#"},    {2, 0x8A, u"*#7378#"},     {3, 0x8E, u"*#7838#"},
};

zn_address AddressOf(void* proxy) { return static_cast<zn_address>(ooc_send0(proxy, CL_ADDRESS)); }

Subscription* Find(std::uint16_t sequence, zn_address address) {
    for (Subscription* s = g_first; s; s = s->next) {
        if (s->sequence == sequence && AddressOf(s->subscriber) == address) return s;
    }
    return nullptr;
}

void Unlink(Subscription* s) {
    (s->previous ? s->previous->next : g_first) = s->next;
    (s->next ? s->next->previous : g_last) = s->previous;
}

OocWord Construct(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    g_first = g_last = nullptr;
    std::uint32_t status = 0;
    ooc_send(const_cast<OocClass*>(&KMFPrep_Class), KMFPREP_INIT, 0, ooc_ptr(&status), 0);
    if (status != 1) return 1;
    OocWord failed = 0;
    for (const BuiltIn& b : kBuiltIn) {
        const auto* pattern = reinterpret_cast<const ucs2_char*>(b.pattern);
        if (!ooc_send(const_cast<OocClass*>(&KMFPrep_Class), KMFPREP_ADD, b.sequence, ooc_ptr(&pattern),
                      zn_address_make(0, b.object)))
            failed = 1;
    }
    return failed;
}

OocWord Subscribe(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const auto* request = reinterpret_cast<const std::uint8_t*>(a1);
    void* proxy = reinterpret_cast<void*>(a2);
    if (!request || !proxy) return 0;
    const std::uint32_t length = kmf_payload_available(request);
    if (length < 4) return 0;
    std::uint16_t sequence;
    std::memcpy(&sequence, request + 2, sizeof sequence);
    const std::uint8_t transaction = request[0];
    if (Find(sequence, AddressOf(proxy))) {
        EDITOR_KEYSEQ_SUBSCRIBE_FAIL_RESP(g_sender, proxy, transaction, sequence, EDITOR_KEYSEQ_ALREADY);
        return 0;
    }
    // The pattern must end inside the message.
    const std::uint32_t units = (length - 4) / 2;
    std::uint32_t n = 0;
    bool ended = false;
    for (; n < units; ++n) {
        ucs2_char c;
        std::memcpy(&c, request + 4 + 2 * n, sizeof c);
        if (c == 0) {
            ended = true;
            break;
        }
    }
    if (!ended) {
        EDITOR_KEYSEQ_SUBSCRIBE_FAIL_RESP(g_sender, proxy, transaction, sequence, EDITOR_KEYSEQ_NOT_REGISTERED);
        return 0;
    }
    auto* s = static_cast<Subscription*>(
        os_block_alloc(static_cast<std::uint32_t>(sizeof(Subscription) + n * sizeof(ucs2_char))));
    if (!s) {
        EDITOR_KEYSEQ_SUBSCRIBE_FAIL_RESP(g_sender, proxy, transaction, sequence, EDITOR_KEYSEQ_NO_MEMORY);
        return 0;
    }
    std::memcpy(s->text, request + 4, (n + 1) * sizeof(ucs2_char));
    s->pattern = s->text;
    s->sequence = sequence;
    s->subscriber = reinterpret_cast<void*>(ooc_send0(proxy, CL_DUPLICATE));
    if (!s->subscriber) s->subscriber = proxy;
    s->next = nullptr;
    s->previous = g_last;
    (g_last ? g_last->next : g_first) = s;
    g_last = s;
    const zn_address address = AddressOf(s->subscriber);
    if (ooc_send(const_cast<OocClass*>(&KMFPrep_Class), KMFPREP_ADD, sequence, ooc_ptr(&s->pattern), address)) {
        EDITOR_KEYSEQ_SUBSCRIBE_OK_RESP(g_sender, proxy, transaction, sequence);
        return 0;
    }
    Unlink(s);
    if (s->subscriber != proxy) ooc_send0(s->subscriber, CL_RELEASE);
    os_block_dealloc(s);
    EDITOR_KEYSEQ_SUBSCRIBE_FAIL_RESP(g_sender, proxy, transaction, sequence, EDITOR_KEYSEQ_NOT_REGISTERED);
    return 0;
}

OocWord Unsubscribe(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    const auto* request = reinterpret_cast<const std::uint8_t*>(a1);
    void* proxy = reinterpret_cast<void*>(a2);
    if (!request || !proxy || kmf_payload_available(request) < 4) return 0;
    std::uint16_t sequence;
    std::memcpy(&sequence, request + 2, sizeof sequence);
    Subscription* s = Find(sequence, AddressOf(proxy));
    if (!s) {
        EDITOR_KEYSEQ_UNSUBSCRIBE_FAIL_RESP(g_sender, proxy, request[0], sequence, EDITOR_KEYSEQ_NOT_SUBSCRIBED);
        return 0;
    }
    std::uint32_t status = 0;
    ooc_send(const_cast<OocClass*>(&KMFPrep_Class), KMFPREP_REMOVE, ooc_ptr(&status), ooc_ptr(s->pattern), 0);
    Unlink(s);
    if (s->subscriber != proxy) ooc_send0(s->subscriber, CL_RELEASE);
    os_block_dealloc(s);
    EDITOR_KEYSEQ_UNSUBSCRIBE_OK_RESP(g_sender, proxy, request[0], sequence);
    return 0;
}

OocWord ShouldClose(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kPrepEvents[] = {
    {KMFPREP_INIT, Init},     {KMFPREP_ADD, Add},         {KMFPREP_CHECK, Check},
    {KMFPREP_REMOVE, Remove}, {KMFPREP_CLOSE, CloseEvent}, {0, nullptr},
};
const OocEvent kKsdEvents[] = {
    {OOC_CONSTRUCT, Construct}, {EDITORKSD_SUBSCRIBE, Subscribe}, {EDITORKSD_UNSUBSCRIBE, Unsubscribe},
    {EDITORKSD_SHOULD_CLOSE, ShouldClose}, {0, nullptr},
};

}  // namespace

const OocClass KMFPrep_Class = {&KMFPrep_Class, &Object_Class, kPrepEvents, 5, sizeof(OocObject), "KMFPrep"};
const OocClass EditorKSD_Class = {&EditorKSD_Class, &Object_Class, kKsdEvents, 4, sizeof(OocObject), "EditorKSD"};

void editor_ksd_sender_set(void* sender) { g_sender = sender; }
void editor_ksd_clear() {
    while (Subscription* s = g_first) {
        std::uint32_t status = 0;
        ooc_send(const_cast<OocClass*>(&KMFPrep_Class), KMFPREP_REMOVE, ooc_ptr(&status), ooc_ptr(s->pattern), 0);
        Unlink(s);
        ooc_send0(s->subscriber, CL_RELEASE);
        os_block_dealloc(s);
    }
}

unsigned kmfprep_pattern_count() { return prep_list_count(g_patterns); }

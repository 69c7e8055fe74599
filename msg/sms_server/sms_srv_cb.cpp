// Cell broadcast routing of the SMS server: the clients' topics (0x0B) and
// typed routing (0x0E) requests, the network's pages (0xC83 to the topic
// clients as 0x0D, 0xC84 to the typed clients as 0x10 or to the SIM card for
// data download).
//
// Requests and pages come from other objects and the network: every byte is
// read inside the request's payload or the page's block; a request whose
// identifiers or language bytes pass its payload is answered status 2, a
// page block too short for its fields is traced and dropped.
#include <cstring>

#include "os_mem.h"
#include "sms_sim.h"
#include "sms_srv_internal.h"

namespace {

constexpr std::uint16_t kPrimTopics = 0xC8F;   // the union of the topics' identifiers
constexpr std::uint16_t kPrimOff = 0xC90;      // no topic left
constexpr std::uint16_t kPrimAdded = 0xC91;    // typed identifiers added
constexpr std::uint16_t kPrimRemoved = 0xC92;  // typed identifiers removed
constexpr std::uint16_t kPrimPage = 0xC83;
constexpr std::uint16_t kPrimPageDownload = 0xC84;
constexpr std::uint16_t kEmptySimId = 0xFFFF;
constexpr std::size_t kRequestFixed = sizeof(SmsCbTopicsReq);

// Helpers take the server's attached context when there is one and the embedded one otherwise, so
// list and page code should go through here rather than touch ctx.cb directly.
SmsSrvCbContext* Ctx(SMS_Server* server) { return server->cb ? server->cb : &server->ctx.cb; }
std::uint16_t Id(std::uint8_t high, std::uint8_t low) { return static_cast<std::uint16_t>(high << 8 | low); }

template <class T>
T* Alloc(std::size_t n) {
    return static_cast<T*>(os_block_alloc(static_cast<std::uint32_t>(n)));
}

// Whether an entry or item of routing type `held` takes a page or request
// of type `t`: the same type, type 11 (every type but 3), or the language
// type for one of type 0.
bool TypesMatch(std::uint8_t held, std::uint8_t t) {
    // The test is not symmetric: `held` must be the stored side. Held type 11 takes a page of type
    // 8 but not one of type 3, while a page of type 11 is taken only by a holder of type 11.
    return held == t || (held == SMS_SRV_CB_TYPE_ALL && t != SMS_SRV_CB_TYPE_NO_ALL) ||
           (t == 0 && held == SMS_SRV_CB_TYPE_LANGUAGE);
}

// ---- Languages ----

// An empty list on either side overlaps everything.
bool LanguagesOverlap(const std::uint8_t* a, std::size_t na, const std::uint8_t* b, std::size_t nb) {
    if (na == 0 || nb == 0) return true;
    for (std::size_t i = 0; i < na; ++i)
        for (std::size_t j = 0; j < nb; ++j)
            if (a[i] == b[j]) return true;
    return false;
}

// ---- Topic entries ----

bool TopicLists(const SmsSrvCbTopicEntry* e, std::uint8_t high, std::uint8_t low) {
    for (std::size_t i = 0; i < e->id_count; ++i)
        if (e->id_high[i] == high && e->id_low[i] == low) return true;
    return false;
}
// The request's arrays lie in the payload it was parsed from, so this works only until that
// payload is freed.
bool RequestLists(const SmsSrvCbRequest& r, std::uint8_t high, std::uint8_t low) {
    for (std::size_t i = 0; i < r.id_count; ++i)
        if (r.id_high[i] == high && r.id_low[i] == low) return true;
    return false;
}

// id_low points into the block of id_high (see TopicReplace), so freeing id_high releases both
// halves. The entry must already be out of the list.
void TopicFree(SmsSrvCbTopicEntry* e) {
    os_block_dealloc(e->id_high);
    os_block_dealloc(e);
}

// An entry without a predecessor is the head, so the list head moves on instead. The entry itself
// is not freed, and its cleared links keep it from reaching its former neighbours.
void TopicUnlink(SmsSrvCbContext* cb, SmsSrvCbTopicEntry* e) {
    if (e->prev) e->prev->next = e->next;
    else cb->topics = e->next;
    if (e->next) e->next->prev = e->prev;
    e->prev = e->next = nullptr;
}

SmsSrvCbTopicEntry* TopicOf(SmsSrvCbContext* cb, std::uint16_t address) {
    for (SmsSrvCbTopicEntry* e = cb->topics; e; e = e->next)
        if (e->client_address == address) return e;
    return nullptr;
}

// Does nothing when the client has no entry, which lets TopicReplace use it for first
// registrations as well.
void TopicRemove(SmsSrvCbContext* cb, std::uint16_t address) {
    if (SmsSrvCbTopicEntry* e = TopicOf(cb, address)) {
        TopicUnlink(cb, e);
        TopicFree(e);
    }
}

// Replaces the client's entry by a new one at the end of the list (with the
// request's identifiers when `with_ids`); false when there is no memory for
// it (the old entry then stays).
bool TopicReplace(SmsSrvCbContext* cb, const SmsSrvCbRequest& r, std::uint8_t kind, bool with_ids) {
    // The new entry is built completely before the old one is touched, so both failure returns
    // leave the client's earlier registration working.
    auto* e = Alloc<SmsSrvCbTopicEntry>(sizeof(SmsSrvCbTopicEntry));
    if (!e) return false;
    std::memset(e, 0, sizeof *e);
    const std::uint8_t n = with_ids ? r.id_count : 0;
    if (n) {
        // One block holds both byte arrays: with n = 3 the high bytes take offsets 0 to 2 and the
        // low bytes 3 to 5.
        e->id_high = Alloc<std::uint8_t>(2u * n);
        if (!e->id_high) {
            os_block_dealloc(e);
            return false;
        }
        e->id_low = e->id_high + n;
        std::memcpy(e->id_high, r.id_high, n);
        std::memcpy(e->id_low, r.id_low, n);
    }
    e->client_address = cb->client_address;
    e->tid = r.tid;
    e->routing_type = r.routing_type;
    e->id_count = n;
    // The entry's language array is fixed in size while the request's count is a byte from
    // outside, so the count is capped before the copy. Languages past the cap are dropped.
    e->language_count = static_cast<std::uint8_t>(r.language_count < SMS_SRV_CB_LANGUAGES ? r.language_count
                                                                                          : SMS_SRV_CB_LANGUAGES);
    if (e->language_count) std::memcpy(e->languages, r.languages, e->language_count);
    e->kind = kind;
    // Nothing can fail from here on, so the old entry may go. It must go before the append,
    // because TopicOf expects one entry per client.
    TopicRemove(cb, cb->client_address);
    // `tail` walks over the link fields themselves, so an empty list needs no special case. The
    // position matters: Page serves the first entry that matches, and a client that renews its
    // topics moves behind the others.
    SmsSrvCbTopicEntry** tail = &cb->topics;
    SmsSrvCbTopicEntry* prev = nullptr;
    while (*tail) {
        prev = *tail;
        tail = &(*tail)->next;
    }
    e->prev = prev;
    *tail = e;
    return true;
}

std::size_t RequestLanguages(const SmsSrvCbRequest& r) {
    return r.language_count < SMS_SRV_CB_LANGUAGES ? r.language_count : SMS_SRV_CB_LANGUAGES;
}

// Same routing type and, for the language type, languages in common.
bool SameRouting(const SmsSrvCbRequest& r, const SmsSrvCbTopicEntry* e) {
    // Types are compared for equality here, not with TypesMatch: a request of type 0 does not
    // clash with an entry of type 11, although both could take the same page.
    if (r.routing_type != e->routing_type) return false;
    if (r.routing_type != SMS_SRV_CB_TYPE_LANGUAGE) return true;
    return LanguagesOverlap(r.languages, RequestLanguages(r), e->languages, e->language_count);
}

// Whether the request of a client conflicts with another client's entry.
bool TopicConflicts(const SmsSrvCbRequest& r, const SmsSrvCbTopicEntry* e) {
    // A nonzero flag turns the request's list into the identifiers it does not want. The branches
    // below look for one identifier that both sides would take; entries of the remaining kinds
    // give no candidate.
    const bool except = r.topic_list_flag != 0;
    bool candidate = false;
    if (!except && e->kind == SMS_CB_KIND_LISTED) {
        for (std::size_t i = 0; i < r.id_count && !candidate; ++i) candidate = TopicLists(e, r.id_high[i], r.id_low[i]);
    } else if (!except && e->kind == SMS_CB_KIND_EXCEPT) {
        // An identifier the entry does not except is one it takes. If the entry excepts 5, a
        // request listing only 5 has no conflict, while one listing 5 and 6 conflicts over 6.
        for (std::size_t i = 0; i < r.id_count && !candidate; ++i)
            candidate = !TopicLists(e, r.id_high[i], r.id_low[i]);
    } else if (except && e->kind == SMS_CB_KIND_LISTED) {
        // The mirrored case: the entry's own identifiers are tried, and one that the request does
        // not except is wanted by both.
        for (std::size_t i = 0; i < e->id_count && !candidate; ++i)
            candidate = !RequestLists(r, e->id_high[i], e->id_low[i]);
    } else if (except && e->kind == SMS_CB_KIND_EXCEPT) {
        // Two exception lists both take whatever neither names, so they are treated as overlapping
        // without comparing them.
        candidate = true;
    }
    // Shared identifiers alone are no conflict; the routing type, and for the language type the
    // languages, must meet too.
    return candidate && SameRouting(r, e);
}

// The client's own entry is skipped because a successful request replaces it.
bool AnyConflict(SmsSrvCbContext* cb, const SmsSrvCbRequest& r) {
    for (const SmsSrvCbTopicEntry* e = cb->topics; e; e = e->next)
        if (e->client_address != cb->client_address && TopicConflicts(r, e)) return true;
    return false;
}

// The network is told the union of the topics' identifiers.
void TopicsAnnounce(SmsSrvCbContext* cb) {
    // cb->ids serves as scratch space for the union: high bytes from index 0, low bytes from
    // SMS_SRV_TOPIC_IDS_MAX, with the same index k for both halves of an identifier.
    std::size_t n = 0;
    bool every = false;
    for (const SmsSrvCbTopicEntry* e = cb->topics; e && !every; e = e->next) {
        // An entry that is not a plain list takes identifiers that cannot be enumerated, so the
        // whole announcement turns into the request for everything.
        if (e->kind != SMS_CB_KIND_LISTED) {
            every = true;
            break;
        }
        for (std::size_t i = 0; i < e->id_count && !every; ++i) {
            bool known = false;
            for (std::size_t k = 0; k < n && !known; ++k)
                known = cb->ids[k] == e->id_high[i] && cb->ids[SMS_SRV_TOPIC_IDS_MAX + k] == e->id_low[i];
            // Several clients may list the same identifier under different routing types; it is
            // announced once and uses one slot.
            if (known) continue;
            // A further distinct identifier does not fit, so everything is asked for instead of
            // leaving a client without its pages.
            if (n == SMS_SRV_TOPIC_IDS_MAX) {
                every = true;
                break;
            }
            cb->ids[n] = e->id_high[i];
            cb->ids[SMS_SRV_TOPIC_IDS_MAX + n] = e->id_low[i];
            ++n;
        }
    }
    // The extra element gives the `every` case a length that a real list cannot reach, since n
    // stops at SMS_SRV_TOPIC_IDS_MAX. That post carries only zeros.
    std::uint16_t ids[SMS_SRV_TOPIC_IDS_MAX + 1] = {};
    if (every) {
        sms_srv_topic_primitive_post(kPrimTopics, ids, SMS_SRV_TOPIC_IDS_MAX + 1, nullptr);
        return;
    }
    // Listed entries are stored only with at least one identifier, so an empty union means that no
    // entry is left.
    if (n == 0) {
        sms_srv_primitive_post_plain(kPrimOff);
        return;
    }
    for (std::size_t k = 0; k < n; ++k) ids[k] = Id(cb->ids[k], cb->ids[SMS_SRV_TOPIC_IDS_MAX + k]);
    sms_srv_topic_primitive_post(kPrimTopics, ids, n, nullptr);
}

// Only decides and updates the list; the caller announces the new union when the result is
// SMS_CB_DONE. Operation 0 succeeds even when the client had nothing registered.
std::uint8_t TopicsRequest(SmsSrvCbContext* cb, const SmsSrvCbRequest& r) {
    if (r.operation == 0) {
        TopicRemove(cb, cb->client_address);
        return SMS_CB_DONE;
    }
    const std::uint8_t kind = sms_srv_cb_topic_kind(r.topic_list_flag, r.id_count);
    if (r.topic_list_flag == 0) {
        // A plain list without identifiers would select nothing, so it is invalid rather than
        // refused for now.
        if (r.id_count == 0) return SMS_CB_INVALID;
        if (AnyConflict(cb, r)) return SMS_CB_NOT_NOW;
        return TopicReplace(cb, r, kind, true) ? SMS_CB_DONE : SMS_CB_NOT_NOW;
    }
    // Looks for another client that already holds an exception list of this routing type. If there
    // is one, the request's own exceptions are not stored and the stricter test at the end
    // decides.
    bool except_of_type = false;
    for (const SmsSrvCbTopicEntry* e = cb->topics; e && !except_of_type; e = e->next)
        except_of_type = e->client_address != cb->client_address && e->kind == SMS_CB_KIND_EXCEPT &&
                         e->routing_type == r.routing_type;
    if (r.id_count != 0 && !except_of_type) {
        if (AnyConflict(cb, r)) return SMS_CB_NOT_NOW;
        return TopicReplace(cb, r, kind, true) ? SMS_CB_DONE : SMS_CB_NOT_NOW;
    }
    // Reached with no identifiers, or beside another exception list of the same type. The request
    // then claims its whole routing, so another client's entry with the same routing refuses it,
    // whatever identifiers that entry holds.
    for (const SmsSrvCbTopicEntry* e = cb->topics; e; e = e->next)
        if (e->client_address != cb->client_address && SameRouting(r, e)) return SMS_CB_NOT_NOW;
    // Stored without identifiers. If the kind is still SMS_CB_KIND_EXCEPT, the empty list excepts
    // nothing and TopicTakes accepts each identifier.
    return TopicReplace(cb, r, kind, false) ? SMS_CB_DONE : SMS_CB_NOT_NOW;
}

// ---- Typed entries ----

SmsSrvCbTypedEntry* TypedOf(SmsSrvCbContext* cb, std::uint16_t address) {
    // TypedAdd extends an existing entry instead of adding a second one, so a client has at most
    // one and the first hit is enough.
    for (SmsSrvCbTypedEntry* e = cb->typed; e; e = e->next)
        if (e->client_address == address) return e;
    return nullptr;
}

void TypedFree(SmsSrvCbTypedEntry* e) {
    os_block_dealloc(e->items);
    os_block_dealloc(e);
}

void TypedUnlink(SmsSrvCbContext* cb, SmsSrvCbTypedEntry* e) {
    if (e->prev) e->prev->next = e->next;
    else cb->typed = e->next;
    if (e->next) e->next->prev = e->prev;
    e->prev = e->next = nullptr;
}

// Item matching for a page or a request of routing type `t`, with the
// language `l` when `has_language`.
bool ItemMatches(const SmsSrvCbItem& item, std::uint8_t t, bool has_language, std::uint8_t l) {
    // The language decides only when the item carries one and both sides are of the language type.
    // A page of type 0 therefore reaches a language item whatever its language.
    if (!TypesMatch(item.routing_type, t)) return false;
    if (item.routing_type == SMS_SRV_CB_TYPE_LANGUAGE && item.language_flag && t == SMS_SRV_CB_TYPE_LANGUAGE &&
        has_language)
        return item.language == l;
    return true;
}

// Whether a removal of type `t` (language `l` when `has_language`) covers
// the item.
bool RemovalCovers(const SmsSrvCbItem& item, std::uint8_t t, bool has_language, std::uint8_t l) {
    const bool language_item =
        item.routing_type == SMS_SRV_CB_TYPE_LANGUAGE && item.language_flag && item.language == l;
    // The order of these tests matters. The language type with a language must return before the
    // plain type comparison, which would otherwise remove the items of all languages.
    if (t == SMS_SRV_CB_TYPE_ALL && !has_language) return true;
    if (t == SMS_SRV_CB_TYPE_LANGUAGE && has_language) return language_item;
    // Covers the language type without a language, which removes language items with or without a
    // stored language, and the remaining types by equality.
    if (item.routing_type == t) return true;
    // Type 11 with a language removes the items of that language in addition to the type 11 items
    // caught above.
    return t == SMS_SRV_CB_TYPE_ALL && has_language && language_item;
}

// The network is told a typed request's identifiers: for the language
// type with the request's language count and first language byte, for any
// other type with the type byte.
void TypedAnnounce(std::uint16_t primitive, const SmsSrvCbRequest& r) {
    // id_count is a byte, so 256 elements hold the longest request. The request's identifiers are
    // posted as received, not the items that were really added or removed.
    std::uint16_t ids[256];
    for (std::size_t i = 0; i < r.id_count; ++i) ids[i] = Id(r.id_high[i], r.id_low[i]);
    if (r.routing_type == SMS_SRV_CB_TYPE_LANGUAGE) {
        const std::uint8_t count = static_cast<std::uint8_t>(RequestLanguages(r));
        sms_srv_topic_primitive_post(primitive, ids, r.id_count, count, count ? r.languages[0] : 0);
    } else {
        sms_srv_topic_primitive_post(primitive, ids, r.id_count, 1, sms_srv_cb_type_byte(r.routing_type));
    }
}

std::uint8_t TypedAdd(SmsSrvCbContext* cb, const SmsSrvCbRequest& r) {
    if (r.id_count == 0) return SMS_CB_NOT_NOW;
    const bool has_language = r.language_count != 0;
    const std::uint8_t l = has_language ? r.languages[0] : 0;
    // The client's own entry is checked too, unlike in the topic requests: an identifier it
    // already holds with a matching type is refused until it has been removed. One clash refuses
    // the whole request.
    for (const SmsSrvCbTypedEntry* e = cb->typed; e; e = e->next)
        for (std::size_t k = 0; k < e->item_count; ++k) {
            const SmsSrvCbItem& item = e->items[k];
            if (RequestLists(r, item.id_high, item.id_low) && ItemMatches(item, r.routing_type, has_language, l))
                return SMS_CB_NOT_NOW;
        }
    SmsSrvCbTypedEntry* e = TypedOf(cb, cb->client_address);
    // With 200 items held, 60 more would make 260, which the byte count would store as 4; the sum
    // is therefore checked before anything is allocated.
    const std::size_t held = e ? e->item_count : 0;
    // The item count is a byte.
    if (held + r.id_count > 0xFF) {
        sms_srv_trace("cell broadcast: typed routing of client 0x%04X: %zu items held, %u more refused",
                      cb->client_address, held, r.id_count);
        return SMS_CB_NOT_NOW;
    }
    // The old and new items go into a fresh array, and the entry is changed only after both
    // allocations have succeeded, so a refusal leaves the client's routing as it was.
    auto* items = Alloc<SmsSrvCbItem>((held + r.id_count) * sizeof(SmsSrvCbItem));
    if (!items) return SMS_CB_NOT_NOW;
    bool created = false;
    if (!e) {
        e = Alloc<SmsSrvCbTypedEntry>(sizeof(SmsSrvCbTypedEntry));
        if (!e) {
            os_block_dealloc(items);
            return SMS_CB_NOT_NOW;
        }
        // Clearing gives a new entry null list links and no items, so the common code below can
        // treat it like an existing one.
        std::memset(e, 0, sizeof *e);
        e->client_address = cb->client_address;
        created = true;
    }
    if (held) std::memcpy(items, e->items, held * sizeof(SmsSrvCbItem));
    // An item has room for one language. With none or several in the request the items are stored
    // without a language and then match on the type alone.
    const bool with_language = r.routing_type == SMS_SRV_CB_TYPE_LANGUAGE && r.language_count == 1;
    for (std::size_t i = 0; i < r.id_count; ++i) {
        SmsSrvCbItem& item = items[held + i];
        item.routing_type = r.routing_type;
        item.id_high = r.id_high[i];
        item.id_low = r.id_low[i];
        item.language_flag = with_language ? 1 : 0;
        item.language = with_language ? r.languages[0] : 0;
    }
    // The old array may go only now that its items have been copied.
    os_block_dealloc(e->items);
    e->items = items;
    e->item_count = static_cast<std::uint8_t>(held + r.id_count);
    // Later pages to this client carry the tid of its latest request. Matching uses the type in
    // each item, not the entry's routing_type.
    e->tid = r.tid;
    e->routing_type = r.routing_type;
    // A new entry is linked once it is complete, at the end, so clients registered earlier are
    // tried first for a page.
    if (created) {
        SmsSrvCbTypedEntry** tail = &cb->typed;
        SmsSrvCbTypedEntry* prev = nullptr;
        while (*tail) {
            prev = *tail;
            tail = &(*tail)->next;
        }
        e->prev = prev;
        *tail = e;
    }
    TypedAnnounce(kPrimAdded, r);
    return SMS_CB_DONE;
}

// Succeeds and tells the network even when the client has no entry or none of its items is
// covered.
std::uint8_t TypedRemove(SmsSrvCbContext* cb, const SmsSrvCbRequest& r) {
    if (SmsSrvCbTypedEntry* e = TypedOf(cb, cb->client_address)) {
        const bool has_language = r.language_count != 0;
        const std::uint8_t l = has_language ? r.languages[0] : 0;
        // Kept items are moved down in place. `kept` does not pass k, so no unread item is
        // overwritten: of A, B, C with B covered, A stays and C moves to index 1.
        std::size_t kept = 0;
        for (std::size_t k = 0; k < e->item_count; ++k) {
            const SmsSrvCbItem item = e->items[k];
            if (RequestLists(r, item.id_high, item.id_low) && RemovalCovers(item, r.routing_type, has_language, l))
                continue;
            e->items[kept++] = item;
        }
        e->item_count = static_cast<std::uint8_t>(kept);
        e->tid = r.tid;
        // A removal without identifiers covers no item in the loop, but drops the client's whole
        // entry here. An entry left without items goes too.
        if (kept == 0 || r.id_count == 0) {
            TypedUnlink(cb, e);
            TypedFree(e);
        }
    }
    TypedAnnounce(kPrimRemoved, r);
    return SMS_CB_DONE;
}

// ---- Requests ----

std::uint8_t* Response(std::uint8_t tid, std::uint8_t id, std::uint8_t status) {
    // Gives null when no message can be had; Request then sends no answer but still frees the
    // payload.
    std::uint8_t* m = sms_srv_msg_new(4, tid, id);
    if (m) m[2] = status;
    return m;
}

// Completes within one input: it parses, updates the lists, answers and returns the idle state.
// The payload is freed here on both the good and the invalid path.
std::int16_t Request(SMS_Server* server, void* proxy, std::uint8_t* payload, const SmsSrvInput& input) {
    SmsSrvCbContext* cb = Ctx(server);
    const std::size_t size = sms_srv_msg_size(payload);
    const bool topics = input.id == SMS_CB_TOPICS_REQ;
    const std::uint8_t answer_id = topics ? SMS_CB_TOPICS_RESP : SMS_CB_ROUTING_RESP;
    // Starts cleared so that the answer has a defined tid even when the parser rejects the
    // request; the parser still fills in the tid if the payload has a first byte.
    SmsSrvCbRequest r{};
    std::uint8_t status = SMS_CB_INVALID;
    if (!sms_srv_cb_request_parse(payload, size, &r)) {
        sms_srv_trace("cell broadcast: request 0x%02X of %zu bytes: its identifiers or languages pass it", input.id,
                      size);
    } else {
        cb->operation = r.operation;
        cb->routing_type = r.routing_type;
        cb->topic_list_flag = r.topic_list_flag;
        cb->request_tid = r.tid;
        cb->id_count = r.id_count;
        cb->language_count = static_cast<std::uint8_t>(RequestLanguages(r));
        // This points into the payload, so it is set back to null below before the payload is
        // freed.
        cb->languages = r.languages;
        // The address is the client's identity in both lists and must be set before the handlers
        // run, since they find and create entries by it.
        cb->client_address = static_cast<std::uint16_t>(sms_srv_proxy_address(proxy));
        if (topics) {
            status = TopicsRequest(cb, r);
            // Only a changed topic list is announced here; the typed handlers post their own
            // primitives.
            if (status == SMS_CB_DONE) TopicsAnnounce(cb);
        } else {
            status = r.operation ? TypedAdd(cb, r) : TypedRemove(cb, r);
        }
        cb->languages = nullptr;
    }
    if (std::uint8_t* m = Response(r.tid, answer_id, status)) sms_srv_reply(server, proxy, m);
    sms_srv_msg_free(payload);
    return server->idle_state;
}

// ---- Pages ----

// The page of a primitive 0xC83 or 0xC84: null when the block is too short
// for its fields or the page block for a page.
const std::uint8_t* PageOf(const std::uint8_t* block) {
    // Two separate blocks are involved, the primitive and the page it points to. The first must be
    // long enough before its pointer may be read, and the second before its fields may be.
    if (sms_srv_block_size(block) < sizeof(SmsLlCbPage)) return nullptr;
    const std::uint8_t* page = reinterpret_cast<const SmsLlCbPage*>(block)->page;
    if (sms_srv_block_size(page) < SMS_SRV_CB_PAGE) return nullptr;
    return page;
}

// Bytes 0 and 1 are the serial, 2 and 3 the identifier, 4 the coding scheme, 5 the page parameter,
// and the content follows from 6. The content is not copied, so cb->page_content is valid only
// while the block lives.
void PageTake(SmsSrvCbContext* cb, const std::uint8_t* page) {
    cb->serial_high = page[0];
    cb->serial_low = page[1];
    cb->page_id_high = page[2];
    cb->page_id_low = page[3];
    cb->page_dcs = page[4];
    cb->page_parameter = page[5];
    cb->page_content = page + 6;
    cb->routing_type = sms_srv_cb_routing_type(cb->page_dcs);
    cb->page_language = sms_srv_cb_language(cb->page_dcs, cb->page_content, SMS_CB_PAGE_CONTENT);
    const std::uint16_t id = Id(cb->page_id_high, cb->page_id_low);
    // Tells whether the SIM card's list names this page; bytes 0x10 and 0x02 are compared as
    // 0x1002. Slots with 0xFFFF are empty, so a page with that identifier does not match. The
    // stored count is capped to the array's size.
    cb->download_match = 0;
    const std::size_t n = cb->sim_id_count < SMS_SRV_CB_SIM_IDS ? cb->sim_id_count : SMS_SRV_CB_SIM_IDS;
    for (std::size_t i = 0; i < n; ++i)
        if (cb->sim_ids[i] != kEmptySimId && cb->sim_ids[i] == id) cb->download_match = 1;
}

bool TopicTakes(const SmsSrvCbContext* cb, const SmsSrvCbTopicEntry* e) {
    bool id = false;
    // The default branch serves the kinds without a usable list: they take each identifier, even
    // if identifiers were stored with the entry.
    switch (e->kind) {
        case SMS_CB_KIND_LISTED: id = TopicLists(e, cb->page_id_high, cb->page_id_low); break;
        case SMS_CB_KIND_EXCEPT: id = !TopicLists(e, cb->page_id_high, cb->page_id_low); break;
        default: id = true; break;
    }
    if (!id) return false;
    const std::uint8_t t = cb->routing_type;
    if (!TypesMatch(e->routing_type, t)) return false;
    // Languages filter only a language page against an entry that names some. An entry with an
    // empty language list takes all languages of its type.
    if (e->routing_type == SMS_SRV_CB_TYPE_LANGUAGE && t == SMS_SRV_CB_TYPE_LANGUAGE && e->language_count) {
        for (std::size_t i = 0; i < e->language_count; ++i)
            if (e->languages[i] == cb->page_language) return true;
        return false;
    }
    return true;
}

// The page 0x0D or 0x10 for a client, sent to its link address.
void PageSend(SMS_Server* server, std::uint8_t id, std::uint8_t tid, std::uint16_t address) {
    // Uses the page last stored by PageTake and copies the content, so the message does not depend
    // on the primitive's block. `tid` is that of the client's stored request. Without memory the
    // page is not delivered to the client.
    const SmsSrvCbContext* cb = Ctx(server);
    std::uint8_t* m = sms_srv_msg_new(SMS_CB_PAGE_MSG_LENGTH, tid, id);
    if (!m) return;
    auto* msg = reinterpret_cast<SmsCbPageMsg*>(m);
    msg->count = 1;
    msg->page.id = SMS_SB_CB_PAGE;
    msg->page.length = SMS_CB_PAGE_SB_LENGTH;
    msg->page.serial[0] = cb->serial_high;
    msg->page.serial[1] = cb->serial_low;
    msg->page.cb_message_id_msb = cb->page_id_high;
    msg->page.cb_message_id_lsb = cb->page_id_low;
    msg->page.dcs = cb->page_dcs;
    msg->page.page = cb->page_parameter;
    std::memcpy(msg->page.content, cb->page_content, SMS_CB_PAGE_CONTENT);
    sms_srv_send_to_address(server, address, m);
}

void DownloadSend(SMS_Server* server) {
    const SmsSrvCbContext* cb = Ctx(server);
    std::uint8_t* m = sms_srv_msg_new(SMS_SRV_CB_DOWNLOAD_LENGTH, SMS_SRV_CB_DOWNLOAD_TID, 0xD0);
    if (!m) return;
    // The header fields fill bytes 3 to 8 and the content starts at 12; bytes 9 to 11 keep what
    // sms_srv_msg_new left there.
    m[2] = 0x6B;
    m[3] = cb->serial_high;
    m[4] = cb->serial_low;
    m[5] = cb->page_id_high;
    m[6] = cb->page_id_low;
    m[7] = cb->page_dcs;
    m[8] = cb->page_parameter;
    std::memcpy(m + 12, cb->page_content, SMS_CB_PAGE_CONTENT);
    sms_srv_request(server, SMS_SRV_SIM_RESOURCE, m);
}

// Owns the block: each path ends with sms_srv_primitive_free, after the messages have been built
// from it.
std::int16_t Page(SMS_Server* server, std::uint8_t* block, const SmsSrvInput& input) {
    SmsSrvCbContext* cb = Ctx(server);
    const std::uint8_t* page = PageOf(block);
    if (!page) {
        sms_srv_trace("cell broadcast: page primitive 0x%X without a whole page, dropped", input.id);
        sms_srv_primitive_free(block);
        return server->idle_state;
    }
    PageTake(cb, page);
    std::int16_t next = server->idle_state;
    // Forgets the matches of the previous page; the search loops also rely on null to mean that
    // nothing has been found yet.
    cb->matched_topic = nullptr;
    cb->matched_typed = nullptr;
    if (input.id == kPrimPage) {
        for (SmsSrvCbTopicEntry* e = cb->topics; e && !cb->matched_topic; e = e->next)
            if (TopicTakes(cb, e)) cb->matched_topic = e;
        // One client at most gets the page, the first match in list order. A page whose identifier
        // is on the SIM card's list is withheld from the topic clients.
        if (!cb->download_match && cb->matched_topic)
            PageSend(server, SMS_CB_TOPICS_PAGE, cb->matched_topic->tid, cb->matched_topic->client_address);
    } else if (cb->download_match) {
        // The SIM card comes before the typed clients, which are not searched for this page. The
        // transaction stays open until the card's answer reaches sms_srv_cb_step.
        DownloadSend(server);
        sms_srv_await_sim(0xD1, 0x6B);
        next = SMS_ST_WAIT_DOWNLOAD_DONE;
    } else {
        for (SmsSrvCbTypedEntry* e = cb->typed; e && !cb->matched_typed; e = e->next)
            for (std::size_t k = 0; k < e->item_count; ++k) {
                const SmsSrvCbItem& item = e->items[k];
                if (item.id_high == cb->page_id_high && item.id_low == cb->page_id_low &&
                    ItemMatches(item, cb->routing_type, true, cb->page_language)) {
                    cb->matched_typed = e;
                    // Leaves only the item loop; the outer loop stops because matched_typed is now
                    // set.
                    break;
                }
            }
        if (cb->matched_typed)
            PageSend(server, SMS_CB_ROUTING_PAGE, cb->matched_typed->tid, cb->matched_typed->client_address);
    }
    // The content lies in the block freed next, so the pointer must not outlive this call.
    cb->page_content = nullptr;
    sms_srv_primitive_free(block);
    return next;
}

}  // namespace

// ---- The pure pieces ----

std::uint8_t sms_srv_cb_routing_type(std::uint8_t dcs) {
    // The masks ignore some bits and the tests run in order. 0x48 & 0xD4 is 0x40 and gives 8, as
    // do all values below 0x40. 0xF0 and 0xF4 are settled before the later masks.
    if (dcs < 0x40 || (dcs & 0xD4) == 0x40 || dcs == 0xF0) return 8;
    if ((dcs & 0xDC) == 0x44 || dcs == 0xF4) return 7;
    if (dcs >= 0xE0 && dcs <= 0xEF) return 6;
    // 0xD3 ignores bits 2, 3 and 5, so 0x50, 0x5C and 0x74 all give 0.
    switch (dcs & 0xD3) {
        case 0x50: return 0;
        case 0x51: return 2;
        case 0x52: return 3;
        default: break;
    }
    // 0xFB ignores bit 2 only, so 0xF1 and 0xF5 both give 4.
    switch (dcs & 0xFB) {
        case 0xF1: return 4;
        case 0xF2: return 5;
        case 0xF3: return 1;
        default: break;
    }
    // What no test claimed, such as 0x53 or 0x80, gets the catch-all type, and TypesMatch then
    // accepts only holders of that same type.
    return SMS_SRV_CB_TYPE_ALL;
}

std::uint8_t sms_srv_cb_language(std::uint8_t dcs, const std::uint8_t* content, std::size_t n) {
    // Values up to 0x0F are the language number themselves, and 0x20 gives 32, the number "cs" has
    // in the table below. Only 0x10 and 0x11 need the content's first two characters.
    if (dcs <= 0x0F) return dcs;
    if (dcs == 0x20) return 32;
    if (dcs != 0x10 && dcs != 0x11) return SMS_SRV_CB_LANGUAGE_OTHER;
    if (!content || n < 2) return SMS_SRV_CB_LANGUAGE_OTHER;
    // The first two septets: all of the first octet and the low 6 bits of
    // the second.
    const char first = static_cast<char>(content[0] & 0x7F);
    // Bit 7 of the first octet is the lowest bit of the second character. For 0xE4 0x32 the first
    // is 0x64, 'd', and the second is 1 | 0x64 = 0x65, 'e', which gives language 0.
    const char second = static_cast<char>((content[0] >> 7) | ((content[1] & 0x3F) << 1));
    static const struct {
        char code[3];
        std::uint8_t language;
    } kCodes[] = {{"de", 0},  {"en", 1},  {"it", 2},  {"fr", 3},  {"es", 4},  {"nl", 5},
                  {"sv", 6},  {"da", 7},  {"pt", 8},  {"fi", 9},  {"no", 10}, {"el", 11},
                  {"tr", 12}, {"hu", 13}, {"pl", 14}, {"cs", 32}};
    // The comparison is exact, so upper-case codes and codes not in the table end as
    // SMS_SRV_CB_LANGUAGE_OTHER.
    for (const auto& c : kCodes)
        if (c.code[0] == first && c.code[1] == second) return c.language;
    return SMS_SRV_CB_LANGUAGE_OTHER;
}

std::uint8_t sms_srv_cb_type_byte(std::uint8_t routing_type) {
    static const std::uint8_t kBytes[] = {0x50, 0x53, 0x51, 0x52, 0xF1, 0xF2, 0xE0, 0x44, 0x00, 0x00, 0x00, 0xFF};
    // The table is indexed by routing types 0 to 11; a larger value from a request gets 0xFF
    // instead of reading past it.
    return routing_type < sizeof kBytes ? kBytes[routing_type] : 0xFF;
}

bool sms_srv_cb_request_parse(const std::uint8_t* payload, std::size_t size, SmsSrvCbRequest* out) {
    *out = SmsSrvCbRequest{};
    // Too short for the fixed part: only the tid is saved, so that the refusal can still be
    // matched to its request.
    if (!payload || size < kRequestFixed) {
        if (payload && size) out->tid = payload[0];
        return false;
    }
    const auto* h = reinterpret_cast<const SmsCbTopicsReq*>(payload);
    out->tid = h->tid;
    // Each identifier takes two bytes and each language one. The counts are bytes and add at most
    // 765, so the sum cannot wrap. A longer payload is accepted and its surplus ignored.
    const std::size_t need = kRequestFixed + 2u * h->ids + h->languages;
    if (need > size) return false;
    out->operation = h->operation;
    out->routing_type = h->routing;
    out->topic_list_flag = h->topic_list;
    out->id_count = h->ids;
    out->language_count = h->languages;
    // These point into the payload and last only as long as it does. With 2 identifiers and 1
    // language, the high bytes are at offsets 0 and 1 after the fixed part, the low bytes at 2 and
    // 3, the language at 4.
    out->id_high = payload + kRequestFixed;
    out->id_low = out->id_high + h->ids;
    out->languages = out->id_low + h->ids;
    return true;
}

std::uint8_t sms_srv_cb_topic_kind(std::uint8_t flag, std::uint8_t id_count) {
    if (flag == 0) return SMS_CB_KIND_LISTED;
    // Flag 1 without exceptions means everything. Flags above 1 get a kind of their own, whatever
    // the identifier count.
    if (flag == 1) return id_count ? SMS_CB_KIND_EXCEPT : SMS_CB_KIND_ALL;
    return SMS_CB_KIND_ANY_FLAG;
}

// ---- The module ----

void sms_srv_cb_reset(SMS_Server* server) {
    // Clears the list heads without freeing entries, so lists that may hold some must go through
    // sms_srv_cb_free first.
    SmsSrvCbContext* cb = &server->ctx.cb;
    std::memset(cb, 0, sizeof *cb);
}

// Takes over the payload: Page and Request free it themselves, and a primitive other than the two
// page ones is freed here unused.
std::int16_t sms_srv_cb_start(SMS_Server* server, void* proxy, std::uint8_t* payload, SmsSrvInput input) {
    if (input.primitive) {
        if (input.id == kPrimPage || input.id == kPrimPageDownload) return Page(server, payload, input);
        sms_srv_primitive_free(payload);
        return server->idle_state;
    }
    return Request(server, proxy, payload, input);
}

std::int16_t sms_srv_cb_step(SMS_Server* server, void*, std::uint8_t* payload, std::uint16_t, SmsSrvInput input,
                             std::int16_t state) {
    // The SIM card's answer to the data download ends the transaction; it
    // carries nothing the server reads.
    if (state != SMS_ST_WAIT_DOWNLOAD_DONE)
        sms_srv_trace("cell broadcast: step in state %d: the input 0x%X freed", state, input.id);
    // Messages and primitives have different release functions, and the input's origin decides
    // which one applies.
    if (input.primitive) sms_srv_primitive_free(payload);
    else sms_srv_msg_free(payload);
    return server->idle_state;
}

void sms_srv_cb_free(SMS_Server* server) {
    SmsSrvCbContext* cb = Ctx(server);
    // Takes the head off until the list is empty; TopicUnlink has to run before TopicFree because
    // it reads the entry's links. The network is not told.
    while (SmsSrvCbTopicEntry* e = cb->topics) {
        TopicUnlink(cb, e);
        TopicFree(e);
    }
    while (SmsSrvCbTypedEntry* e = cb->typed) {
        TypedUnlink(cb, e);
        TypedFree(e);
    }
    // The matches may point to entries just freed, so they are cleared with the lists.
    cb->matched_topic = nullptr;
    cb->matched_typed = nullptr;
}

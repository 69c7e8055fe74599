// The WIM's TLS session and handshake-context tables.
#include "wimi_tls.h"

#include <cstring>

#include "cryptolib.h"
#include "wim_pemba.h"
#include "wimi_ds.h"

namespace {

// Keeps two in-memory tables: TLS sessions grouped by peer identity, and handshake contexts that
// refer to those sessions by handle. A session is reserved for a peer, taken, given its parameters
// and then its master secret, and at its end it either falls idle for a later resumption or is
// deleted. Deleting a context ends its session in use and releases its reserved one through the
// public session functions. Expired entries are looked for only when a new session or context is
// asked for. The tables are plain globals without a lock, so callers must not overlap their calls.
constexpr std::uint32_t kNever = 0xFFFFFFFFu;

struct Session {
    std::uint8_t state;
    // Read when the session ends: set, the session is deleted; clear, it stays as an idle one. A
    // failed master secret store sets it too.
    std::uint8_t nonResumable;
    // Gates the master secret: it can be stored only while this is set, and only
    // wimi_tls_session_params_set writes it.
    std::uint8_t newSession;
    std::uint8_t version;
    std::uint8_t masterSecretLength;
    std::uint8_t cipherSuite[2];
    std::uint32_t handle;
    std::uint32_t created;
    // Seconds counted from created, not from the moment the lifetime was stored.
    std::uint32_t lifetime;
    // Owned by the session and wiped when it is replaced or the session goes.
    std::uint8_t* masterSecret;
    Session* next;
};

// A group lives only as long as it has sessions; the one moment without any is inside
// wimi_tls_session_reserve, before the first is linked.
struct Group {
    std::uint8_t capacity;
    WimiTlsIdentity* identity;  // owned, null for the peer without one
    Session* sessions;          // newest first
    Group* next;
};

struct Context {
    std::uint8_t version;
    std::uint8_t a;
    std::uint8_t b;
    std::uint8_t clientRandomLength;
    std::uint8_t serverRandomLength;
    std::uint32_t c;
    // An absolute time, unlike a session's lifetime; kNever once the parameters are set.
    std::uint32_t expires;
    std::uint8_t id;
    // Both sessions are kept as handles, not pointers, because a session can be purged while the
    // context still names it. No session has handle 0, so a zero here stands for none.
    std::uint32_t sessionInUse;
    std::uint32_t sessionReserved;
    // The key and both randoms belong to the context and are freed with it or when replaced.
    CryptolibRsaKey* key;
    std::uint8_t* clientRandom;
    std::uint8_t* serverRandom;
};

Group* g_groups = nullptr;
WimiReqNode** g_contexts = nullptr;  // made on first use, freed when empty
std::uint8_t g_last_handle = 1;
std::uint8_t g_last_context = 1;

// Steps through 1 to 255 and skips 0: 254 gives 255, 255 gives 1. As both counters start at 1, the
// first handle or id given out is 2.
std::uint8_t Next(std::uint8_t& counter) {
    counter = counter == 255 ? 1 : static_cast<std::uint8_t>(counter + 1);
    return counter;
}

std::uint32_t Now() { return wim_pemba_time_now(nullptr); }

// A master secret is overwritten with zeros before its block goes back.
void FreeSecret(std::uint8_t* block, std::size_t length) {
    if (block) {
        // The volatile writes keep the compiler from dropping the zeroing as dead stores ahead of
        // the free.
        auto* p = reinterpret_cast<volatile std::uint8_t*>(block);
        for (std::size_t i = 0; i < length; ++i) p[i] = 0;
    }
    wim_pemba_free(block);
}

bool Expired(const Session& s, std::uint32_t now) {
    // Added in 64 bits so that a very long lifetime does not wrap round to an early time. With
    // created 1000 and lifetime 120 the session still counts at 1120 and is expired at 1121.
    return static_cast<std::uint64_t>(s.created) + s.lifetime < now;
}

bool SameIdentity(const WimiTlsIdentity* a, const WimiTlsIdentity* b) {
    // Two absent identities match, which gives all peers without an identity one common group.
    if (!a && !b) return true;
    return wim_pemba_name_equal(reinterpret_cast<const std::uint8_t*>(a),
                                    reinterpret_cast<const std::uint8_t*>(b));
}

Group* FindGroup(const WimiTlsIdentity* identity) {
    for (Group* g = g_groups; g; g = g->next)
        if (SameIdentity(g->identity, identity)) return g;
    return nullptr;
}

// Handles are searched across all groups, so a caller needs no identity. The group is handed back
// for DeleteSession, which has to unlink the session from it.
Session* FindSession(std::uint32_t handle, Group** group = nullptr) {
    for (Group* g = g_groups; g; g = g->next)
        for (Session* s = g->sessions; s; s = s->next)
            if (s->handle == handle) {
                if (group) *group = g;
                return s;
            }
    return nullptr;
}

// May free the group, so the caller must not use its pointer afterwards unless it knows that a
// session remains.
void DeleteGroupIfEmpty(Group* group) {
    if (group->sessions) return;
    for (Group** link = &g_groups; *link; link = &(*link)->next)
        if (*link == group) {
            *link = group->next;
            break;
        }
    wim_pemba_free(group->identity);
    wim_pemba_free(group);
}

// Unlinks the session from its group and frees it with its master secret;
// a group left without sessions goes too.
void DeleteSession(Group* group, Session* session) {
    for (Session** link = &group->sessions; *link; link = &(*link)->next)
        if (*link == session) {
            *link = session->next;
            break;
        }
    FreeSecret(session->masterSecret, session->masterSecretLength);
    wim_pemba_free(session);
    DeleteGroupIfEmpty(group);
}

void PurgeSessions(std::uint32_t now) {
    Group* g = g_groups;
    while (g) {
        // Both successors are read before any deletion, since DeleteSession frees the session and
        // possibly the group with it.
        Group* nextGroup = g->next;
        Session* s = g->sessions;
        while (s) {
            Session* nextSession = s->next;
            // Deleting the group's last session deletes the group; the
            // walk of its sessions ends there.
            if (Expired(*s, now)) DeleteSession(g, s);
            s = nextSession;
        }
        g = nextGroup;
    }
}

std::uint16_t Count(const Group* group) {
    std::uint16_t n = 0;
    for (const Session* s = group->sessions; s; s = s->next) ++n;
    return n;
}

// ---- Contexts ----

Context* FindContext(std::uint8_t id, WimiReqNode** nodeOut = nullptr) {
    // The list head itself is allocated on demand, so its absence simply means that there are no
    // contexts.
    if (!g_contexts) return nullptr;
    for (WimiReqNode* node = *g_contexts; node; node = node->next) {
        auto* context = static_cast<Context*>(node->data);
        if (context && context->id == id) {
            if (nodeOut) *nodeOut = node;
            return context;
        }
    }
    return nullptr;
}

void DeleteContext(WimiReqNode* node) {
    auto* context = static_cast<Context*>(node->data);
    // The context is detached from its node first, so the node holds no pointer to it when
    // wimi_req_remove gets it.
    node->data = nullptr;
    if (context) {
        // Ending comes before releasing. If both handles name one taken session, ending makes it
        // idle and the release then leaves it alone; the other way round the release would delete
        // it and nothing would be left to resume.
        wimi_tls_session_end(context->sessionInUse);
        wimi_tls_session_release(context->sessionReserved);
        if (context->key) cryptolib_rsa_key_free(&context->key);
        wim_pemba_free(context->clientRandom);
        wim_pemba_free(context->serverRandom);
        wim_pemba_free(context);
    }
    wimi_req_remove(g_contexts, node);
    // An empty list gives its head back and g_contexts becomes null, so loops over the list must
    // test the pointer again after each deletion.
    if (!*g_contexts) wim_pemba_free_clear(&g_contexts);
}

void PurgeContexts(std::uint32_t now) {
    if (!g_contexts) return;
    WimiReqNode* node = *g_contexts;
    while (node) {
        WimiReqNode* next = node->next;
        auto* context = static_cast<Context*>(node->data);
        // Deleting the last node frees the list; the walk ends there.
        if (!context || context->expires < now) DeleteContext(node);
        node = next;
    }
}

}  // namespace

// ---- Sessions ----

std::uint16_t wimi_tls_session_reserve(const WimiTlsIdentity* identity, std::uint32_t* handle) {
    if (!handle) return WIMI_TLS_BAD_ARGUMENT;
    const std::uint32_t now = Now();
    // Purging comes before the group lookup, because it can free the very group the lookup would
    // return.
    PurgeSessions(now);
    Group* group = FindGroup(identity);
    if (!group) {
        group = static_cast<Group*>(wim_pemba_calloc(sizeof(Group)));
        if (!group) return WIMI_TLS_NO_MEMORY;
        if (identity) {
            // The group keeps its own copy, so the caller's identity need not outlive the call.
            group->identity = static_cast<WimiTlsIdentity*>(wim_pemba_memdup(identity, sizeof(WimiTlsIdentity)));
            if (!group->identity) {
                wim_pemba_free(group);
                return WIMI_TLS_NO_MEMORY;
            }
        }
        group->capacity = identity ? WIMI_TLS_PEER_CAPACITY : WIMI_TLS_ANONYMOUS_CAPACITY;
        // New groups go to the end of the list, while sessions go to the front of their group.
        Group** link = &g_groups;
        while (*link) link = &(*link)->next;
        *link = group;
    }
    // Allocated before any session is evicted, so that running out of memory costs the peer none
    // of its stored sessions.
    auto* session = static_cast<Session*>(wim_pemba_calloc(sizeof(Session)));
    if (!session) {
        // Removes the group again if it was made just above; one that already had sessions stays.
        DeleteGroupIfEmpty(group);
        return WIMI_TLS_NO_MEMORY;
    }
    if (Count(group) >= group->capacity) {
        // The oldest idle session makes room (the first in list order among
        // equal times); with none idle, no session is made.
        Session* oldest = nullptr;
        for (Session* s = group->sessions; s; s = s->next)
            if (s->state == WIMI_TLS_IDLE && (!oldest || s->created < oldest->created)) oldest = s;
        if (!oldest) {
            wim_pemba_free(session);
            // The group is full here and therefore not empty, so it needs no cleanup.
            return WIMI_TLS_NO_SESSION;
        }
        DeleteSession(group, oldest);  // the group keeps its other sessions
    }
    session->handle = Next(g_last_handle);
    session->created = now;
    session->lifetime = WIMI_TLS_FIRST_LIFETIME;
    session->state = WIMI_TLS_RESERVED;
    session->next = group->sessions;
    group->sessions = session;
    *handle = session->handle;
    return WIMI_TLS_OK;
}

// Sessions are linked newest first, so the most recently reserved one is taken. Each take uses up
// one reservation: a second call passes over the session already taken.
std::uint16_t wimi_tls_session_take(const WimiTlsIdentity* identity, std::uint32_t* handle) {
    if (!handle) return WIMI_TLS_BAD_ARGUMENT;
    Group* group = FindGroup(identity);
    if (!group) return WIMI_TLS_NOT_FOUND;
    for (Session* s = group->sessions; s; s = s->next)
        if (s->state == WIMI_TLS_RESERVED) {
            s->state = WIMI_TLS_TAKEN;
            *handle = s->handle;
            return WIMI_TLS_OK;
        }
    return WIMI_TLS_NO_SESSION;
}

std::uint16_t wimi_tls_session_release(std::uint32_t handle) {
    Group* group = nullptr;
    Session* session = FindSession(handle, &group);
    // An unknown handle counts as success, which lets DeleteContext pass on handles that are zero
    // or already purged.
    if (!session) return WIMI_TLS_OK;
    if (session->state == WIMI_TLS_RESERVED || session->state == WIMI_TLS_TAKEN) {
        DeleteSession(group, session);
        return WIMI_TLS_OK;
    }
    return session->state;
}

// Works from whatever state the session is in. An idle session keeps its secret and parameters and
// becomes a candidate for eviction when its group is full.
std::uint16_t wimi_tls_session_end(std::uint32_t handle) {
    Group* group = nullptr;
    Session* session = FindSession(handle, &group);
    if (!session) return WIMI_TLS_OK;
    if (session->nonResumable)
        DeleteSession(group, session);
    else
        session->state = WIMI_TLS_IDLE;
    return WIMI_TLS_OK;
}

std::uint16_t wimi_tls_session_params_set(std::uint32_t handle, std::uint8_t version, const std::uint8_t suite[2],
                                          std::uint8_t newSession, std::uint32_t lifetime) {
    Session* session = FindSession(handle);
    if (!session || !suite) return WIMI_TLS_NOT_FOUND;
    if (newSession) {
        session->version = version;
        session->cipherSuite[0] = suite[0];
        session->cipherSuite[1] = suite[1];
    } else if (session->version != version || std::memcmp(session->cipherSuite, suite, 2) != 0) {
        // A mismatch returns before anything is written, so the session keeps its state, lifetime
        // and flag.
        return WIMI_TLS_NOT_FOUND;
    }
    session->state = WIMI_TLS_SET;
    // Still measured from creation: a session created at 1000 and given 3600 here lasts through
    // 4600.
    session->lifetime = lifetime;
    session->newSession = newSession ? 1 : 0;
    return WIMI_TLS_OK;
}

// wimi_tls_session_params_set must have marked the session as new before this call. The block
// changes hands in every case, so the caller must not use or free it afterwards.
std::uint16_t wimi_tls_master_secret_set(std::uint32_t handle, std::uint8_t length, std::uint8_t* block) {
    Session* session = FindSession(handle);
    if (!session) {
        FreeSecret(block, length);
        return WIMI_TLS_NOT_FOUND;
    }
    if (!block || length == 0) {
        FreeSecret(block, length);
        session->nonResumable = 1;
        return WIMI_TLS_BAD_ARGUMENT;
    }
    if (!session->newSession) {
        FreeSecret(block, length);
        session->nonResumable = 1;
        return WIMI_TLS_NOT_NEW;
    }
    // A second secret for the same new session replaces the first, which is wiped with its own
    // stored length.
    FreeSecret(session->masterSecret, session->masterSecretLength);
    session->masterSecret = block;
    session->masterSecretLength = length;
    return WIMI_TLS_OK;
}

// The pointer handed out stays valid only until the secret is replaced or the session is deleted,
// and it must not be freed by the caller. Before a secret is stored it is null with length 0.
std::uint16_t wimi_tls_master_secret_get(std::uint32_t handle, std::uint8_t* length, const std::uint8_t** block) {
    Session* session = FindSession(handle);
    if (!session) return WIMI_TLS_NOT_FOUND;
    if (!length || !block) return WIMI_TLS_BAD_ARGUMENT;
    *length = session->masterSecretLength;
    *block = session->masterSecret;
    return WIMI_TLS_OK;
}

std::uint16_t wimi_tls_cipher_suite_get(std::uint32_t handle, std::uint8_t suite[2]) {
    Session* session = FindSession(handle);
    if (!session || !suite) return WIMI_TLS_NOT_FOUND;
    suite[0] = session->cipherSuite[0];
    suite[1] = session->cipherSuite[1];
    return WIMI_TLS_OK;
}

// Only marks the session; it is deleted when wimi_tls_session_end is called for it.
std::uint16_t wimi_tls_session_non_resumable_set(std::uint32_t handle) {
    Session* session = FindSession(handle);
    if (!session) return WIMI_TLS_NOT_FOUND;
    session->nonResumable = 1;
    return WIMI_TLS_OK;
}

WimiTlsResumable* wimi_tls_resumable_list(std::uint16_t* count) {
    // Zeroed at the start, so the early return on a failed allocation leaves the count right.
    if (count) *count = 0;
    WimiTlsResumable* head = nullptr;
    // Points at the link to fill next, which keeps the nodes in table order without a special case
    // for the first.
    WimiTlsResumable** tail = &head;
    std::uint16_t n = 0;
    for (Group* g = g_groups; g; g = g->next)
        for (Session* s = g->sessions; s; s = s->next) {
            if (s->nonResumable) continue;
            auto* node = static_cast<WimiTlsResumable*>(wim_pemba_calloc(sizeof(WimiTlsResumable)));
            if (!node) {
                // A partial list is never returned; the nodes made so far are freed.
                while (head) {
                    WimiTlsResumable* next = head->next;
                    wim_pemba_free(head);
                    head = next;
                }
                return nullptr;
            }
            node->cipherSuite[0] = s->cipherSuite[0];
            node->cipherSuite[1] = s->cipherSuite[1];
            node->version = s->version;
            node->handle = s->handle;
            *tail = node;
            tail = &node->next;
            ++n;
        }
    if (count) *count = n;
    return head;
}

std::uint8_t wimi_tls_session_state(std::uint32_t handle) {
    const Session* session = FindSession(handle);
    return session ? session->state : 0xFF;
}

// ---- Contexts ----

std::uint16_t wimi_tls_context_new(std::uint32_t sessionReserved, std::uint8_t* id) {
    if (!id) return WIMI_TLS_BAD_ARGUMENT;
    const std::uint32_t now = Now();
    PurgeContexts(now);
    // Remembered so that a failure below frees the list head only when this call made it.
    const bool madeList = !g_contexts;
    if (madeList) {
        g_contexts = static_cast<WimiReqNode**>(wim_pemba_calloc(sizeof(WimiReqNode*)));
        if (!g_contexts) return WIMI_TLS_NO_MEMORY;
    }
    auto* context = static_cast<Context*>(wim_pemba_calloc(sizeof(Context)));
    WimiReqNode* node = nullptr;
    if (context) {
        // The next id is worked out without moving the counter; Next repeats the same step once
        // the node is in the list, so a failed call uses up no id.
        context->id = static_cast<std::uint8_t>(g_last_context == 255 ? 1 : g_last_context + 1);
        node = wimi_req_add(g_contexts, context->id, context, nullptr);
    }
    if (!node) {
        wim_pemba_free(context);
        if (madeList) wim_pemba_free_clear(&g_contexts);
        return WIMI_TLS_NO_MEMORY;
    }
    Next(g_last_context);
    context->sessionReserved = sessionReserved;
    // Applies until wimi_tls_context_params_set runs; a handshake abandoned before that goes with
    // a later purge.
    context->expires = now + WIMI_TLS_FIRST_LIFETIME;
    *id = context->id;
    return WIMI_TLS_OK;
}

std::uint16_t wimi_tls_context_params_set(std::uint8_t id, std::uint8_t a, std::uint8_t b, std::uint32_t sessionInUse,
                                          std::uint32_t c) {
    Context* context = FindContext(id);
    if (!context) return WIMI_TLS_NOT_FOUND;
    context->version = a;
    context->a = a;
    context->b = b;
    context->sessionInUse = sessionInUse;
    context->c = c;
    context->expires = kNever;
    return WIMI_TLS_OK;
}

// Gives the handle as it was stored, without checking that the session still exists.
std::uint16_t wimi_tls_context_session_get(std::uint8_t id, std::uint32_t* sessionInUse) {
    Context* context = FindContext(id);
    if (!context || !sessionInUse) return WIMI_TLS_NOT_FOUND;
    *sessionInUse = context->sessionInUse;
    return WIMI_TLS_OK;
}

std::uint16_t wimi_tls_context_randoms_set(std::uint8_t id, std::uint8_t version, std::uint8_t clientLength,
                                           std::uint8_t** clientRandom, std::uint8_t serverLength,
                                           std::uint8_t** serverRandom) {
    Context* context = FindContext(id);
    const bool given = clientRandom && *clientRandom && serverRandom && *serverRandom && clientLength && serverLength;
    if (!context || !given) {
        // Both blocks are freed even if only one was unusable, so the caller is left with nothing
        // to clean up.
        if (clientRandom) wim_pemba_free_clear(clientRandom);
        if (serverRandom) wim_pemba_free_clear(serverRandom);
        return context ? WIMI_TLS_BAD_ARGUMENT : WIMI_TLS_NOT_FOUND;
    }
    wim_pemba_free(context->clientRandom);
    wim_pemba_free(context->serverRandom);
    context->clientRandom = *clientRandom;
    context->serverRandom = *serverRandom;
    *clientRandom = nullptr;
    *serverRandom = nullptr;
    context->clientRandomLength = clientLength;
    context->serverRandomLength = serverLength;
    // Replaces the version that wimi_tls_context_params_set stored but not a, so the two can
    // differ in wimi_tls_context_version_get.
    context->version = version;
    return WIMI_TLS_OK;
}

std::uint16_t wimi_tls_context_randoms_get(std::uint8_t id, std::uint8_t* clientLength,
                                           const std::uint8_t** clientRandom, std::uint8_t* serverLength,
                                           const std::uint8_t** serverRandom) {
    Context* context = FindContext(id);
    if (!context) return WIMI_TLS_NOT_FOUND;
    if (!clientLength || !clientRandom || !serverLength || !serverRandom) return WIMI_TLS_BAD_ARGUMENT;
    *clientLength = context->clientRandomLength;
    *clientRandom = context->clientRandom;
    *serverLength = context->serverRandomLength;
    *serverRandom = context->serverRandom;
    return WIMI_TLS_OK;
}

std::uint16_t wimi_tls_context_key_set(std::uint8_t id, CryptolibRsaKey* key) {
    if (!key) return WIMI_TLS_BAD_ARGUMENT;
    WimiReqNode* node = nullptr;
    Context* context = FindContext(id, &node);
    if (!context) {
        cryptolib_rsa_key_free(&key);
        return WIMI_TLS_NOT_FOUND;
    }
    // The context owns a single key, so an earlier one is freed before the new one takes its
    // place.
    if (context->key) cryptolib_rsa_key_free(&context->key);
    context->key = key;
    return WIMI_TLS_OK;
}

std::uint16_t wimi_tls_context_key_get(std::uint8_t id, CryptolibRsaKey** key) {
    Context* context = FindContext(id);
    if (!context) return WIMI_TLS_NOT_FOUND;
    if (!key) return WIMI_TLS_BAD_ARGUMENT;
    *key = context->key;  // none before the key is set
    return WIMI_TLS_OK;
}

std::uint16_t wimi_tls_context_version_get(std::uint8_t id, std::uint8_t* version, std::uint8_t* a) {
    Context* context = FindContext(id);
    if (!context) return WIMI_TLS_NOT_FOUND;
    if (!version || !a) return WIMI_TLS_BAD_ARGUMENT;
    *version = context->version;
    *a = context->a;
    return WIMI_TLS_OK;
}

std::uint16_t wimi_tls_context_delete(std::uint8_t id) {
    WimiReqNode* node = nullptr;
    // An unknown id is no error, so deleting twice does no harm.
    if (FindContext(id, &node)) DeleteContext(node);
    return WIMI_TLS_OK;
}

void wimi_tls_tables_clear() {
    while (g_contexts && *g_contexts) DeleteContext(*g_contexts);
    // Deleting a group's last session frees the group, so g_groups is read afresh and compared
    // with g before g is used again.
    while (g_groups) {
        Group* g = g_groups;
        while (g_groups == g && g->sessions) DeleteSession(g, g->sessions);
        if (g_groups == g) DeleteGroupIfEmpty(g);
    }
    g_last_handle = 1;
    g_last_context = 1;
}

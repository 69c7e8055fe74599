// The one-slot cache of a key identifier with its expiry timer, and the
// owned byte buffers of the WIM interface's requests.
#include <cstring>

#include "wim_pemba.h"
#include "wimi_wm_disp.h"

namespace {

struct Entry {
    std::uint8_t timer;
    std::uint8_t length;
    std::uint8_t* identifier;
};

constexpr std::uint8_t kIdMax = 20;
constexpr std::uint8_t kKeyIdType = 2;

Entry* g_slot = nullptr;
WimiKeyIdExpiry g_expiry = nullptr;

bool Cached(const std::uint8_t* identifier, std::uint8_t length) {
    return g_slot && identifier && g_slot->length == length &&
           std::memcmp(g_slot->identifier, identifier, length) == 0;
}

}  // namespace

void wimi_keyid_cache_expiry_set(WimiKeyIdExpiry expiry) { g_expiry = expiry; }

void wimi_keyid_cache_init() { wimi_keyid_cache_drop(0); }

std::uint8_t wimi_keyid_cache_add(const std::uint8_t* identifier, std::uint8_t length, std::uint32_t milliseconds,
                                  std::uint8_t* timerId) {
    if (!identifier || length == 0 || length > kIdMax || !timerId) return 11;
    if (g_slot) {
        if (!Cached(identifier, length)) return 7;
        wim_pemba_timer_start(g_slot->timer, milliseconds);
        *timerId = g_slot->timer;
        return 0;
    }
    auto* e = static_cast<Entry*>(wim_pemba_calloc(sizeof(Entry)));
    if (!e) return 12;
    e->identifier = static_cast<std::uint8_t*>(wim_pemba_malloc(length));
    if (!e->identifier || !wim_pemba_timer_create_plain(&e->timer, wimi_keyid_cache_expired)) {
        wim_pemba_free(e->identifier);
        wim_pemba_free(e);
        return 12;
    }
    std::memcpy(e->identifier, identifier, length);
    e->length = length;
    g_slot = e;
    *timerId = e->timer;
    return 0;
}

std::uint8_t wimi_keyid_cache_hold(const std::uint8_t* identifier, std::uint8_t length) {
    if (!Cached(identifier, length)) return 16;
    wim_pemba_timer_stop(g_slot->timer);
    return 0;
}

void wimi_keyid_cache_drop(std::uint8_t slot) {
    if (slot != 0 || !g_slot) return;
    wim_pemba_timer_delete(g_slot->timer);
    wim_pemba_free(g_slot->identifier);
    wim_pemba_free_clear(&g_slot);
}

void wimi_keyid_cache_expired(void* argument) {
    if (!g_slot || wim_pemba_timer_id_of(argument) != g_slot->timer) return;
    wim_pemba_timer_stop(g_slot->timer);
    std::uint8_t identifier[2 + kIdMax] = {};
    identifier[0] = g_slot->length;
    identifier[1] = kKeyIdType;
    std::memcpy(identifier + 2, g_slot->identifier, g_slot->length);
    if (g_expiry && g_expiry(identifier) != 0) g_expiry(nullptr);
}

// ---- Owned byte buffers ----

void wimi_buffer_free(WimiSlBuffer** descriptor) {
    if (!descriptor || !*descriptor) return;
    wim_pemba_free((*descriptor)->data);
    wim_pemba_free_clear(descriptor);
}

WimiSlBuffer* wimi_buffer_dup(const std::uint8_t* value) {
    if (!value) return nullptr;
    auto* d = static_cast<WimiSlBuffer*>(wim_pemba_calloc(sizeof(WimiSlBuffer)));
    if (!d) return nullptr;
    const std::uint8_t length = value[0];
    if (length == 0) return d;
    d->data = static_cast<std::uint8_t*>(wim_pemba_malloc(length));
    if (!d->data) {
        wim_pemba_free(d);
        return nullptr;
    }
    std::memcpy(d->data, value + 1, length);
    d->size = length;
    return d;
}

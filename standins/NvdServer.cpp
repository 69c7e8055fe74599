/*
 * Serves item reads and writes that arrive as messages, by passing them to the access handler of
 * the record set for the item's group. Each answer reuses the request's 16-byte header and is sent
 * at once or, while a test holds answers back, kept until the release. The same read and write
 * functions can be called directly, without a message. Beside the sets there is a separate list of
 * owners with restore functions. The requests, the owners and the sets each have their own lock.
 */
#include "NvdServer.h"

#include <cstring>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "mms_settings_store.h"
#include "nvd_items.h"
#include "pmm_defrec.h"

namespace {

std::mutex g_lock;
std::vector<std::vector<std::uint8_t>> g_requests;
bool g_hold = false;
// An answer kept back, with the duplicated connection it goes to; that connection must be released
// after the send.
struct Held {
    void* to;
    std::uint8_t* answer;
};
std::vector<Held> g_held;
ConnLayer g_server;

// Reads the key with its high byte first: 00 DA 00 03 gives 0x00DA0003, which is record 3 of group
// 0xDA.
std::uint32_t Key(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[4]) << 24 | static_cast<std::uint32_t>(p[5]) << 16 |
           static_cast<std::uint32_t>(p[6]) << 8 | p[7];
}

// The request's 16-bit offset 0xFFFF is -1: the whole record.
std::int32_t Offset(std::uint16_t offset) { return offset == 0xFFFF ? -1 : offset; }

// Bytes 4 to 7 of a request hold the key, then come flags, length and offset with 16 bits each,
// and written data starts at byte 16. Messages under 16 bytes or with other ids are freed without
// an answer.
OocWord MessageIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = reinterpret_cast<std::uint8_t*>(a2);
    const std::uint32_t n = kmf_payload_available(p);
    const std::uint8_t id = n >= 2 ? p[1] : 0;
    if (n >= 16 && (id == 0x05 || id == 0x07)) {
        // Items 0xDA (the contrast's item 218 is its record 0) and 0xE1
        // (the media list's folder language and sort order) are served by
        // their handlers; every other item answers status 1.
        const std::uint32_t key = Key(p);
        // All upper 16 bits are compared here because the set lookup keeps only the low 8 of them:
        // 0x01DA0000 would otherwise reach group 0xDA.
        const bool item = key >> 16 == NVD_ITEM_SCHEME || key >> 16 == NVD_ITEM_E1;
        const auto flags = static_cast<std::uint16_t>(p[8] << 8 | p[9]);
        const auto length = static_cast<std::uint16_t>(p[10] << 8 | p[11]);
        const auto offset = static_cast<std::uint16_t>(p[12] << 8 | p[13]);
        std::uint8_t status = 1;
        std::uint8_t* m = nullptr;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            g_requests.emplace_back(p, p + n);
        }
        if (id == 0x05) {
            m = CM_KMFMes_Alloc(16u + length);
            if (m) {
                std::memcpy(m, p, 16);
                // Zeroed first, so a read that is refused still answers with the full length, all
                // zeros.
                std::memset(m + 16, 0, length);
                if (item) status = nvd_set_read(key, flags, length, offset, m + 16);
            }
        } else {
            // The written bytes must lie inside the request.
            if (item && 16u + length <= n) status = nvd_set_write(key, flags, length, offset, p + 16);
            m = CM_KMFMes_Alloc(16);
            if (m) std::memcpy(m, p, 16);
        }
        if (m) {
            // The answer's id is the request's plus one: 0x05 gives 0x06 and 0x07 gives 0x08.
            m[1] = static_cast<std::uint8_t>(id + 1);
            m[2] = status;
            m[3] = 0;
            // The duplicate keeps the connection usable after this handler returns, which a held
            // answer needs. It is released after the response on both paths.
            void* to = reinterpret_cast<void*>(ooc_send0(reinterpret_cast<void*>(a1), CL_DUPLICATE));
            std::lock_guard<std::mutex> lock(g_lock);
            if (g_hold) {
                g_held.push_back({to, m});
            } else {
                ConnLayer_SendResponse(to, &g_server, m);
                ooc_send0(to, CL_RELEASE);
            }
        }
    }
    CM_KMFMes_Free(p);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass NvdStandin_Class = {&NvdStandin_Class, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer),
                                   "NvdServer"};

}  // namespace

void* nvd_server_standin_create(std::uint16_t object) {
    // A second creation of its group finds it registered.
    if (g_server.cls == &NvdStandin_Class && g_server.app_index != COMMMGR_NOT_REGISTERED_INDEX) return &g_server;
    // The object is static and filled in by hand. The unregistered index marks it as free, which
    // the test above and the deletion rely on.
    g_server = ConnLayer{&NvdStandin_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    if (CM_ComMgr_Register(&g_server, object, NVD_STANDIN_RESOURCE) == 0) return nullptr;
    CM_ComMgr_SetReady(&g_server);
    return &g_server;
}

void nvd_server_standin_start(std::uint16_t object) { nvd_server_standin_create(object); }

void nvd_server_standin_delete() {
    // Held answers go out first, since they are sent in the server's name and it must still be
    // registered then.
    nvd_server_standin_release();
    if (g_server.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(&g_server);
}

void nvd_server_standin_hold(bool hold) {
    std::lock_guard<std::mutex> lock(g_lock);
    // Ending the hold affects later answers only; those already held wait for the release.
    g_hold = hold;
}

void nvd_server_standin_release() {
    std::vector<Held> held;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // The list is swapped out under the lock and sent after it, so the lock is free while the
        // responses run. A second release finds nothing to send.
        held.swap(g_held);
    }
    for (const Held& h : held) {
        ConnLayer_SendResponse(h.to, &g_server, h.answer);
        ooc_send0(h.to, CL_RELEASE);
    }
}

std::vector<std::vector<std::uint8_t>> nvd_server_standin_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}
void nvd_server_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_requests.clear();
    // Held answers are not dropped here; they stay until the release or the deletion.
    g_hold = false;
}

namespace {
std::mutex g_owners_lock;
std::vector<NvdOwner> g_owners;
}  // namespace

void nvd_owner_add(const NvdOwner& owner) {
    std::lock_guard<std::mutex> lock(g_owners_lock);
    for (NvdOwner& o : g_owners) {
        // One owner per group: adding a group again replaces its entry in place.
        if (o.group == owner.group) {
            o = owner;
            return;
        }
    }
    g_owners.push_back(owner);
}

std::vector<NvdOwner> nvd_owners() {
    std::lock_guard<std::mutex> lock(g_owners_lock);
    return g_owners;
}

std::uint8_t nvd_owner_restore(std::uint8_t group, std::uint8_t reason) {
    // The function is copied out and called after unlocking, so it may use the owner list itself.
    // A group without an owner or without a function gives 1.
    std::uint8_t (*restore)(std::uint8_t) = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_owners_lock);
        for (const NvdOwner& o : g_owners)
            if (o.group == group) restore = o.restore;
    }
    return restore ? restore(reason) : 1;
}

namespace {
std::mutex g_sets_lock;
// Sets may be entered during static initialisation.
std::vector<const pmm_defrec_set*>& Sets() {
    // Built on the first call, so a set added by another file's initialiser finds a list that
    // already exists.
    static std::vector<const pmm_defrec_set*> sets;
    return sets;
}

// Returns the first set entered for the group, so a later set with the same group is not reached.
const pmm_defrec_set* set_of(std::uint8_t group) {
    std::lock_guard<std::mutex> lock(g_sets_lock);
    for (const pmm_defrec_set* s : Sets())
        if (s->group == group) return s;
    return nullptr;
}
}  // namespace

// The items of the server's own table that other subsystems define (the
// display and browser settings items, the message engine's settings), in
// the list from the start.
const bool g_items_entered = [] {
    // Runs as the initialiser of a constant, before any server is created; the value itself is
    // only a by-product.
    unsigned n = 0;
    const pmm_defrec_set* const* sets = nvd_items_sets(&n);
    for (unsigned i = 0; i < n; ++i) nvd_set_add(sets[i]);
    nvd_set_add(mms_settings_set());
    return true;
}();

void nvd_set_add(const pmm_defrec_set* set) {
    if (!set) return;
    std::lock_guard<std::mutex> lock(g_sets_lock);
    // Compares addresses, so adding the same set twice has no effect.
    for (const pmm_defrec_set* s : Sets())
        if (s == set) return;
    Sets().push_back(set);
}

std::vector<const pmm_defrec_set*> nvd_sets() {
    std::lock_guard<std::mutex> lock(g_sets_lock);
    return Sets();
}

// Gives 0 for success and 1 for failure. A set without an access handler is reset directly;
// otherwise the handler is asked first and its answer decides.
std::uint8_t nvd_set_reset(std::uint8_t group) {
    const pmm_defrec_set* set = set_of(group);
    if (!set) return 1;
    if (!set->access) return pmm_defrec_reset(set) == 0 ? 0 : 1;
    const std::uint8_t answer = set->access(PMM_DEFREC_KIND_RESET, nullptr);
    // A deferred reset counts as success although it may not have happened yet.
    if (answer == PMM_DEFREC_RESET_DONE || answer == PMM_DEFREC_RESET_DEFERRED) return 0;
    // The handler leaves the work to this side, so the set's defaults are restored here.
    if (answer == PMM_DEFREC_RESET_BY_SERVER) return pmm_defrec_reset(set) == 0 ? 0 : 1;
    return 1;
}

std::uint8_t nvd_set_write(std::uint32_t record_id, std::uint16_t flags, std::uint16_t length, std::uint16_t offset,
                           const void* data) {
    const pmm_defrec_set* set = set_of(static_cast<std::uint8_t>(record_id >> 16));
    // The low 16 bits number the record from 0: with 3 records, 0x00DA0002 is accepted and
    // 0x00DA0003 gives 1.
    if (!set || !set->access || static_cast<std::uint16_t>(record_id) >= set->record_count) return 1;
    // Reads and writes share one request type with a writable data pointer, hence the cast. The
    // handler must not change the data of a write.
    pmm_defrec_request request{record_id, flags, length, Offset(offset), const_cast<void*>(data)};
    return set->access(PMM_DEFREC_KIND_WRITE, &request) == 0 ? 0 : 1;
}

std::uint8_t nvd_set_read(std::uint32_t record_id, std::uint16_t flags, std::uint16_t length, std::uint16_t offset,
                          void* data) {
    const pmm_defrec_set* set = set_of(static_cast<std::uint8_t>(record_id >> 16));
    // Unlike a write, a read passes the record number on as it came, and the handler's answer
    // decides.
    if (!set || !set->access) return 1;
    pmm_defrec_request request{record_id, flags, length, Offset(offset), data};
    return set->access(PMM_DEFREC_KIND_READ, &request) == 0 ? 0 : 1;
}


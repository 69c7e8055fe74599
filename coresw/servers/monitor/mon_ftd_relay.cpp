// Relays of the field-test items that another processor or the time server
// supplies: the request waits, kept, for the answer or for its time bound.
#include <cstring>

#include "mon_ftd.h"
#include "mon_ppc.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// An empty request marks a free entry. A proxy held here is a duplicate from the engine's keep,
// owned by the entry until Drop releases it.
struct Kept {
    Bytes request;
    void* proxy = nullptr;
    bool waiting = false;  // no answer yet: the timer runs
};

// Null until mon_ftd_relay_init; requests are then left to the engine.
const MonFtdRelayOps* ops = nullptr;
Kept peer_data;   // a data request relayed to the peer
Kept peer_stop;   // a stop request relayed to the peer (its proxy is peer_data's)
// Filled just while an answer is passed to the engine, for mon_ftd_relayed_value to read.
// time_cache does the same for mon_ftd_time_reset_value.
Bytes peer_cache;
Kept time_data;
Bytes time_cache;

std::uint16_t Id(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
bool Relayed(std::uint16_t id) { const unsigned h = id >> 8; return h == 0x0E || h == 0xFF || h == 0xFE; }

// The count byte is cut to the ids that fit: a length of 9 with count 3 gives (9 - 4) / 2 = 2 ids.
std::vector<std::uint16_t> Ids(const std::uint8_t* req, std::uint32_t length) {
    std::vector<std::uint16_t> ids;
    if (length < 4) return ids;
    const unsigned fit = (length - 4) / 2;
    const unsigned n = req[3] < fit ? req[3] : fit;
    for (unsigned k = 0; k < n; ++k) ids.push_back(Id(req + 4 + 2 * k));
    return ids;
}

// Works on a free entry too, as a null proxy is skipped.
void Drop(MonFtdEngine* e, Kept& k) {
    if (k.proxy) e->ops->release(e, k.proxy);
    k = Kept{};
}

// {transaction, message, class, n, ids}: every id it carries is counted.
Bytes PeerMessage(std::uint8_t transaction, std::uint8_t message, std::uint8_t cls, const std::vector<std::uint16_t>& ids) {
    Bytes p = {transaction, message, cls, static_cast<std::uint8_t>(ids.size())};
    for (std::uint16_t id : ids) p.insert(p.end(), {static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)});
    return p;
}

std::uint8_t ClassOf(std::uint16_t id) {
    switch (id >> 8) {
        case 0xFF: return 25;
        case 0xFE: return 27;
        default: return 20;
    }
}

// Runs the stored request through the engine as if it had just come in, so ids that were not
// relayed are answered as well and periodic ones subscribed. The engine keeps its own duplicate
// for a subscription, so the entry can be dropped afterwards.
void AnswerData(MonFtdEngine* e, Kept& k) {
    mon_ftd_data_req(e, k.request.data(), static_cast<std::uint32_t>(k.request.size()), k.proxy);
}

}  // namespace

// Entries are overwritten without a release, so run it before any request is kept or after
// mon_ftd_relay_clear.
void mon_ftd_relay_init(const MonFtdRelayOps* relay_ops) {
    ops = relay_ops;
    peer_data = peer_stop = time_data = Kept{};
    peer_cache.clear();
    time_cache.clear();
}

// Holds one request for the peer and one for the time server. False leaves the request to the
// engine at once: no id needs a relay, both sources are needed, the entry is taken or the send was
// refused.
bool mon_ftd_relay_data(MonFtdEngine* e, const std::uint8_t* req, std::uint32_t length, void* requester) {
    if (!ops || !req) return false;
    const auto ids = Ids(req, length);
    bool peer = false, time = false;
    std::vector<std::uint16_t> relayed;
    for (std::uint16_t id : ids) {
        // Only high byte 0x0E starts a peer relay; ids of 0xFF and 0xFE travel along in its
        // message but do not cause one.
        if ((id >> 8) == 0x0E) peer = true;
        if (id == 0x0F28) time = true;
        if (Relayed(id)) relayed.push_back(id);
    }
    if (peer && !time && peer_data.request.empty()) {
        // The answer comes after this call has returned, so the bytes are copied and the proxy
        // duplicated.
        peer_data.request.assign(req, req + length);
        peer_data.proxy = e->ops->keep(e, requester);
        if (!ops->link_send(PeerMessage(req[0], 0x18, 20, relayed))) {
            Drop(e, peer_data);
            return false;  // answered locally
        }
        peer_data.waiting = true;
        ops->timer_start(MON_FTD_RELAY_PEER, MON_FTD_RELAY_TICKS);
        return true;
    }
    if (time && !peer && time_data.request.empty()) {
        time_data.request.assign(req, req + length);
        time_data.proxy = e->ops->keep(e, requester);
        if (!ops->time_send()) {
            Drop(e, time_data);
            return false;
        }
        time_data.waiting = true;
        ops->timer_start(MON_FTD_RELAY_TIME, MON_FTD_RELAY_TICKS);
        return true;
    }
    return false;
}

bool mon_ftd_relay_stop(MonFtdEngine* e, const std::uint8_t* req, std::uint32_t length, void* requester) {
    if (!ops || !req) return false;
    const auto ids = Ids(req, length);
    std::vector<std::uint16_t> relayed;
    bool peer_ids = false;
    for (std::uint16_t id : ids)
        if ((id >> 8) == 0x0E) peer_ids = true;
    // A kept data request counts as active even after its first answer, and one stop at a time can
    // run for it.
    const bool pending = !peer_data.request.empty() && peer_stop.request.empty();
    const bool all = !ids.empty() && ids[0] == MON_FTD_STOP_ALL && pending;
    if (!peer_ids && !all) return false;
    std::uint8_t cls = 20;
    if (all) {
        for (std::uint16_t id : Ids(peer_data.request.data(), static_cast<std::uint32_t>(peer_data.request.size())))
            if (Relayed(id)) {
                // The class follows the first relayed id of the kept request: 0xFF01 gives 25,
                // 0xFE01 gives 27.
                cls = ClassOf(id);
                break;
            }
    }
    for (std::uint16_t id : ids)
        if (Relayed(id) || id == MON_FTD_STOP_ALL) relayed.push_back(id);
    if (pending && e->ops->same(e, peer_data.proxy, requester)) {
        peer_stop.request.assign(req, req + length);
        if (ops->link_send(PeerMessage(req[0], 0x1C, cls, relayed))) {
            peer_stop.waiting = true;
            // The stop shares the peer timer with the data request and starts it with the full
            // bound.
            ops->timer_start(MON_FTD_RELAY_PEER, MON_FTD_RELAY_TICKS);
            return true;
        }
        peer_stop = Kept{};
        return false;  // the engine answers it now
    }
    if (all) return false;  // another requester's stop: the engine's
    // No relay of this requester: every id is answered as not subscribed.
    Bytes out = {req[0], 0xF0, 9, static_cast<std::uint8_t>(ids.size())};
    for (std::uint16_t id : ids)
        out.insert(out.end(), {0, 0, 8, 0, static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), 0, 0});
    e->ops->send(e, requester, out);
    return true;
}

// True tells that the key belongs to the relay, even when no request is kept and the answer is
// dropped.
bool mon_ftd_relay_answer(MonFtdEngine* e, std::uint16_t key, const std::uint8_t* payload, std::uint32_t length) {
    if (!payload) return false;
    if (key == 0x190B) {
        if (time_data.request.empty()) return true;
        // The cache must be filled before the engine calls the value function, and is emptied
        // after so that a later request cannot see an old date.
        time_cache.assign(payload, payload + length);
        ops->timer_stop(MON_FTD_RELAY_TIME);
        AnswerData(e, time_data);
        Drop(e, time_data);
        time_cache.clear();
        return true;
    }
    if (key == 0xD719) {
        if (peer_data.request.empty()) return true;
        peer_cache.assign(payload, payload + length);
        if (peer_data.waiting) ops->timer_stop(MON_FTD_RELAY_PEER);
        peer_data.waiting = false;
        AnswerData(e, peer_data);
        peer_cache.clear();
        std::vector<std::uint16_t> relayed;
        for (std::uint16_t id : Ids(peer_data.request.data(), static_cast<std::uint32_t>(peer_data.request.size())))
            if (Relayed(id)) relayed.push_back(id);
        // A lone relayed id of kind 9 or 10 is done after one answer. Otherwise the entry stays: a
        // further 0xD719 is answered from the same request, and a stop finds its proxy there.
        if (relayed.size() == 1) {
            const std::uint8_t kind = mon_ftd_item_kind(e, relayed[0]);
            if (kind == 9 || kind == 10) Drop(e, peer_data);
        }
        return true;
    }
    if (key == 0xD71D) {
        if (peer_stop.request.empty()) return true;
        ops->timer_stop(MON_FTD_RELAY_PEER);
        // The engine answers through peer_data's proxy, so Drop comes last. peer_stop holds no
        // proxy and is just reset.
        mon_ftd_data_ind_req(e, peer_stop.request.data(), static_cast<std::uint32_t>(peer_stop.request.size()),
                             peer_data.proxy);
        peer_stop = Kept{};
        Drop(e, peer_data);
        return true;
    }
    return false;
}

// Answers with an empty cache: the value function of the peer's items then fails, which gives an
// error sub-block, while that of 0x0F28 falls back to 1.
void mon_ftd_relay_timeout(MonFtdEngine* e, unsigned which) {
    if (which == MON_FTD_RELAY_TIME) {
        if (!time_data.waiting) return;
        time_cache.clear();
        AnswerData(e, time_data);
        Drop(e, time_data);
        return;
    }
    peer_cache.clear();
    // A stop is looked at first, as both peer entries use this timer; it ends the data request
    // too.
    if (peer_stop.waiting) {
        mon_ftd_data_ind_req(e, peer_stop.request.data(), static_cast<std::uint32_t>(peer_stop.request.size()),
                             peer_data.proxy);
        peer_stop = Kept{};
        Drop(e, peer_data);
        return;
    }
    if (!peer_data.waiting) return;
    AnswerData(e, peer_data);
    Drop(e, peer_data);
}

// Kept requests get no answer here; only their proxies are given back.
void mon_ftd_relay_clear(MonFtdEngine* e) {
    if (ops) {
        ops->timer_stop(MON_FTD_RELAY_PEER);
        ops->timer_stop(MON_FTD_RELAY_TIME);
    }
    peer_stop = Kept{};
    Drop(e, peer_data);
    Drop(e, time_data);
    peer_cache.clear();
    time_cache.clear();
}

int mon_ftd_relayed_value(std::uint16_t id, std::uint8_t* sb, std::uint32_t room) {
    if (peer_cache.size() < 4) return -1;
    // Byte 2 of the peer's answer is the number of sub-blocks, which start at byte 4. Each has a
    // 2-byte id and a length byte that covers these 3 bytes as well.
    const unsigned count = peer_cache[2];
    std::size_t at = 4;
    for (unsigned k = 0; k < count && at + 3 <= peer_cache.size(); ++k) {
        const unsigned len = peer_cache[at + 2];
        // After a length under 3 or past the end, the next sub-block cannot be located, so the
        // search gives up.
        if (len < 3 || at + len > peer_cache.size()) return -1;
        if (Id(&peer_cache[at]) == id) {
            if (len > room + 4) return -1;
            std::memcpy(sb, &peer_cache[at], len);
            // The whole length, header included, as kind 4 expects; PutValue then pads it, for
            // example 10 to 12.
            return static_cast<int>(len);
        }
        at += len;
    }
    return -1;
}

int mon_ftd_time_reset_value(std::uint16_t, std::uint8_t* sb, std::uint32_t) {
    // 1 stands unless a date is found and its reset level is 0. The function answers 0 on every
    // path, so a missing date does not become an error.
    sb[3] = 1;
    if (time_cache.size() < 4) return 0;
    const unsigned count = time_cache[3];
    std::size_t at = 4;
    for (unsigned k = 0; k < count && at + 2 <= time_cache.size(); ++k) {
        const std::uint8_t* s = &time_cache[at];
        const unsigned len = s[1];
        // An element is a tag, a length that covers both bytes, and data. Tag 4 is stepped over;
        // with a length under 2 the walk could not move past the element's header, so it ends
        // below.
        if (s[0] == 4 && len >= 2) {
            at += len;
            continue;
        }
        if (s[0] != 1 || len < 8 || at + 8 > time_cache.size()) break;
        // The 16-bit number is cut to two digits: 0x07E8 is 2024 and gives 24.
        const std::uint8_t stamp[3] = {static_cast<std::uint8_t>(Id(s + 4) % 100), s[6], s[7]};
        sb[3] = mon_ppc_reset_level(3, stamp) == 0 ? 0 : 1;
        break;
    }
    return 0;
}

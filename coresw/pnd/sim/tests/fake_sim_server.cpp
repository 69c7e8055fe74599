/*
 * Plays the SIM server for tests: it keeps lists of name and number records in memory and answers
 * raw request bytes with raw answer bytes. Requests reach submit from a Sender, which passes a
 * callback, or from a ServerObject, which passes a duplicated proxy. The answer is worked out at
 * once, then either delivered or queued until release, so a test can decide when it arrives. A
 * Route carries the way back, and a queued proxy stays held until deliver or drop_held releases
 * it.
 */
#include "fake_sim_server.h"

#include <cstring>

#include "cm_commgr.h"
#include "kmf_msg.h"

namespace fakesim {

const StatusRow kStatuses[11] = {
    {1, 0x01},  {0, 0x24},  {3, 0x2A},  {16, 0x22},  {24, 0x39},  {26, 0x38},
    {36, 0x3B}, {44, 0x34}, {45, 0x33}, {251, 0x26}, {2, 0x23},
};

Bytes Ucs2Be(const std::u16string& text) {
    Bytes b;
    for (char16_t c : text) {
        b.push_back(static_cast<std::uint8_t>(c >> 8));
        b.push_back(static_cast<std::uint8_t>(c));
    }
    b.push_back(0);
    b.push_back(0);
    return b;
}

Bytes Record(std::uint8_t tid, std::uint8_t id, std::uint8_t list, std::uint8_t status, std::uint16_t index,
             const std::u16string& name, const std::u16string& number) {
    // Bytes 8 and 9 count the terminator: a two-character name gives 3 there and takes six bytes
    // from byte 10, so the number starts at byte 16.
    Bytes b = {tid, id, list, status, static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index), 0, 0,
               static_cast<std::uint8_t>(name.size() + 1), static_cast<std::uint8_t>(number.size() + 1)};
    const Bytes n = Ucs2Be(name), d = Ucs2Be(number);
    b.insert(b.end(), n.begin(), n.end());
    b.insert(b.end(), d.begin(), d.end());
    return b;
}

Bytes ReadRequest(std::uint8_t tid, std::uint8_t list, std::uint16_t index) {
    return {tid, kReadRequest, list, 0, static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index)};
}

namespace {

// `units` big-endian units with the terminator among them (or not).
std::u16string FromWire(const std::uint8_t* at, std::size_t units) {
    std::u16string text;
    for (std::size_t i = 0; i < units; ++i) {
        const auto c = static_cast<char16_t>(at[2 * i] << 8 | at[2 * i + 1]);
        if (c == 0) break;
        text.push_back(c);
    }
    return text;
}

// The answer without texts: 10 bytes for a read, 4 for a write (and the
// others).
Bytes Bare(std::uint8_t tid, std::uint8_t id, std::uint8_t list, std::uint8_t status, std::uint16_t index) {
    if (id == kReadRequest)
        return {tid, kReadAnswer, list, status, static_cast<std::uint8_t>(index >> 8),
                static_cast<std::uint8_t>(index), 0, 0, 0, 0};
    return {tid, static_cast<std::uint8_t>(id + 1), list, status};
}

}  // namespace

Server::Server() {
    // Indexes 0 to 9 of these lists exist from the start as empty records; another list is unknown
    // to answer until size or set creates it.
    for (std::uint8_t list : {kAdn, kFdn, kMailbox, kSdn, kOwnNumber}) lists_[list].resize(10);
}

void Server::size(std::uint8_t list, std::uint16_t count) { lists_[list].resize(count); }

void Server::set(std::uint8_t list, std::uint16_t index, const std::u16string& name, const std::u16string& number) {
    std::vector<Entry>& records = lists_[list];
    // Setting index 12 in a list of 10 grows it to 13, with 10 and 11 left empty.
    if (records.size() <= index) records.resize(index + 1u);
    records[index] = Entry{name, number};
}

std::optional<Entry> Server::entry(std::uint8_t list, std::uint16_t index) const {
    const auto it = lists_.find(list);
    if (it == lists_.end() || index >= it->second.size()) return std::nullopt;
    return it->second[index];
}

void Server::fail(std::uint8_t list, std::uint16_t index, std::uint8_t status) {
    if (status == kOk) failures_.erase({list, index});
    else failures_[{list, index}] = status;
}

void Server::fail_clear() { failures_.clear(); }

void Server::answer_next(const Bytes& raw) { next_ = raw; }

void Server::answer_at_once(bool on) { at_once_ = on; }

bool Server::release() {
    if (waiting_.empty()) return false;
    // Taken off the queue before delivery, because the callback may submit a new request or
    // release again while it runs.
    std::pair<Bytes, Route> first = std::move(waiting_.front());
    waiting_.pop_front();
    deliver(first.first, first.second);
    return true;
}

void Server::release_all() {
    while (release()) {
    }
}

void Server::drop_held() {
    // Held callbacks are dropped unanswered, while a held proxy must be released here or its
    // duplicate would stay referenced.
    for (auto& w : waiting_)
        if (w.second.proxy) ooc_send0(w.second.proxy, CL_RELEASE);
    waiting_.clear();
}

Server::~Server() { drop_held(); }

Bytes Server::answer(const std::uint8_t* request, std::size_t length) {
    requests_.emplace_back(request, request + length);
    const std::uint8_t tid = length > 0 ? request[0] : 0;
    // A prepared answer is used once, with only its transaction byte replaced; the request is not
    // interpreted, so a write answered this way changes no record.
    if (next_) {
        Bytes raw = *next_;
        next_.reset();
        if (!raw.empty()) raw[0] = tid;
        return raw;
    }
    const std::uint8_t id = length > 1 ? request[1] : 0;
    const std::uint8_t list = length > 2 ? request[2] : 0;
    if (length < 6 || (id != kReadRequest && id != kWriteRequest)) return Bare(tid, id, list, kUnknown, 0);
    const auto index = static_cast<std::uint16_t>(request[4] << 8 | request[5]);
    const auto records = lists_.find(list);
    if (records == lists_.end()) return Bare(tid, id, list, kUnknown, index);
    if (index >= records->second.size()) return Bare(tid, id, list, kBadLocation, index);
    // Looked up after the range check and before the write, so an injected failure leaves the
    // record as it was and an index past the end still gives kBadLocation.
    const auto failure = failures_.find({list, index});
    if (failure != failures_.end()) return Bare(tid, id, list, failure->second, index);
    Entry& entry = records->second[index];
    if (id == kReadRequest) return Record(tid, kReadAnswer, list, kOk, index, entry.name, entry.number);
    // A write: SDN has no write route; a request shorter than its texts is
    // answered unread.
    if (list == kSdn || length < 10) return Bare(tid, id, list, kUnknown, index);
    const std::size_t name_units = request[8], number_units = request[9];
    if (10 + 2 * (name_units + number_units) > length) return Bare(tid, id, list, kUnknown, index);
    entry.name = FromWire(request + 10, name_units);
    entry.number = FromWire(request + 10 + 2 * name_units, number_units);
    return Bare(tid, id, list, kOk, index);
}

void Server::submit(const std::uint8_t* request, std::size_t length, Route route) {
    // The record is read or written now, even when the answer is held, so a later set does not
    // alter a queued read answer.
    Bytes a = answer(request, length);
    if (at_once_) deliver(a, route);
    else waiting_.emplace_back(std::move(a), route);
}

void Server::deliver(const Bytes& answer, Route route) {
    const bool to_function = route.function && route.function != SBC_NO_ANSWER;
    if (!to_function && !route.proxy) return;
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(answer.size()));
    if (!answer.empty()) std::memcpy(m, answer.data(), answer.size());
    if (to_function) {
        const std::uint8_t id = answer.size() > 1 ? answer[1] : 0;
        // The callback has the message only for the length of the call, as it is freed right
        // after. The last argument carries kResource in the high byte and the answer's id in the
        // low one.
        route.function(nullptr, m, static_cast<std::uint16_t>(kResource << 8 | id));
        CM_KMFMes_Free(m);
        return;
    }
    ConnLayer_SendResponse(route.proxy, route.from, m);
    ooc_send0(route.proxy, CL_RELEASE);
}

// ---- The send-request stand-in ----

namespace {

OocWord SenderRequest(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* s = static_cast<Sender*>(o);
    auto* m = ooc_as<std::uint8_t>(a2);
    if (!m) return 0;
    m[0] = s->next_tid;
    // Runs from 1 to 255 and back to 1, skipping 0: 254 gives 255, and 255 gives 1.
    s->next_tid = static_cast<std::uint8_t>(s->next_tid % 255 + 1);
    const std::size_t payload = kmf_payload_available(m);
    if (static_cast<std::uint8_t>(a1) == kResource && s->sim) {
        s->sim->submit(m, payload, Server::Route{reinterpret_cast<SbcFunction>(a3), nullptr, nullptr});
    } else if (s->others) {
        s->others->emplace_back(m, m + payload);
    }
    // Freed here whichever branch ran, since submit and others keep their own copies of the bytes.
    CM_KMFMes_Free(m);
    return 1;
}

const OocEvent kSenderEvents[] = {
    {SBC_REQUEST_SEND, SenderRequest},
    {SBC_REQUEST_SEND_LINK, SenderRequest},
    {0, nullptr},
};

}  // namespace

const OocClass Sender_Class = {&Sender_Class, &Object_Class, kSenderEvents, 2, sizeof(Sender), "FakeSimSender"};

Sender* sender_make(Sender* memory, Server* sim, std::vector<Bytes>* others) {
    // Set up by hand in the caller's memory, without ooc_new, so the class pointer must be written
    // before any event is sent to the object.
    memory->cls = &Sender_Class;
    memory->sim = sim;
    memory->next_tid = 1;
    memory->others = others;
    return memory;
}

// ---- The server object ----

namespace {

OocWord ObjectMessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* self = static_cast<ServerObject*>(o);
    auto* m = ooc_as<std::uint8_t>(a2);
    if (!m) return 0;
    void* proxy = ooc_as<void>(a1);
    // The framework's proxy lives only while the message is delivered.
    void* kept = proxy ? ooc_as<void>(ooc_send0(proxy, CL_DUPLICATE)) : nullptr;
    // The duplicate passes to the route, which releases it after the answer; without a sim it is
    // released at once. A message that came without a proxy is freed without reaching the sim.
    if (kept && self->sim) self->sim->submit(m, kmf_payload_available(m), Server::Route{nullptr, kept, self});
    else if (kept) ooc_send0(kept, CL_RELEASE);
    CM_KMFMes_Free(m);
    return 0;
}

OocWord ObjectConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The base class is constructed first; a2 is the object id and a3 the sim, in the order
    // server_object_make passes them.
    ooc_send_super(&ServerObject_Class, o, id, a1, a2, a3);
    auto* self = static_cast<ServerObject*>(o);
    self->sim = ooc_as<Server>(a3);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), kResource);
    return ooc_ptr(o);
}

const OocEvent kObjectEvents[] = {
    {OOC_CONSTRUCT, ObjectConstruct},
    {CL_MESSAGE_IN, ObjectMessageIn},
    {0, nullptr},
};

}  // namespace

const OocClass ServerObject_Class = {&ServerObject_Class, &ConnLayer_Class, kObjectEvents, 2, sizeof(ServerObject),
                                     "FakeSimServer"};

ServerObject* server_object_make(ServerObject* memory, Server* sim, std::uint16_t object) {
    auto* o = static_cast<ServerObject*>(ooc_new(&ServerObject_Class, memory, object, ooc_ptr(sim)));
    CM_ComMgr_SetReady(o);
    return o;
}

}  // namespace fakesim

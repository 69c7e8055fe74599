/*
 * Dispatches crafted KMF messages through the running task's dispatcher to one link and checks
 * what its receiver gets. Both entries share run(), which differs by link type in the resource,
 * the registration and the size of the id head. For each record the expected id and data are
 * worked out from the input before the dispatch, then compared with what the recorder stored. The
 * link and its table are new for each input, while the dispatcher is the task's own.
 */
#include "link_fuzz_entry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cm_commgr.h"
#include "engine_links.h"
#include "kmf_msg.h"
#include "task_dispatcher.h"

namespace {

// More records than this per input are not read: the keys of the routes
// (1000) are not the fuzzer's to exhaust here.
constexpr unsigned kMaxRecords = 200;

const MessageKindRow* const kTables[] = {
    engine_links::kStorageRouterKinds, engine_links::kNetworkKinds, engine_links::kWapConnKinds,
    engine_links::kContentDispatchKinds, engine_links::kDeliveryKinds,
};
// Runs parallel to kTables: entry i is the resource for table i, so a change of order in one must
// be made in the other.
const std::uint8_t kResources[] = {0xE1, 0x0A, 0x3F, 0x49, 0x66};

struct Got {
    std::uint32_t id;
    std::uint32_t transaction;
    std::vector<std::uint8_t> data;
};

class Recorder : public MessageReceiverBase {
public:
    int receive(EngineMessage* m) override {
        const std::uint8_t* d = m->payload_data();
        // The data is copied because the message is deleted before the checks run; a null data
        // pointer is recorded as empty data.
        got.push_back({m->message_id(), m->transaction_id(),
                       d ? std::vector<std::uint8_t>(d, d + m->payload_length()) : std::vector<std::uint8_t>{}});
        delete m;
        return 0;
    }
    std::vector<Got> got;
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "link fuzz: %s\n", what);
    std::abort();
}

// What a received message must give: its id and data, or nothing when the
// readable payload is too short for the id bytes (and key).
bool expected(bool address, const std::uint8_t* p, std::uint32_t available, std::uint32_t& id,
              std::vector<std::uint8_t>& data) {
    // The id is at p[1] for both link types, but an address link has two more bytes before the
    // data.
    const std::uint32_t head = address ? 4 : 2;
    if (available < head) return false;
    std::uint32_t at = head;
    // 0xF0 marks an id continued in the byte after the head. On an address link p[1] = F0 and p[4]
    // = 12 (hex) give the id 0xF012 with data from p + 5; on a resource link the byte is p[2] and
    // the data starts at p + 3.
    if (p[1] == 0xF0) {
        if (available < head + 1) return false;
        id = 0xF000u | p[address ? 4 : 2];
        at = head + 1;
    } else {
        id = p[1];
    }
    data.assign(p + at, p + available);
    return true;
}

int run(bool address, const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    TaskDispatcher* d = TaskDispatcher::current();
    if (!d) fail("no dispatcher in the running task");
    // The byte wraps over the five tables: 7 chooses index 2, the kWapConnKinds table with
    // resource 0x3F. Only index 0 also gets the list of object messages.
    const unsigned choice = data[0] % std::size(kTables);
    const std::uint32_t* objects = choice == 0 ? engine_links::kStorageObjectMessages : nullptr;
    const std::uint32_t object_count = choice == 0 ? engine_links::kStorageObjectMessageCount : 0;
    auto* table = new MessageKindTable(kTables[choice], objects, object_count);
    const std::uint8_t resource = address ? AddressLink::kResource : kResources[choice];
    Recorder r;
    RoutedLink* link = nullptr;
    AddressLink* alink = nullptr;
    if (address) {
        link = alink = new AddressLink(table, engine_links::kStorageObject, d);
        // Both endpoint keys lead to the same recorder, so the checks below need not know which
        // one a message was routed to.
        alink->register_endpoint(&r, engine_links::kEventKey);
        alink->register_endpoint(&r, engine_links::kCommandKey);
    } else {
        auto* rlink = new ResourceLink(table, resource, d);
        rlink->attach(&r);
        link = rlink;
    }
    std::size_t at = 1;
    for (unsigned records = 0; records < kMaxRecords && at + 5 <= size; ++records) {
        const std::uint32_t n = std::min<std::size_t>(data[at], size - at - 5);
        const std::uint16_t length_field = static_cast<std::uint16_t>(data[at + 1] | data[at + 2] << 8);
        const std::uint8_t device = data[at + 3];
        const std::uint8_t object = data[at + 4];
        const std::uint8_t* payload = data + at + 5;
        at += 5 + n;

        std::uint8_t* p = CM_KMFMes_Alloc(n);
        if (!p) fail("no message block");
        std::memcpy(p, payload, n);
        std::uint8_t* h = p - KMF_HEADER_SIZE;
        zn_resource_set(h, resource);
        zn_sender_set(h, zn_address_make(device, object));
        if (length_field != 0xFFFF) zn_length_set(h, length_field);
        // A length field of 0 or 1 claims no payload, a larger one claims two bytes less than its
        // value, and the real size n limits both cases.
        const std::uint32_t claimed = length_field == 0xFFFF ? n : (length_field >= 2 ? length_field - 2u : 0u);
        const std::uint32_t available = std::min(claimed, n);

        std::uint32_t id = 0;
        std::vector<std::uint8_t> want;
        const bool whole = expected(address, payload, available, id, want);
        const std::size_t before = r.got.size();
        // The result is read straight after this call, so the checks rely on the link delivering
        // within dispatch and not through a later queue pass.
        d->dispatch(p);
        if (r.got.size() > before + 1) fail("one message gave more than one");
        // Giving nothing is accepted even for a message long enough for its id; only what was
        // delivered is compared.
        if (r.got.size() == before) continue;
        if (!whole) fail("a message too short for its id was taken");
        const Got& g = r.got.back();
        if (g.id != id) fail("wrong message id");
        if (g.data != want) fail("data other than the block's");
        // A request's transaction must be a reply route key, from 1 to kKeys; 0 counts as no key.
        if (table->kind(id) == kKindRequest && (g.transaction < 1 || g.transaction > ReplyRouteMap::kKeys)) {
            fail("a request without a route key");
        }
    }
    // The link was given the address of r, so it is deleted while r still exists. The queue is
    // drained afterwards so that local messages left by this input do not run into the next one.
    delete link;
    CM_ComMgr_DrainLocalQueue();
    return 0;
}

}  // namespace

int resource_link_fuzz_one(const std::uint8_t* data, std::size_t size) { return run(false, data, size); }
int address_link_fuzz_one(const std::uint8_t* data, std::size_t size) { return run(true, data, size); }

/*
 * Keeps the register records in a vector sorted by address and runs an access through the matching
 * record: first the handler chain, then the trace, then the access call-back. Accesses arrive from
 * direct callers or through a register's input port, where the interrupt function turns the port
 * into an address and the received text into a write or a trace switch. The records are shared by
 * all threads behind one recursive mutex. asicsim_init has to come before registrations that ask
 * for a port, because it creates the interrupt vector such ports are attached to.
 */
#include "asicsim.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "SimOS.h"
#include "SimTrace.h"
#include "host/fatal.h"

namespace {

// Both ends belong to the range, so a range of one address has first equal to last.
struct Range {
    AsicsimAddress first;
    AsicsimAddress last;
};

// Guards the records: the register ports' interrupt function runs on the
// thread of whoever writes the port. Recursive, because handlers and
// call-backs may call back into the database.
std::recursive_mutex& lock() {
    // Built on the first call, which C++ makes thread-safe, so static initialisers elsewhere can
    // use it too.
    static std::recursive_mutex m;
    return m;
}

// Sorted by address with one record per address, as find_locked's binary search needs. Adding a
// record may move the others, so a pointer into the vector lasts only until the next add or init.
std::vector<AsicsimRegister> regs;
// Counted apart from the vector, whose own capacity may be larger than what was reserved: 100
// after init, then 200, 400 and so on.
std::size_t capacity = 0;
// Two address ranges that are served without a record; nothing fills them.
Range ranges[2][1];

// Brackets an operation like the runtime's other shared services.
class Reserve {
public:
    // The mutex is taken before OSKavoReserve, and the destructor's body runs before guard_ is
    // destroyed, so the two are released in reverse order.
    Reserve() : guard_(lock()) { OSKavoReserve(); }
    ~Reserve() { OSKavoRelease(); }

private:
    std::lock_guard<std::recursive_mutex> guard_;
};

// The caller must hold lock(), also for as long as it uses the result.
AsicsimRegister* find_locked(AsicsimAddress address) {
    // The search stops at the first record not below the address, which may be a different one:
    // with records at 0x10 and 0x20, a search for 0x18 stops at 0x20. Hence the equality test.
    auto it = std::lower_bound(regs.begin(), regs.end(), address,
                               [](const AsicsimRegister& r, AsicsimAddress a) { return r.address < a; });
    return it != regs.end() && it->address == address ? &*it : nullptr;
}

// Registration accepts the same handler twice for a register; this finds the earlier node, so get,
// set and remove act on that one.
AsicsimHandlerNode* node_of(AsicsimRegister* r, AsicsimHandler handler) {
    for (AsicsimHandlerNode& n : r->handlers) {
        if (n.handler == handler) return &n;
    }
    return nullptr;
}

bool in_range(const Range& range, AsicsimAddress address) {
    return address >= range.first && address <= range.last;
}

SimHandle trace_port = 0;

}  // namespace

// A type without a mask gives 0, which matches no handler; asicsim_access then skips the whole
// chain but still runs the trace and the access call-back.
std::uint32_t asicsim_event_mask(std::uint32_t type) {
    switch (type) {
        case 4: return 0x20;
        case 5: return 0x8000;
        case 6: return 0x10000;
        case 7: return 0x20000;
        case 8: return 0x400;
        default: return 0;
    }
}

void asicsim_init() {
    {
        // The inner scope releases the mutex before the port and vector are created.
        std::lock_guard<std::recursive_mutex> guard(lock());
        regs.clear();
        regs.reserve(ASICSIM_INITIAL_CAPACITY);
        capacity = ASICSIM_INITIAL_CAPACITY;
    }
    // The port and the vector are created once for the life of the process.
    static std::once_flag ports;
    std::call_once(ports, asicsim_kavo_init);
    for (auto& table : ranges) {
        std::sort(std::begin(table), std::end(table),
                  [](const Range& a, const Range& b) { return a.first < b.first; });
    }
}

// The first registration of an address creates the record and fixes its width, trace and port.
// Later ones append a handler, must repeat the name and width, and have their trace and port flags
// ignored.
std::uint32_t asicsim_register_add(AsicsimAddress address, const char* name, std::uint32_t flags,
                                   std::uint32_t event_mask, AsicsimHandler handler, SimWord user) {
    Reserve reserve;
    if (!name) name = "";
    AsicsimRegister* r = find_locked(address);
    if (r) {
        if (r->address != address) {
            SimPrintf("Register addresses don't match.\n");
            HOST_CHECK(0);
        }
        if (r->name != name) {
            SimPrintf("Register names don't match.\n");
            HOST_CHECK(0);
        }
        // Flags with both width bits (0x3) pass for either width; on creation the 8-bit flag wins.
        const std::uint32_t width_flag = r->width == 1 ? ASICSIM_FLAG_8BIT : ASICSIM_FLAG_16BIT;
        if (!(flags & width_flag)) {
            SimPrintf("Invalid register width.\n");
            HOST_CHECK(0);
        }
    } else {
        if (regs.size() == capacity) {
            capacity *= 2;
            regs.reserve(capacity);
        }
        // Value initialisation zeroes the port, the trace switch and both call-backs, which
        // asicsim_access tests before use.
        AsicsimRegister record{};
        record.address = address;
        record.name = name;
        record.width = (flags & ASICSIM_FLAG_8BIT) ? 1 : 2;
        if (flags & ASICSIM_FLAG_TRACE) {
            record.trace = true;
            record.trace_callback = asicsim_kavo_trace;
        }
        // Runs before the move, as it reads the record's name and stores the port handle in it.
        // Port input that arrives meanwhile on another thread waits in asicsim_find until the
        // record is stored.
        if (flags & ASICSIM_FLAG_PORT) asicsim_kavo_register_port(&record);
        regs.push_back(std::move(record));
        std::sort(regs.begin(), regs.end(),
                  [](const AsicsimRegister& a, const AsicsimRegister& b) { return a.address < b.address; });
        // The sort may have moved the new record, so it is looked up again.
        r = find_locked(address);
    }
    r->handlers.push_back(AsicsimHandlerNode{handler, event_mask, user});
    return ASICSIM_OK;
}

// The status returned is that of the last handler run, ASICSIM_OK if none ran. Handlers and
// call-backs run with the mutex held. Trace and access call-back come last, so they see the value
// as the handlers left it, even after ASICSIM_STOP.
std::uint32_t asicsim_access(std::uint32_t type, AsicsimAddress address, std::uint32_t* value) {
    Reserve reserve;
    const std::uint32_t mask = asicsim_event_mask(type);
    AsicsimRegister* r = find_locked(address);
    if (!r) {
        if (in_range(ranges[0][0], address)) {
            asicsim_unhandled(mask, 2, address, value);
            return ASICSIM_OK;
        }
        if (in_range(ranges[1][0], address)) {
            asicsim_unhandled(mask, 1, address, value);
            return ASICSIM_OK;
        }
        return ASICSIM_UNKNOWN;
    }
    std::uint32_t status = ASICSIM_OK;
    if (r->handlers.empty()) {
        asicsim_unhandled(type, r->width, address, value);
    } else {
        // A handler may change the chain: walk a copy.
        const std::vector<AsicsimHandlerNode> chain(r->handlers.begin(), r->handlers.end());
        for (const AsicsimHandlerNode& n : chain) {
            // Type 4 has mask 0x20, so a node with event mask 0x8020 runs for types 4 and 5 and is
            // skipped for type 6.
            if (!(n.event_mask & mask)) continue;
            status = n.handler(type, address, value, n.user, status);
            if (status == ASICSIM_STOP) break;
        }
        // A handler that added a register may have moved the records, and one that called
        // asicsim_init has dropped them, so the old pointer can't be used.
        r = find_locked(address);
        if (!r) return status;
    }
    if (r->trace && r->trace_callback) r->trace_callback(type, r->name.c_str(), address, value);
    if (r->access_callback) r->access_callback(type, address, value, 0, 0);
    return status;
}

std::uint32_t asicsim_handler_data_get(AsicsimAddress address, AsicsimHandler handler, SimWord* user) {
    Reserve reserve;
    AsicsimRegister* r = find_locked(address);
    AsicsimHandlerNode* n = r ? node_of(r, handler) : nullptr;
    if (!n) return ASICSIM_UNKNOWN;
    if (user) *user = n->user;
    return ASICSIM_OK;
}

std::uint32_t asicsim_handler_data_set(AsicsimAddress address, AsicsimHandler handler, SimWord user) {
    Reserve reserve;
    AsicsimRegister* r = find_locked(address);
    AsicsimHandlerNode* n = r ? node_of(r, handler) : nullptr;
    if (!n) return ASICSIM_UNKNOWN;
    n->user = user;
    return ASICSIM_OK;
}

// Removes one node per call. The record stays, even without handlers, and still traces.
std::uint32_t asicsim_handler_remove(AsicsimAddress address, AsicsimHandler handler) {
    Reserve reserve;
    AsicsimRegister* r = find_locked(address);
    if (!r) return ASICSIM_UNKNOWN;
    for (auto it = r->handlers.begin(); it != r->handlers.end(); ++it) {
        if (it->handler == handler) {
            r->handlers.erase(it);
            return ASICSIM_OK;
        }
    }
    return ASICSIM_UNKNOWN;
}

// Null switches the call-back off.
std::uint32_t asicsim_access_callback_set(AsicsimAddress address, AsicsimAccessCallback callback) {
    Reserve reserve;
    AsicsimRegister* r = find_locked(address);
    if (!r) return ASICSIM_UNKNOWN;
    r->access_callback = callback;
    return ASICSIM_OK;
}

std::uint32_t asicsim_trace_set(AsicsimAddress address, AsicsimTraceCallback callback) {
    Reserve reserve;
    AsicsimRegister* r = find_locked(address);
    if (!r) return ASICSIM_UNKNOWN;
    r->trace_callback = callback ? callback : asicsim_kavo_trace;
    r->trace = true;
    return ASICSIM_OK;
}

std::uint32_t asicsim_trace_clear(AsicsimAddress address) {
    Reserve reserve;
    AsicsimRegister* r = find_locked(address);
    if (!r) return ASICSIM_UNKNOWN;
    r->trace_callback = nullptr;
    r->trace = false;
    return ASICSIM_OK;
}

// The mutex is free again on return; asicsim_interrupt therefore uses the result just to test that
// the register exists.
AsicsimRegister* asicsim_find(AsicsimAddress address) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    return find_locked(address);
}

// Names need not be unique; the scan runs in address order, so the lowest address wins.
AsicsimAddress asicsim_find_by_name(const char* name) {
    if (!name) return 0;
    std::lock_guard<std::recursive_mutex> guard(lock());
    for (const AsicsimRegister& r : regs) {
        if (r.name == name) return r.address;
    }
    return 0;
}

std::uint32_t asicsim_handlers_free(AsicsimAddress address) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    AsicsimRegister* r = find_locked(address);
    if (!r) return ASICSIM_UNKNOWN;
    r->handlers.clear();
    return ASICSIM_OK;
}

std::uint32_t asicsim_unhandled(std::uint32_t, std::uint32_t, AsicsimAddress, std::uint32_t*) {
    return ASICSIM_OK;
}

// ---- Ports and trace ----

void asicsim_kavo_init() {
    if (!HOST_CHECK(SIM_OK == HWCreate("asic_trace_port", "ASICSIM_DEFAULT", KAVO_HW_DIRECTION_OUTPUT, 8,
                                       KAVO_HW_LENGTH_UNKNOWN, KAVO_HW_NOT_BUFFERED, 0, nullptr, &trace_port))) {
        return;
    }
    if (!HOST_CHECK(SIM_OK == IntVectorCreate(ASICSIM_INT))) return;
    IntVectorAttach(ASICSIM_INT, asicsim_interrupt);
    HOST_CHECK(SIM_OK == IntVectorSetClearType(ASICSIM_INT, KAVO_INT_CLEAR_AUTOMATICALLY));
    HOST_CHECK(SIM_OK == IntVectorEnable(ASICSIM_INT));
}

// "A.B[3]" gives the port name "A_B_3_"; the record keeps its own name.
void asicsim_kavo_register_port(AsicsimRegister* record) {
    std::string name = record->name;
    for (char& c : name) {
        if (c == '.' || c == '[' || c == ']') c = '_';
    }
    if (!HOST_CHECK(SIM_OK == HWCreate(name.c_str(), "ASICSIM_REGISTERS", KAVO_HW_DIRECTION_INPUT, 8,
                                       KAVO_HW_LENGTH_UNKNOWN, KAVO_HW_NOT_BUFFERED, 0, nullptr, &record->port))) {
        return;
    }
    // This parameter is how asicsim_interrupt gets from the port back to the register, so it is
    // set before interrupts are connected.
    HOST_CHECK(SIM_OK == OSResourceSetParameter(SIM_RESOURCE_HW, record->port, record->address));
    HOST_CHECK(SIM_OK == HWSetInterruptVector(record->port, ASICSIM_INT, KAVO_INT_RANGE_ANY_CHANGE, 0, 0, 0, 0,
                                              KAVO_INT_TYPE_EDGE));
}

void asicsim_kavo_trace(std::uint32_t type, const char* name, AsicsimAddress, std::uint32_t* value) {
    char text[600];
    const int n = std::snprintf(text, sizeof text, type == 4 ? "Write to %s, value=%d" : "Read from %s, value=%d",
                                name ? name : "", static_cast<int>(value ? *value : 0));
    if (n <= 0) return;
    // snprintf returns the untruncated length, which a long name can push past the buffer; at most
    // 599 bytes are sent.
    const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(static_cast<std::size_t>(n), sizeof text - 1));
    HWOutput(trace_port, length, text);
}

void asicsim_interrupt(SimWord port) {
    SimWord address = 0;
    if (OSResourceQueryParameter(SIM_RESOURCE_HW, static_cast<SimHandle>(port), &address) != SIM_OK) return;
    // Address 0 counts as no register here, so a register at 0 can't be driven through a port.
    if (address == 0 || !asicsim_find(address)) return;
    char text[ASICSIM_COMMAND_MAX + 1];
    std::memset(text, 0, sizeof text);
    std::uint32_t length = ASICSIM_COMMAND_MAX;
    if (HWInput(static_cast<SimHandle>(port), &length, text) != SIM_OK) return;
    asicsim_command(address, text, std::min<std::size_t>(length, ASICSIM_COMMAND_MAX));
}

void asicsim_command(AsicsimAddress address, const char* text, std::size_t length) {
    if (!text || length < 3) return;
    char command[ASICSIM_COMMAND_MAX + 1];
    length = std::min(length, ASICSIM_COMMAND_MAX);
    std::memcpy(command, text, length);
    command[length] = '\0';
    // The first character decides: "12abc" writes 12, and "042" writes 42 because the base is
    // fixed at 10.
    if (std::isdigit(static_cast<unsigned char>(command[0]))) {
        auto number = static_cast<std::uint32_t>(std::strtoul(command, nullptr, 10));
        asicsim_access(4, address, &number);
    } else if (std::strncmp(command, "trace on", 8) == 0) {
        asicsim_trace_set(address, nullptr);
    } else if (std::strncmp(command, "trace off", 9) == 0) {
        asicsim_trace_clear(address);
    }
}

std::size_t asicsim_count() {
    std::lock_guard<std::recursive_mutex> guard(lock());
    return regs.size();
}

std::size_t asicsim_capacity() {
    std::lock_guard<std::recursive_mutex> guard(lock());
    return capacity;
}

SimHandle asicsim_trace_port() { return trace_port; }

// Hardware ports and interrupt vectors: a write to a port calls the interrupt
// function of the port's vector (and of the vector of the port that lists it
// as a sub-port) on the writer's thread. An input port keeps what is written
// to it: its last value, or, when its length is unknown, its messages; so
// does the output port "SIMTestInput", through which a tool sends the SIM
// card command bytes.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "SimOS.h"
#include "SimOSInternal.h"
#include "SimTrace.h"

namespace {

constexpr std::uint16_t kNoParent = 0xFFFF;
constexpr std::size_t kByteTraceBytes = 1000;  // 999 characters and the end
// An input port of unknown length keeps at most this many messages; a
// further write drops the oldest.
constexpr std::size_t kMaxMessages = 64;
// The largest value a port of known length keeps, in bytes.
constexpr std::uint64_t kMaxValueBytes = 65536;
// The output ports through which a PC tool sends the phone bytes.
constexpr const char* kToolInputPorts[] = {"SIMTestInput"};

struct PortRecord {
    std::atomic<bool> ready{false};  // set once the fields below are filled
    std::string name;
    std::string group;
    std::uint32_t direction = 0;
    std::uint32_t width = 0;   // informational
    std::uint32_t length = 0;  // informational
    std::uint32_t bufferSize = 0;  // informational
    std::vector<SimHandle> subPorts;
    std::uint16_t ownIndex = 0;
    SimWord userParameter = 0;  // under the task-table lock
    // Takes the port's writes; none: they are traced.
    std::atomic<SimPortOutput> output{nullptr};

    // What the port keeps, under valueLock. An input port of known length
    // keeps the last value written (length x width bits, whole bytes); one
    // of unknown length keeps the messages not read yet, oldest first. An
    // output port keeps nothing and reads as one zero byte.
    std::mutex valueLock;
    std::vector<std::uint8_t> value;
    std::deque<std::vector<std::uint8_t>> messages;
    // A port a PC tool writes to reach the phone, created as an output
    // port, keeps the tool's writes as an input port of unknown length does.
    bool toolInput = false;
    bool KeepsMessages() const {
        return (direction == KAVO_HW_DIRECTION_INPUT || toolInput) && length == KAVO_HW_LENGTH_UNKNOWN;
    }
    bool KeepsValue() const { return direction == KAVO_HW_DIRECTION_INPUT && length != KAVO_HW_LENGTH_UNKNOWN; }

    // Set by HWSetInterruptVector, possibly while other threads write.
    std::atomic<std::uint16_t> parent{kNoParent};
    std::atomic<std::uint32_t> vector{0};
    std::atomic<std::uint32_t> range{0};
    std::atomic<std::uint32_t> values[4] = {};
    std::atomic<std::uint32_t> triggerType{0};
};

struct VectorRecord {
    std::atomic<bool> ready{false};
    std::uint32_t number = 0;
    std::atomic<SimIntFunction> function{nullptr};
    std::atomic<bool> disabled{true};
    std::atomic<std::uint32_t> clearType{0};
    const char* functionName = "";  // no call sets it
};

struct OutputHandler {
    std::string portName;
    SimPortOutput output;
};

struct HWTables {
    PortRecord ports[SIM_HW_MAX_ENTRIES];
    std::atomic<unsigned> nextPort{0};
    VectorRecord vectors[SIM_INT_MAX_ENTRIES];
    std::atomic<unsigned> nextVector{0};
    // Output handlers by port name; the lock also orders a port's creation
    // against a handler's registration, so that neither misses the other.
    std::mutex handlerLock;
    std::vector<OutputHandler> handlers;
};

HWTables& Tables() {
    static HWTables* tables = new HWTables;  // never destroyed
    return *tables;
}

PortRecord* FindPort(SimHandle handle) {
    if (handle < SIM_HW_BASE) return nullptr;
    const unsigned index = handle - SIM_HW_BASE;
    HWTables& t = Tables();
    if (index >= SIM_HW_MAX_ENTRIES || index >= t.nextPort.load()) return nullptr;
    PortRecord& rec = t.ports[index];
    return rec.ready.load(std::memory_order_acquire) ? &rec : nullptr;
}

// The first slot with this vector number; -1 for 0 or an unknown number.
int FindVector(std::uint32_t number) {
    if (number == 0) return -1;
    HWTables& t = Tables();
    const unsigned count = std::min<unsigned>(t.nextVector.load(), SIM_INT_MAX_ENTRIES);
    for (unsigned i = 0; i < count; ++i) {
        VectorRecord& v = t.vectors[i];
        if (v.ready.load(std::memory_order_acquire) && v.number == number) return static_cast<int>(i);
    }
    return -1;
}

// The first byte a port reads, without taking a message.
std::uint8_t FirstByte(PortRecord& rec) {
    std::lock_guard<std::mutex> lock(rec.valueLock);
    if (rec.KeepsMessages()) return rec.messages.empty() || rec.messages.front().empty() ? 0 : rec.messages.front()[0];
    return rec.value[0];
}

std::uint8_t FirstByte(SimHandle handle) {
    PortRecord* rec = FindPort(handle);
    return rec ? FirstByte(*rec) : 0;
}

// The bytes of the value a port of known length keeps.
std::size_t ValueBytes(std::uint32_t length, std::uint32_t width) {
    const std::uint64_t bytes = (static_cast<std::uint64_t>(length) * width + 7) / 8;
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(bytes, 1, kMaxValueBytes));
}

// An input port keeps what is written to it.
void Keep(PortRecord& rec, std::uint32_t length, const std::uint8_t* bytes) {
    if (!bytes) length = 0;
    std::lock_guard<std::mutex> lock(rec.valueLock);
    if (rec.KeepsMessages()) {
        if (rec.messages.size() == kMaxMessages) rec.messages.pop_front();
        rec.messages.emplace_back(bytes, bytes + length);
    } else {
        const std::size_t n = std::min<std::size_t>(length, rec.value.size());
        if (n > 0) std::memcpy(rec.value.data(), bytes, n);
        std::fill(rec.value.begin() + static_cast<std::ptrdiff_t>(n), rec.value.end(), 0);
    }
}

// Calls an interrupt function with the port's handle through the trampoline.
struct InterruptCall {
    SimIntFunction function;
    SimWord port;
};

SimWord CallInterrupt(SimWord argument) {
    const auto* call = reinterpret_cast<const InterruptCall*>(argument);
    call->function(call->port);
    return 0;
}

void RaiseVector(PortRecord& rec, SimHandle port) {
    const std::uint32_t number = rec.vector.load();
    if (number == 0) return;
    const int slot = FindVector(number);
    if (slot < 0) return;
    VectorRecord& v = Tables().vectors[slot];
    const SimIntFunction function = v.function.load();
    if (v.disabled.load() || !function) return;
    SimTrace("HWInput/HWOutput: calling Interrupt Vector=%u, Function=%p, InterruptIndex=%d, "
             "Function=%s",
             number, reinterpret_cast<void*>(function), slot, v.functionName);
    const InterruptCall call{function, port};
    try {
        SimCallTrampoline(&CallInterrupt, reinterpret_cast<SimWord>(&call));
    } catch (const SimTaskTerminateUnwind&) {
        throw;  // the writing task was terminated: let it end
    } catch (...) {
        SimTrace("** Error calling interrupt function: %p ", reinterpret_cast<void*>(function));
    }
}

}  // namespace

// ---- Cross-module helpers ----

const char* SimHWName(SimHandle port) {
    PortRecord* rec = FindPort(port);
    return rec ? rec->name.c_str() : nullptr;
}

SimWord* SimHWUserParameter(SimHandle port) {
    PortRecord* rec = FindPort(port);
    return rec ? &rec->userParameter : nullptr;
}

unsigned SimHWCount() {
    return std::min<unsigned>(Tables().nextPort.load(), SIM_HW_MAX_ENTRIES);
}

// ---- Ports ----

SimResult HWCreate(const char* name, const char* group, std::uint32_t direction,
                   std::uint32_t width, std::uint32_t length, std::uint32_t bufferSize,
                   std::uint32_t subPortCount, const SimHandle* subPorts, SimHandle* handle) {
    SimTaskCheckpoint();
    HWTables& t = Tables();
    const unsigned index = t.nextPort.fetch_add(1);
    if (index >= SIM_HW_MAX_ENTRIES) {
        SimFatalMessage("Cannot store hardware definition - increase SIM_HW_MAX_ENTRIES");
    }
    PortRecord& rec = t.ports[index];
    const SimHandle h = static_cast<SimHandle>(SIM_HW_BASE + index);
    rec.name = name ? name : "";
    rec.group = group ? group : "";
    rec.direction = direction;
    rec.width = width;
    rec.length = length;
    rec.bufferSize = bufferSize;
    rec.toolInput = std::any_of(std::begin(kToolInputPorts), std::end(kToolInputPorts),
                                [&rec](const char* n) { return rec.name == n; });
    rec.value.assign(rec.KeepsValue() ? ValueBytes(length, width) : 1, 0);
    // The handles are copied: the caller's array need not outlive the call.
    if (subPorts && subPortCount > 0) rec.subPorts.assign(subPorts, subPorts + subPortCount);
    rec.ownIndex = static_cast<std::uint16_t>(index);
    {
        std::lock_guard<std::mutex> lock(t.handlerLock);
        for (const OutputHandler& h : t.handlers)
            if (h.portName == rec.name) rec.output.store(h.output);
        rec.ready.store(true, std::memory_order_release);
    }
    if (handle) *handle = h;
    SimTrace("HWCreate: Name=%s, Handle=%d, Type=%s, BufferSize=%u, SubHWs=%u", rec.name.c_str(), h,
             direction == KAVO_HW_DIRECTION_INPUT ? "INPUT" : "OUTPUT", bufferSize,
             static_cast<unsigned>(rec.subPorts.size()));
    for (std::size_t i = 0; i < rec.subPorts.size(); ++i) {
        SimTrace("HWCreate: SubHWIndex=%u, SubHandle=%d", static_cast<unsigned>(i + 1),
                 rec.subPorts[i]);
        if (PortRecord* sub = FindPort(rec.subPorts[i])) sub->parent.store(rec.ownIndex);
    }
    return SIM_OK;
}

SimResult HWSetInterruptVector(SimHandle port, std::uint32_t vector, std::uint32_t range,
                               std::uint32_t value1, std::uint32_t value2, std::uint32_t value3,
                               std::uint32_t value4, std::uint32_t triggerType) {
    SimTaskCheckpoint();
    PortRecord* rec = FindPort(port);
    if (!rec) return SIM_UNKNOWN_HANDLE;
    rec->range.store(range);
    rec->values[0].store(value1);
    rec->values[1].store(value2);
    rec->values[2].store(value3);
    rec->values[3].store(value4);
    rec->triggerType.store(triggerType);
    rec->vector.store(vector);
    SimTrace("HWSetInterruptVector: Name=%s, Handle=%d, Vector=%u, Type=%s", rec->name.c_str(), port,
             vector, triggerType == KAVO_INT_TYPE_EDGE ? "EDGE" : "LEVEL");
    return SIM_OK;
}

SimResult HWInput(SimHandle port, std::uint32_t* length, void* buffer) {
    SimTaskCheckpoint();
    PortRecord* rec = FindPort(port);
    if (!rec) {
        SimTrace("*** HWInput: Unsupported port Handle=%d", port);
        return SIM_UNKNOWN_HANDLE;
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    const std::uint32_t given = length ? *length : 0;
    if (!rec->subPorts.empty() && given > 1) {
        // One byte per sub-port, in list order; never more than the caller's
        // buffer holds.
        const std::uint32_t n = std::min<std::uint32_t>(given, rec->subPorts.size());
        char value[SIM_HW_MAX_ENTRIES + 1];
        std::uint32_t shown = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint8_t byte = FirstByte(rec->subPorts[i]);
            if (out) out[i] = byte;
            if (shown < SIM_HW_MAX_ENTRIES) value[shown++] = byte ? '1' : '0';
        }
        value[shown] = '\0';
        *length = n;
        if (SimTraceEnabled()) {
            SimTrace("HWInput: Name=%s, Handle=%d, Length=%u, Value=%s", rec->name.c_str(), port, n, value);
        }
        return SIM_OK;
    }
    // A length below 1 reads one byte.
    const std::uint32_t room = given == 0 ? 1 : given;
    std::uint32_t n = 1;
    {
        std::lock_guard<std::mutex> lock(rec->valueLock);
        if (rec->KeepsMessages()) {
            // The oldest message, whole or cut to the caller's length.
            if (rec->messages.empty()) {
                if (length) *length = 0;
                SimTrace("HWInput: Name=%s, Handle=%d, Length=%d", rec->name.c_str(), port, 0);
                return SIM_WOKEN_EMPTY;
            }
            const std::vector<std::uint8_t>& message = rec->messages.front();
            n = static_cast<std::uint32_t>(std::min<std::size_t>(room, message.size()));
            if (out && n > 0) std::memcpy(out, message.data(), n);
            rec->messages.pop_front();
        } else {
            // The value up to the caller's length (an output port: one zero byte).
            n = static_cast<std::uint32_t>(std::min<std::size_t>(room, rec->value.size()));
            if (out) std::memcpy(out, rec->value.data(), n);
        }
    }
    SimTrace("HWInput: Name=%s, Handle=%d, Length=%d", rec->name.c_str(), port, static_cast<int>(n));
    if (length) *length = n;
    return SIM_OK;
}

SimResult HWCheck(SimHandle port, std::uint32_t* length, void* buffer) {
    SimTaskCheckpoint();
    PortRecord* rec = port == 0 ? nullptr : FindPort(port);
    if (!rec) return SIM_UNKNOWN_HANDLE;
    SimTrace("HWCheck: Name=%s, Handle=%d", rec->name.c_str(), port);
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::lock_guard<std::mutex> lock(rec->valueLock);
    if (rec->KeepsMessages()) {
        // The size of the oldest message and its first byte; nothing waits: 22.
        if (rec->messages.empty()) {
            if (length) *length = 0;
            return SIM_WOKEN_EMPTY;
        }
        const std::vector<std::uint8_t>& message = rec->messages.front();
        if (length) *length = static_cast<std::uint32_t>(message.size());
        if (out && !message.empty()) out[0] = message[0];
        return SIM_OK;
    }
    if (length) *length = 1;
    if (out) out[0] = rec->value[0];
    return SIM_OK;
}

SimResult HWOutput(SimHandle port, std::uint32_t length, const void* data) {
    SimTaskCheckpoint();
    PortRecord* rec = FindPort(port);
    if (!rec) {
        SimTrace("HWOutput: Unsupported port Handle=%d", port);
        return SIM_UNKNOWN_HANDLE;
    }
    SimTrace("HWOutput: Name=%s, Handle=%d", rec->name.c_str(), port);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // An input port keeps the bytes before anyone hears of the change.
    if (rec->direction == KAVO_HW_DIRECTION_INPUT || rec->KeepsMessages()) Keep(*rec, length, bytes);
    if (const SimPortOutput output = rec->output.load()) {
        output(port, length, data);
    } else if (SimTraceEnabled()) {
        // The data as text: up to its first zero byte, at most 999 bytes, never
        // beyond the given length.
        char text[kByteTraceBytes];
        std::size_t n = 0;
        if (bytes) {
            const std::size_t limit = std::min<std::size_t>(length, kByteTraceBytes - 1);
            while (n < limit && bytes[n] != 0) {
                text[n] = static_cast<char>(bytes[n]);
                ++n;
            }
        }
        text[n] = '\0';
        SimTrace("-> Writing %u bytes to port %s: %s", length, rec->name.c_str(), text);
    }
    RaiseVector(*rec, port);
    // A sub-port's write is also a change of the port that lists it.
    const std::uint16_t parent = rec->parent.load();
    if (parent != kNoParent) {
        if (PortRecord* listing = FindPort(static_cast<SimHandle>(SIM_HW_BASE + parent))) RaiseVector(*listing, port);
    }
    return SIM_OK;
}

namespace {

bool VectorLive(const PortRecord& rec) {
    const int slot = FindVector(rec.vector.load());
    if (slot < 0) return false;
    const VectorRecord& v = Tables().vectors[slot];
    return !v.disabled.load() && v.function.load() != nullptr;
}

}  // namespace

bool HWOutputObserved(SimHandle port) {
    PortRecord* rec = FindPort(port);
    if (!rec) return false;
    if (rec->direction == KAVO_HW_DIRECTION_INPUT || rec->KeepsMessages() || rec->output.load() ||
        SimTraceEnabled() || VectorLive(*rec))
        return true;
    const std::uint16_t parent = rec->parent.load();
    if (parent == kNoParent) return false;
    PortRecord* listing = FindPort(static_cast<SimHandle>(SIM_HW_BASE + parent));
    return listing && VectorLive(*listing);
}

SimResult HWOutputHandlerSet(const char* portName, SimPortOutput output) {
    if (!portName || !*portName) return SIM_UNKNOWN_HANDLE;
    HWTables& t = Tables();
    std::lock_guard<std::mutex> lock(t.handlerLock);
    auto known = std::find_if(t.handlers.begin(), t.handlers.end(),
                              [portName](const OutputHandler& h) { return h.portName == portName; });
    if (known != t.handlers.end()) known->output = output;
    else t.handlers.push_back({portName, output});
    const unsigned count = std::min<unsigned>(t.nextPort.load(), SIM_HW_MAX_ENTRIES);
    for (unsigned i = 0; i < count; ++i) {
        PortRecord& rec = t.ports[i];
        if (rec.ready.load(std::memory_order_acquire) && rec.name == portName) rec.output.store(output);
    }
    SimTrace("HWOutputHandlerSet: Name=%s, Function=%p", portName, reinterpret_cast<void*>(output));
    return SIM_OK;
}

SimHandle HWFind(const char* name) {
    if (!name || !*name) return 0;
    HWTables& t = Tables();
    const unsigned count = std::min<unsigned>(t.nextPort.load(), SIM_HW_MAX_ENTRIES);
    for (unsigned i = 0; i < count; ++i) {
        const PortRecord& rec = t.ports[i];
        if (rec.ready.load(std::memory_order_acquire) && rec.name == name) return static_cast<SimHandle>(SIM_HW_BASE + i);
    }
    return 0;
}

SimResult HWDelete(SimHandle) {
    SimTaskCheckpoint();
    SimTrace("HWDelete");
    return SIM_OK;
}

// ---- Interrupt vectors ----

SimResult IntVectorCreate(std::uint32_t vector) {
    SimTaskCheckpoint();
    HWTables& t = Tables();
    const unsigned index = t.nextVector.fetch_add(1);
    if (index >= SIM_INT_MAX_ENTRIES) {
        SimFatalMessage("Cannot store interrupt definition - increase SIM_INT_MAX_ENTRIES");
    }
    VectorRecord& v = t.vectors[index];
    v.number = vector;
    v.ready.store(true, std::memory_order_release);
    SimTrace("IntVectorCreate: Vector=%u, internal index=%u", vector, index);
    return SIM_OK;
}

SimIntFunction IntVectorAttach(std::uint32_t vector, SimIntFunction function) {
    SimTaskCheckpoint();
    if (vector == 0) return nullptr;
    const int slot = FindVector(vector);
    SimIntFunction previous = nullptr;
    if (slot >= 0) previous = Tables().vectors[slot].function.exchange(function);
    SimTrace("IntVectorAttach: Vector=%u, Function=%p", vector, reinterpret_cast<void*>(function));
    return previous;
}

SimResult IntVectorEnable(std::uint32_t vector) {
    SimTaskCheckpoint();
    SimTrace("IntVectorEnable: Vector=%u", vector);
    const int slot = FindVector(vector);
    if (slot >= 0) Tables().vectors[slot].disabled.store(false);
    return SIM_OK;
}

SimResult IntVectorDisable(std::uint32_t vector) {
    SimTaskCheckpoint();
    SimTrace("IntVectorDisable: Vector=%u", vector);
    const int slot = FindVector(vector);
    if (slot >= 0) Tables().vectors[slot].disabled.store(true);
    return SIM_OK;
}

SimResult IntVectorSetClearType(std::uint32_t vector, std::uint32_t clearType) {
    SimTaskCheckpoint();
    SimTrace("IntVectorSetClearType: Vector=%u, Cleartype=%s", vector,
             clearType == KAVO_INT_CLEAR_AUTOMATICALLY ? "AUTOMATICALLY" : "MANUAL");
    const int slot = FindVector(vector);
    if (slot >= 0) Tables().vectors[slot].clearType.store(clearType);
    return SIM_OK;
}

SimResult IntVectorSetPriority(std::uint32_t vector, std::uint32_t priority) {
    SimTaskCheckpoint();
    SimTrace("IntVectorSetPriority: Vector=%u, Priority=%u", vector, priority);
    return SIM_OK;
}

SimResult IntVectorIRQClear(std::uint32_t) {
    SimTaskCheckpoint();
    return SIM_OK;
}

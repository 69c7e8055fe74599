// Runtime mailboxes: rings of 1024 messages ordered by priority.
//
// Readers wait on the mailbox's wait point and re-check the mailbox under its
// lock after every wake-up, so a message written while a reader waits is
// always read: a reader with a time limit returns 7 only when its time has
// run out with nothing (suitable) to read.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "SimOS.h"
#include "SimOSInternal.h"
#include "SimTrace.h"
#include "host/thread.h"

namespace {

constexpr unsigned kRingMask = SIM_MBOX_CAPACITY - 1;  // indexes wrap at 1024

struct MboxRecord {
    std::atomic<bool> ready{false};  // set once the fields below are filled
    std::string name;
    std::uint8_t type = 0;
    SimWord userParameter = 0;  // under the task-table lock

    std::mutex m;  // guards everything below
    host::WaitPoint point;  // notified after every write and the delete, outside m
    bool deleted = false;
    std::unique_ptr<SimMboxMessage[]> ring;
    unsigned readIndex = 0;
    unsigned writeIndex = 0;
    unsigned count = 0;
};

struct MboxTable {
    MboxRecord boxes[SIM_MAX_MAILBOXES];
    std::atomic<unsigned> next{0};
};

MboxTable& Boxes() {
    static MboxTable* table = new MboxTable;  // never destroyed
    return *table;
}

MboxRecord* FindMbox(SimHandle handle) {
    if (handle < SIM_MBOX_BASE) return nullptr;
    const unsigned index = handle - SIM_MBOX_BASE;
    MboxTable& table = Boxes();
    if (index >= SIM_MAX_MAILBOXES || index >= table.next.load()) return nullptr;
    MboxRecord& rec = table.boxes[index];
    return rec.ready.load(std::memory_order_acquire) ? &rec : nullptr;
}

void* AsPointer(SimWord w) { return reinterpret_cast<void*>(w); }

void CopyOut(const SimMboxMessage& msg, SimWord* location, std::uint16_t* length,
             std::uint32_t* timeStamp, std::uint16_t* priority, std::uint16_t* code,
             std::uint16_t* sender) {
    if (location) *location = msg.location;
    if (length) *length = msg.length;
    if (timeStamp) *timeStamp = msg.timeStamp;
    if (priority) *priority = msg.priority;
    if (code) *code = msg.code;
    if (sender) *sender = msg.sender;
}

// Shared by OSMboxRead (select false) and OSMboxReadSelect.
SimResult Read(const char* call, SimHandle mbox, std::uint32_t ms, bool select,
               std::uint16_t leastPriority, SimWord* location, std::uint16_t* length,
               std::uint32_t* timeStamp, std::uint16_t* priority, std::uint16_t* code,
               std::uint16_t* sender) {
    SimTaskCheckpoint();
    MboxRecord* rec = FindMbox(mbox);
    if (!rec) {
        SimTrace("*** %s: Unknown Handle=%d", call, mbox);
        return SIM_UNKNOWN_HANDLE;
    }
    SimTrace("%s: Name=%s, Handle=%d, TimeToWait=%d", call, rec->name.c_str(), mbox,
             static_cast<int>(ms));
    SimMboxMessage msg{};
    unsigned left = 0;
    SimResult result;
    {
        std::unique_lock<std::mutex> lock(rec->m);
        const SimWaitResult waited = SimWaitFor(lock, rec->point, ms, [&] {
            return rec->deleted ||
                   (rec->count > 0 && (!select || rec->ring[rec->readIndex].priority >= leastPriority));
        });
        if (waited != SimWaitResult::kReady) {
            result = SIM_TIMEOUT;
        } else if (rec->deleted) {
            result = SIM_UNKNOWN_HANDLE;
        } else {
            msg = rec->ring[rec->readIndex];
            if (msg.location == SIM_INVALID_LOCATION) {
                lock.unlock();
                SimFatalMessage("CMailbox::Read() - Invalid Message location");
            }
            rec->readIndex = (rec->readIndex + 1) & kRingMask;
            --rec->count;
            left = rec->count;
            result = SIM_OK;
        }
    }
    SimTaskCheckpoint();
    if (result == SIM_OK) {
        SimTrace("%s - Message read: Name=%s, Handle=%d, Location=%p, Length=%d, Count=%u", call,
                 rec->name.c_str(), mbox, AsPointer(msg.location), msg.length, left);
        CopyOut(msg, location, length, timeStamp, priority, code, sender);
    }
    return result;
}

}  // namespace

// ---- Cross-module helpers ----

const char* SimMboxName(SimHandle mbox) {
    MboxRecord* rec = FindMbox(mbox);
    return rec ? rec->name.c_str() : nullptr;
}

SimWord* SimMboxUserParameter(SimHandle mbox) {
    MboxRecord* rec = FindMbox(mbox);
    return rec ? &rec->userParameter : nullptr;
}

unsigned SimMailboxCount() {
    const unsigned n = Boxes().next.load();
    return n > SIM_MAX_MAILBOXES ? SIM_MAX_MAILBOXES : n;
}

SimResult SimMboxWriteInternal(SimHandle mbox, SimWord location, std::uint16_t length,
                               std::uint16_t priority, std::uint8_t code, std::uint16_t sender) {
    MboxRecord* rec = FindMbox(mbox);
    if (!rec) {
        SimTrace("*** InternalMboxWrite: Unknown Handle=%d", mbox);
        host::yield();
        return SIM_UNKNOWN_HANDLE;
    }
    SimTrace("InternalMboxWrite: Name=%s, Handle=%d, Location=%p, Length=%d", rec->name.c_str(),
             mbox, AsPointer(location), length);
    SimResult result = SIM_OK;
    {
        std::lock_guard<std::mutex> lock(rec->m);
        if (rec->deleted) {
            result = SIM_UNKNOWN_HANDLE;
        } else if (rec->count >= SIM_MBOX_CAPACITY) {
            result = SIM_MBOX_FULL;
        } else {
            SimMboxMessage* ring = rec->ring.get();
            // A message with a priority goes before every newer message of a
            // lower priority; among equals the first written stays first.
            unsigned pos = rec->writeIndex;
            if (priority > 0) {
                for (unsigned steps = 0; steps < rec->count; ++steps) {
                    const unsigned before = (pos - 1) & kRingMask;
                    if (ring[before].priority >= priority) break;
                    pos = before;
                }
                for (unsigned i = rec->writeIndex; i != pos; i = (i - 1) & kRingMask) {
                    ring[i] = ring[(i - 1) & kRingMask];
                }
            }
            ring[pos] = SimMboxMessage{location, SimCurrentTimeMs(), length, priority, sender, code};
            rec->writeIndex = (rec->writeIndex + 1) & kRingMask;
            ++rec->count;
        }
    }
    // A reader that slept is woken and let run; one that was spinning runs
    // already and needs no yield.
    if (result == SIM_OK && !rec->point.notify_all()) return result;
    host::yield();
    return result;
}

// ---- Calls ----

SimResult OSMboxCreate(const char* name, std::uint8_t type, SimHandle* handle) {
    SimTaskCheckpoint();
    MboxTable& table = Boxes();
    const unsigned index = table.next.fetch_add(1);
    if (index >= SIM_MAX_MAILBOXES) SimFatalMessage("Too Many Mailboxes");
    if (type != MBOX_TYPE_FIFO) SimFatalMessage("unsupported mailbox type %d", type);
    MboxRecord& rec = table.boxes[index];
    const SimHandle h = static_cast<SimHandle>(SIM_MBOX_BASE + index);
    rec.name = name ? name : "";
    rec.type = type;
    rec.ring = std::make_unique<SimMboxMessage[]>(SIM_MBOX_CAPACITY);
    rec.ready.store(true, std::memory_order_release);
    if (handle) *handle = h;
    SimTrace("OSMboxCreate: Name=%s, Type=%d, Handle=%d", rec.name.c_str(), type, h);
    host::yield();
    return SIM_OK;
}

SimResult OSMboxWrite(SimHandle mbox, SimWord location, std::uint16_t length, std::uint16_t priority) {
    SimTaskCheckpoint();
    SimTrace("OSMboxWrite: Handle=%d", mbox);
    if (mbox == 0) return SIM_UNKNOWN_HANDLE;
    return SimMboxWriteInternal(mbox, location, length, priority, 0, 0);
}

SimResult InternalMboxWrite(SimHandle mbox, SimWord location, std::uint16_t length,
                            std::uint16_t priority, std::uint8_t code, std::uint16_t sender) {
    SimTaskCheckpoint();
    return SimMboxWriteInternal(mbox, location, length, priority, code, sender);
}

SimResult OSMboxRead(SimHandle mbox, std::uint32_t ms, SimWord* location, std::uint16_t* length,
                     std::uint32_t* timeStamp, std::uint16_t* priority, std::uint16_t* code,
                     std::uint16_t* sender) {
    return Read("OSMboxRead", mbox, ms, false, 0, location, length, timeStamp, priority, code,
                sender);
}

SimResult OSMboxReadSelect(SimHandle mbox, std::uint32_t ms, std::uint16_t leastPriority,
                           SimWord* location, std::uint16_t* length, std::uint32_t* timeStamp,
                           std::uint16_t* priority, std::uint16_t* code, std::uint16_t* sender) {
    return Read("OSMboxReadSelect", mbox, ms, true, leastPriority, location, length, timeStamp,
                priority, code, sender);
}

SimResult OSMboxPeek(SimHandle mbox, std::uint16_t position, SimWord* location,
                     std::uint16_t* length, std::uint32_t* timeStamp, std::uint16_t* priority,
                     std::uint16_t* code, std::uint16_t* sender) {
    SimTaskCheckpoint();
    MboxRecord* rec = FindMbox(mbox);
    if (!rec) {
        SimTrace("*** OSMboxPeek: Unknown Handle=%d", mbox);
        return SIM_UNKNOWN_HANDLE;
    }
    SimTrace("OSMboxPeek: Name=%s, Handle=%d", rec->name.c_str(), mbox);
    SimMboxMessage msg;
    {
        std::lock_guard<std::mutex> lock(rec->m);
        if (rec->deleted) return SIM_UNKNOWN_HANDLE;
        if (position >= rec->count) return SIM_TIMEOUT;
        msg = rec->ring[(rec->readIndex + position) & kRingMask];
    }
    CopyOut(msg, location, length, timeStamp, priority, code, sender);
    return SIM_OK;
}

SimResult OSMboxPurge(SimHandle mbox) {
    SimTaskCheckpoint();
    MboxRecord* rec = FindMbox(mbox);
    if (!rec) {
        SimTrace("*** OSMboxPurge: Unknown Handle=%d", mbox);
        return SIM_UNKNOWN_HANDLE;
    }
    SimTrace("OSMboxPurge: Name=%s, Handle=%d", rec->name.c_str(), mbox);
    std::unique_lock<std::mutex> lock(rec->m);
    if (rec->deleted || rec->count == 0) return SIM_UNKNOWN_HANDLE;
    for (unsigned i = 0; i < rec->count; ++i) {
        if (rec->ring[(rec->readIndex + i) & kRingMask].location == SIM_INVALID_LOCATION) {
            lock.unlock();
            SimFatalMessage("CMailbox::Purge() - Invalid Message location");
        }
    }
    rec->count = 0;
    rec->readIndex = 0;
    rec->writeIndex = 0;
    return SIM_OK;
}

SimResult OSMboxDelete(SimHandle mbox) {
    SimTaskCheckpoint();
    MboxRecord* rec = FindMbox(mbox);
    if (!rec) {
        SimTrace("*** OSMboxDelete: Unknown Handle=%d", mbox);
        return SIM_UNKNOWN_HANDLE;
    }
    SimTrace("OSMboxDelete: Name=%s, Handle=%d", rec->name.c_str(), mbox);
    {
        std::lock_guard<std::mutex> lock(rec->m);
        if (rec->deleted) return SIM_UNKNOWN_HANDLE;
        rec->deleted = true;
    }
    rec->point.notify_all();  // waiting readers return 4
    return SIM_OK;
}

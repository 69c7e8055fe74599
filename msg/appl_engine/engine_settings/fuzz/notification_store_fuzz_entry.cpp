/*
 * Turns fuzz bytes into stored records and then into a run of operations on a NotificationStore
 * over an in-memory map. After the attach and after each operation the slot lists are checked
 * against each other and against the map. Entries handed out are checked before use and deleted
 * here, so the count of live heap blocks must end where it began.
 */
#include "notification_store_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine_heap.h"
#include "mms_message.h"
#include "mms_settings_store.h"
#include "notification_store.h"

namespace {

namespace nr = notification_record;

void Check(bool condition) {
    if (!condition) std::abort();
}

class Slots final : public SettingsStore {
public:
    int write(std::uint32_t record, const std::uint8_t* data, std::uint32_t length) override {
        // A record number or length out of range is an error of the store itself, so it aborts
        // instead of returning 0.
        Check(record >= 1 && record <= 30 && length == nr::kSize);
        // A forced failure leaves the slot's earlier record in place.
        if (fail_writes) return 0;
        records[record].assign(data, data + length);
        return 1;
    }
    int read(std::uint32_t record, std::uint8_t* buffer, std::uint32_t length) override {
        Check(record >= 1 && record <= 30 && length == nr::kSize);
        auto at = records.find(record);
        if (at == records.end() || at->second.size() != length) return 0;
        std::memcpy(buffer, at->second.data(), length);
        return 1;
    }
    int remove(std::uint32_t record) override { return records.erase(record) ? 1 : 0; }

    std::map<std::uint32_t, std::vector<std::uint8_t>> records;
    bool fail_writes = false;
};

std::uint16_t SequenceOf(const std::vector<std::uint8_t>& record) {
    std::uint16_t s = 0;
    std::memcpy(&s, record.data(), 2);
    return s;
}

// Proves that the two lists split slots 1 to 30 between them. A number listed twice, in one list
// or across both, finds its seen mark already set and aborts.
void CheckSlots(NotificationStore& store, Slots& slots, bool ascending) {
    std::uint8_t used[40], free[40];
    const std::uint32_t u = store.used_slots(used, 40), f = store.free_slots(free, 40);
    // The counts are not capped at 40, so their sum is checked before either array is walked.
    Check(u + f == 30 && u == store.count());
    bool seen[31] = {};
    for (std::uint32_t i = 0; i < u; ++i) {
        Check(used[i] >= 1 && used[i] <= 30 && !seen[used[i]]);
        seen[used[i]] = true;
        // An erase operation can take the record from under a used slot, so a missing record is
        // passed over.
        auto at = slots.records.find(used[i]);
        if (at != slots.records.end() && at->second[nr::kPhase] != nr::kHandled) Check(SequenceOf(at->second) != 0);
    }
    for (std::uint32_t i = 0; i < f; ++i) {
        Check(free[i] >= 1 && free[i] <= 30 && !seen[free[i]]);
        seen[free[i]] = true;
    }
    // Beyond this point each used slot needs a record, since operator[] would insert an empty one
    // for SequenceOf to read. That holds straight after a scan but not after an erase.
    if (!ascending) return;
    for (std::uint32_t i = 1; i < u; ++i)
        Check(SequenceOf(slots.records[used[i - 1]]) <= SequenceOf(slots.records[used[i]]));
}

void CheckEntry(const MmsNotificationEntry* entry) {
    if (!entry) return;
    // A length below the field size means that a terminator was found inside the field.
    Check(strnlen(entry->ContentLocation(), nr::kLocationSize) < nr::kLocationSize);
    Check(strnlen(entry->TransactionId(), nr::kTransactionSize) < nr::kTransactionSize);
    Check(entry->EntryId() != 0);
}

}  // namespace

int notification_store_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const std::uint64_t live = engine_heap_figures_get().live_blocks;
    {
        Slots slots;
        std::size_t at = 0;
        for (std::uint32_t slot = 1; slot <= 30 && at < size; ++slot) {
            const std::uint8_t c = data[at++];
            if (!(c & 1)) continue;
            // c is odd here, so the fill is never 0. With fewer than 4 bytes left the sequence is
            // fill too: c = 3 gives 0x0303.
            std::vector<std::uint8_t> record(nr::kSize, c);
            if (at + 4 <= size) {
                std::memcpy(record.data(), data + at, 2);
                record[nr::kPhase] = data[at + 2];
                // n is cut to the bytes that remain: n = 200 with 50 left uses 50. Both texts are
                // copied from these same bytes, each cut to its own field.
                const std::size_t n = std::min<std::size_t>(data[at + 3], size - (at + 4));
                at += 4;
                std::memcpy(record.data() + nr::kLocation, data + at, std::min<std::size_t>(n, nr::kLocationSize));
                std::memcpy(record.data() + nr::kTransaction, data + at,
                            std::min<std::size_t>(n, nr::kTransactionSize));
                at += n;
            }
            slots.records[slot] = record;
        }
        auto* store = new NotificationStore;
        Check(store != nullptr);
        store->attach(&slots);
        CheckSlots(*store, slots, true);
        while (at + 2 <= size) {
            const std::uint8_t op = data[at], arg = data[at + 1];
            at += 2;
            switch (op % 7) {
                case 0: {
                    MmsMessage m;
                    // Each arg gives its own pair of texts, so a repeated arg offers a duplicate:
                    // 85 gives transaction t5 and a location ending in 2.
                    m.SetTransactionId(("t" + std::to_string(arg % 40)).c_str());
                    m.SetContentLocation(("http://m/" + std::to_string(arg / 40)).c_str());
                    store->add(m, arg);
                    break;
                }
                case 1:
                case 2: {
                    MmsNotificationEntry* e = store->first();
                    CheckEntry(e);
                    // Operation 1 keeps the record as handled, operation 2 empties it.
                    if (e) e->Finish(op % 7 == 1);
                    delete e;
                    break;
                }
                case 3:
                    store->rescan();
                    CheckSlots(*store, slots, true);
                    break;
                case 4: {
                    // The remainder can be 0 or 31, which are no slots and must load as null. A
                    // free slot holding a handled record can also be loaded and stored again.
                    MmsNotificationEntry* e = store->load(static_cast<std::uint8_t>(arg % 32));
                    CheckEntry(e);
                    if (e) e->Store();
                    delete e;
                    break;
                }
                case 5:
                    slots.fail_writes = (arg & 1) != 0;
                    break;
                default:
                    // The record vanishes without the store being told, which makes a used slot
                    // unreadable and drives first into its rescan. A remainder of 0 erases
                    // nothing, as no record has that number.
                    slots.records.erase(arg % 31);
                    break;
            }
            CheckSlots(*store, slots, false);
        }
        delete store;
    }
    Check(engine_heap_figures_get().live_blocks == live);
    return 0;
}

/*
 * Feeds one arbitrary notification record through the notification store and drives the resulting
 * entry with operations read from the rest of the input, aborting at the first broken expectation.
 * An in-memory settings store stands behind the notification store, so the bytes written can be
 * compared with the entry's own export. The expected form of the record is worked out separately
 * from the raw input. All objects live in an inner block, so that the engine heap count is
 * compared only after they are gone.
 */
#include "mms_notification_record_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine_heap.h"
#include "mms_message.h"
#include "mms_notification.h"
#include "mms_push_handler.h"
#include "mms_settings_store.h"
#include "notification_store.h"

namespace {

namespace nr = notification_record;
using Bytes = std::vector<std::uint8_t>;

void Check(bool condition) {
    if (!condition) std::abort();
}

class Slots final : public SettingsStore {
public:
    int write(std::uint32_t record, const std::uint8_t* data, std::uint32_t length) override {
        // Slot numbers run from 1 to 30 and a write is always one whole record; anything else from
        // the store under test aborts.
        Check(record >= 1 && record <= 30 && length == nr::kSize);
        if (fail_writes) return 0;
        records[record].assign(data, data + length);
        return 1;
    }
    int read(std::uint32_t record, std::uint8_t* buffer, std::uint32_t length) override {
        auto at = records.find(record);
        // A record is handed out only when its stored length equals the length asked for. The
        // caller sees a missing slot and a length mismatch alike, as 0.
        if (at == records.end() || at->second.size() != length) return 0;
        std::memcpy(buffer, at->second.data(), length);
        return 1;
    }
    int remove(std::uint32_t record) override { return records.erase(record) ? 1 : 0; }

    std::map<std::uint32_t, Bytes> records;
    bool fail_writes = false;
};

std::uint16_t EntryId(const Bytes& record) {
    std::uint16_t id = 0;
    // The bytes are copied because the field sits at a byte offset in a plain buffer, and the id
    // is read in the byte order of the machine. An id of 0 marks an empty record.
    std::memcpy(&id, record.data() + nr::kEntryId, 2);
    return id;
}

// The record as the entry writes it back: texts up to their first zero
// (at most the field less one), the rest of each field and the padding 0.
Bytes Expected(const Bytes& in) {
    Bytes out = in;
    for (auto [at, size] : {std::pair{nr::kLocation, nr::kLocationSize}, {nr::kTransaction, nr::kTransactionSize}}) {
        // The scan stops one short of the field, so a text without a zero loses its last byte. In
        // a 100-byte field full of letters n is 99 and just the byte at index 99 is cleared; with
        // the text "ab" n is 2 and the other 98 bytes are cleared.
        const std::size_t n = strnlen(reinterpret_cast<const char*>(in.data() + at), size - 1);
        std::memset(out.data() + at + n, 0, size - n);
    }
    out[262] = out[263] = 0;
    return out;
}

void CheckTexts(MmsNotificationEntry& entry) {
    // strnlen gives the full field size only when it finds no zero, so a smaller result proves
    // that the text ends inside its field.
    Check(strnlen(entry.ContentLocation(), nr::kLocationSize) < nr::kLocationSize);
    Check(strnlen(entry.TransactionId(), nr::kTransactionSize) < nr::kTransactionSize);
}

void CheckNotification(MmsNotificationEntry& entry) {
    MmsMessage* message = entry.GetNotification();
    Check(message != nullptr);
    const char* location = message->ContentLocation();
    const char* transaction = message->TransactionId();
    // An empty text in the entry must show up as a null pointer in the message, not as an empty
    // string; a text that is present must match exactly.
    Check(entry.ContentLocation()[0] ? location && std::strcmp(location, entry.ContentLocation()) == 0 : !location);
    Check(entry.TransactionId()[0] ? transaction && std::strcmp(transaction, entry.TransactionId()) == 0
                                   : !transaction);
    // A notification rebuilt from it is decided as the entry's texts allow.
    MmsNotificationFilter filter(nullptr, nullptr, nullptr);
    // The filter is built without its three collaborators, so the decision has to come from the
    // message and the status alone. A message lacking either text cannot be fetched or answered
    // and must be dropped.
    const std::uint8_t decision = filter.Decide(*message, entry.GetStatus());
    if (!location || !transaction) Check(decision == MMS_DECIDE_DROP);
    Check(decision <= MMS_DECIDE_REJECT);
    delete message;
}

}  // namespace

int mms_notification_record_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // Taken before anything is allocated; the same figure must come back once the block below has
    // ended.
    const std::uint64_t live = engine_heap_figures_get().live_blocks;
    {
        Bytes record(nr::kSize, 0);
        // A short input leaves the remaining bytes 0. An empty one skips the copy, because data
        // may then be null, and gives an id of 0 and therefore no entry.
        if (size) std::memcpy(record.data(), data, size < nr::kSize ? size : nr::kSize);
        Slots slots;
        slots.records[1] = record;
        NotificationStore store;
        store.attach(&slots);
        MmsNotificationEntry* entry = store.first();
        // The store should offer the record as work only when it has an id and its phase is not
        // done; the count has to agree with that.
        const bool live_record = EntryId(record) != 0 && record[nr::kPhase] != MMS_PHASE_DONE;
        Check((entry != nullptr) == live_record);
        Check(store.count() == (live_record ? 1u : 0u));
        if (!entry) {
            // A done or empty record is still read as it is.
            if (EntryId(record) != 0) {
                MmsNotificationEntry* done = store.load(1);
                Check(done != nullptr && done->GetPhase() == MMS_PHASE_DONE);
                delete done;
            }
        } else {
            CheckTexts(*entry);
            // The buffer is filled with 0xEE so that a byte Export fails to write shows up in the
            // comparison instead of passing as a 0.
            Bytes exported(nr::kSize, 0xEE);
            entry->Export(exported.data());
            Check(exported == Expected(record));
            Check(entry->EntryId() == EntryId(record) && entry->SlotNumber() == 1);
            Check(entry->IsAdvertisement() == (record[nr::kClass] == MMS_CLASS_ADVERTISEMENT));
            CheckNotification(*entry);
            MmsNotificationFilter filter(nullptr, nullptr, nullptr);
            std::size_t at = nr::kSize;
            bool finished = false;
            // Operations start right after the record and take two bytes each. A single byte left
            // at the end is no operation, and an input no longer than the record has none.
            while (!finished && at + 2 <= size) {
                const std::uint8_t op = data[at], arg = data[at + 1];
                at += 2;
                IMmsNotification& job = *entry;
                switch (op % 8) {
                    case 0:
                        job.SetPhase(arg);
                        Check(job.GetPhase() == arg);
                        break;
                    case 1:
                        job.SetStatus(arg);
                        Check(job.GetStatus() == arg);
                        break;
                    case 2:
                        job.SetAcknowledge(arg);
                        Check(job.IsAcknowledge() == arg);
                        break;
                    case 3: {
                        // The text is arg copies of one digit, so its length is known in advance.
                        // Op 11 with argument 120 comes here (11 % 8 = 3) and passes 120 zeros, of
                        // which 99 must remain; 0xFF passes null, which must leave the text empty.
                        const std::string id(arg, static_cast<char>('0' + arg % 10));
                        job.SetTransactionId(arg == 0xFF ? nullptr : id.c_str());
                        CheckTexts(*entry);
                        Check(std::strlen(entry->TransactionId()) ==
                              (arg == 0xFF ? 0u : std::min<std::size_t>(arg, 99)));
                        break;
                    }
                    case 4: {
                        // One argument in sixteen (0x00, 0x10, 0x20 and so on) makes the write
                        // fail. The flag is reset below, so that later writes, including the one
                        // for the final Finish, go through.
                        slots.fail_writes = (arg & 0x0F) == 0;
                        const bool written = job.Store();
                        Check(written == !slots.fail_writes);
                        Bytes out(nr::kSize);
                        entry->Export(out.data());
                        if (written) {
                            Check(slots.records[1] == out);
                        } else {
                            // Finished without keeping it: the slot is free.
                            Check(store.count() == 0);
                            // A failed Store has already given up the slot, so the loop ends and
                            // the Finish below is skipped; the entry object itself still has to be
                            // deleted.
                            finished = true;
                        }
                        slots.fail_writes = false;
                        break;
                    }
                    case 5: {
                        const std::uint8_t decision = filter.Decide(job);
                        // A status other than 0 must lead to a rejection whatever the texts hold.
                        // With status 0 the check only asks for one of the known decisions.
                        Check(job.GetStatus() != 0 ? decision == MMS_DECIDE_REJECT : decision <= MMS_DECIDE_REJECT);
                        break;
                    }
                    case 6:
                        CheckNotification(*entry);
                        break;
                    default:
                        break;
                }
            }
            if (!finished) {
                // The choice comes from the last byte of the whole input, whether it served as an
                // argument, an unpaired byte or part of the record.
                const bool keep = size > 0 && (data[size - 1] & 1);
                entry->Finish(keep);
                Check(store.count() == 0);
                const Bytes& stored = slots.records[1];
                if (keep)
                    Check(stored[nr::kPhase] == MMS_PHASE_DONE && EntryId(stored) == entry->EntryId());
                else
                    Check(EntryId(stored) == 0);
            }
            delete entry;
        }
    }
    Check(engine_heap_figures_get().live_blocks == live);
    return 0;
}

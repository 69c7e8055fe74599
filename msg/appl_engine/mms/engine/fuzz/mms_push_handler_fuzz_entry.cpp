/*
 * Builds the push path in memory, from client listener through push handler to notification store,
 * and pushes one decoded message through it twice. What should happen is computed beforehand from
 * a separate decode and a small restatement of the filter rule, then compared with the store's
 * count, the stored record and the number of runs requested. If the network state was held back at
 * first, it is reported afterwards and the waiting notification is taken and finished. The objects
 * are deleted before the heap figures are compared.
 */
#include "mms_push_handler_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine_heap.h"
#include "mms_client_listener.h"
#include "mms_message.h"
#include "mms_notification.h"
#include "mms_pdu.h"
#include "mms_push_handler.h"
#include "mms_settings_store.h"
#include "network_status_client.h"
#include "notification_store.h"
#include "os_mem_ready.h"
#include "settings_records.h"

namespace {

namespace nr = notification_record;
using Bytes = std::vector<std::uint8_t>;

void Check(bool condition) {
    if (!condition) std::abort();
}

// Record 0 (the settings) and the notification slots.
class Records final : public SettingsStore {
public:
    int write(std::uint32_t record, const std::uint8_t* data, std::uint32_t length) override {
        Check(record <= 30);
        // Only the notification slots can be made to fail; record 0 holds the settings and stays
        // writable.
        if (fail_writes && record != 0) return 0;
        records[record].assign(data, data + length);
        return 1;
    }
    int read(std::uint32_t record, std::uint8_t* buffer, std::uint32_t length) override {
        auto at = records.find(record);
        // A record shorter than the buffer is accepted and the rest of the buffer is left as it
        // was; only a longer one is refused.
        if (at == records.end() || at->second.size() > length) return 0;
        std::memcpy(buffer, at->second.data(), at->second.size());
        return 1;
    }
    int remove(std::uint32_t record) override { return records.erase(record) ? 1 : 0; }

    std::map<std::uint32_t, Bytes> records;
    bool fail_writes = false;
};

// A network source that knows its state at once or hears it later.
class Network final : public NetworkStatus {
public:
    void add_status_observer(NetworkStatusObserver* o) override {
        observer = o;
        // With a known state the observer is called from inside its own registration, so the push
        // handler hears the state before SetUp returns.
        if (known) o->status_changed(state, 1);
    }
    void remove_status_observer(NetworkStatusObserver* o) override {
        // An observer that is not the registered one changes nothing. The pointer going null is
        // what later proves that the handler unregistered itself.
        if (observer == o) observer = nullptr;
    }
    void query_status(NetworkStatusObserver*) override {}
    void add_signal_observer(NetworkStatusObserver*) override {}
    void remove_signal_observer(NetworkStatusObserver*) override {}
    void query_signal(NetworkStatusObserver*) override {}
    void query_operator(NetworkStatusObserver*) override {}

    NetworkStatusObserver* observer = nullptr;
    bool known = false;
    std::uint32_t state = 1;
};

struct Runner final : MmsJobRunner {
    void RequestRun() override { ++runs; }
    void OnJobDone(std::uint8_t) override {}
    void OnCancelled() override {}
    int runs = 0;
};

MmsMessage* Decode(const std::uint8_t* data, std::size_t size) {
    // At least one byte is requested, so that an empty PDU still gets a real block. The decoder
    // receives this copy and not the input, and the block is not used here again.
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(size == 0 ? 1 : size)));
    Check(block != nullptr);
    if (size) std::memcpy(block, data, size);
    // Starts null and stays so unless the decoder sets a message, which lets callers tell
    // undecodable input apart.
    MmsMessage* message = nullptr;
    mms_pdu_decode(block, static_cast<std::uint32_t>(size), message);
    return message;
}

// A text fits when it is neither null nor empty and leaves room for its closing zero. Looking at
// max + 1 characters is enough to tell: with max 99, a text of 99 gives 99 and fits, while one of
// 100 or more gives 100 and does not.
bool Fits(const char* text, std::size_t max) { return text && text[0] && strnlen(text, max + 1) <= max; }

// The rule as the settings give it.
std::uint8_t Rule(std::uint8_t reception, bool second, bool third, bool restricted, bool advertisement,
                  std::uint8_t status) {
    // The order matters: a status other than 0 rejects even when reception is 0, which would
    // otherwise drop the message. After that, an advertisement is retrieved only when both third
    // and second are set, while other classes need second alone.
    if (status != 0) return MMS_DECIDE_REJECT;
    if (reception == 0 || (reception == 2 && restricted)) return MMS_DECIDE_DROP;
    if (third || !advertisement) return second ? MMS_DECIDE_RETRIEVE : MMS_DECIDE_REJECT;
    return MMS_DECIDE_REJECT;
}

}  // namespace

int mms_push_handler_fuzz_one(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once();
    // Two bytes are needed for the status and the settings; an input of exactly two bytes goes on
    // with an empty PDU.
    if (size < 2 || size > 0x10000) return 0;
    const std::uint64_t live = engine_heap_figures_get().live_blocks;
    {
        const std::uint8_t status = data[0], bits = data[1];
        // Item 1 takes 0 to 3 as stored: 3 is no value the rule knows.
        const std::uint8_t reception = bits & 3;
        const bool second = bits & 4, third = bits & 8, restricted = bits & 16;
        Records records;
        const std::uint8_t settings_record[8] = {reception, std::uint8_t(second), std::uint8_t(third), 0, 1, 0, 0, 0};
        records.records[0].assign(settings_record, settings_record + 8);
        Network network;
        network.known = bits & 32;
        network.state = restricted ? MMS_NETWORK_STATE_RESTRICTED : 1;
        auto* settings = new MmsSettingsRecord(&records);
        auto* store = new NotificationStore;
        Check(settings && store);
        store->attach(&records);
        // Set only after the settings object and the store have been attached, so the failure
        // concerns the slots written for pushes.
        records.fail_writes = bits & 64;
        Runner runner;
        auto* handler = new MmsPushHandler;
        auto* listener = new MmsClientListener;
        Check(handler && listener && handler->SetUp(store, &runner, settings, &network));
        listener->SetPushHandler(handler);
        Check(handler->Ready() == network.known);

        // What the decoded message says, read before the listener takes it.
        MmsMessage* probe = Decode(data + 2, size - 2);
        bool expect_stored = false;
        std::string location, transaction;
        std::uint8_t class_code = 0;
        if (probe) {
            const char* l = probe->ContentLocation();
            const char* t = probe->TransactionId();
            const bool fits = Fits(l, nr::kLocationSize - 1) && Fits(t, nr::kTransactionSize - 1);
            class_code = MmsNotificationEntry::ClassCode(probe->MessageClass());
            const bool advertisement = class_code == MMS_CLASS_ADVERTISEMENT;
            // A restricted state counts only if the handler has heard it. With status 0, bits 0x36
            // (reception 2, restricted, known) drop the message, while 0x16, the same without
            // known, leaves it to be stored.
            expect_stored = probe->MessageType() == MMS_M_NOTIFICATION_IND && fits && !records.fail_writes &&
                            Rule(reception, second, third, restricted && network.known, advertisement, status) !=
                                MMS_DECIDE_DROP;
            if (fits) {
                // Copied into strings because the probe, which owns the texts, is deleted before
                // the stored record is compared.
                location = l;
                transaction = t;
            }
            delete probe;
        }
        for (int round = 0; round < 2; ++round) {
            // Each round decodes afresh, since the listener takes the message over. The second
            // push is a duplicate, so neither the count nor the number of runs may go above 1. An
            // undecodable PDU arrives as null and must change nothing.
            listener->OnPushReceived(Decode(data + 2, size - 2), status);
            Check(store->count() == (expect_stored ? 1u : 0u));
            Check(runner.runs == (expect_stored && network.known ? 1 : 0));
        }
        if (expect_stored) {
            std::uint8_t slot = 0;
            Check(store->used_slots(&slot, 1) == 1);
            const Bytes& r = records.records[slot];
            Check(r.size() == nr::kSize);
            Check(std::strcmp(reinterpret_cast<const char*>(r.data() + nr::kLocation), location.c_str()) == 0);
            Check(std::strcmp(reinterpret_cast<const char*>(r.data() + nr::kTransaction), transaction.c_str()) == 0);
            Check(r[nr::kStatus] == status && r[nr::kClass] == class_code && r[nr::kPhase] == MMS_PHASE_NEW &&
                  r[nr::kAcknowledge] == 0);
        }
        // The first state arrives later: the stored notification is run for.
        if (!network.known && network.observer) {
            // The late state is 1 whatever bit 4 said, so a stored notification must now cause
            // exactly one run.
            network.observer->status_changed(1, 1);
            Check(handler->Ready());
            Check(runner.runs == (expect_stored ? 1 : 0));
            Check(handler->HasPendingEntries() == expect_stored);
            IMmsNotification* entry = handler->TakeNextEntry();
            Check((entry != nullptr) == expect_stored);
            if (entry) {
                Check(handler->Filter()->Decide(*entry) <= MMS_DECIDE_REJECT);
                // Storing succeeded only because writes were not failing, so the write that keeps
                // the finished record can succeed too. The entry is deleted here, while its store
                // still exists.
                entry->Finish(true);
                delete entry;
            }
        }
        // The listener points to the handler, and the handler to the store and the settings, so
        // they are deleted in that order. The handler must have left the network source by the
        // time its destructor ends.
        delete listener;
        delete handler;
        Check(network.observer == nullptr);
        delete store;
        delete settings;
    }
    Check(engine_heap_figures_get().live_blocks == live);
    return 0;
}

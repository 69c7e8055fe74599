// NotificationStore: the MMS notifications that wait on the network until
// their messages are fetched, at most 30, one to a numbered slot (1 to 30)
// of the engine's settings store, kept across a restart. The stored ones
// are handed out oldest first by their entry ids (running numbers given
// as they are stored); a notification already stored (same transaction id
// and content location) is refused, and a handled one keeps its record
// (phase 4, done) to go on refusing its repeats.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "mms_notification.h"
#include "pointer_list.h"

class MmsMessage;
class MmsNotificationEntry;
class NotificationStore;
class SettingsStore;

// The stored record of a waiting notification (364 bytes; bytes 262 and
// 263 are padding, written as 0).
namespace notification_record {
constexpr std::uint32_t kSize = 364;
constexpr std::uint32_t kEntryId = 0;  // 2 bytes, host order; 0: empty
constexpr std::uint32_t kClass = 2;
constexpr std::uint32_t kAcknowledge = 3;
constexpr std::uint32_t kLocation = 4;  // 256 bytes, zero-terminated
constexpr std::uint32_t kLocationSize = 256;
constexpr std::uint32_t kStatus = 260;
constexpr std::uint32_t kPhase = 261;
constexpr std::uint32_t kTransaction = 264;  // 100 bytes, zero-terminated
constexpr std::uint32_t kTransactionSize = 100;
constexpr std::uint8_t kStored = MMS_PHASE_NEW;
constexpr std::uint8_t kHandled = MMS_PHASE_DONE;
constexpr std::uint8_t kPersonal = MMS_CLASS_PERSONAL;
}  // namespace notification_record

// One stored notification, made from its slot's record: the job the MMS
// engine works on. Its texts are held within their record fields' sizes.
class MmsNotificationEntry final : public EngineObject, public IMmsNotification {
public:
    // From a record as read (its texts cut at their fields' ends).
    MmsNotificationEntry(NotificationStore* store, std::uint8_t slot, const std::uint8_t* record);

    // ---- The job.
    std::uint8_t IsAcknowledge() override { return acknowledge_; }
    std::uint8_t GetStatus() override { return status_; }
    void SetStatus(std::uint8_t status) override { status_ = status; }
    std::uint8_t GetPhase() override { return phase_; }
    void SetPhase(std::uint8_t phase) override { phase_ = phase; }
    void SetTransactionId(const char* id) override;
    // Through the store's update (which finishes the entry when the record
    // cannot be written).
    bool Store() override;
    bool IsAdvertisement() override { return class_ == MMS_CLASS_ADVERTISEMENT; }
    void SetAcknowledge(std::uint8_t acknowledge) override { acknowledge_ = acknowledge; }
    // Through the store's remove.
    void Finish(bool keep) override;
    // Each text that is not empty is set.
    MmsMessage* GetNotification() override;

    // ---- For the store.
    void Export(std::uint8_t* record) const;
    std::uint8_t SlotNumber() const { return slot_; }
    std::uint16_t EntryId() const { return entry_id_; }
    void SetEntryId(std::uint16_t id) { entry_id_ = id; }
    // Both the message's "X-Mms-Transaction-Id" and its
    // "X-Mms-Content-Location" equal the entry's, with case.
    bool Match(MmsMessage& notification) const;
    // Entry id 0, then Store.
    bool Forget();
    std::uint8_t MessageClass() const { return class_; }
    const char* ContentLocation() const { return location_; }
    const char* TransactionId() const { return transaction_; }

    // ---- Record helpers.
    static constexpr std::uint32_t RecordSize() { return notification_record::kSize; }
    static bool RecordIsEmpty(const std::uint8_t* record);
    // The record of a new notification: its entry id, class, content
    // location and transaction id (cut to their fields), acknowledge 0, the
    // status, phase 1.
    static void BuildRecord(std::uint8_t* record, std::uint16_t entry_id, MmsMessage& notification,
                            std::uint8_t status);
    // The class code of an "X-Mms-Message-Class" text (0x80 for none or one
    // not known).
    static std::uint8_t ClassCode(const char* message_class);

private:
    NotificationStore* store_;
    std::uint8_t slot_;
    std::uint16_t entry_id_;
    char location_[notification_record::kLocationSize];
    char transaction_[notification_record::kTransactionSize];
    std::uint8_t class_;
    std::uint8_t acknowledge_;
    std::uint8_t status_;
    std::uint8_t phase_;
};

class NotificationStore final : public EngineObject {
public:
    static constexpr std::uint8_t kSlots = 30;

    NotificationStore();
    ~NotificationStore() override = default;

    // Remembers the storage (not owned) and rescans it.
    void attach(SettingsStore* storage);
    // The used slots from the stored records, oldest first; the next
    // sequence number after the highest.
    void rescan();
    std::uint32_t count() const { return used_.count(); }
    // False when the notification is stored already, no slot is free or
    // its record cannot be written.
    bool add(MmsMessage& notification, std::uint8_t status);
    // The oldest used slot's entry (the caller deletes it), or null.
    MmsNotificationEntry* first();
    // The slot's entry, or null when unreadable or empty.
    MmsNotificationEntry* load(std::uint8_t slot);
    // The entry's record written; on failure the entry is removed.
    bool update(MmsNotificationEntry* entry);
    // With keep the record stays as handled, else it is emptied; the slot
    // goes to the end of the free list. True when no used slot is left.
    bool remove(MmsNotificationEntry* entry, bool keep);
    bool contains(MmsMessage& notification);

    bool emptied() const { return emptied_ != 0; }
    std::uint16_t next_sequence() const { return next_sequence_; }
    // The used slots' numbers, oldest first, and the free ones in order.
    std::uint32_t used_slots(std::uint8_t* out, std::uint32_t max);
    std::uint32_t free_slots(std::uint8_t* out, std::uint32_t max);

private:
    struct Slot {
        std::uint8_t number;
        std::uint16_t sequence;
    };
    Slot* slot_of(std::uint8_t number);
    // The number a new notification gets: the next one, or after 65535
    // (or when it is held) the lowest number no used slot holds.
    std::uint16_t give_sequence();
    bool held(std::uint16_t sequence);
    bool write_entry(const MmsNotificationEntry& entry);
    bool matches(Slot* slot, const char* transaction, const char* location);
    static std::uint32_t list_slots(PointerList& list, std::uint8_t* out, std::uint32_t max);

    SettingsStore* storage_ = nullptr;
    PointerList used_;
    PointerList free_;
    std::uint8_t emptied_ = 0;
    std::uint16_t next_sequence_ = 1;
    Slot slots_[kSlots];
    std::uint16_t record_size_ = notification_record::kSize;
    std::uint8_t buffer_[notification_record::kSize];
};

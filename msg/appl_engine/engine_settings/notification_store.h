// NotificationStore: the MMS notifications that wait on the network until
// their messages are fetched, at most 30, one to a numbered slot (1 to 30)
// of the engine's settings store, kept across a restart. The stored ones
// are handed out oldest first by their sequence numbers; a notification
// already stored (same transaction id and content location) is refused,
// and a handled one keeps its record (state 4) to go on refusing its
// repeats.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "pointer_list.h"

class MmsMessage;
class NotificationStore;
class SettingsStore;

// The stored record of a waiting notification (364 bytes).
namespace notification_record {
constexpr std::uint32_t kSize = 364;
constexpr std::uint32_t kSequence = 0;  // 2 bytes, host order; 0: empty
constexpr std::uint32_t kClass = 2;
constexpr std::uint32_t kFlag = 3;
constexpr std::uint32_t kLocation = 4;  // 256 bytes, zero-terminated
constexpr std::uint32_t kLocationSize = 256;
constexpr std::uint32_t kOption = 260;
constexpr std::uint32_t kState = 261;
constexpr std::uint32_t kTransaction = 264;  // 100 bytes, zero-terminated
constexpr std::uint32_t kTransactionSize = 100;
constexpr std::uint8_t kStored = 1;
constexpr std::uint8_t kHandled = 4;
constexpr std::uint8_t kPersonal = 128;
}  // namespace notification_record

// One stored notification, made from its slot's record.
class NotificationEntry final : public EngineObject {
public:
    // From a record as read (its texts cut at their fields' ends).
    NotificationEntry(NotificationStore* store, std::uint8_t slot, const std::uint8_t* record);

    void to_record(std::uint8_t* record) const;
    // Through the store's update and remove.
    bool save();
    bool remove(bool keep);

    std::uint8_t slot() const { return slot_; }
    std::uint16_t sequence() const { return sequence_; }
    void set_sequence(std::uint16_t sequence) { sequence_ = sequence; }
    std::uint8_t message_class() const { return class_; }
    std::uint8_t flag() const { return flag_; }
    void set_flag(std::uint8_t flag) { flag_ = flag; }
    const char* location() const { return location_; }
    const char* transaction_id() const { return transaction_; }
    std::uint8_t option() const { return option_; }
    std::uint8_t state() const { return state_; }
    void set_state(std::uint8_t state) { state_ = state; }

    // The record of a new notification: its sequence, class, content
    // location and transaction id, the option, state 1.
    static void fill_record(std::uint8_t* record, std::uint16_t sequence, MmsMessage& notification,
                            std::uint8_t option);
    // The class code of an "X-Mms-Message-Class" text (128 for none or one
    // not known).
    static std::uint8_t class_code(const char* message_class);

private:
    NotificationStore* store_;
    std::uint8_t slot_;
    std::uint16_t sequence_;
    std::uint8_t class_;
    std::uint8_t flag_;
    char location_[notification_record::kLocationSize];
    std::uint8_t option_;
    std::uint8_t state_;
    char transaction_[notification_record::kTransactionSize];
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
    bool add(MmsMessage& notification, std::uint8_t option);
    // The oldest used slot's entry (the caller deletes it), or null.
    NotificationEntry* first();
    // The slot's entry, or null when unreadable or empty.
    NotificationEntry* load(std::uint8_t slot);
    // The entry's record written; on failure the entry is removed.
    bool update(NotificationEntry* entry);
    // With keep the record stays as handled, else it is emptied; the slot
    // goes to the end of the free list. True when no used slot is left.
    bool remove(NotificationEntry* entry, bool keep);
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
    bool write_entry(const NotificationEntry& entry);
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

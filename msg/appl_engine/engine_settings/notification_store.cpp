/*
 * Keeps waiting notifications in slots 1 to 30 of a SettingsStore and hands out the one at the
 * front of the used list. attach comes first: its rescan reads the slots and sorts each into the
 * used or the free list. After that add, update and remove write records and keep the lists in
 * step, while load makes an entry from one record. The sequence number is also the entry id, with
 * 0 meaning empty. Records pass through the shared buffer_, whose content lasts only until the
 * next load or write.
 */
#include "notification_store.h"

#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "engine_trace.h"
#include "mms_message.h"
#include "mms_settings_store.h"

namespace nr = notification_record;

namespace {

// Copies the text into the field, cut to leave room for the zero.
void put_text(std::uint8_t* field, std::uint32_t size, const char* text) {
    // Clearing the whole field supplies the terminator and leaves no old bytes behind a short
    // text. A null text gives an empty field.
    std::memset(field, 0, size);
    if (!text) return;
    const std::size_t n = strnlen(text, size - 1);
    std::memcpy(field, text, n);
}

// The field's text, ended at the field's last byte whatever it holds.
void get_text(char* out, const std::uint8_t* field, std::uint32_t size) {
    // out must have room for size bytes. A field filled to the end loses its last character to the
    // terminator.
    std::memcpy(out, field, size);
    out[size - 1] = '\0';
}

const char* or_empty(const char* text) { return text ? text : ""; }

}  // namespace

MmsNotificationEntry::MmsNotificationEntry(NotificationStore* store, std::uint8_t slot, const std::uint8_t* record)
    : store_(store), slot_(slot) {
    // The fields are copied out, so the entry stays good after the store reuses the buffer that
    // record points to.
    std::memcpy(&entry_id_, record + nr::kEntryId, sizeof entry_id_);
    class_ = record[nr::kClass];
    acknowledge_ = record[nr::kAcknowledge];
    get_text(location_, record + nr::kLocation, nr::kLocationSize);
    status_ = record[nr::kStatus];
    phase_ = record[nr::kPhase];
    get_text(transaction_, record + nr::kTransaction, nr::kTransactionSize);
}

void MmsNotificationEntry::Export(std::uint8_t* record) const {
    // Cleared first, so bytes that belong to no field are stored as 0. The fields written here
    // must match those the constructor reads.
    std::memset(record, 0, nr::kSize);
    std::memcpy(record + nr::kEntryId, &entry_id_, sizeof entry_id_);
    record[nr::kClass] = class_;
    record[nr::kAcknowledge] = acknowledge_;
    put_text(record + nr::kLocation, nr::kLocationSize, location_);
    record[nr::kStatus] = status_;
    record[nr::kPhase] = phase_;
    put_text(record + nr::kTransaction, nr::kTransactionSize, transaction_);
}

void MmsNotificationEntry::SetTransactionId(const char* id) {
    // Passing through a field cuts the id just as storing would, so the entry in memory equals
    // what a later load returns.
    std::uint8_t field[nr::kTransactionSize];
    put_text(field, nr::kTransactionSize, id);
    get_text(transaction_, field, nr::kTransactionSize);
}

// False can also mean that the slot was given up, because update removes the entry when its write
// fails.
bool MmsNotificationEntry::Store() { return store_ && store_->update(this); }

// The entry object itself stays with the caller, who still has to delete it.
void MmsNotificationEntry::Finish(bool keep) {
    if (store_) store_->remove(this, keep);
}

bool MmsNotificationEntry::Forget() {
    // Id 0 makes the stored record count as empty. update does not move the slot between lists, so
    // after a successful write it stays on the used list until a rescan.
    entry_id_ = 0;
    return Store();
}

bool MmsNotificationEntry::Match(MmsMessage& notification) const {
    const char* transaction = notification.TransactionId();
    const char* location = notification.ContentLocation();
    // A text missing from the notification means no match, even when the stored text is empty.
    return transaction && location && std::strcmp(transaction, transaction_) == 0 &&
           std::strcmp(location, location_) == 0;
}

MmsMessage* MmsNotificationEntry::GetNotification() {
    auto* message = new MmsMessage;
    if (!message) {
        engine_debug_printf("NOTIFICATION STORE : no memory for the notification of slot %u\n", unsigned(slot_));
        return nullptr;
    }
    // An empty text is left unset and counts as success; only a setter that fails makes the
    // message unusable. The caller owns the message returned.
    const bool located = location_[0] == '\0' || message->SetContentLocation(location_);
    const bool named = transaction_[0] == '\0' || message->SetTransactionId(transaction_);
    if (!located || !named) {
        engine_debug_printf("NOTIFICATION STORE : notification of slot %u not built\n", unsigned(slot_));
        delete message;
        return nullptr;
    }
    return message;
}

bool MmsNotificationEntry::RecordIsEmpty(const std::uint8_t* record) {
    std::uint16_t id = 0;
    // Copied bytewise, so the record needs no alignment.
    std::memcpy(&id, record + nr::kEntryId, sizeof id);
    return id == 0;
}

std::uint8_t MmsNotificationEntry::ClassCode(const char* message_class) {
    // The order of the names must follow the codes counted up from kPersonal: "auto" in any case
    // gives kPersonal + 3. An unknown or missing class counts as personal.
    static const char* const kNames[] = {"Personal", "Advertisement", "Informational", "Auto"};
    if (message_class)
        for (std::uint8_t i = 0; i < 4; ++i)
            if (strcasecmp(message_class, kNames[i]) == 0) return static_cast<std::uint8_t>(nr::kPersonal + i);
    return nr::kPersonal;
}

void MmsNotificationEntry::BuildRecord(std::uint8_t* record, std::uint16_t entry_id, MmsMessage& notification,
                                       std::uint8_t status) {
    std::memset(record, 0, nr::kSize);
    std::memcpy(record + nr::kEntryId, &entry_id, sizeof entry_id);
    record[nr::kClass] = ClassCode(notification.MessageClass());
    record[nr::kAcknowledge] = 0;
    put_text(record + nr::kLocation, nr::kLocationSize, notification.ContentLocation());
    record[nr::kStatus] = status;
    record[nr::kPhase] = nr::kStored;
    put_text(record + nr::kTransaction, nr::kTransactionSize, notification.TransactionId());
}

NotificationStore::NotificationStore() {
    // Slot numbers start at 1, so slots_[0] is slot 1. The lists stay empty until attach rescans.
    for (std::uint8_t i = 0; i < kSlots; ++i) slots_[i] = {static_cast<std::uint8_t>(i + 1), 0};
    std::memset(buffer_, 0, sizeof buffer_);
}

NotificationStore::Slot* NotificationStore::slot_of(std::uint8_t number) {
    return number >= 1 && number <= kSlots ? &slots_[number - 1] : nullptr;
}

void NotificationStore::attach(SettingsStore* storage) {
    // Set before the rescan, which reads through it. With null storage nothing loads and each slot
    // ends up free.
    storage_ = storage;
    rescan();
}

void NotificationStore::rescan() {
    used_.clear();
    free_.clear();
    next_sequence_ = 1;
    for (std::uint8_t n = 1; n <= kSlots; ++n) {
        Slot* slot = slot_of(n);
        // load also refreshes slot->sequence, which the sorting below relies on, so it has to run
        // first.
        MmsNotificationEntry* entry = load(n);
        if (entry && entry->GetPhase() != nr::kHandled) {
            // Finds the first used slot whose sequence is not lower and inserts before it. With 5
            // and 9 listed, 7 stops at 9 and the order becomes 5, 7, 9.
            for (used_.reset_cursor(); !used_.at_end(); used_.advance())
                if (static_cast<Slot*>(used_.current())->sequence >= slot->sequence) break;
            used_.insert_at_cursor(slot);
            // After 65535 the next number is 0: the lowest free one is
            // looked for when it is given.
            const auto after = static_cast<std::uint16_t>(slot->sequence + 1);
            // Sequences 4 and 9 leave 10 as the next number. Once 65535 has been seen the value is
            // 0, and the test for 0 stops a later, smaller sequence from replacing it.
            if (slot->sequence == 0xFFFF || (next_sequence_ != 0 && after > next_sequence_)) next_sequence_ = after;
        } else {
            // Handled records land here too and keep their content. With all slots empty the list
            // runs from 30 down to 1, so add takes slot 30 first.
            free_.push_front(slot);
        }
        delete entry;
    }
}

// Returns a new entry that the caller deletes, or null for a bad number, missing storage, a failed
// read, an empty record or no memory. It overwrites buffer_ but leaves the lists alone.
MmsNotificationEntry* NotificationStore::load(std::uint8_t number) {
    Slot* slot = slot_of(number);
    if (!slot || !storage_) return nullptr;
    if (storage_->read(number, buffer_, record_size_) != 1) return nullptr;
    std::uint16_t sequence = 0;
    std::memcpy(&sequence, buffer_ + nr::kEntryId, sizeof sequence);
    // Set before the test for 0, so an emptied record also resets the slot. After a failed read
    // the old number remains.
    slot->sequence = sequence;
    if (sequence == 0) return nullptr;
    auto* entry = new MmsNotificationEntry(this, number, buffer_);
    if (!entry) engine_debug_printf("NOTIFICATION STORE : no memory for the entry of slot %u\n", unsigned(number));
    return entry;
}

MmsNotificationEntry* NotificationStore::first() {
    // An unreadable slot is free after a rescan: each round has one used
    // slot fewer.
    for (std::uint32_t round = 0; round <= kSlots; ++round) {
        used_.reset_cursor();
        auto* slot = static_cast<Slot*>(used_.current());
        if (!slot) return nullptr;
        if (MmsNotificationEntry* entry = load(slot->number)) return entry;
        engine_debug_printf("NOTIFICATION STORE : slot %u unreadable, rescanning\n", unsigned(slot->number));
        rescan();
    }
    return nullptr;
}

// Moves the cursor of used_, so it must not be called during a walk over that list.
bool NotificationStore::held(std::uint16_t sequence) {
    for (used_.reset_cursor(); !used_.at_end(); used_.advance())
        if (static_cast<Slot*>(used_.current())->sequence == sequence) return true;
    return false;
}

std::uint16_t NotificationStore::give_sequence() {
    std::uint16_t sequence = next_sequence_;
    // The next number may have wrapped to 0 or met one still in use. With 1, 2 and 5 held the
    // search gives 3, and 4 comes next.
    if (sequence == 0 || held(sequence)) {
        // At most 30 are held: one of 1..31 is free.
        for (sequence = 1; held(sequence); ++sequence) {
        }
    }
    // After 65535 this wraps to 0, which sends the next call into the search.
    next_sequence_ = static_cast<std::uint16_t>(sequence + 1);
    return sequence;
}

bool NotificationStore::add(MmsMessage& notification, std::uint8_t status) {
    if (!storage_) return false;
    // Has to come before BuildRecord, because the comparison loads records into the same buffer_.
    if (contains(notification)) {
        engine_debug_printf("NOTIFICATION STORE : notification stored already, refused\n");
        return false;
    }
    // The slot is on neither list until the write is decided: success puts it on the used list,
    // failure back on the free one.
    auto* slot = static_cast<Slot*>(free_.pop_front());
    if (!slot) {
        engine_debug_printf("NOTIFICATION STORE : no free slot, notification refused\n");
        return false;
    }
    const std::uint16_t sequence = give_sequence();
    MmsNotificationEntry::BuildRecord(buffer_, sequence, notification, status);
    if (storage_->write(slot->number, buffer_, record_size_) != 1) {
        engine_debug_printf("NOTIFICATION STORE : slot %u not written\n", unsigned(slot->number));
        free_.push_back(slot);
        return false;
    }
    slot->sequence = sequence;
    // The newest goes to the back whatever its number. After a wrap a low number can therefore
    // follow higher ones until a rescan sorts them.
    used_.push_back(slot);
    return true;
}

bool NotificationStore::write_entry(const MmsNotificationEntry& entry) {
    if (!storage_ || !slot_of(entry.SlotNumber())) return false;
    entry.Export(buffer_);
    return storage_->write(entry.SlotNumber(), buffer_, record_size_) == 1;
}

bool NotificationStore::update(MmsNotificationEntry* entry) {
    if (!entry) return false;
    if (write_entry(*entry)) {
        // The entry's id may have changed, as in Forget, so the slot's copy follows it.
        slot_of(entry->SlotNumber())->sequence = entry->EntryId();
        return true;
    }
    engine_debug_printf("NOTIFICATION STORE : slot %u not updated, removed\n", unsigned(entry->SlotNumber()));
    // This sets the entry's id to 0, tries to write the emptied record and frees the slot. The
    // entry object remains the caller's.
    remove(entry, false);
    return false;
}

bool NotificationStore::remove(MmsNotificationEntry* entry, bool keep) {
    Slot* slot = entry ? slot_of(entry->SlotNumber()) : nullptr;
    // With no valid slot nothing changes; the result still tells whether any used slot is left.
    if (!slot) return used_.is_empty();
    // A kept record stays readable as handled, so contains can still recognise the notification.
    // Otherwise id 0 empties it.
    if (keep)
        entry->SetPhase(nr::kHandled);
    else
        entry->SetEntryId(0);
    // When this write fails the slot is only freed.
    if (!write_entry(*entry))
        engine_debug_printf("NOTIFICATION STORE : slot %u not written on removal\n", unsigned(slot->number));
    slot->sequence = entry->EntryId();
    // Taken off both lists because the entry may come from a slot that is already free. Without
    // the second removal that slot would be listed twice.
    used_.remove_item(slot);
    free_.remove_item(slot);
    // At the back, so that add uses the other free slots first and a handled record lasts longer.
    free_.push_back(slot);
    if (used_.is_empty()) {
        emptied_ = 1;
        return true;
    }
    return false;
}

bool NotificationStore::matches(Slot* slot, const char* transaction, const char* location) {
    MmsNotificationEntry* entry = load(slot->number);
    if (!entry) return false;
    const bool same =
        std::strcmp(entry->TransactionId(), transaction) == 0 && std::strcmp(entry->ContentLocation(), location) == 0;
    delete entry;
    return same;
}

bool NotificationStore::contains(MmsMessage& notification) {
    if (!storage_) return false;
    // As stored: cut to the record's fields.
    char transaction[nr::kTransactionSize], location[nr::kLocationSize];
    // Serves both texts in turn, so the transaction field must not be larger than the location
    // field.
    std::uint8_t field[nr::kLocationSize];
    put_text(field, nr::kTransactionSize, or_empty(notification.TransactionId()));
    get_text(transaction, field, nr::kTransactionSize);
    put_text(field, nr::kLocationSize, or_empty(notification.ContentLocation()));
    get_text(location, field, nr::kLocationSize);
    // The free list is searched too, since handled notifications keep their records there and a
    // repeat of one must be refused. Emptied records load as null and match nothing.
    for (PointerList* list : {&used_, &free_}) {
        // load does not touch the lists; the cursor stays valid.
        for (list->reset_cursor(); !list->at_end(); list->advance())
            if (matches(static_cast<Slot*>(list->current()), transaction, location)) return true;
    }
    return false;
}

std::uint32_t NotificationStore::list_slots(PointerList& list, std::uint8_t* out, std::uint32_t max) {
    std::uint32_t n = 0;
    for (list.reset_cursor(); !list.at_end(); list.advance()) {
        // Numbers beyond max are counted but not written: 30 slots with max 10 fill 10 places and
        // return 30. A null out only counts.
        if (n < max && out) out[n] = static_cast<Slot*>(list.current())->number;
        ++n;
    }
    return n;
}

std::uint32_t NotificationStore::used_slots(std::uint8_t* out, std::uint32_t max) { return list_slots(used_, out, max); }
std::uint32_t NotificationStore::free_slots(std::uint8_t* out, std::uint32_t max) { return list_slots(free_, out, max); }

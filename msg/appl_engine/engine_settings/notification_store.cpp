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
    std::memset(field, 0, size);
    if (!text) return;
    const std::size_t n = strnlen(text, size - 1);
    std::memcpy(field, text, n);
}

// The field's text, ended at the field's last byte whatever it holds.
void get_text(char* out, const std::uint8_t* field, std::uint32_t size) {
    std::memcpy(out, field, size);
    out[size - 1] = '\0';
}

const char* or_empty(const char* text) { return text ? text : ""; }

}  // namespace

NotificationEntry::NotificationEntry(NotificationStore* store, std::uint8_t slot, const std::uint8_t* record)
    : store_(store), slot_(slot) {
    std::memcpy(&sequence_, record + nr::kSequence, sizeof sequence_);
    class_ = record[nr::kClass];
    flag_ = record[nr::kFlag];
    get_text(location_, record + nr::kLocation, nr::kLocationSize);
    option_ = record[nr::kOption];
    state_ = record[nr::kState];
    get_text(transaction_, record + nr::kTransaction, nr::kTransactionSize);
}

void NotificationEntry::to_record(std::uint8_t* record) const {
    std::memset(record, 0, nr::kSize);
    std::memcpy(record + nr::kSequence, &sequence_, sizeof sequence_);
    record[nr::kClass] = class_;
    record[nr::kFlag] = flag_;
    put_text(record + nr::kLocation, nr::kLocationSize, location_);
    record[nr::kOption] = option_;
    record[nr::kState] = state_;
    put_text(record + nr::kTransaction, nr::kTransactionSize, transaction_);
}

bool NotificationEntry::save() { return store_ && store_->update(this); }
bool NotificationEntry::remove(bool keep) { return store_ && store_->remove(this, keep); }

std::uint8_t NotificationEntry::class_code(const char* message_class) {
    static const char* const kNames[] = {"Personal", "Advertisement", "Informational", "Auto"};
    if (message_class)
        for (std::uint8_t i = 0; i < 4; ++i)
            if (strcasecmp(message_class, kNames[i]) == 0) return static_cast<std::uint8_t>(nr::kPersonal + i);
    return nr::kPersonal;
}

void NotificationEntry::fill_record(std::uint8_t* record, std::uint16_t sequence, MmsMessage& notification,
                                    std::uint8_t option) {
    std::memset(record, 0, nr::kSize);
    std::memcpy(record + nr::kSequence, &sequence, sizeof sequence);
    record[nr::kClass] = class_code(notification.MessageClass());
    record[nr::kFlag] = 0;
    put_text(record + nr::kLocation, nr::kLocationSize, notification.ContentLocation());
    record[nr::kOption] = option;
    record[nr::kState] = nr::kStored;
    put_text(record + nr::kTransaction, nr::kTransactionSize, notification.TransactionId());
}

NotificationStore::NotificationStore() {
    for (std::uint8_t i = 0; i < kSlots; ++i) slots_[i] = {static_cast<std::uint8_t>(i + 1), 0};
    std::memset(buffer_, 0, sizeof buffer_);
}

NotificationStore::Slot* NotificationStore::slot_of(std::uint8_t number) {
    return number >= 1 && number <= kSlots ? &slots_[number - 1] : nullptr;
}

void NotificationStore::attach(SettingsStore* storage) {
    storage_ = storage;
    rescan();
}

void NotificationStore::rescan() {
    used_.clear();
    free_.clear();
    next_sequence_ = 1;
    for (std::uint8_t n = 1; n <= kSlots; ++n) {
        Slot* slot = slot_of(n);
        NotificationEntry* entry = load(n);
        if (entry && entry->state() != nr::kHandled) {
            for (used_.reset_cursor(); !used_.at_end(); used_.advance())
                if (static_cast<Slot*>(used_.current())->sequence >= slot->sequence) break;
            used_.insert_at_cursor(slot);
            // After 65535 the next number is 0: the lowest free one is
            // looked for when it is given.
            const auto after = static_cast<std::uint16_t>(slot->sequence + 1);
            if (slot->sequence == 0xFFFF || (next_sequence_ != 0 && after > next_sequence_)) next_sequence_ = after;
        } else {
            free_.push_front(slot);
        }
        delete entry;
    }
}

NotificationEntry* NotificationStore::load(std::uint8_t number) {
    Slot* slot = slot_of(number);
    if (!slot || !storage_) return nullptr;
    if (storage_->read(number, buffer_, record_size_) != 1) return nullptr;
    std::uint16_t sequence = 0;
    std::memcpy(&sequence, buffer_ + nr::kSequence, sizeof sequence);
    slot->sequence = sequence;
    if (sequence == 0) return nullptr;
    auto* entry = new NotificationEntry(this, number, buffer_);
    if (!entry) engine_debug_printf("NOTIFICATION STORE : no memory for the entry of slot %u\n", unsigned(number));
    return entry;
}

NotificationEntry* NotificationStore::first() {
    // An unreadable slot is free after a rescan: each round has one used
    // slot fewer.
    for (std::uint32_t round = 0; round <= kSlots; ++round) {
        used_.reset_cursor();
        auto* slot = static_cast<Slot*>(used_.current());
        if (!slot) return nullptr;
        if (NotificationEntry* entry = load(slot->number)) return entry;
        engine_debug_printf("NOTIFICATION STORE : slot %u unreadable, rescanning\n", unsigned(slot->number));
        rescan();
    }
    return nullptr;
}

bool NotificationStore::held(std::uint16_t sequence) {
    for (used_.reset_cursor(); !used_.at_end(); used_.advance())
        if (static_cast<Slot*>(used_.current())->sequence == sequence) return true;
    return false;
}

std::uint16_t NotificationStore::give_sequence() {
    std::uint16_t sequence = next_sequence_;
    if (sequence == 0 || held(sequence)) {
        // At most 30 are held: one of 1..31 is free.
        for (sequence = 1; held(sequence); ++sequence) {
        }
    }
    next_sequence_ = static_cast<std::uint16_t>(sequence + 1);
    return sequence;
}

bool NotificationStore::add(MmsMessage& notification, std::uint8_t option) {
    if (!storage_) return false;
    if (contains(notification)) {
        engine_debug_printf("NOTIFICATION STORE : notification stored already, refused\n");
        return false;
    }
    auto* slot = static_cast<Slot*>(free_.pop_front());
    if (!slot) {
        engine_debug_printf("NOTIFICATION STORE : no free slot, notification refused\n");
        return false;
    }
    const std::uint16_t sequence = give_sequence();
    NotificationEntry::fill_record(buffer_, sequence, notification, option);
    if (storage_->write(slot->number, buffer_, record_size_) != 1) {
        engine_debug_printf("NOTIFICATION STORE : slot %u not written\n", unsigned(slot->number));
        free_.push_back(slot);
        return false;
    }
    slot->sequence = sequence;
    used_.push_back(slot);
    return true;
}

bool NotificationStore::write_entry(const NotificationEntry& entry) {
    if (!storage_ || !slot_of(entry.slot())) return false;
    entry.to_record(buffer_);
    return storage_->write(entry.slot(), buffer_, record_size_) == 1;
}

bool NotificationStore::update(NotificationEntry* entry) {
    if (!entry) return false;
    if (write_entry(*entry)) {
        slot_of(entry->slot())->sequence = entry->sequence();
        return true;
    }
    engine_debug_printf("NOTIFICATION STORE : slot %u not updated, removed\n", unsigned(entry->slot()));
    remove(entry, false);
    return false;
}

bool NotificationStore::remove(NotificationEntry* entry, bool keep) {
    Slot* slot = entry ? slot_of(entry->slot()) : nullptr;
    if (!slot) return used_.is_empty();
    if (keep)
        entry->set_state(nr::kHandled);
    else
        entry->set_sequence(0);
    // When this write fails the slot is only freed.
    if (!write_entry(*entry))
        engine_debug_printf("NOTIFICATION STORE : slot %u not written on removal\n", unsigned(slot->number));
    slot->sequence = entry->sequence();
    used_.remove_item(slot);
    free_.remove_item(slot);
    free_.push_back(slot);
    if (used_.is_empty()) {
        emptied_ = 1;
        return true;
    }
    return false;
}

bool NotificationStore::matches(Slot* slot, const char* transaction, const char* location) {
    NotificationEntry* entry = load(slot->number);
    if (!entry) return false;
    const bool same =
        std::strcmp(entry->transaction_id(), transaction) == 0 && std::strcmp(entry->location(), location) == 0;
    delete entry;
    return same;
}

bool NotificationStore::contains(MmsMessage& notification) {
    if (!storage_) return false;
    // As stored: cut to the record's fields.
    char transaction[nr::kTransactionSize], location[nr::kLocationSize];
    std::uint8_t field[nr::kLocationSize];
    put_text(field, nr::kTransactionSize, or_empty(notification.TransactionId()));
    get_text(transaction, field, nr::kTransactionSize);
    put_text(field, nr::kLocationSize, or_empty(notification.ContentLocation()));
    get_text(location, field, nr::kLocationSize);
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
        if (n < max && out) out[n] = static_cast<Slot*>(list.current())->number;
        ++n;
    }
    return n;
}

std::uint32_t NotificationStore::used_slots(std::uint8_t* out, std::uint32_t max) { return list_slots(used_, out, max); }
std::uint32_t NotificationStore::free_slots(std::uint8_t* out, std::uint32_t max) { return list_slots(free_, out, max); }

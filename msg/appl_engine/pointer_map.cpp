#include "pointer_map.h"

PointerMap::PointerMap(bool owns, ItemDeleter* deleter) : owns_(owns), deleter_(deleter) {}

PointerMap::~PointerMap() { clear(); }

void PointerMap::delete_value(void* value) const {
    if (deleter_) {
        deleter_->destroy(value);
    } else {
        engine_free(value);
    }
}

std::uint32_t PointerMap::current_key() const {
    const Pair* pair = current_pair();
    return pair ? pair->key : 0;
}

void* PointerMap::current_value() const {
    const Pair* pair = current_pair();
    return pair ? pair->value : nullptr;
}

void PointerMap::drop_current(bool delete_it) {
    Pair* pair = current_pair();
    void* value = pair->value;
    pairs_.remove_current(false);
    engine_free(pair);
    if (delete_it && owns_) delete_value(value);
}

int PointerMap::find_key(std::uint32_t key) {
    for (pairs_.reset_cursor(); !pairs_.at_end(); pairs_.advance()) {
        if (current_pair()->key == key) return kDone;
    }
    return kNotFound;
}

int PointerMap::find_value(const void* value) {
    for (; !pairs_.at_end(); pairs_.advance()) {
        if (current_pair()->value == value) return kDone;
    }
    return kNotFound;
}

bool PointerMap::contains(std::uint32_t key) { return find_key(key) == kDone; }

int PointerMap::insert(std::uint32_t key, void* value) {
    if (contains(key)) return kRefused;
    auto* pair = static_cast<Pair*>(engine_alloc(sizeof(Pair)));
    if (!pair) return kRefused;
    *pair = {key, value};
    const std::uint32_t before = pairs_.count();
    if (pairs_.push_front(pair) == before) {
        engine_free(pair);
        return kRefused;
    }
    return kDone;
}

int PointerMap::put(std::uint32_t key, void* value) {
    auto* pair = static_cast<Pair*>(engine_alloc(sizeof(Pair)));
    if (!pair) return kRefused;
    *pair = {key, value};
    const bool replaced = find_key(key) == kDone;
    if (replaced) {
        void* old = current_value();
        drop_current(old != value);
    }
    const std::uint32_t before = pairs_.count();
    if (pairs_.push_front(pair) == before) {
        engine_free(pair);
        return kRefused;
    }
    return replaced ? kDone : kNotFound;
}

void* PointerMap::find(std::uint32_t key, bool take) {
    if (find_key(key) != kDone) return nullptr;
    void* value = current_value();
    if (take) drop_current(false);
    return value;
}

int PointerMap::erase(std::uint32_t key) {
    if (find_key(key) != kDone) return kNotFound;
    drop_current(true);
    return kDone;
}

int PointerMap::erase_value(const void* value) {
    bool found = false;
    pairs_.reset_cursor();
    while (find_value(value) == kDone) {
        drop_current(false);
        found = true;
    }
    if (!found) return kNotFound;
    if (owns_) delete_value(const_cast<void*>(value));
    return kDone;
}

int PointerMap::remove_current() {
    if (pairs_.at_end()) return kNotFound;
    drop_current(true);
    return kDone;
}

void PointerMap::clear() {
    pairs_.reset_cursor();
    while (!pairs_.at_end()) drop_current(true);
}

std::uint32_t ReplyRouteMap::add(void* peer, std::uint32_t transaction_id) {
    auto* route = static_cast<ReplyRoute*>(engine_alloc(sizeof(ReplyRoute)));
    if (!route) return 0;
    *route = {peer, transaction_id};
    for (std::uint32_t tries = 0; tries < kKeys; ++tries) {
        const std::uint32_t key = next_key_;
        next_key_ = next_key_ % kKeys + 1;
        if (insert(key, route) == kDone) return key;
        // A key whose route still waits is skipped; a refusal with the key
        // free means no memory, and the next key fares no better.
        if (!contains(key)) break;
    }
    engine_free(route);
    return 0;
}

int PendingTable::insert_owner(std::uint32_t key, void* owner) {
    auto* entry = static_cast<PendingEntry*>(engine_alloc(sizeof(PendingEntry)));
    if (!entry) return kRefused;
    entry->owner = owner;
    const int result = insert(key, entry);
    if (result != kDone) engine_free(entry);
    return result;
}

void PendingTable::cancel(const void* owner) {
    for (reset(); !at_end(); advance()) {
        auto* entry = static_cast<PendingEntry*>(current_value());
        if (entry && entry->owner == owner) entry->owner = nullptr;
    }
}

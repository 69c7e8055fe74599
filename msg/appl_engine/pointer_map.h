// PointerMap: an association list of (32-bit key, pointer) pairs in a
// PointerList, new pairs at the front, lookups from the head (the first
// match counts). Results: 0 found or done, 1 refused, 2 not found.
// ReplyRouteMap (SenderTable): the map of a link's requests that wait for
// their answer. PendingTable: who waits for which transaction.
#pragma once

#include <cstdint>

#include "pointer_list.h"

class PointerMap : public EngineObject {
public:
    static constexpr int kDone = 0;
    static constexpr int kRefused = 1;
    static constexpr int kNotFound = 2;

    struct Pair {
        std::uint32_t key;
        void* value;
    };

    // owns: values are deleted when their pairs are removed or the map is
    // cleared or destroyed; deleter: how (null: engine_free).
    explicit PointerMap(bool owns = false, ItemDeleter* deleter = nullptr);
    ~PointerMap() override;

    // Absent key: the pair is pushed at the front, 0. Present key (or no
    // memory for the pair): 1, nothing stored.
    int insert(std::uint32_t key, void* value);
    // Replaces the pair of the key (its value deleted when owned) by a new
    // pair at the front: 0 when one was replaced, 2 when the key was new;
    // 1 and nothing changed when no memory can be had for the pair.
    int put(std::uint32_t key, void* value);
    // The value of the key, or null. With take the pair is unlinked and the
    // value handed to the caller undeleted.
    void* find(std::uint32_t key, bool take = false);
    bool contains(std::uint32_t key);
    // 0 when the pair was removed (its value deleted when owned), 2 absent.
    int erase(std::uint32_t key);
    // Removes every pair holding the value, which is deleted once when
    // owned: 0 when there was one, 2 otherwise.
    int erase_value(const void* value);
    // Cursor to the first pair of the key: 0, or 2 (cursor at the end).
    int find_key(std::uint32_t key);
    // From the cursor on, to the next pair holding the value: 0, or 2.
    int find_value(const void* value);
    // Deletes the current value when owned and unlinks the pair: 0, or 2 at
    // the end.
    int remove_current();
    void clear();

    void reset() { pairs_.reset_cursor(); }
    bool at_end() const { return pairs_.at_end(); }
    void advance() { pairs_.advance(); }
    std::uint32_t current_key() const;
    void* current_value() const;
    std::uint32_t count() const { return pairs_.count(); }
    bool is_empty() const { return pairs_.is_empty(); }

    bool owns_values() const { return owns_; }

protected:
    void delete_value(void* value) const;

private:
    Pair* current_pair() const { return static_cast<Pair*>(pairs_.current()); }
    // Unlinks the current pair and frees its record; the value is deleted
    // when `delete_value` is set and the map owns its values.
    void drop_current(bool delete_it);

    bool owns_;
    ItemDeleter* deleter_;
    PointerList pairs_;
};

// Where the answer to a request goes: the requester's proxy and the
// requester's own transaction id.
struct ReplyRoute {
    void* peer;
    std::uint32_t transaction_id;
};

// Routes under the keys 1 to 1000, given in a cycle; a key whose route is
// still waiting for its answer is skipped.
class ReplyRouteMap : public PointerMap {
public:
    static constexpr std::uint32_t kKeys = 1000;

    ReplyRouteMap() : PointerMap(true) {}

    // The key of a new route, or 0 when all keys are taken (or no memory
    // can be had).
    std::uint32_t add(void* peer, std::uint32_t transaction_id);
    // The route of the key, taken out (the caller frees it with
    // engine_free); null when there is none.
    ReplyRoute* take(std::uint32_t key) { return static_cast<ReplyRoute*>(find(key, true)); }
    std::uint32_t next_key() const { return next_key_; }

private:
    std::uint32_t next_key_ = 1;
};

// The names the engine's channels and transactions use.
using KeyedTable = PointerMap;
using SenderTable = ReplyRouteMap;

// What waits under a transaction id: the object its answer goes to, null
// once that object is gone.
struct PendingEntry {
    void* owner;
};

// PendingEntry values (owned) under transaction ids, with a counter that
// the table's owner advances itself when it issues ids.
class PendingTable : public PointerMap {
public:
    PendingTable() : PointerMap(true) {}

    // A new entry of the owner under the key: 0; 1 (nothing stored) when
    // the key is present or no memory can be had.
    int insert_owner(std::uint32_t key, void* owner);
    // The entry of the key, or null.
    PendingEntry* entry(std::uint32_t key) { return static_cast<PendingEntry*>(find(key)); }
    // Every entry of the owner loses its owner; the entries stay.
    void cancel(const void* owner);
    // The entry of the key removed and freed: 0, or 2 when absent.
    int discard(std::uint32_t key) { return erase(key); }

    std::uint32_t counter() const { return counter_; }
    void set_counter(std::uint32_t value) { counter_ = value; }

private:
    std::uint32_t counter_ = 0;
};

// The WAP common library: intrusive doubly linked lists, counted references
// to framework objects, internal events with an id and a data block, event
// queues with a save list for events a state does not take yet, numbered
// timers and the nested trace. Shared by the SSL server and the protocol
// task's WAP code (WSP server and push). Nothing here locks: every user runs
// in the task of its server object.
#pragma once

#include <cstdint>

struct WapList;

// The first member of every queued item.
struct WapNode {
    WapNode* next;
    WapNode* prev;
    WapList* list;  // the list that holds the node; null when unlinked
};

struct WapList {
    WapNode* head;
    WapNode* tail;
};

void wap_node_construct(WapNode* node);
void wap_node_destruct(WapNode* node);
// Takes the node out of its list; a node in no list is left as it is.
void wap_node_unlink(WapNode* node);
void wap_list_construct(WapList* list);
// Both take the node out of whatever list holds it first.
void wap_list_add_head(WapList* list, WapNode* node);
void wap_list_add_tail(WapList* list, WapNode* node);
// Every node of `src` to the front of `dst`, in their order.
void wap_list_move_all(WapList* dst, WapList* src);

// ---- References to framework objects ----

// Set in WapRef::flags while the reference holds a use count on the object
// (taken with 0xC00A, given back with 0xC00B). Other bits travel with copies.
constexpr std::uint8_t WAP_REF_LOCKED = 0x02;

struct WapRef {
    void* object;
    std::uint8_t flags;
};

void wap_ref_clear(WapRef* ref);
// Names the object; no use count taken.
void wap_ref_set(WapRef* ref, void* object);
// The caller hands over a use count it already holds.
void wap_ref_set_locked(WapRef* ref, void* object);
// Takes a use count unless the reference holds one already.
void wap_ref_lock(WapRef* ref);
// Gives the use count back (when held) and forgets the object.
void wap_ref_unlock(WapRef* ref);
void wap_ref_release(WapRef* ref);
// `dst` takes over what `src` held; `src` is cleared. Nothing is sent for it.
void wap_ref_move(WapRef* dst, WapRef* src);
// `dst` refers to what `src` does, with a use count of its own when `src`
// holds one.
void wap_ref_copy(WapRef* dst, const WapRef* src);

// ---- Events ----

struct WapEvent;

// Slot 0 deletes the event. A kind of event of its own replaces the table
// after construction; its delete frees the data its way and then runs
// wap_event_destruct.
struct WapEventOps {
    void (*destroy)(WapEvent* event);
};

// Set in WapEvent::flags when the data is a framework message (freed with
// the message free); clear: the data is a phone memory block.
constexpr std::uint8_t WAP_EVENT_DATA_MSG = 0x01;

struct WapEvent {
    WapNode node;  // first: a queued node is its event
    WapRef sender; // usually the proxy of the party that gets the answer
    WapRef peer;
    const WapEventOps* ops;
    std::uint16_t id;
    std::uint8_t flags;
    std::uint8_t transaction;  // for the user; 0 after construction
    void* data;                // owned by the event
};

inline WapEvent* wap_event_of(WapNode* node) { return reinterpret_cast<WapEvent*>(node); }

void wap_event_construct(WapEvent* event, std::uint16_t id);
// Frees the data, releases the peer and then the sender, unlinks the node.
void wap_event_destruct(WapEvent* event);
// A new event (a phone memory block) that owns `data`, a memory block; null
// when no memory can be had.
WapEvent* wap_event_new(std::uint16_t id, void* data);
// The same for a framework message.
WapEvent* wap_event_new_msg(std::uint16_t id, std::uint8_t* message);
// Destructs the event and frees its block (slot 0 of the default table).
void wap_event_delete(WapEvent* event);
// Deletes the event through slot 0 of its own table (null ignored).
inline void wap_event_dispose(WapEvent* event) {
    if (event) event->ops->destroy(event);
}

// ---- Event queues ----

struct WapEventQueue {
    WapList active;  // events to process; producers append with wap_list_add_tail
    WapList saved;   // events the machine's current state does not take
};

void wap_event_queue_construct(WapEventQueue* queue);
// Deletes every active event, then every saved one, each through its table.
void wap_event_queue_destruct(WapEventQueue* queue);
// The next event, unlinked, or null. With `merge` non-zero the saved events
// first go back in front of the active ones, in their order.
WapEvent* wap_event_queue_get(WapEventQueue* queue, int merge);
// Saves the event (taking a use count on both its references); 1 when active
// events are waiting, else 0.
int wap_event_queue_put(WapEventQueue* queue, WapEvent* event);

// ---- Timers ----

struct WapTimer {
    WapNode node;
    std::uint16_t handle;  // the framework timer
    std::uint16_t third;
    std::uint8_t number;   // the framework timer's user byte
    std::uint32_t first;
    std::uint32_t second;
};

// Numbers the timer from the module-wide counter (wrapping at 256) and
// creates a one-shot framework timer for the owner with that number.
void wap_timer_construct(WapTimer* timer, void* owner, std::uint32_t first, std::uint32_t second,
                         std::uint16_t third);
void wap_timer_destruct(WapTimer* timer);

// ---- Trace ----
// Nested lines to the runtime's debug print: a traced function writes its
// name and "{" on entry and "} /* name */" on exit, indented two spaces per
// level, when the module level reaches the function's threshold. Only names,
// states and addresses are traced: never key bytes, secrets or PINs.

extern std::uint8_t wap_trace_level;  // 8
extern std::uint8_t wap_trace_depth;
// Where the lines go: the runtime's debug print (tests look at them here).
using WapTracePrint = int (*)(const char* format, ...);
extern WapTracePrint wap_trace_print;

void wap_trace_indent();
// "name[count] = {" with each byte in `item_format`, then "}", when `level`
// is at most 8. For protocol bytes that are public on the wire only.
void wap_trace_bytes(std::uint8_t level, const char* name, const std::uint8_t* bytes, long count,
                     const char* item_format);
void wap_trace_enter(std::uint8_t threshold, const char* name);
void wap_trace_exit(std::uint8_t threshold, const char* name);

// Entry and exit lines of a function's body.
class WapTraceScope {
public:
    WapTraceScope(std::uint8_t threshold, const char* name) : threshold_(threshold), name_(name) {
        wap_trace_enter(threshold, name);
    }
    ~WapTraceScope() { wap_trace_exit(threshold_, name_); }
    WapTraceScope(const WapTraceScope&) = delete;
    WapTraceScope& operator=(const WapTraceScope&) = delete;

private:
    std::uint8_t threshold_;
    const char* name_;
};

// The module-wide timer counter (tests).
std::uint8_t wap_timer_counter_get();

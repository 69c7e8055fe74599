/*
 * Fills a view with sorted references to a folder's messages. A refresh stores the order to use
 * and submits a listing request; when the result arrives, listed inserts one reference per message
 * at its sorted place, swaps the new list in and then tells the observer. Until then, and after a
 * failure, the former references remain. The list has a single cursor, which the view's navigation
 * and the sorted insertion both move.
 */
#include "messages_view.h"

#include "engine_trace.h"
#include "host/fatal.h"
#include "message_folder.h"
#include "message_reference.h"
#include "transaction_manager.h"

namespace {

class BuiltInOrder final : public MessageOrdering {
public:
    bool Less(const MessageReference& added, const MessageReference& existing) const override {
        return message_ordering_less(added, existing);
    }
};
const BuiltInOrder g_built_in_order;

}  // namespace

bool message_ordering_less(const MessageReference& added, const MessageReference& existing) {
    const bool added_new = added.type() == MESSAGE_TYPE_INBOX;
    const bool existing_new = existing.type() == MESSAGE_TYPE_INBOX;
    // The type decides before the time: a message of type 4 with time 5 goes ahead of one of
    // another type with time 900.
    if (added_new != existing_new) return added_new;
    return added.time() > existing.time();
}

// ---- ReferenceList ----

MessageReference* ReferenceList::Current() const {
    // The list holds untyped pointers. MessageReference has several bases, so the pointer is
    // stored as EngineObject* and must come back through that same type to give the right address.
    return static_cast<MessageReference*>(static_cast<EngineObject*>(current()));
}

bool ReferenceList::Insert(MessageReference* reference) {
    const std::uint32_t before = count();
    // The list reports its count after the insertion; an unchanged count means that the reference
    // was not taken.
    return insert_at_cursor(static_cast<EngineObject*>(reference)) != before;
}

bool ReferenceList::insert_ordered(MessageReference* reference, const MessageOrdering& order) {
    // Stops at the first entry that the new one precedes. With times 30, 20, 10 and a new 20 of
    // the same group, it passes the equal 20 and lands before the 10, so equal entries keep their
    // arrival order.
    for (reset_cursor(); !at_end(); advance()) {
        if (order.Less(*reference, *Current())) break;
    }
    const bool taken = Insert(reference);
    reset_cursor();
    return taken;
}

// ---- MessagesView ----

MessagesView::MessagesView(std::uint32_t folder, TransactionManager* manager)
    : built_in_(&g_built_in_order), folder_(folder), manager_(manager) {
    if (!manager_) {
        host::assert_report("theTransactionManager", "msg/appl_engine/message_storage/source/MessagesView", 57);
    }
}

MessagesView::~MessagesView() {
    // Comes first, so that no listing is delivered to a view whose list is already gone. The
    // references deleted next also call their manager, which therefore has to be alive here.
    if (manager_) manager_->cancel_owner(this);
    delete references_;
    second_order_ = nullptr;
    release_order();
}

void MessagesView::release_order() {
    if (second_order_) return;
    // The built-in order is a shared static object and must not be deleted; any other order was
    // taken over from the caller.
    if (order_ && order_ != built_in_) delete order_;
    order_ = nullptr;
}

int MessagesView::refresh(MessagesViewObserver* observer) { return refresh_with_order(observer, nullptr); }

int MessagesView::refresh_with_order(MessagesViewObserver* observer, MessageOrdering* order) {
    release_order();
    second_order_ = nullptr;
    order_ = order ? order : built_in_;
    if (!manager_) return TransactionManager::kNoMemory;
    return manager_->submit(this, new ListMessagesRequest(this, observer, folder_, manager_));
}

// Takes over the array and each attributes object in it. Every entry ends up inside a listed
// reference or is deleted, including when there is no list to put it in.
void MessagesView::listed(MessagesViewObserver* observer, MessageAttributes** array, std::uint32_t count) {
    const MessageOrdering& order = order_ ? *order_ : *built_in_;
    auto* list = new ReferenceList;
    for (std::uint32_t i = 0; i < count; ++i) {
        MessageAttributes* attributes = array ? array[i] : nullptr;
        if (!attributes) continue;
        MessageReference* reference = list ? new MessageReference(attributes, folder_, manager_) : nullptr;
        if (!reference) {
            delete attributes;
            continue;
        }
        if (!list->insert_ordered(reference, order)) delete reference;
    }
    engine_free(array);
    if (!list) engine_debug_printf("MESSAGES VIEW : no memory for the listing of folder %u\n", unsigned(folder_));
    // Only now, as the loop above compares through this order.
    release_order();
    // Pointers obtained earlier from current or at become invalid here.
    delete references_;
    references_ = list;
    if (references_) references_->reset_cursor();
    if (observer) observer->filled();
}

void MessagesView::list_failed(MessagesViewObserver* observer, std::uint8_t code) {
    release_order();
    if (observer) observer->failed(code);
}

std::uint32_t MessagesView::count() const { return references_ ? references_->count() : 0; }

void MessagesView::rewind() {
    if (references_) references_->reset_cursor();
}

MessageReference* MessagesView::current() const {
    return references_ ? references_->Current() : nullptr;
}

void MessagesView::next() {
    if (references_) references_->advance();
}

MessageReference* MessagesView::at(std::uint32_t i) {
    // An index out of range leaves the cursor where it was.
    if (!references_ || i >= references_->count()) return nullptr;
    references_->seek(i);
    return references_->Current();
}

int MessagesView::index_of(const MessageReference* reference) const {
    if (!reference || !references_) return -1;
    // The applications' cursor stays where it is.
    void* const cursor = references_->current();
    int found = -1;
    int index = 0;
    for (references_->reset_cursor(); !references_->at_end() && found < 0; references_->advance(), ++index) {
        if (references_->Current()->same_message_as(reference)) found = index;
    }
    // The cursor is found again by pointer identity; if it stood at the end, the walk runs to the
    // end.
    references_->reset_cursor();
    while (!references_->at_end() && references_->current() != cursor) references_->advance();
    return found;
}

// Stand-in for the MMS client engine's storage requests (storage_requests.h):
// each runs its one operation of the message folder store, and its result
// comes back as a notification that hands it to the request's completion
// part while the owner's transaction is still pending.
#include <cstdint>

#include "engine_trace.h"
#include "message_attributes.h"
#include "message_folder_store.h"
#include "mms_message.h"
#include "storage_requests.h"
#include "transaction_manager.h"

namespace {

// ---- Notifications ----

class RequestNotice : public StorageNotification {
public:
    // The manager is kept as a bare pointer and used only when the notice runs, so it must outlive
    // every notice that is still to be run.
    RequestNotice(TransactionManager* manager, std::uint32_t id) : manager_(manager), id_(id) {}
    // Ends the transaction; hands the result over only while its owner is
    // there (what is not handed over goes with the notification).
    void run() final {
        if (!manager_) return;
        // The question has to come before complete(), which ends the transaction and with it the
        // answer. With id 7 still pending, owner_there is true, 7 is completed and the result is
        // handed over. With 7 already gone, complete() is still called but hand_over() is not, so
        // the completion part and observer, which may no longer exist, are left untouched.
        const bool owner_there = manager_->is_pending(id_);
        manager_->complete(id_);
        if (owner_there) hand_over();
    }

protected:
    // Called at most once per run(), and only for a pending transaction. An override that carries
    // objects must give up its own pointers before making the call, because the destructor frees
    // whatever is still held.
    virtual void hand_over() = 0;

private:
    TransactionManager* manager_;
    std::uint32_t id_;
};

// A result of numbers only: a call on the completion part.
template <class Call>
class CallNotice final : public RequestNotice {
public:
    CallNotice(TransactionManager* manager, std::uint32_t id, Call call)
        : RequestNotice(manager, id), call_(call) {}

private:
    void hand_over() override { call_(); }
    // Held by value: the notice can run after the request that made it is gone, so the callable
    // must not refer back to the request.
    Call call_;
};

// A result carrying attributes and a message.
template <class Call>
class ObjectNotice final : public RequestNotice {
public:
    ObjectNotice(TransactionManager* manager, std::uint32_t id, MessageAttributes* attributes, MmsMessage* message,
                 Call call)
        : RequestNotice(manager, id), attributes_(attributes), message_(message), call_(call) {}
    // Frees what was never handed over: the notice was deleted without running, had no manager, or
    // found its owner gone. After a hand-over both pointers are null and the deletes do nothing.
    ~ObjectNotice() override {
        delete attributes_;
        delete message_;
    }

private:
    void hand_over() override {
        // The pointers move to locals and the members are cleared first, so from the call on the
        // receiver alone owns both objects. Without the clearing the destructor would delete them
        // a second time. Either one may be null, as when a failed store returns a message without
        // attributes.
        MessageAttributes* attributes = attributes_;
        MmsMessage* message = message_;
        attributes_ = nullptr;
        message_ = nullptr;
        call_(attributes, message);
    }
    MessageAttributes* attributes_;
    MmsMessage* message_;
    Call call_;
};

// A listing result: the array and its attributes.
template <class Call>
class ListNotice final : public RequestNotice {
public:
    ListNotice(TransactionManager* manager, std::uint32_t id, MessageAttributes** array, std::uint32_t count,
               Call call)
        : RequestNotice(manager, id), array_(array), count_(count), call_(call) {}
    ~ListNotice() override {
        // The array pointer is part of the loop condition because hand_over() clears array_ but
        // leaves count_ as it was. After a hand-over of 3 entries, count_ is still 3 and array_ is
        // null, so no entry is touched. Without a hand-over, entries 0 to 2 are deleted and then
        // the array itself.
        for (std::uint32_t i = 0; array_ && i < count_; ++i) delete array_[i];
        engine_free(array_);
    }

private:
    void hand_over() override {
        // The receiver gets the array and its entries together and has to free both.
        MessageAttributes** array = array_;
        array_ = nullptr;
        call_(array, count_);
    }
    MessageAttributes** array_;
    std::uint32_t count_;
    Call call_;
};

// ---- Requests ----

// The parts every request shares: its id, the reply target and the queue's
// hook, and the store's completion side (the request is its own owner and
// needs nothing at its end but passing the end on to the queue).
template <class CompletionPart, class Observer>
class Request : public StorageRequest, public StoreCompletionHook, public StoreCompletion {
public:
    // The three pointers are borrowed and never deleted here. The completion part and the observer
    // are only passed on to the result's callable, which uses them if the transaction is still
    // pending at that time.
    Request(CompletionPart* completion, Observer* observer, TransactionManager* manager)
        : completion_(completion), observer_(observer), manager_(manager) {}

    // Must come before a result is reported, since each notice copies the id when it is made; a
    // later change does not reach notices already sent.
    void set_id(std::uint32_t transaction_id) final { id_ = transaction_id; }
    void execute(FolderStoreInterface* store, StorageReplyTarget* reply, StorageCompletionHook* hook) final {
        // Both are stored before the store is started, because a store that answers from within
        // the call needs the reply target for its result and the hook for its end.
        reply_ = reply;
        hook_ = hook;
        // Without a store the queue still hears that the request has ended, but no notice is sent,
        // so neither the completion part nor the transaction manager learns of it from here.
        // Objects the request still holds are freed by its destructor.
        if (!store) {
            engine_debug_printf("STORAGE REQUEST : no store, request %u not run\n", unsigned(id_));
            Done();
            return;
        }
        start(store);
    }

    void Done() final {
        // The hook is cleared before it is called, so a second Done() reports nothing. No member
        // is used after the call, which leaves the queue free to delete the request from inside
        // done().
        StorageCompletionHook* hook = hook_;
        hook_ = nullptr;
        if (hook) hook->done();
    }
    // The completion being released is the request itself, so nothing may be freed here; its life
    // is ended from outside, not by the store.
    void Release(StoreCompletion*) final {}
    StoreCompletion* Owner() final { return this; }
    void Finished() final {}

protected:
    // Called by execute() with a store that is not null. Each path through an override must lead
    // to one Done(), either from the store when it has finished or from the override when it gives
    // up before calling the store; otherwise the hook is never told that the request ended.
    virtual void start(FolderStoreInterface* store) = 0;

    template <class Call>
    void reply_call(Call call) {
        // The callables passed in capture copies of the completion part, the observer and the
        // numbers, not the request, because the notice may run after the request has been deleted.
        send(new CallNotice<Call>(manager_, id_, call));
    }
    template <class Call>
    void reply_objects(MessageAttributes* attributes, MmsMessage* message, Call call) {
        // Attributes and message belong to this call from here on: the notice takes them over, or
        // they are deleted below when there is no notice to hold them. The caller must not use
        // them afterwards.
        auto* notice = new ObjectNotice<Call>(manager_, id_, attributes, message, call);
        if (!notice) {
            delete attributes;
            delete message;
        }
        send(notice);
    }
    template <class Call>
    void reply_list(MessageAttributes** array, std::uint32_t count, Call call) {
        // Ownership works as in reply_objects(), but an array needs two steps without a notice:
        // first each entry is deleted, then the block that holds the pointers is given back to the
        // engine heap.
        auto* notice = new ListNotice<Call>(manager_, id_, array, count, call);
        if (!notice) {
            for (std::uint32_t i = 0; array && i < count; ++i) delete array[i];
            engine_free(array);
        }
        send(notice);
    }

    CompletionPart* completion_;
    Observer* observer_;

private:
    void send(StorageNotification* notice) {
        if (!notice) {
            engine_debug_printf("STORAGE REQUEST : no memory for the result of request %u, dropped\n",
                                unsigned(id_));
            return;
        }
        // With a reply target, delivering ends this side's hold on the notice. Without one the
        // notice is deleted without being run, which frees the objects it carries but completes no
        // transaction.
        if (reply_) {
            reply_->deliver(notice);
        } else {
            delete notice;
        }
    }

    TransactionManager* manager_;
    // Stays 0 until set_id() is called.
    std::uint32_t id_ = 0;
    StorageReplyTarget* reply_ = nullptr;
    // Set from execute() until the first Done(), which makes it the mark that the end is still to
    // be reported.
    StorageCompletionHook* hook_ = nullptr;
};

// Stores a new message. The message belongs to the request until start(), then to the store, and
// comes back through Stored() or NotStored() into the notice, which passes it to the completion
// part. At each step one side holds it, so it is freed once wherever the chain stops.
class StoreMessageRequest final : public Request<StoreMessageCompletion, FolderStoreObserver>,
                                  public StoreMessageReceiver {
public:
    StoreMessageRequest(StoreMessageCompletion* c, FolderStoreObserver* o, TransactionManager* m,
                        MmsMessage* message, std::uint32_t type, std::uint32_t folder)
        : Request(c, o, m), message_(message), type_(type), folder_(folder) {}
    // Only a request that was never started still has a message here.
    ~StoreMessageRequest() override { delete message_; }
    StoreCompletion* Completion() override { return this; }

    void Stored(MessageAttributes* attributes, MmsMessage* message, OocWord) override {
        auto* c = completion_;
        auto* o = observer_;
        reply_objects(attributes, message, [c, o](MessageAttributes* a, MmsMessage* m) { c->stored(o, a, m); });
    }
    void NotStored(MmsMessage* message, std::uint8_t code, std::uint32_t shortfall, OocWord) override {
        auto* c = completion_;
        auto* o = observer_;
        // The message travels back with the failure so that its owner can keep or retry it. No
        // attributes exist in this case, so the callable ignores its first argument, which is
        // null.
        reply_objects(nullptr, message, [c, o, code, shortfall](MessageAttributes*, MmsMessage* m) {
            c->store_failed(o, m, code, shortfall);
        });
    }

private:
    void start(FolderStoreInterface* store) override {
        // The member is cleared before the store is called, since the store may finish and the
        // request be deleted within the call. Reading or clearing members afterwards would not be
        // possible then.
        MmsMessage* message = message_;
        message_ = nullptr;
        store->StoreNew(this, this, message, type_, folder_, 0);
    }
    MmsMessage* message_;
    std::uint32_t type_;
    std::uint32_t folder_;
};

// One class serves both counts. kOfType selects the store operation and the pair of completion
// calls together, and if constexpr drops the other branch, so each completion part needs only its
// own two methods. Members of the base are reached through this-> because the base depends on the
// template parameters.
template <class CompletionPart, class Observer, bool kOfType>
class CountRequest final : public Request<CompletionPart, Observer>, public StoreCountReceiver {
public:
    CountRequest(CompletionPart* c, Observer* o, TransactionManager* m, std::uint32_t folder, std::uint32_t type,
                 std::uint32_t match)
        : Request<CompletionPart, Observer>(c, o, m), folder_(folder), type_(type), match_(match) {}
    StoreCompletion* Completion() override { return this; }

    void Counted(std::uint32_t count, OocWord) override {
        auto* c = this->completion_;
        auto* o = this->observer_;
        this->reply_call([c, o, count] {
            if constexpr (kOfType) {
                c->counted_of_type(o, count);
            } else {
                c->counted(o, count);
            }
        });
    }
    void NotCounted(std::uint8_t code, OocWord) override {
        auto* c = this->completion_;
        auto* o = this->observer_;
        this->reply_call([c, o, code] {
            if constexpr (kOfType) {
                c->count_of_type_failed(o, code);
            } else {
                c->count_failed(o, code);
            }
        });
    }

private:
    // Type and match are used only for the count of one type; the plain count passes the folder
    // alone.
    void start(FolderStoreInterface* store) override {
        if constexpr (kOfType) {
            store->CountType(this, this, type_, match_, folder_, 0);
        } else {
            store->CountAll(this, this, folder_, 0);
        }
    }
    std::uint32_t folder_;
    std::uint32_t type_;
    std::uint32_t match_;
};

// Finds one message and answers with its attributes. A find without a hit arrives through
// NotFound() with a code, like any other failure, and carries no objects.
class FindRequest final : public Request<FindCompletion, FolderFindObserver>, public StoreAttributesReceiver {
public:
    FindRequest(FindCompletion* c, FolderFindObserver* o, TransactionManager* m, std::uint32_t folder,
                std::uint32_t type, std::uint32_t match, std::uint32_t order)
        : Request(c, o, m), folder_(folder), type_(type), match_(match), order_(order) {}
    StoreCompletion* Completion() override { return this; }

    void Found(MessageAttributes* attributes, OocWord) override {
        auto* c = completion_;
        auto* o = observer_;
        reply_objects(attributes, nullptr, [c, o](MessageAttributes* a, MmsMessage*) { c->found(o, a); });
    }
    void NotFound(std::uint8_t code, OocWord) override {
        auto* c = completion_;
        auto* o = observer_;
        reply_call([c, o, code] { c->find_failed(o, code); });
    }

private:
    // The store takes the folder last, while the constructor takes it first. All four values have
    // the same type, so the compiler would not notice a swap.
    void start(FolderStoreInterface* store) override { store->Find(this, this, type_, match_, order_, folder_, 0); }
    std::uint32_t folder_, type_, match_, order_;
};

class DeleteMessagesRequest final : public Request<DeleteMessagesCompletion, FolderDeleteObserver>,
                                    public StoreDoneReceiver {
public:
    DeleteMessagesRequest(DeleteMessagesCompletion* c, FolderDeleteObserver* o, TransactionManager* m,
                          std::uint32_t folder, std::uint32_t mode, std::uint32_t type)
        : Request(c, o, m), folder_(folder), mode_(mode), type_(type) {}
    StoreCompletion* Completion() override { return this; }

    // This overload is the store's success result; the Done() without arguments is the end of the
    // request. Declaring one here hides the inherited other, so the using line below brings it
    // back into scope. The result only queues a notice and does not end the request.
    void Done(OocWord) override {
        auto* c = completion_;
        auto* o = observer_;
        reply_call([c, o] { c->deleted(o); });
    }
    void NotDone(std::uint8_t code, OocWord) override {
        auto* c = completion_;
        auto* o = observer_;
        reply_call([c, o, code] { c->delete_failed(o, code); });
    }
    using Request::Done;

private:
    void start(FolderStoreInterface* store) override {
        // Any mode other than DELETE_MODE_OF_TYPE deletes all messages of the folder, so a new
        // mode needs a branch of its own here. The type is ignored in that case.
        if (mode_ == DELETE_MODE_OF_TYPE) {
            store->DeleteType(this, this, folder_, type_, 0);
        } else {
            store->DeleteAll(this, this, folder_, 0);
        }
    }
    std::uint32_t folder_, mode_, type_;
};

// The requests on one message: the key is the request's until the store
// takes it.
template <class CompletionPart>
class KeyRequest : public Request<CompletionPart, MessageReferenceObserver> {
public:
    // The key is copied, so the caller's key need not live until the request runs.
    KeyRequest(CompletionPart* c, MessageReferenceObserver* o, TransactionManager* m, const MessageKey& key)
        : Request<CompletionPart, MessageReferenceObserver>(c, o, m), key_(key) {}

protected:
    // A key for the store on the engine heap; null when none can be had.
    OwnedMessageKey* key_for_store() const { return new OwnedMessageKey(key_); }

private:
    MessageKey key_;
};

class DeleteMessageRequest final : public KeyRequest<DeleteMessageCompletion>, public StoreDoneReceiver {
public:
    using KeyRequest::KeyRequest;
    StoreCompletion* Completion() override { return this; }

    void Done(OocWord) override {
        auto* c = completion_;
        auto* o = observer_;
        reply_call([c, o] { c->message_deleted(o); });
    }
    void NotDone(std::uint8_t code, OocWord) override {
        auto* c = completion_;
        auto* o = observer_;
        reply_call([c, o, code] { c->message_delete_failed(o, code); });
    }
    using KeyRequest::Done;

private:
    void start(FolderStoreInterface* store) override {
        OwnedMessageKey* key = key_for_store();
        // The failure is reported before the request is ended. Done() may lead to the request's
        // deletion, and NotDone() still needs its members to build and send the notice.
        if (!key) {
            NotDone(STORE_FAILED, 0);
            Request::Done();
            return;
        }
        store->Delete(this, this, key, 0);
    }
};

class ReadMessageRequest final : public KeyRequest<ReadMessageCompletion>, public StoreReadReceiver {
public:
    using KeyRequest::KeyRequest;
    StoreCompletion* Completion() override { return this; }

    // The loaded message goes into the notice and is deleted with it if the owner has gone in the
    // meantime.
    void Read(MmsMessage* message, OocWord) override {
        auto* c = completion_;
        auto* o = observer_;
        reply_objects(nullptr, message, [c, o](MessageAttributes*, MmsMessage* m) { c->loaded(o, m); });
    }
    void NotRead(std::uint8_t code, OocWord) override {
        auto* c = completion_;
        auto* o = observer_;
        reply_call([c, o, code] { c->load_failed(o, code); });
    }

private:
    void start(FolderStoreInterface* store) override {
        OwnedMessageKey* key = key_for_store();
        if (!key) {
            NotRead(STORE_FAILED, 0);
            Done();
            return;
        }
        store->Read(this, this, key, 0);
    }
};

// Moves one message to another folder. It shares the receiver type of the find request, so the
// names differ from their meaning here: Found() reports a successful move with the message's
// attributes, and NotFound() reports any failed move.
class MoveMessageRequest final : public KeyRequest<MoveMessageCompletion>, public StoreAttributesReceiver {
public:
    MoveMessageRequest(MoveMessageCompletion* c, MessageReferenceObserver* o, TransactionManager* m,
                       const MessageKey& key, std::uint32_t folder)
        : KeyRequest(c, o, m, key), folder_(folder) {}
    StoreCompletion* Completion() override { return this; }

    void Found(MessageAttributes* attributes, OocWord) override {
        auto* c = completion_;
        auto* o = observer_;
        reply_objects(attributes, nullptr, [c, o](MessageAttributes* a, MmsMessage*) { c->moved(o, a); });
    }
    void NotFound(std::uint8_t code, OocWord) override {
        auto* c = completion_;
        auto* o = observer_;
        reply_call([c, o, code] { c->move_failed(o, code); });
    }

private:
    void start(FolderStoreInterface* store) override {
        OwnedMessageKey* key = key_for_store();
        if (!key) {
            NotFound(STORE_FAILED, 0);
            Done();
            return;
        }
        store->Move(this, this, key, folder_, 0);
    }
    std::uint32_t folder_;
};

// Replaces a stored message with a new version. It owns two things until it starts, the new
// message and its copy of the key, and answers through the same receiver as a first store.
class RewriteMessageRequest final : public KeyRequest<RewriteMessageCompletion>, public StoreMessageReceiver {
public:
    RewriteMessageRequest(RewriteMessageCompletion* c, MessageReferenceObserver* o, TransactionManager* m,
                          MmsMessage* message, const MessageKey& key)
        : KeyRequest(c, o, m, key), message_(message) {}
    ~RewriteMessageRequest() override { delete message_; }
    StoreCompletion* Completion() override { return this; }

    void Stored(MessageAttributes* attributes, MmsMessage* message, OocWord) override {
        auto* c = completion_;
        auto* o = observer_;
        reply_objects(attributes, message, [c, o](MessageAttributes* a, MmsMessage* m) { c->rewritten(o, a, m); });
    }
    void NotStored(MmsMessage* message, std::uint8_t code, std::uint32_t shortfall, OocWord) override {
        auto* c = completion_;
        auto* o = observer_;
        reply_objects(nullptr, message, [c, o, code, shortfall](MessageAttributes*, MmsMessage* m) {
            c->rewrite_failed(o, m, code, shortfall);
        });
    }

private:
    void start(FolderStoreInterface* store) override {
        // The message is taken out of the member before the key is made, so that both ways out
        // have it in hand: the store gets it on success, and the notice gets it when there is no
        // key. The destructor then finds null.
        MmsMessage* message = message_;
        message_ = nullptr;
        OwnedMessageKey* key = key_for_store();
        if (!key) {
            // Returns the message to its owner with a shortfall of 0, as no storage space was
            // asked for.
            NotStored(message, STORE_FAILED, 0, 0);
            Done();
            return;
        }
        store->Replace(this, this, message, key, 0);
    }
    MmsMessage* message_;
};

// Writes changed attributes back to the store. The attributes are the request's until start() and
// are not returned: both results are plain calls without objects, so a completion part that needs
// them must have its own copy.
class StoreAttributesRequest final : public Request<StoreAttributesCompletion, MessageReferenceObserver>,
                                     public StoreDoneReceiver {
public:
    StoreAttributesRequest(StoreAttributesCompletion* c, MessageReferenceObserver* o, TransactionManager* m,
                           MessageAttributes* attributes, bool stamp)
        : Request(c, o, m), attributes_(attributes), stamp_(stamp) {}
    ~StoreAttributesRequest() override { delete attributes_; }
    StoreCompletion* Completion() override { return this; }

    void Done(OocWord) override {
        auto* c = completion_;
        auto* o = observer_;
        reply_call([c, o] { c->attributes_stored(o); });
    }
    void NotDone(std::uint8_t code, OocWord) override {
        auto* c = completion_;
        auto* o = observer_;
        reply_call([c, o, code] { c->storing_failed(o, code); });
    }
    using Request::Done;

private:
    void start(FolderStoreInterface* store) override {
        // Cleared before the call for the same reason as in the message requests: the store takes
        // the attributes over, and the destructor must not delete them again.
        MessageAttributes* attributes = attributes_;
        attributes_ = nullptr;
        store->Update(this, this, attributes, stamp_, 0);
    }
    MessageAttributes* attributes_;
    bool stamp_;
};

class ListFolderRequest final : public Request<ListFolderCompletion, MessagesViewObserver>,
                                public StoreListReceiver {
public:
    ListFolderRequest(ListFolderCompletion* c, MessagesViewObserver* o, TransactionManager* m, std::uint32_t folder)
        : Request(c, o, m), folder_(folder) {}
    StoreCompletion* Completion() override { return this; }

    // Array and entries pass from the store to the notice, and from there to the completion part
    // if its transaction is still pending. If not, the notice frees the whole listing.
    void Listed(MessageAttributes** array, std::uint32_t count, OocWord) override {
        auto* c = completion_;
        auto* o = observer_;
        reply_list(array, count, [c, o](MessageAttributes** a, std::uint32_t n) { c->listed(o, a, n); });
    }
    void NotListed(std::uint8_t code, OocWord) override {
        auto* c = completion_;
        auto* o = observer_;
        reply_call([c, o, code] { c->list_failed(o, code); });
    }

private:
    void start(FolderStoreInterface* store) override { store->List(this, this, folder_, 0); }
    std::uint32_t folder_;
};

}  // namespace

// Takes the message over from the moment of the call, also when no request can be made: the caller
// gets null then and must not use or delete the message.
StorageRequest* storage_request_store_message(StoreMessageCompletion* completion, FolderStoreObserver* observer,
                                              MmsMessage* message, std::uint32_t type, std::uint32_t folder,
                                              TransactionManager* manager) {
    auto* request = new StoreMessageRequest(completion, observer, manager, message, type, folder);
    if (!request) delete message;
    return request;
}

StorageRequest* storage_request_count_of_type(CountOfTypeCompletion* completion, FolderCountObserver* observer,
                                              std::uint32_t folder, std::uint32_t type, std::uint32_t match,
                                              TransactionManager* manager) {
    return new CountRequest<CountOfTypeCompletion, FolderCountObserver, true>(completion, observer, manager, folder,
                                                                              type, match);
}

StorageRequest* storage_request_count(CountCompletion* completion, FolderCountObserver* observer,
                                      std::uint32_t folder, TransactionManager* manager) {
    // The two zeros fill type and match, which this form of the count never reads.
    return new CountRequest<CountCompletion, FolderCountObserver, false>(completion, observer, manager, folder, 0,
                                                                         0);
}

StorageRequest* storage_request_find(FindCompletion* completion, FolderFindObserver* observer, std::uint32_t folder,
                                     std::uint32_t type, std::uint32_t match, std::uint32_t order,
                                     TransactionManager* manager) {
    return new FindRequest(completion, observer, manager, folder, type, match, order);
}

StorageRequest* storage_request_delete_messages(DeleteMessagesCompletion* completion, FolderDeleteObserver* observer,
                                                std::uint32_t folder, std::uint32_t mode, std::uint32_t type,
                                                TransactionManager* manager) {
    // The type matters only with DELETE_MODE_OF_TYPE.
    return new DeleteMessagesRequest(completion, observer, manager, folder, mode, type);
}

StorageRequest* storage_request_delete_message(DeleteMessageCompletion* completion,
                                               MessageReferenceObserver* observer, const MessageKey& key,
                                               TransactionManager* manager) {
    return new DeleteMessageRequest(completion, observer, manager, key);
}

StorageRequest* storage_request_read_message(ReadMessageCompletion* completion, MessageReferenceObserver* observer,
                                             const MessageKey& key, TransactionManager* manager) {
    return new ReadMessageRequest(completion, observer, manager, key);
}

StorageRequest* storage_request_move_message(MoveMessageCompletion* completion, MessageReferenceObserver* observer,
                                             const MessageKey& key, std::uint32_t folder,
                                             TransactionManager* manager) {
    return new MoveMessageRequest(completion, observer, manager, key, folder);
}

StorageRequest* storage_request_rewrite_message(RewriteMessageCompletion* completion,
                                                MessageReferenceObserver* observer, MmsMessage* message,
                                                const MessageKey& key, TransactionManager* manager) {
    auto* request = new RewriteMessageRequest(completion, observer, manager, message, key);
    // The message is deleted here because no request exists whose destructor could do it; the key
    // needs no such care, being only a reference to the caller's.
    if (!request) delete message;
    return request;
}

StorageRequest* storage_request_store_attributes(StoreAttributesCompletion* completion,
                                                 MessageReferenceObserver* observer, MessageAttributes* attributes,
                                                 bool stamp, TransactionManager* manager) {
    auto* request = new StoreAttributesRequest(completion, observer, manager, attributes, stamp);
    // The same rule holds for the attributes: the caller gives them up whether or not a request
    // comes back.
    if (!request) delete attributes;
    return request;
}

StorageRequest* storage_request_list_folder(ListFolderCompletion* completion, MessagesViewObserver* observer,
                                            std::uint32_t folder, TransactionManager* manager) {
    return new ListFolderRequest(completion, observer, manager, folder);
}

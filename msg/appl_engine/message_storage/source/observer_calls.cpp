#include "observer_calls.h"

#include "engine_trace.h"

namespace {

// A call without an observer runs nothing.
bool Present(const void* observer, std::uint32_t message_id) {
    if (observer) return true;
    engine_debug_printf("STORAGE CALL : call of message %u without an observer, not run\n",
                        static_cast<unsigned>(message_id));
    return false;
}

// The reference bound to the receiving side's transaction manager (none
// without a storage) before the observer gets it.
void Rebind(ReferenceBinding* reference, StorageTransactionSource* storage) {
    if (reference) reference->set_transaction_manager(storage ? storage->transaction_manager() : nullptr);
}

StorageListingObserver* ListingOf(StorageEventSource* context) {
    return context ? static_cast<StorageListingObserver*>(context) : nullptr;
}
StorageRequestObserver* RequestsOf(StorageEventSource* context) {
    return context ? static_cast<StorageRequestObserver*>(context) : nullptr;
}

}  // namespace

// ---- Request 1 ----

void RequestACall::invoke(StorageEvents* observer, StorageEventSource*, StorageTransactionSource*) {
    if (Present(observer, message_id())) observer->request_a();
}
void StartListingCall::invoke(StorageEvents* observer, StorageEventSource* context, StorageTransactionSource*) {
    if (Present(observer, message_id())) observer->start_listing(ListingOf(context));
}
void ContinueListingCall::invoke(StorageEvents* observer, StorageEventSource* context, StorageTransactionSource*) {
    if (Present(observer, message_id())) observer->continue_listing(ListingOf(context));
}
void RequestBCall::invoke(StorageEvents* observer, StorageEventSource*, StorageTransactionSource*) {
    if (Present(observer, message_id())) observer->request_b();
}
void RequestCCall::invoke(StorageEvents* observer, StorageEventSource*, StorageTransactionSource*) {
    if (Present(observer, message_id())) observer->request_c();
}
void RequestDCall::invoke(StorageEvents* observer, StorageEventSource* context, StorageTransactionSource*) {
    if (Present(observer, message_id())) observer->request_d(RequestsOf(context), value_);
}
void RequestECall::invoke(StorageEvents* observer, StorageEventSource* context, StorageTransactionSource* storage) {
    if (!Present(observer, message_id())) return;
    Rebind(reference_, storage);
    observer->request_e(RequestsOf(context), reference_);
}

// ---- Indications ----

int Indication3Event1::invoke(StorageObserver3* observer, StorageTransactionSource*) {
    return Present(observer, message_id()) ? observer->event1() : 0;
}
int Indication3Event2::invoke(StorageObserver3* observer, StorageTransactionSource* storage) {
    if (!Present(observer, message_id())) return 0;
    Rebind(reference_, storage);
    return observer->event2(reference_);
}
int Indication3Event3::invoke(StorageObserver3* observer, StorageTransactionSource*) {
    return Present(observer, message_id()) ? observer->event3(a_, b_) : 0;
}

int Indication4Event1::invoke(StorageObserver4* observer) {
    return Present(observer, message_id()) ? observer->event1() : 0;
}
int Indication4Event2::invoke(StorageObserver4* observer) {
    return Present(observer, message_id()) ? observer->event2() : 0;
}

int Indication5Event1::invoke(StorageObserver5* observer) {
    return Present(observer, message_id()) ? observer->event1() : 0;
}

int Indication6Event1::invoke(StorageObserver6* observer) {
    return Present(observer, message_id()) ? observer->event1() : 0;
}
int Indication6Event2::invoke(StorageObserver6* observer) {
    return Present(observer, message_id()) ? observer->event2() : 0;
}

int Indication7Event1::invoke(StorageRequestObserver* observer, StorageTransactionSource* storage) {
    if (!Present(observer, message_id())) return 0;
    Rebind(reference_, storage);
    return observer->event1(reference_, b_);
}
int Indication7Event2::invoke(StorageRequestObserver* observer, StorageTransactionSource*) {
    return Present(observer, message_id()) ? observer->event2() : 0;
}
int Indication7Event3::invoke(StorageRequestObserver* observer, StorageTransactionSource*) {
    return Present(observer, message_id()) ? observer->event3(a_, b_) : 0;
}
int Indication7Event4::invoke(StorageRequestObserver* observer, StorageTransactionSource*) {
    return Present(observer, message_id()) ? observer->event4(a_) : 0;
}

int Indication8Event1::invoke(StorageListingObserver* observer) {
    return Present(observer, message_id()) ? observer->event1(a_) : 0;
}

// The observer interfaces of the storage events, shared by the storage
// side (the event port and the view bundle) and the UI side (the event
// client and the observers subscribed there), and the StorageEvents
// interface that both sides implement.
//
// The observers are named by the indication that carries their calls from
// the storage engine to the other tasks: 3, 4, 5 and 6, the listing
// observer's 8 and the request observer's 7. Their operations are numbered
// by their place, as the observer call objects call them. Arguments are
// pointer-sized words (numbers or object addresses); an argument that is a
// message reference is typed so, because a call rebinds it to the
// receiving task before handing it over.
#pragma once

#include <cstdint>

#include "ooc.h"

class TransactionManager;

// A message reference as the observer calls see it: the one field they
// change, the transaction manager it submits its commands to. The message
// reference class implements it.
class ReferenceBinding {
public:
    virtual ~ReferenceBinding() = default;
    virtual void set_transaction_manager(TransactionManager* manager) = 0;
};

// A task's message storage as the observer calls see it: the transaction
// manager of that task. The message storage class implements it.
class StorageTransactionSource {
public:
    virtual ~StorageTransactionSource() = default;
    virtual TransactionManager* transaction_manager() const = 0;
};

// The observers return what their implementation reports (the event port:
// 1 when the indication went out, 0 when it could not be made).

// Indication 3.
class StorageObserver3 {
public:
    virtual ~StorageObserver3() = default;
    virtual int event1() = 0;
    virtual int event2(ReferenceBinding* reference) = 0;
    virtual int event3(OocWord a, OocWord b) = 0;
};

// Indication 4.
class StorageObserver4 {
public:
    virtual ~StorageObserver4() = default;
    virtual int event1() = 0;
    virtual int event2() = 0;
};

// Indication 5.
class StorageObserver5 {
public:
    virtual ~StorageObserver5() = default;
    virtual int event1() = 0;
};

// Indication 6.
class StorageObserver6 {
public:
    virtual ~StorageObserver6() = default;
    virtual int event1() = 0;
    virtual int event2() = 0;
};

// Indication 7: the observer of requests D and E.
class StorageRequestObserver {
public:
    virtual ~StorageRequestObserver() = default;
    virtual int event1(ReferenceBinding* reference, OocWord b) = 0;
    virtual int event2() = 0;
    virtual int event3(OocWord a, OocWord b) = 0;
    virtual int event4(OocWord a) = 0;
};

// Indication 8: the listing observer.
class StorageListingObserver {
public:
    virtual ~StorageListingObserver() = default;
    virtual int event1(OocWord a) = 0;
};

// The storage events: the subscriptions to indications 3 to 6, the
// requests A to E and the listing calls. The view bundle serves them in the
// storage engine; the UI side's event client carries them there.
class StorageEvents {
public:
    virtual ~StorageEvents() = default;
    virtual void subscribe_3(StorageObserver3* observer) = 0;
    virtual void subscribe_6(StorageObserver6* observer) = 0;
    virtual void subscribe_4(StorageObserver4* observer) = 0;
    virtual void subscribe_5(StorageObserver5* observer) = 0;
    virtual void request_a() = 0;
    virtual void start_listing(StorageListingObserver* observer) = 0;
    virtual void continue_listing(StorageListingObserver* observer) = 0;
    virtual void request_b() = 0;
    virtual void request_c() = 0;
    virtual void request_d(StorageRequestObserver* observer, OocWord value) = 0;
    virtual void request_e(StorageRequestObserver* observer, ReferenceBinding* reference) = 0;
};

// The storage side's source of the events: the request observer and the
// listing observer in one object, which the request calls hand to the view
// bundle; attach gives it the bundle whose observer it becomes and the
// storage side's message storage.
class StorageEventSource : public StorageRequestObserver, public StorageListingObserver {
public:
    virtual void attach(StorageEvents* source, StorageTransactionSource* storage) = 0;
};

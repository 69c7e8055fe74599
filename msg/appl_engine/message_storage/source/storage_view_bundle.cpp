#include "storage_view_bundle.h"

#include "engine_trace.h"

namespace {

bool Present(const void* component, const char* what) {
    if (component) return true;
    engine_debug_printf("STORAGE VIEW BUNDLE : %s without its component, dropped\n", what);
    return false;
}

}  // namespace

// ---- The components ----

void MmsTransferComponent::connect(MmsConnectionComponent* connection, PointerList* modules) {
    connection_ = connection;
    modules_ = modules;
}
void MmsTransferComponent::event(std::uint32_t, OocWord) { ++events_; }
void MmsTransferComponent::start(StorageListingObserver* observer) { listing_observer_ = observer; }
void MmsTransferComponent::resume(StorageListingObserver* observer) { listing_observer_ = observer; }

int MmsEngineModule::start(StorageEngineContext* context, MmsTransferComponent* transfer,
                           MmsConnectionComponent* connection) {
    context_ = context;
    transfer_ = transfer;
    connection_ = connection;
    started_ = true;
    return 0;
}

void MmsFirstModule::set_observer(StorageObserver3* observer) {
    part_observer_[0] = observer;
    part_observer_[1] = observer;
}
void MmsFirstModule::first_request(StorageEvents* bundle) {
    requester_ = bundle;
    ++requests_;
}
void MmsFirstModule::second_request(StorageEvents* bundle) {
    requester_ = bundle;
    ++requests_;
}

void MmsSecondModule::request(OocWord value, StorageRequestObserver* observer) {
    request_value_ = value;
    request_observer_ = observer;
    ++requests_;
}
void MmsSecondModule::send_new(OocWord value, StorageRequestObserver* observer) {
    if (sender_ && value && observer) sender_->send_new(value, observer);
}

// ---- StorageViewBundle ----

StorageViewBundle::StorageViewBundle()
    : transfer_(nullptr), connection_(new MmsConnectionComponent), modules_(nullptr), first_(nullptr),
      second_(nullptr) {
    transfer_ = new MmsTransferComponent;
    first_ = new MmsFirstModule;
    second_ = new MmsSecondModule;
    modules_ = new PointerList(false);
}

StorageViewBundle::~StorageViewBundle() {
    delete transfer_;
    delete modules_;
    delete first_;
    delete second_;
    delete connection_;
}

int StorageViewBundle::start(StorageEngineContext* context) {
    if (!Present(modules_, "start")) return 1;
    if (second_) modules_->push_back(static_cast<EngineObject*>(second_));
    if (first_) modules_->push_back(static_cast<EngineObject*>(first_));
    if (connection_) connection_->attach(context);
    if (transfer_) transfer_->connect(connection_, modules_);
    int result = 0;
    for (modules_->reset_cursor(); !modules_->at_end(); modules_->advance()) {
        auto* module = static_cast<MmsEngineModule*>(static_cast<EngineObject*>(modules_->current()));
        const int r = module->start(context, transfer_, connection_);
        if (r != 0 && result == 0) result = r;
    }
    return result;
}

void StorageViewBundle::subscribe_3(StorageObserver3* observer) {
    if (Present(first_, "subscribe to 3")) first_->set_observer(observer);
}
void StorageViewBundle::subscribe_6(StorageObserver6* observer) {
    if (Present(second_, "subscribe to 6")) second_->set_observer(observer);
}
void StorageViewBundle::subscribe_4(StorageObserver4* observer) {
    if (Present(connection_, "subscribe to 4")) connection_->set_observer4(observer);
}
void StorageViewBundle::subscribe_5(StorageObserver5* observer) {
    if (Present(connection_, "subscribe to 5")) connection_->set_observer5(observer);
}
void StorageViewBundle::request_a() {
    if (!Present(transfer_, "request A")) return;
    const OocWord value = connection_ ? connection_->value() : 0;
    if (transfer_->state() == MmsTransferComponent::kIdle) transfer_->event(2, value);
}
void StorageViewBundle::start_listing(StorageListingObserver* observer) {
    if (Present(transfer_, "start listing")) transfer_->start(observer);
}
void StorageViewBundle::continue_listing(StorageListingObserver* observer) {
    if (Present(transfer_, "continue listing")) transfer_->resume(observer);
}
void StorageViewBundle::request_b() {
    if (Present(first_, "request B")) first_->first_request(this);
}
void StorageViewBundle::request_c() {
    if (Present(first_, "request C")) first_->second_request(this);
}
void StorageViewBundle::request_d(StorageRequestObserver* observer, OocWord value) {
    if (!Present(second_, "request D")) return;
    second_->request(value, observer);
    second_->send_new(value, observer);
}
void StorageViewBundle::request_e(StorageRequestObserver* observer, ReferenceBinding* reference) {
    if (Present(second_, "request E")) second_->request(reinterpret_cast<OocWord>(reference), observer);
}

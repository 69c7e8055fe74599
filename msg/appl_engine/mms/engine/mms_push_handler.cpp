/*
 * Decides what becomes of a pushed notification and queues the ones that need work.
 * OnPushedNotification asks the filter, stores what is not dropped and requests a run. Until the
 * first network state arrives through status_changed and OnFirstNetworkState, entries are stored
 * but neither run nor handed out. The filter reads the settings anew for each decision, so a
 * stored entry can be decided differently later.
 */
#include "mms_push_handler.h"

#include <cstring>

#include "engine_trace.h"
#include "mms_message.h"
#include "mms_notification.h"
#include "notification_store.h"
#include "settings_records.h"

namespace {

// The longest texts a notification record holds.
constexpr std::size_t kLocationMax = notification_record::kLocationSize - 1;
constexpr std::size_t kTransactionMax = notification_record::kTransactionSize - 1;

// A text that is there, not empty and at most max characters.
bool Fits(const char* text, std::size_t max) {
    if (!text || text[0] == '\0') return false;
    // Looks at no more than max + 1 characters, enough to tell too long from just fitting: with
    // max 3, "abc" gives 3 and fits, "abcd" gives 4 and does not.
    return strnlen(text, max + 1) <= max;
}

// A setting's current value, or its default without a settings object.
std::uint8_t Item(MmsSettingsRecord* settings, std::uint32_t which) {
    const ByteSetting* item = nullptr;
    if (settings) item = which == 1 ? settings->setting1() : which == 2 ? settings->setting2() : settings->setting3();
    return item ? item->value() : MmsSettingsRecord::kDefaults[which - 1];
}

}  // namespace

// ---- The filter ----

MmsNotificationFilter::MmsNotificationFilter(MmsSettingsRecord* settings, NetworkStatus* network,
                                             MmsFirstStateListener* callback)
    : settings_(settings), network_(network), callback_(callback) {
    if (network_) network_->add_status_observer(this);
}

MmsNotificationFilter::~MmsNotificationFilter() {
    if (network_) network_->remove_status_observer(this);
}

std::uint8_t MmsNotificationFilter::Decide(MmsMessage& notification, std::uint8_t status) {
    if (!Fits(notification.ContentLocation(), kLocationMax) || !Fits(notification.TransactionId(), kTransactionMax))
        return MMS_DECIDE_DROP;
    const bool advertisement =
        MmsNotificationEntry::ClassCode(notification.MessageClass()) == MMS_CLASS_ADVERTISEMENT;
    return DecideFor(advertisement, status);
}

std::uint8_t MmsNotificationFilter::Decide(IMmsNotification& entry) {
    return DecideFor(entry.IsAdvertisement(), entry.GetStatus());
}

// The order of the checks matters: a non-zero status rejects even when setting 1 is 0, which would
// otherwise drop. Setting 1 at 2 drops only while the network is restricted. With settings 1, 1, 0
// an ordinary notification is retrieved and an advertisement rejected; with setting 2 at 0 nothing
// is retrieved. A setting that fails to load is only traced, and the rule goes on.
std::uint8_t MmsNotificationFilter::DecideFor(bool advertisement, std::uint8_t status) {
    // Items 1 to 3 as stored now (item 4 is left as the UI has it).
    if (settings_)
        for (std::uint32_t which = 1; which <= 3; ++which)
            if (settings_->load(which) != 1) engine_debug_printf("MMS FILTER : setting %u not read\n", unsigned(which));
    if (status != 0) return MMS_DECIDE_REJECT;
    const std::uint8_t reception = Item(settings_, 1);
    if (reception == 0) return MMS_DECIDE_DROP;
    if (reception == 2 && restricted_) return MMS_DECIDE_DROP;
    if (Item(settings_, 3) != 0 || !advertisement)
        return Item(settings_, 2) != 0 ? MMS_DECIDE_RETRIEVE : MMS_DECIDE_REJECT;
    return MMS_DECIDE_REJECT;
}

void MmsNotificationFilter::status_changed(std::uint32_t registration, std::uint32_t) {
    restricted_ = registration == MMS_NETWORK_STATE_RESTRICTED ? 1 : 0;
    if (first_seen_) return;
    // Set before the callback, so a state reported from within it does not announce the first
    // state twice.
    first_seen_ = 1;
    if (callback_) callback_->OnFirstNetworkState();
}

// ---- The push handler ----

MmsPushHandler::~MmsPushHandler() { delete filter_; }

bool MmsPushHandler::SetUp(NotificationStore* store, MmsJobRunner* runner, MmsSettingsRecord* settings,
                           NetworkStatus* network) {
    // Store and runner must be set before the filter is made: its constructor registers with the
    // network source, which may lead straight to OnFirstNetworkState, and that uses both.
    store_ = store;
    runner_ = runner;
    delete filter_;
    filter_ = nullptr;
    // Everything is in place before the network source may answer.
    filter_ = new MmsNotificationFilter(settings, network, this);
    if (!filter_) engine_debug_printf("MMS PUSH HANDLER : no memory for the filter\n");
    return filter_ != nullptr;
}

void MmsPushHandler::OnPushedNotification(MmsMessage* notification, std::uint8_t status) {
    if (!notification) return;
    const std::uint8_t decision = filter_ ? filter_->Decide(*notification, status) : MMS_DECIDE_DROP;
    bool added = false;
    // Rejected notifications are stored as well as those to retrieve; without a filter everything
    // is dropped.
    if (decision != MMS_DECIDE_DROP) {
        added = store_ && store_->add(*notification, status);
        if (!added)
            engine_debug_printf("MMS PUSH HANDLER : notification not stored (decision %u)\n", unsigned(decision));
    }
    delete notification;
    // While not ready the entry just waits in the store, and OnFirstNetworkState requests the run
    // for it.
    if (added && ready_ && runner_) runner_->RequestRun();
}

void MmsPushHandler::OnFirstNetworkState() {
    ready_ = 1;
    if (store_ && store_->count() > 0 && runner_) runner_->RequestRun();
}

bool MmsPushHandler::HasPendingEntries() { return ready_ && store_ && store_->count() > 0; }

IMmsNotification* MmsPushHandler::TakeNextEntry() {
    if (!ready_ || !store_) return nullptr;
    return store_->first();
}

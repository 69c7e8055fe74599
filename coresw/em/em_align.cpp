// Measurement sequence.
#include "em_align.h"

#include <vector>

#include "em_adc.h"
#include "em_bytes.h"
#include "em_timer.h"

namespace {

constexpr std::uint8_t kRawBsi = 254;  // the raw reading of channel 4
constexpr std::uint8_t kChargerCurrent = 3;
constexpr std::uint8_t kResultItem = 39;
constexpr std::uint8_t kChargerOn[8] = {0x25, 1, 0, 2, 0, 0, 0, 255};
constexpr std::uint8_t kChargerRestore[8] = {0x24, 0, 0, 1, 0, 0, 2, 0};

struct Item {
    std::uint8_t channel;
    std::uint8_t samples;
    std::int16_t condition;
};

struct Sequence {
    std::vector<Item> items;
    std::size_t position = 0;
    std::vector<std::uint8_t> result;
    bool charger_on = false;
};
Sequence seq;
const em_align_link* peer_link = nullptr;

std::uint8_t hardware_channel(std::uint8_t channel) { return channel == kRawBsi ? 4 : channel; }

void charging(const std::uint8_t* request) {
    if (peer_link && peer_link->charging_control) peer_link->charging_control(request);
}

void restore_charger() {
    if (!seq.charger_on) return;
    seq.charger_on = false;
    charging(kChargerRestore);
}

void record(std::uint16_t value) {
    const Item& item = seq.items[seq.position];
    std::uint8_t* r = seq.result.data() + 4 + seq.position * 8;
    r[0] = kResultItem;
    r[1] = 8;
    r[2] = item.channel;
    r[3] = 0;
    em_put16(r + 4, value);
    r[6] = r[7] = 0;
    if (item.channel == kChargerCurrent) restore_charger();
}

void send_result() {
    if (peer_link && peer_link->send_result) peer_link->send_result(seq.result.data(), seq.result.size());
}

void finish() {
    em_timer_stop(EM_ALIGN_STATE_TRANS_TIMER);
    em_timer_stop(EM_ALIGN_TIMEOUT_TIMER);
    send_result();
    em_vbat_tx_hold(0);
}

// One step; true when the last item has been recorded.
bool step() {
    while (seq.position < seq.items.size()) {
        Item& item = seq.items[seq.position];
        if (item.channel == kChargerCurrent && !seq.charger_on) {
            seq.charger_on = true;
            charging(kChargerOn);
        }
        if (item.condition != 0) {
            const std::uint16_t reading = item.channel == kRawBsi ? em_adc_read_raw(4) : em_adc_read(item.channel);
            const auto value = static_cast<std::int16_t>(reading);
            if ((item.condition > 0 && value >= item.condition) || (item.condition < 0 && value <= -item.condition))
                item.condition = 0;
            return false;  // recorded at the next step
        }
        record(em_adc_average_raw(hardware_channel(item.channel), item.samples));
        ++seq.position;
    }
    return true;
}

bool channel_allowed(std::uint8_t channel) {
    return channel != 14 && channel != 15 && em_adc_cal_kind(channel, nullptr, nullptr);
}

}  // namespace

void em_align_link_set(const em_align_link* l) { peer_link = l; }

std::uint8_t em_align_start(const std::uint8_t* req, std::size_t length) {
    if (length < 8) return 2;
    const std::uint8_t n = req[7];
    if (n == 0 || length < 8 + std::size_t{n} * 8) return 2;
    const std::uint8_t state = peer_link && peer_link->terminal_state ? peer_link->terminal_state() : 0;
    if ((state != 4 && state != 5) || em_align_running()) return 2;
    std::vector<Item> items;
    for (unsigned i = 0; i < n; ++i) {
        const std::uint8_t* p = req + 8 + i * 8;
        if (!channel_allowed(p[2])) return 2;
        items.push_back({p[2], p[3], static_cast<std::int16_t>(em_be16(p + 4))});
    }
    seq = Sequence{};
    seq.items = std::move(items);
    seq.result.assign(4 + n * 8u, 0);
    seq.result[0] = req[0];
    seq.result[1] = 0x29;
    seq.result[2] = 1;
    seq.result[3] = n;
    em_timer_start(EM_ALIGN_STATE_TRANS_TIMER, static_cast<std::uint16_t>(em_be16(req + 2) / 5));
    em_timer_start(EM_ALIGN_TIMEOUT_TIMER, static_cast<std::uint16_t>(em_be16(req + 4) / 5));
    em_vbat_tx_hold(1);
    if (step()) {
        // Done at once: nothing to report later; the hold and the charger
        // are given back.
        em_timer_stop(EM_ALIGN_STATE_TRANS_TIMER);
        em_timer_stop(EM_ALIGN_TIMEOUT_TIMER);
        em_vbat_tx_hold(0);
        restore_charger();
        return 2;
    }
    return 1;
}

bool em_align_event(std::uint16_t code) {
    switch (code) {
        case EM_ALIGN_STATE_TRANS_TIMER:
            if (!seq.items.empty() && seq.position < seq.items.size() && step()) finish();
            return true;
        case EM_ALIGN_TIMEOUT_TIMER:
            em_timer_stop(EM_ALIGN_STATE_TRANS_TIMER);
            if (seq.position < seq.items.size()) record(0xFFFF);
            send_result();
            restore_charger();
            seq.position = seq.items.size();
            return true;
        case 180:
        case 181: return true;
        default: return false;
    }
}

bool em_align_running() { return em_timer_running(EM_ALIGN_TIMEOUT_TIMER); }

void em_align_reset_for_test() {
    seq = Sequence{};
    peer_link = nullptr;
}

#include "WimCertStore.h"

#include <mutex>

#include "wim_pemba.h"

namespace {

std::mutex g_lock;
std::uint8_t g_status = WIM_STATUS_NOT_SUPPORTED;
std::vector<std::string> g_calls;

std::uint8_t Answer(const std::string& call) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_calls.push_back(call);
    return g_status;
}

}  // namespace

std::uint8_t wim_ds_cert_read(std::uint8_t, std::uint8_t* reference, WimDsDataCallback, std::uint8_t* type,
                              std::uint8_t** data, std::uint16_t* length) {
    wim_pemba_free(reference);
    if (type) *type = 0;
    if (data) *data = nullptr;
    if (length) *length = 0;
    return Answer("read");
}

std::uint8_t wim_ds_cert_record_read(std::uint8_t index, WimCertReadRecord** record) {
    if (record) *record = nullptr;
    return Answer("record_read " + std::to_string(index));
}

void wim_cert_store_standin_status_set(std::uint8_t status) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_status = status;
}

std::vector<std::string> wim_cert_store_standin_calls() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_calls;
}

void wim_cert_store_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_status = WIM_STATUS_NOT_SUPPORTED;
    g_calls.clear();
}

#include "WimCertStore.h"

#include <algorithm>
#include <mutex>

#include "wim_pemba.h"

namespace {

std::mutex g_lock;
std::uint8_t g_status = WIM_STATUS_NOT_SUPPORTED;
std::vector<std::string> g_calls;
WimCertParseCallback g_parse = nullptr;
std::vector<std::uint8_t> g_stored;

std::uint8_t Answer(const std::string& call) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_calls.push_back(call);
    return g_status;
}

}  // namespace

std::uint8_t wim_ds_cert_list(WimCertFilter* filter, WimListNode** list, std::uint8_t* count) {
    wim_pemba_free_filter_record(filter);
    if (list) *list = nullptr;
    if (count) *count = 0;
    return Answer("list");
}

std::uint8_t wim_ds_cert_read(std::uint8_t, std::uint8_t* reference, WimDsDataCallback, std::uint8_t* type,
                              std::uint8_t** data, std::uint16_t* length) {
    wim_pemba_free(reference);
    if (type) *type = 0;
    if (data) *data = nullptr;
    if (length) *length = 0;
    return Answer("read");
}

std::uint8_t wim_ds_cert_delete(WimDsStatusCallback, std::uint8_t* reference, std::uint8_t) {
    wim_pemba_free(reference);
    return Answer("delete");
}

std::uint8_t wim_ds_cert_save(WimCertSaveRecord* record, std::uint8_t, WimDsStatusCallback) {
    const std::string call = "save " + std::to_string(record ? record->type : 0) + " " +
                             std::to_string(record ? record->length : 0) + " " +
                             std::to_string(record ? record->labelLength : 0);
    wim_pemba_free_save_record(&record);
    return Answer(call);
}

std::uint8_t wim_ds_cert_details(std::uint8_t* reference, std::uint8_t, WimDsRecordCallback) {
    wim_pemba_free(reference);
    return Answer("details");
}

std::uint8_t wim_ds_clear_all() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_calls.push_back("clear");
    }
    for (std::uint8_t group : {WIM_DS_GROUP_CERTS, WIM_DS_GROUP_USER_CERTS, WIM_DS_GROUP_INDEX})
        if (wim_pemba_pmm_group_clear(group) != WIM_STATUS_OK) return WIM_STATUS_NOT_SUPPORTED;
    return WIM_STATUS_OK;
}

std::uint8_t wim_ds_cert_record_read(std::uint8_t index, WimCertReadRecord** record) {
    if (record) *record = nullptr;
    return Answer("record_read " + std::to_string(index));
}

std::uint8_t wim_ds_cert_stored(std::uint16_t, const std::uint8_t* data, std::uint16_t length) {
    std::lock_guard<std::mutex> lock(g_lock);
    const bool held = data && length && length == g_stored.size() &&
                      std::equal(g_stored.begin(), g_stored.end(), data);
    return held ? WIM_STATUS_OK : WIM_STATUS_NOT_SUPPORTED;
}

void wim_ds_waiting_clear() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_calls.push_back("waiting_clear");
}

std::uint8_t wim_cert_parse(std::uint8_t, std::uint16_t flags, std::uint8_t format, std::uint16_t length,
                            std::uint8_t*, WimCertParseCallback callback) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_parse = callback;
    }
    return Answer("parse " + std::to_string(format) + " " + std::to_string(flags) + " " + std::to_string(length));
}

void wim_cert_store_standin_status_set(std::uint8_t status) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_status = status;
}

std::vector<std::string> wim_cert_store_standin_calls() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_calls;
}

WimCertParseCallback wim_cert_store_standin_parse_callback() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_parse;
}

void wim_cert_store_standin_stored_set(const std::vector<std::uint8_t>& certificate) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_stored = certificate;
}

void wim_cert_store_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_status = WIM_STATUS_NOT_SUPPORTED;
    g_stored.clear();
    g_calls.clear();
    g_parse = nullptr;
}

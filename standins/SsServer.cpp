#include "SsServer.h"

#include <cstring>
#include <mutex>

#include "os_mem.h"

namespace {
std::mutex lock;
std::vector<SsServerEntry> entries;

void add(SsServerEntry entry) {
    std::lock_guard<std::mutex> guard(lock);
    entries.push_back(std::move(entry));
}
}  // namespace

void ss_srv_net_result(std::uint8_t operation, std::uint16_t ss_code, SsResultRecord* record) {
    SsServerEntry e;
    e.call = SsServerCall::Result;
    e.operation = operation;
    e.ss_code = ss_code;
    if (record) {
        e.has_record = true;
        std::memcpy(&e.result, record, sizeof e.result);
        os_block_dealloc(record);
    }
    add(std::move(e));
}

void ss_srv_net_error(std::uint8_t error, void* record) {
    SsServerEntry e;
    e.call = SsServerCall::Error;
    e.operation = error;
    if (record) {
        e.has_record = true;
        const auto* bytes = static_cast<const std::uint8_t*>(record);
        e.extra.assign(bytes, bytes + sizeof(SsErrorRecord));
        os_block_dealloc(record);
    }
    add(std::move(e));
}

void ss_srv_net_ussd(UssdRecord* record) {
    SsServerEntry e;
    e.call = SsServerCall::Ussd;
    if (record) {
        e.has_record = true;
        e.ussd = *record;
        e.ussd.data = nullptr;
        if (record->data) {
            e.data.assign(record->data, record->data + record->length);
            os_block_dealloc(record->data);
        }
        os_block_dealloc(record);
    }
    add(std::move(e));
}

void ss_srv_net_info(std::uint8_t* record) {
    SsServerEntry e;
    e.call = SsServerCall::Info;
    if (record) {
        e.has_record = true;
        e.data.assign(record, record + SS_INFO_TEXT_SIZE);
        os_block_dealloc(record);
    }
    add(std::move(e));
}

void ss_srv_net_notify(SsNotifyRecord* record) {
    SsServerEntry e;
    e.call = SsServerCall::Notify;
    if (record) {
        e.has_record = true;
        e.notify = *record;
        os_block_dealloc(record);
    }
    add(std::move(e));
}

std::vector<SsServerEntry> ss_server_standin_log() {
    std::lock_guard<std::mutex> guard(lock);
    return entries;
}

void ss_server_standin_clear() {
    std::lock_guard<std::mutex> guard(lock);
    entries.clear();
}

/*
 * Keeps a mutex-guarded log of what the simulation hands the SS server's receivers. Five tap
 * callbacks each turn their record into one SsNetAnswer and append it through Add; the tests read
 * the log as a copy or empty it. A static initializer hooks in the callbacks and the freeing post
 * function.
 */
#include "ss_sim_answers.h"

#include <cstring>
#include <mutex>

#include "os_mem.h"
#include "ss_server_net.h"

namespace {

std::mutex lock;
std::vector<SsNetAnswer> entries;

void Add(SsNetAnswer entry) {
    std::lock_guard<std::mutex> guard(lock);
    entries.push_back(std::move(entry));
}

void Result(std::uint8_t operation, std::uint16_t ss_code, const SsResultRecord* record) {
    SsNetAnswer e;
    e.call = SsNetCall::Result;
    e.operation = operation;
    e.ss_code = ss_code;
    if (record) {
        e.has_record = true;
        std::memcpy(&e.result, record, sizeof e.result);
    }
    Add(std::move(e));
}

void Error(std::uint8_t error, const void* record) {
    SsNetAnswer e;
    e.call = SsNetCall::Error;
    e.operation = error;
    if (record) {
        e.has_record = true;
        const auto* bytes = static_cast<const std::uint8_t*>(record);
        e.extra.assign(bytes, bytes + sizeof(SsErrorRecord));
    }
    Add(std::move(e));
}

void Ussd(const UssdRecord* record) {
    SsNetAnswer e;
    e.call = SsNetCall::Ussd;
    if (record) {
        e.has_record = true;
        e.ussd = *record;
        // The log outlives the record, so the copy must not keep a pointer into phone memory; the
        // text itself goes into e.data.
        e.ussd.data = nullptr;
        if (record->data) e.data.assign(record->data, record->data + record->length);
    }
    Add(std::move(e));
}

void Info(const std::uint8_t* record) {
    SsNetAnswer e;
    e.call = SsNetCall::Info;
    if (record) {
        e.has_record = true;
        e.data.assign(record, record + SS_INFO_TEXT_SIZE);
    }
    Add(std::move(e));
}

void Notify(const SsNotifyRecord* record) {
    SsNetAnswer e;
    e.call = SsNetCall::Notify;
    if (record) {
        e.has_record = true;
        e.notify = *record;
    }
    Add(std::move(e));
}

const SsSimTap kTap = {Result, Error, Ussd, Info, Notify};

bool FreePost(std::uint16_t, void* record) {
    os_block_dealloc(record);
    return true;
}

// Stands below lock, entries and kTap because objects in one file are initialized in order of
// definition: a tap call after this point finds the log constructed.
const bool installed = [] {
    ss_sim_tap_set(&kTap);
    ss_net_post_set(FreePost);
    return true;
}();

}  // namespace

std::vector<SsNetAnswer> ss_sim_answers() {
    std::lock_guard<std::mutex> guard(lock);
    return entries;
}

void ss_sim_answers_clear() {
    std::lock_guard<std::mutex> guard(lock);
    entries.clear();
}

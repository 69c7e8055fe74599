#include "pmm_defrec.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "pmm.h"
#include "pmm_internal.h"

namespace {

std::atomic<pmm_defrec_change_hook> g_change_hook{nullptr};

const pmm_defrec_default* default_of(const pmm_defrec_set* set, std::uint16_t record) {
    if (!set->defaults || record >= set->record_count) return nullptr;
    const pmm_defrec_default* d = &set->defaults[record];
    return d->data ? d : nullptr;
}

void zero(void* buffer, std::int32_t length) {
    if (buffer && length > 0) std::memset(buffer, 0, static_cast<std::size_t>(length));
}

// The record as it reads now: stored, default, or none (status).
std::uint8_t current(const pmm_defrec_set* set, std::uint16_t record, std::vector<std::uint8_t>& bytes) {
    std::uint32_t size = 0;
    std::uint8_t st = pmm_record_size_get(set->group, record, &size);
    if (st == PMM_OK) {
        bytes.resize(size);
        return pmm_record_read(set->group, record, 0, static_cast<std::int32_t>(size), bytes.data());
    }
    if (st != PMM_MISSING) return st;
    const pmm_defrec_default* d = default_of(set, record);
    if (!d) return PMM_DEFREC_NO_DEFAULT;
    const auto* p = static_cast<const std::uint8_t*>(d->data);
    bytes.assign(p, p + d->size);
    return PMM_OK;
}

}  // namespace

std::uint8_t pmm_defrec_read(const pmm_defrec_set* set, std::uint32_t key, std::int32_t offset, std::int32_t length,
                             void* buffer) {
    const std::uint16_t record = static_cast<std::uint16_t>(key);
    if (!set || record >= set->record_count) {
        zero(buffer, length);
        return PMM_DEFREC_RANGE;
    }
    std::vector<std::uint8_t> bytes;
    const std::uint8_t st = current(set, record, bytes);
    if (st != PMM_OK) {
        zero(buffer, length);
        return st;
    }
    const std::uint32_t from = offset < 0 ? 0 : static_cast<std::uint32_t>(offset);
    if (from > bytes.size()) {
        zero(buffer, length);
        return PMM_RANGE;
    }
    const std::uint32_t rest = static_cast<std::uint32_t>(bytes.size()) - from;
    const std::uint32_t n = length < 0 ? rest : static_cast<std::uint32_t>(length);
    if (n > rest) {
        zero(buffer, length);
        return PMM_RANGE;
    }
    if (n > 0 && buffer) std::memcpy(buffer, bytes.data() + from, n);
    return PMM_OK;
}

std::uint8_t pmm_defrec_write(const pmm_defrec_set* set, std::uint32_t key, std::int32_t offset, std::int32_t length,
                              void* data, std::uint8_t* status_out, std::uint8_t notify) {
    const std::uint16_t record = static_cast<std::uint16_t>(key);
    std::uint8_t st = PMM_OK;
    std::vector<std::uint8_t> bytes;
    if (!set || record >= set->record_count || length < 0 || (length > 0 && !data)) {
        st = PMM_DEFREC_RANGE;
    } else if (offset < 0) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.assign(p, p + length);
    } else {
        st = current(set, record, bytes);
        if (st == PMM_DEFREC_NO_DEFAULT) {
            // Never written and no default: the record is as long as this
            // write reaches, 0xFF before it.
            bytes.assign(static_cast<std::size_t>(offset) + static_cast<std::size_t>(length), 0xFF);
            st = PMM_OK;
        }
        if (st == PMM_OK) {
            if (static_cast<std::size_t>(offset) + static_cast<std::size_t>(length) > bytes.size()) {
                st = PMM_DEFREC_RANGE;
            } else if (length > 0) {
                std::memcpy(bytes.data() + offset, data, static_cast<std::size_t>(length));
            }
        }
    }
    pmm_buffer_take(data);
    if (st == PMM_OK)
        st = pmm_record_write(set->group, record, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    if (st == PMM_OK && notify) {
        if (pmm_defrec_change_hook hook = g_change_hook.load()) hook(set->group, key);
    }
    if (status_out) *status_out = st;
    return st;
}

std::uint8_t pmm_defrec_reset(const pmm_defrec_set* set) {
    if (!set) return PMM_DEFREC_RANGE;
    std::uint8_t st = pmm_group_clear(set->group);
    if (st != PMM_OK) return st;
    if (set->marker_record != PMM_DEFREC_NO_MARKER) {
        if (const pmm_defrec_default* d = default_of(set, set->marker_record)) {
            std::vector<std::uint8_t> bytes(static_cast<const std::uint8_t*>(d->data),
                                            static_cast<const std::uint8_t*>(d->data) + d->size);
            st = pmm_record_write(set->group, set->marker_record, bytes.data(), static_cast<std::int32_t>(bytes.size()));
        }
    }
    return st;
}

std::uint8_t pmm_defrec_delete(const pmm_defrec_set* set, std::uint32_t key) {
    if (!set || static_cast<std::uint16_t>(key) >= set->record_count) return PMM_DEFREC_RANGE;
    return pmm_record_delete(set->group, static_cast<std::uint16_t>(key));
}

void pmm_defrec_change_hook_set(pmm_defrec_change_hook hook) { g_change_hook.store(hook); }

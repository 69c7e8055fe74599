// Stand-in for the monitor's field-test data library (a later step of the
// core device servers builds it): the data and periodic data requests of a
// server's own field-test items.
#pragma once

#include <cstdint>

// An item: id, type (0 byte, 1 16-bit, 2 32-bit, 3 text), 1, the refresh
// value and its reader. A reader returns the value's size; with a buffer it
// writes the value (big-endian), a text reader also its size into the byte
// before the buffer.
struct MonFtdItem {
    std::uint16_t id;
    std::uint8_t type;
    std::uint8_t one;
    std::uint16_t refresh;
    std::uint8_t (*reader)(std::uint8_t* buffer);
};
struct MonFtdContext {
    const MonFtdItem* items;
    std::uint16_t count;
    void* object;
    std::uint32_t timer;  // the refresh timer (a framework timer of the caller's task)
    std::uint16_t reports;
};
// Resets the context and creates its refresh timer; the caller then sets the
// table and the count.
void mon_ftd_init(MonFtdContext* context, void* object);
// Common services 4 (data) and 8 (data with periodic reports). The request
// {transaction, 0xF0, service, count, 16-bit item ids...}; the response
// payload {transaction, 0xF0, service + 1, count, then per item {16-bit id,
// type, size, value}} (a framework message the caller sends), or null when
// the request is short. An unknown id answers type 0xFF, size 0.
std::uint8_t* mon_ftd_data_req(MonFtdContext* context, const std::uint8_t* request, std::uint32_t length);
std::uint8_t* mon_ftd_data_ind_req(MonFtdContext* context, const std::uint8_t* request, std::uint32_t length);
// The refresh timer expired: counts the report (the periodic report of
// changed items comes with the monitor server).
void mon_ftd_timer_expired(MonFtdContext* context, std::uint32_t handle);
// Stops and frees the refresh timer.
void mon_ftd_delete(MonFtdContext* context);


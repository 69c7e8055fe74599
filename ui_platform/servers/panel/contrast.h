// The display contrast object of the panel server: it restores the stored
// contrast adjustment (non-volatile item 218) at start-up, applies it to the
// display driver, and serves the contrast requests that applications send
// to the panel server (message 0x0E05).
#pragma once

#include <cstdint>

#include "ooc.h"

constexpr unsigned CONTRAST_SLOTS = 10;
constexpr std::uint8_t CONTRAST_STARTUP_TID = 11;
constexpr std::uint8_t CONTRAST_BASE = 45;
// Item 218 of the non-volatile data server: group 0xDA, record 0.
constexpr std::uint32_t CONTRAST_NVD_KEY = 0x00DA0000;

struct CONTRAST_SLOT {
    void* requester;      // a duplicated reference to the requester's proxy; null: free
    std::uint8_t tid;
    std::uint8_t operation;
};

struct Contrast {
    const OocClass* cls;
    CONTRAST_SLOT slots[CONTRAST_SLOTS];
    std::uint8_t base;    // 45 once the stored setting has been read
    std::uint8_t level;
    std::int16_t offset;  // the adjustment applied to the driver
    std::uint8_t start;   // the driver's contrast before any adjustment
    void* sender;         // the panel server, in whose name the requests go
};

// Created with new (a2: the panel server); messages reach it through its
// message-in event (0xC009: sender, payload, key): 0x0E05 client requests,
// 0x4306 and 0x4308 the non-volatile data server's answers.
extern const OocClass Contrast_Class;

// Operations of the client requests.
constexpr std::uint8_t CONTRAST_OP_READ = 3;
constexpr std::uint8_t CONTRAST_OP_SET_LEVEL = 4;
constexpr std::uint8_t CONTRAST_OP_READ_LEVEL = 5;
constexpr std::uint8_t CONTRAST_OP_STEP = 6;

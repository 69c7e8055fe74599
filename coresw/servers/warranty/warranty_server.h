// The warranty server WARRANTY_C (object 0x27 of CORE_LO_TASK, resource
// 0x42): keeps the phone's 78-byte warranty record in permanent memory and
// lets a tester or service tool read and write it item by item. Nothing is
// kept in memory between messages.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint16_t WARRANTY_SERVER_OBJECT = 0x27;
constexpr std::uint8_t WARRANTY_SERVER_RESOURCE = 0x42;
constexpr std::uint8_t WARRANTY_GROUP = 5;
constexpr std::uint16_t WARRANTY_RECORD = 0;
constexpr std::uint32_t WARRANTY_RECORD_SIZE = 78;

constexpr std::uint8_t WARRANTY_READ_REQ = 0x01;
constexpr std::uint8_t WARRANTY_WRITE_REQ = 0x03;

// Record offsets.
constexpr unsigned WARRANTY_TEXT1 = 0, WARRANTY_TEXT_SIZE = 20;
constexpr unsigned WARRANTY_DATE1 = 60, WARRANTY_DATE2 = 64, WARRANTY_DATE3 = 68, WARRANTY_DATE4 = 72;
constexpr unsigned WARRANTY_TYPE = 76;

// The start-table entry of CORE_LO_TASK (also what a test task calls).
void war_create(std::uint16_t object);
void war_delete();

// The record's storage: permanent memory unless a test plugs its own.
// read answers 0, 17 (no record) or another failure; write takes the bytes
// and answers 0 when written.
struct WarrantyPorts {
    std::uint8_t (*read)(std::uint8_t* record);
    std::uint8_t (*write)(const std::uint8_t* record);
};
void war_ports_set(const WarrantyPorts* ports);  // null: permanent memory

// One message (key = resource << 8 | id); the reply, empty for none.
std::vector<std::uint8_t> war_message(std::uint16_t key, const std::uint8_t* payload, std::uint32_t length);

// One input for a class-layer application's readers of the messages that
// reach it: a sequence of messages, each {selector, length, payload}. The
// selector's bits 0 to 2 choose the key (panel opened, notification,
// closed, a delegated call or reply, a menu message, another message whose
// transaction may name a panel), bit 3 whether the message comes over a
// link medium. Delegated calls and replies always come over the medium:
// from this device's tasks they name objects to call, which no outside
// input may. The application has three panels on its stack.
#pragma once

#include <cstddef>
#include <cstdint>

// Answers how many notifications and replies reached the application.
unsigned class_layer_fuzz_one(const std::uint8_t* data, std::size_t size);

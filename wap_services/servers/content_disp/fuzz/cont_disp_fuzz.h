// One input of the dispatcher's message-in fuzz target: a run of records
// {flags, length n, n payload bytes} (a last record cut short takes what is
// left). Each payload is a message of resource 0x49 delivered to the server
// outside a task. Flags: bit 0 from another device, bit 1 from the second
// client object (else the first), bit 2 the external dispatch's timer
// expires after the message, bit 3 an offer that reaches a subscriber is
// refused (else taken). The server's own dispatch requests and its verdicts
// to itself are delivered after the message, as the task's queue would.
// Every message the server sends is checked against the message rules; an
// offer's content source is taken back and its verdict sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The phone memory, once per process.
void cont_disp_fuzz_start();
// A fresh server for the input, the input, the server destroyed; the
// messages it sent (each as bytes) in order. Aborts when one breaks a rule.
std::vector<std::vector<std::uint8_t>> cont_disp_fuzz_one(const std::uint8_t* data, std::size_t size);

// The simulated infrared line outside the ASIC's infrared UART: what the
// UART sends goes to the line, and what a tap puts on the line reaches the
// UART's receive DMA. Bytes are carried only while the transceiver's
// shutdown pin (general I/O pin 10) is at level 0.
#pragma once

#include <cstddef>
#include <cstdint>

// Called for every byte the phone sends, in order, in the context that
// moves it (a DMA transfer or a write of the transmit data register).
using kavo_irda_line_tap = void (*)(std::uint8_t byte, void* user);

// One tap at a time; attaching replaces the previous one.
void kavo_irda_line_attach(kavo_irda_line_tap tap, void* user);
void kavo_irda_line_detach();

// Puts bytes on the line towards the phone: they fill the running receive
// DMA, which completes as the controller does (at the frame-end character or
// when full). Returns the number of bytes carried: 0 while the transceiver
// is off or no receive transfer runs.
std::size_t kavo_irda_line_put(const std::uint8_t* bytes, std::size_t n);

// 1 while the transceiver carries bytes (pin 10 at level 0).
std::uint8_t kavo_irda_line_carrying();

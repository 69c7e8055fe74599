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

// ---- The simulated controller's side of the line ----

// The phone's 32-bit DMA address registers cannot hold a host address, so
// the infrared drivers hand the memory side of each DMA channel 1 transfer
// to the line when they program it.
// A transfer from memory to the UART: carried out, byte after byte, when
// the driver's write of the transmit data register sets it going; then DMA
// channel 1 completes (count register, FIQ source 0).
void kavo_irda_line_dma_out(const std::uint8_t* bytes, std::size_t n);
// A receive transfer into `buffer` of `capacity` bytes in units of `unit`
// bytes; null stops it. Bytes waiting on the line go in at once.
void kavo_irda_line_dma_in(std::uint8_t* buffer, std::size_t capacity, std::uint8_t unit);
// Any DMA channel 1 transfer stopped (hw_dma_stop of channel 1).
void kavo_irda_line_dma_stop();
// The ACCIF block's write of the transmit data register (byte in bits 8 to
// 15).
void kavo_irda_line_tx_register(std::uint16_t value);
// Forgets the armed transfers and the bytes waiting (tests).
void kavo_irda_line_reset();
// Bytes put on the line and not yet taken by a receive transfer.
std::size_t kavo_irda_line_waiting();

// The register roles of the infrared UART and the MIR block on the ACCIF
// block, shared by the drivers and the simulation.
#include "accif.h"

namespace kavo_irda_uart {
inline AsicCell* const kControlSet = accif::ACCIFIRCSR;
inline AsicCell* const kControlClear = accif::ACCIFIRCCR;
constexpr std::uint16_t kRxOn = 0x0001;
constexpr std::uint16_t kTxOn = 0x0002;
constexpr std::uint16_t kSirMode = 0x0010;
constexpr std::uint16_t kRxInterrupt = 0x0020;
constexpr std::uint16_t kBlockOn = 0x0040;
inline AsicCell* const kStatus = accif::ACCIFIRUSR;
constexpr std::uint16_t kStatusReady = 0x0040;
inline AsicCell* const kDivisor = accif::ACCIFIRBRSR;
inline AsicCell* const kRegisterA = accif::ACCIFIRTXPR;
inline AsicCell* const kRegisterB = accif::ACCIFIRMTXWR;
inline AsicCell* const kFrameEnd = accif::ACCIFIRFER;
inline AsicCell* const kTxData = accif::ACCIFIRHSR;
inline AsicCell* const kFrameStatus = accif::ACCIFIRSR;  // bit 0: frame end seen
constexpr std::uint16_t kFrameEndSeen = 0x0001;
inline AsicCell* const kAcknowledge = accif::ACCIFIRHAACR;  // write 1: clears the frame status
inline AsicCell* const kControl2 = accif::ACCIFIRHMRR;
// The UART's end-of-frame interrupt and the loop-back counting source.
constexpr int kRxSource = 15;
constexpr int kRxSlot = 15;
constexpr int kLoopSource = 20;
constexpr int kLoopSlot = 12;
// The DMA device row of the infrared UART.
constexpr std::uint8_t kDmaDevice = 3;

// MIR block.
inline AsicCell* const kMirControlSet = accif::ACCIFFIRSSR;
inline AsicCell* const kMirControlClear = accif::ACCIFFIRSCR;
constexpr std::uint16_t kMirOn = 0x0001;
constexpr std::uint16_t kMirTransmit = 0x0002;
constexpr std::uint16_t kMirRxInterrupt = 0x0004;
inline AsicCell* const kMirStatus = accif::ACCIFFIRSR;
constexpr std::uint16_t kMirNeedsReset = 0x0010;
constexpr std::uint16_t kMirResetDone = 0x0080;
constexpr std::uint16_t kMirOdd = 0x0200;
inline AsicCell* const kMirReset = accif::ACCIFFIRSVR;  // write 1
inline AsicCell* const kMirData = accif::ACCIFFIRTXWR;
inline AsicCell* const kMirAcknowledge = accif::ACCIFFIRTXFR;
inline AsicCell* const kMirClock[5] = {accif::ACCIFFIRCWR, accif::ACCIFFIRTXMCR, accif::ACCIFFIRTXPR,
                                       accif::ACCIFFIRRCCR, accif::ACCIFFIRDR};
}  // namespace kavo_irda_uart

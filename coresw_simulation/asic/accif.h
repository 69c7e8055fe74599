// The ACCIF block: the accessory interface's serial ports (YBUS, IrDA and
// fast IrDA, further transmit and receive channels). No data moves through
// it but the YBUS frames that the frame injection puts into ACCIFFRXR; every
// write to the YBUS transmit register ACCIFFTXR marks the transmit buffer
// empty again and sets the YBUS transmit status bit in CTSIIIDR2, without
// raising an interrupt. The transmitted value goes nowhere.
//
// The YBUS receiver has a line queue: the frame injection queues a frame's
// bytes, and the receiver presents them in ACCIFFRXR one value at a time
// (one byte or two, as ACCIFFSSR says when the value is formed). When the
// phone acknowledges a value (writes the receive bit of CTSIIIDR2) the next
// one is presented at once and the bit set again, as a receiver with a FIFO
// keeps its interrupt asserted while bytes remain; the phone's fast-interrupt
// dispatch, which scans again after every handler, so takes a whole frame
// without waiting for the injecting thread. The queue, ACCIFFRXR and the
// receive bit change under one lock, from the injecting thread and from the
// phone's acknowledgement.
#pragma once

#include "asic.h"

namespace accif {

using enum AsicBehaviour;

struct Block {
    static constexpr const char* kName = "ACCIF";
    static constexpr std::size_t kFirstCell = ACCIF_FIRST_CELL;
    static constexpr std::size_t kSlots = ACCIF_SLOTS;
    // Of the seven set/clear pairs, ACCIFRBCSR/CCR, ACCIFLSSR/SCR and
    // ACCIFLRBCSR/CCR do not start as complements.
    static constexpr AsicRegisterInfo kRegisters[] = {
        {0x00, "ACCIFFTXR", 0x0000, kStored},  // the trace entry adds the transmit effect
        {0x02, "ACCIFFRXR", 0x0000, kReadOnly},
        {0x04, "ACCIFFSSR", 0x01C0, kPairSet},
        {0x06, "ACCIFFSCR", 0xFE3F, kPairClear},
        {0x08, "ACCIFFBRSR", 0x200E, kStored},
        {0x0A, "ACCIFPECR", 0x000D, kStored},
        {0x0C, "ACCIFFSR", 0x0000, kReadOnly},
        {0x0E, "ACCIFIRRXR", 0x0000, kReadOnly},
        {0x10, "ACCIFIRCSR", 0x0008, kPairSet},
        {0x12, "ACCIFIRCCR", 0xFFF7, kPairClear},
        {0x14, "ACCIFIRUSR", 0x0006, kReadOnly},
        {0x16, "ACCIFIRSVR", 0x00FF, kStored},
        {0x18, "ACCIFIRBRSR", 0x40A9, kStored},
        {0x1A, "ACCIFIRDTXWR", 0x0030, kStored},
        {0x1C, "ACCIFIRDRXWR", 0x0030, kStored},
        {0x1E, "ACCIFIRMTXWR", 0x0002, kStored},
        {0x20, "ACCIFIRMRXWR", 0x0002, kStored},
        {0x22, "ACCIFMTX1R", 0x0000, kStored},
        {0x24, "ACCIFMTX2R", 0x0000, kStored},
        {0x26, "ACCIFIRHMRR", 0x0000, kStored},
        {0x28, "ACCIFIRHSR", 0x0000, kStored},
        {0x2A, "ACCIFIRHAACR", 0x0000, kStored},
        {0x2C, "ACCIFIRTXPR", 0x0005, kStored},
        {0x2E, "ACCIFFIRRXR", 0x0000, kReadOnly},
        {0x30, "ACCIFFIRSVR", 0x00FF, kStored},
        {0x32, "ACCIFFIRTXWR", 0x0402, kStored},
        {0x34, "ACCIFFIRTXFR", 0x0007, kStored},
        {0x36, "ACCIFFIRSSR", 0x0000, kPairSet},
        {0x38, "ACCIFFIRSCR", 0xFFFF, kPairClear},
        {0x3A, "ACCIFCSR", 0x004C, kPairSet},
        {0x3C, "ACCIFCCR", 0xFFB3, kPairClear},
        {0x3E, "ACCIFFCR", 0x0000, kStored},
        {0x40, "ACCIFNTITXR", 0x0000, kStored},
        {0x42, "ACCIFNTIRXR", 0x0000, kReadOnly},
        {0x44, "ACCIFNTIMSR", 0x0000, kStored},
        {0x46, "ACCIFMRX1R", 0x0000, kReadOnly},
        {0x48, "ACCIFMRX2R", 0x0000, kReadOnly},
        {0x4A, "ACCIFIRFER", 0x00C1, kStored},
        {0x4C, "ACCIFFIRTXMCR", 0x0C54, kStored},
        {0x4E, "ACCIFFIRTXPR", 0x0087, kStored},
        {0x50, "ACCIFFIRSR", 0x0000, kReadOnly},
        {0x52, "ACCIFFIRRCCR", 0x022C, kStored},
        {0x54, "ACCIFRBTXR", 0x0000, kStored},
        {0x56, "ACCIFRBRXR", 0x0000, kReadOnly},
        {0x58, "ACCIFRBTXDCWR", 0x0007, kStored},
        {0x5A, "ACCIFRBTXICWR", 0x0007, kStored},
        {0x5C, "ACCIFRBTXCR", 0x0000, kReadOnly},
        {0x5E, "ACCIFRBRXDCWR", 0x0007, kStored},
        {0x60, "ACCIFRBRXICWR", 0x0007, kStored},
        {0x62, "ACCIFRBRXCR", 0x0000, kReadOnly},
        {0x64, "ACCIFIRSR", 0x0000, kReadOnly},
        {0x66, "ACCIFFIRCWR", 0x00A6, kStored},
        {0x68, "ACCIFFIRDR", 0x0003, kStored},
        {0x6A, "ACCIFRBCSR", 0x0000, kPairSet},
        {0x6C, "ACCIFRBCCR", 0x0000, kPairClear},
        {0x6E, "ACCIFLTXR", 0x0000, kStored},
        {0x70, "ACCIFLRXR", 0x0000, kReadOnly},
        {0x72, "ACCIFLSSR", 0x01C0, kPairSet},
        {0x74, "ACCIFLSCR", 0x01C0, kPairClear},
        {0x76, "ACCIFLBRSR", 0x2000, kStored},
        {0x78, "ACCIFLSR", 0x0000, kReadOnly},
        {0x7A, "ACCIFLRBTXR", 0x0000, kStored},
        {0x7C, "ACCIFLRBRXR", 0x0000, kReadOnly},
        {0x7E, "ACCIFLRBTXDCWR", 0x0007, kStored},
        {0x80, "ACCIFLRBTXICWR", 0x0007, kStored},
        {0x82, "ACCIFLRBTXCR", 0x0000, kReadOnly},
        {0x84, "ACCIFLRBRXDCWR", 0x0007, kStored},
        {0x86, "ACCIFLRBRXICWR", 0x0007, kStored},
        {0x88, "ACCIFLRBRXCR", 0x0000, kReadOnly},
        {0x8A, "ACCIFLRBCSR", 0x0000, kPairSet},
        {0x8C, "ACCIFLRBCCR", 0x0000, kPairClear},
    };
};

constexpr AsicCell* reg(std::uint16_t offset) { return asic_block_cell<Block>(offset); }

inline constexpr AsicCell* ACCIFFTXR = reg(0x00);
inline constexpr AsicCell* ACCIFFRXR = reg(0x02);
inline constexpr AsicCell* ACCIFFSSR = reg(0x04);
inline constexpr AsicCell* ACCIFFSCR = reg(0x06);
inline constexpr AsicCell* ACCIFFBRSR = reg(0x08);
inline constexpr AsicCell* ACCIFPECR = reg(0x0A);
inline constexpr AsicCell* ACCIFFSR = reg(0x0C);
inline constexpr AsicCell* ACCIFIRRXR = reg(0x0E);
inline constexpr AsicCell* ACCIFIRCSR = reg(0x10);
inline constexpr AsicCell* ACCIFIRCCR = reg(0x12);
inline constexpr AsicCell* ACCIFIRUSR = reg(0x14);
inline constexpr AsicCell* ACCIFIRSVR = reg(0x16);
inline constexpr AsicCell* ACCIFIRBRSR = reg(0x18);
inline constexpr AsicCell* ACCIFIRDTXWR = reg(0x1A);
inline constexpr AsicCell* ACCIFIRDRXWR = reg(0x1C);
inline constexpr AsicCell* ACCIFIRMTXWR = reg(0x1E);
inline constexpr AsicCell* ACCIFIRMRXWR = reg(0x20);
inline constexpr AsicCell* ACCIFMTX1R = reg(0x22);
inline constexpr AsicCell* ACCIFMTX2R = reg(0x24);
inline constexpr AsicCell* ACCIFIRHMRR = reg(0x26);
inline constexpr AsicCell* ACCIFIRHSR = reg(0x28);
inline constexpr AsicCell* ACCIFIRHAACR = reg(0x2A);
inline constexpr AsicCell* ACCIFIRTXPR = reg(0x2C);
inline constexpr AsicCell* ACCIFFIRRXR = reg(0x2E);
inline constexpr AsicCell* ACCIFFIRSVR = reg(0x30);
inline constexpr AsicCell* ACCIFFIRTXWR = reg(0x32);
inline constexpr AsicCell* ACCIFFIRTXFR = reg(0x34);
inline constexpr AsicCell* ACCIFFIRSSR = reg(0x36);
inline constexpr AsicCell* ACCIFFIRSCR = reg(0x38);
inline constexpr AsicCell* ACCIFCSR = reg(0x3A);
inline constexpr AsicCell* ACCIFCCR = reg(0x3C);
inline constexpr AsicCell* ACCIFFCR = reg(0x3E);
inline constexpr AsicCell* ACCIFNTITXR = reg(0x40);
inline constexpr AsicCell* ACCIFNTIRXR = reg(0x42);
inline constexpr AsicCell* ACCIFNTIMSR = reg(0x44);
inline constexpr AsicCell* ACCIFMRX1R = reg(0x46);
inline constexpr AsicCell* ACCIFMRX2R = reg(0x48);
inline constexpr AsicCell* ACCIFIRFER = reg(0x4A);
inline constexpr AsicCell* ACCIFFIRTXMCR = reg(0x4C);
inline constexpr AsicCell* ACCIFFIRTXPR = reg(0x4E);
inline constexpr AsicCell* ACCIFFIRSR = reg(0x50);
inline constexpr AsicCell* ACCIFFIRRCCR = reg(0x52);
inline constexpr AsicCell* ACCIFRBTXR = reg(0x54);
inline constexpr AsicCell* ACCIFRBRXR = reg(0x56);
inline constexpr AsicCell* ACCIFRBTXDCWR = reg(0x58);
inline constexpr AsicCell* ACCIFRBTXICWR = reg(0x5A);
inline constexpr AsicCell* ACCIFRBTXCR = reg(0x5C);
inline constexpr AsicCell* ACCIFRBRXDCWR = reg(0x5E);
inline constexpr AsicCell* ACCIFRBRXICWR = reg(0x60);
inline constexpr AsicCell* ACCIFRBRXCR = reg(0x62);
inline constexpr AsicCell* ACCIFIRSR = reg(0x64);
inline constexpr AsicCell* ACCIFFIRCWR = reg(0x66);
inline constexpr AsicCell* ACCIFFIRDR = reg(0x68);
inline constexpr AsicCell* ACCIFRBCSR = reg(0x6A);
inline constexpr AsicCell* ACCIFRBCCR = reg(0x6C);
inline constexpr AsicCell* ACCIFLTXR = reg(0x6E);
inline constexpr AsicCell* ACCIFLRXR = reg(0x70);
inline constexpr AsicCell* ACCIFLSSR = reg(0x72);
inline constexpr AsicCell* ACCIFLSCR = reg(0x74);
inline constexpr AsicCell* ACCIFLBRSR = reg(0x76);
inline constexpr AsicCell* ACCIFLSR = reg(0x78);
inline constexpr AsicCell* ACCIFLRBTXR = reg(0x7A);
inline constexpr AsicCell* ACCIFLRBRXR = reg(0x7C);
inline constexpr AsicCell* ACCIFLRBTXDCWR = reg(0x7E);
inline constexpr AsicCell* ACCIFLRBTXICWR = reg(0x80);
inline constexpr AsicCell* ACCIFLRBTXCR = reg(0x82);
inline constexpr AsicCell* ACCIFLRBRXDCWR = reg(0x84);
inline constexpr AsicCell* ACCIFLRBRXICWR = reg(0x86);
inline constexpr AsicCell* ACCIFLRBRXCR = reg(0x88);
inline constexpr AsicCell* ACCIFLRBCSR = reg(0x8A);
inline constexpr AsicCell* ACCIFLRBCCR = reg(0x8C);

// ACCIFFSSR bits: transmit buffer empty; one received byte per value of
// ACCIFFRXR (in bits 15 to 8) rather than two.
constexpr std::uint16_t ACCIF_FSSR_TX_EMPTY = 0x0100;
constexpr std::uint16_t ACCIF_FSSR_RX_ONE_BYTE = 0x0001;

}  // namespace accif

// Queues n line bytes for the YBUS receiver (false, nothing queued, when they
// do not fit). True when the first value was presented now, the receiver
// having been free: the caller raises the fast interrupt for it.
inline constexpr unsigned ACCIF_YBUS_RX_QUEUE_SIZE = 512;
bool accif_ybus_rx_queue(const std::uint8_t* bytes, unsigned n, bool* presented);
// Bytes queued and not yet presented.
unsigned accif_ybus_rx_waiting();
// Presents the next value if the receive bit is clear and bytes wait.
void accif_ybus_rx_present_next();
// Drops the queued bytes (an injection given up).
void accif_ybus_rx_drop();

extern const AsicHandlerTable<ACCIF_SLOTS> simulation_accif_table;
extern const AsicHandlerTable<ACCIF_SLOTS> kavo_accif_table;

// The infrared line outside the infrared UART: receives every value written
// to the UART's transmit data register ACCIFIRHSR (null: none).
void accif_irda_tx_hook_set(void (*hook)(std::uint16_t value));

// The twenty register blocks beyond CTSI and UIF, through the register
// access as the drivers reach them: the behaviour of their registers from
// one table of cases, a sweep over every slot driven by the maps, the
// figures each block is known by, the block table, what a refused access
// reports, and the cells that other threads share.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "accif.h"
#include "ctsi.h"
#include "host/fatal.h"
#include "kavo_interrupt.h"
#include "kavo_ports.h"
#include "kestle.h"
#include "pup.h"
#include "simulation.h"
#include "trace_capture.h"

namespace {

// Drives the register blocks through the same access functions that drivers use and compares what
// can be seen from outside: cell values, failed assertions, raised interrupts and trace lines. The
// Blocks fixture supplies a reset register file and a running trace capture, and find_block and
// cell_of turn names into cells. BlockCases plays scripted steps, while Sweep takes its
// expectations from the maps, so a new register is swept without a new case. The last tests run
// the YBUS receiver, one of them against a second thread. Counters run on for the whole process,
// so tests compare differences.
const AsicBlockInfo* find_block(std::string_view name) {
    for (const AsicBlockInfo& b : asic_blocks) {
        if (name == b.name) return &b;
    }
    return nullptr;
}

// A register's cell, named as "NAME" (a register of `block`), "0x1A2" (an
// offset of `block`, which may be a slot without a register) or "BLOCK:NAME"
// / "BLOCK:0x1A2" (another block). An array or a 32-bit register by its name
// is its first slot.
AsicCell* cell_of(std::string_view block, std::string_view reg) {
    // A prefix replaces the block passed in, so callers whose names all carry one, such as
    // "MFI:MFICSR", may pass an empty block.
    if (const std::size_t colon = reg.find(':'); colon != std::string_view::npos) {
        block = reg.substr(0, colon);
        reg = reg.substr(colon + 1);
    }
    const AsicBlockInfo* b = find_block(block);
    if (!b) {
        // ADD_FAILURE records the failure but does not leave the test, so the null that follows
        // has to be checked before the cell is used.
        ADD_FAILURE() << "no block " << block;
        return nullptr;
    }
    if (reg.starts_with("0x")) {
        // from_chars does not accept a "0x" prefix in base 16, hence the start two characters in.
        // The offset is not checked against the block's size, and tests use that: PUP has 26
        // slots, so "PUP:0x34" is slot 26, the first cell after the block.
        unsigned offset = 0;
        std::from_chars(reg.data() + 2, reg.data() + reg.size(), offset, 16);
        return b->first + offset / 2;
    }
    for (const AsicRegisterInfo& row : b->registers) {
        if (reg == row.name) return b->first + row.offset / 2;
    }
    ADD_FAILURE() << "no register " << reg << " in " << block;
    return nullptr;
}

// A refused access shows up as a failed assertion. It counts one when only the behaviour table
// refuses, as for a write to a read-only register, and two when the trace table refuses as well,
// as for a slot without a register.
unsigned long asserts_now() { return host::assert_report_count(); }

// The clear has to come first. The reset broadcast leaves some cells as they are, such as the PLL
// dividers, the CDMA arrays and the LEAD3 dummy, so without the clear they would carry values from
// one test to the next. In the other order the clear would wipe the reset values.
void fresh_register_file() {
    asic_register_file_clear();
    simulation_access(ASIC_RESET, nullptr, 0);
}

// Every test starts as a fresh process after the reset broadcast would:
// a zeroed register file, the reset, both trace switches off.
class Blocks : public ::testing::Test {
protected:
    // googletest runs this once for each suite, and the suites derived from this fixture run it
    // again, so both calls have to bear repetition within one process.
    static void SetUpTestSuite() {
        kavo_simulation_ports_init();
        simulation_block_table_sort();
    }
    void SetUp() override {
        trace_buttons_release();
        fresh_register_file();
        // The capture starts after the reset, so nothing the setup does can appear in lines.
        trace_capture_start(&lines);
    }
    void TearDown() override {
        // The capture holds the address of lines, a member of this object, so it has to stop
        // before the object is destroyed.
        trace_capture_stop();
        trace_buttons_release();
    }
    std::vector<std::string> trace() const {
        std::vector<std::string> out;
        for (const TraceLine& line : lines) out.push_back(line.brief());
        return out;
    }
    std::vector<TraceLine> lines;
};

// ---- The behaviour of the registers: one table ----

enum class Op {
    kWrite,    // 16-bit write of the value
    kRead,     // 16-bit read; the value is the one expected
    kWrite32,  // 32-bit write (low half at the register, high half at the next)
    kRead32,   // 32-bit read; the value is the one expected
    kOr,       // read, then write of the value read OR the operand
    kAnd,      // read, then write of the value read AND the operand
    kReset,    // the reset broadcast
    kPoke,     // the cell set directly, as a device simulation does
};
// The reset step is the one without a register name, and the runner takes the null as the sign to
// look up no cell.
struct Step {
    Op op;
    const char* reg;
    std::uint32_t value;
};
// These shorthands let a case read as a script. Steps run from left to right, so a read between
// two writes checks the state at that moment and not the final one.
Step W(const char* reg, std::uint32_t v) { return {Op::kWrite, reg, v}; }
Step R(const char* reg, std::uint32_t v) { return {Op::kRead, reg, v}; }
Step W32(const char* reg, std::uint32_t v) { return {Op::kWrite32, reg, v}; }
Step R32(const char* reg, std::uint32_t v) { return {Op::kRead32, reg, v}; }
Step Or(const char* reg, std::uint32_t v) { return {Op::kOr, reg, v}; }
Step And(const char* reg, std::uint32_t v) { return {Op::kAnd, reg, v}; }
Step Poke(const char* reg, std::uint32_t v) { return {Op::kPoke, reg, v}; }
const Step Reset{Op::kReset, nullptr, 0};

// Needed where a read does not return the cell: after the reset PLLCR of MCUPLL reads 0x0001 while
// its cell holds 0x2000.
struct Cell {
    const char* reg;
    std::uint16_t value;
};
// One scripted run on a freshly reset register file. Plain names in steps and cells belong to
// block, and a name with a prefix reaches another one, as in "CTSI:CTSIIIDR2".
struct Case {
    const char* name;
    const char* block;
    std::vector<Step> steps;
    std::vector<Cell> cells;  // afterwards, read straight from the cells
    // The exact number of failed assertions over all steps, so both a missing refusal and an
    // additional one fail the case.
    unsigned long asserts;
    bool trace_writes = false;
    bool trace_reads = false;
    // The length includes the terminating zero: "PLLCR (=0x1)" has 12 characters, so the line is
    // "R:PLLCR (=0x1):13".
    std::vector<std::string> trace = {};  // "W:" or "R:", the text, ":" and the length sent
};
// googletest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would show the raw bytes of the structure.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Many registers pair a bit with the one eight places higher, and setting one clears the other.
// CDMAMASKR starts at 0x003F; writing 0x0C00 sets bits 10 and 11 and clears bits 2 and 3, which
// leaves 0x0C33. Where both bits of a pair are written, several registers end with both clear, as
// EBCPSR does after 0x0101.
std::vector<Case> cases() {
    // The Kestle cases fix an unusual store: a 16-bit write to the high half of a 32-bit register
    // lands in the low cell. Writing 0x89AB7654 to MIfStartR first puts 0x7654 into the cell at
    // 0x030, then 0x89AB over it, and the cell at 0x032 stays 0. Both halves then read 0x89AB,
    // which gives 0x89AB89AB.
    return {
        // PUP
        {"PupClearOfPort1", "PUP",
         {W("PUPGENIOPCR1", 0x0001), R("PUPGENIOPCR1", 0x17F9), R("PUPGENIOPSR1", 0xE806),
          R("PUPGENIOPSTR1", 0xE807)},
         {}, 0},
        {"PupUsartControlPairs", "PUP",
         {W("PUPJBUSUSARTCR2", 0x0101), R("PUPJBUSUSARTCR2", 0x001E), W("PUPJBUSUSARTCR2", 0x0001),
          R("PUPJBUSUSARTCR2", 0x001F), W("PUPJBUSUSARTCR2", 0x0100), R("PUPJBUSUSARTCR2", 0x011E)},
         {}, 0},
        {"PupUsartControlBitsOutsideThePairsStay", "PUP",
         {W("PUPGENIOUSARTCR2", 0xE0E0), R("PUPGENIOUSARTCR2", 0x001F)}, {}, 0},
        {"PupStatusOfPort3RefusesAWrite", "PUP", {W("PUPGENIOPSTR3", 0x1234), R("PUPGENIOPSTR3", 0x0000)}, {}, 1},
        {"PupDirectionOfPort3AfterReset", "PUP", {R("PUPGENIODCR3", 0x0003)}, {}, 0},
        // SIMIF and CODER
        {"SimifCoderResetValues", "SIMIF", {R("SIMIFCOSR", 0xF9E8), R("CODER:CODERECR", 0x0072)}, {}, 0},
        {"CoderReadOnlyRefuseWrites", "CODER",
         {W("CODERBEPR", 0x0005), W("CODERBMR", 0x0005), R("CODERBEPR", 0), R("CODERBMR", 0)}, {}, 2},
        {"SimifStores", "SIMIF", {W("SIMIFRAMPAR", 0xBEEF), R("SIMIFRAMPAR", 0xBEEF)}, {}, 0},
        // MCUPLL
        {"McupllReadsLockedAfterReset", "MCUPLL", {R("PLLCR", 0x0001)}, {{"PLLCR", 0x2000}}, 0, false, true,
         {"R:PLLCR (=0x1):13"}},
        {"McupllWriteStoresReadStillLocked", "MCUPLL", {W("PLLCR", 0x1234), R("PLLCR", 0x0001)},
         {{"PLLCR", 0x1234}}, 0},
        {"McupllDivider", "MCUPLL", {W("PLLFDIVR", 0x0005), R("PLLFDIVR", 0x0005), R("PLLFDIVENR", 0)}, {}, 0},
        {"McupllSlotWithoutRegister", "MCUPLL", {R("0x14", 0)}, {}, 2},
        // CDMA
        {"CdmaResetValues", "CDMA",
         {R("CDMAMASKR", 0x003F), R("CDMASRMASKR", 0x0007), R("CDMASCCLOTCR", 0xFFFF), R("CDMATXFIRDELAYR", 0x001B),
          R("CDMASOFTRAM", 0), R("0x56E", 0)},
         {}, 0},
        {"CdmaOneBitPairedMask", "CDMA",
         {W("CDMASYMBOLMASKR", 0x0100), R("CDMASYMBOLMASKR", 0x0100), W("CDMASYMBOLMASKR", 0x0001),
          R("CDMASYMBOLMASKR", 0x0001), W("CDMASYMBOLMASKR", 0x0101), R("CDMASYMBOLMASKR", 0x0000)},
         {}, 0},
        {"CdmaMaskHighFieldClearsLow", "CDMA", {W("CDMAMASKR", 0x0C00), R("CDMAMASKR", 0x0C33)}, {}, 0},
        {"CdmaMaskBitOutsideTheFieldsStays", "CDMA",
         {W("CDMAMASKR", 0x0080), R("CDMAMASKR", 0x00BF), W("CDMAMASKR", 0x7F00), R("CDMAMASKR", 0x7F80),
          W("CDMAMASKR", 0x007F), R("CDMAMASKR", 0x00FF)},
         {}, 0},
        {"CdmaArrayElementTracesUnderTheArray", "CDMA", {W("0x488", 0x1234), R("0x488", 0x1234)},
         {{"0x486", 0}, {"0x48A", 0}}, 0, true, false, {"W:CDMAPILOTS (=0x1234):21"}},
        {"CdmaLastSlotIsTheLastChannel", "CDMA", {W("0x56E", 0x4242), R("0x56E", 0x4242)}, {}, 0, true, false,
         {"W:CDMACHANNELS (=0x4242):23"}},
        {"CdmaReadOnlyRefusesAWrite", "CDMA", {W("CDMACRCSTATUSR", 0x0001), R("CDMACRCSTATUSR", 0)}, {}, 1},
        {"CdmaSlotWithoutRegister", "CDMA", {R("0x036", 0)}, {{"0x036", 0}}, 2},
        {"CdmaArraysKeepTheirElementsThroughAReset", "CDMA",
         {W("CDMAPILOTS", 0x55AA), W("CDMASYSCTRLR", 0x1111), Reset, R("CDMAPILOTS", 0x55AA),
          R("CDMASYSCTRLR", 0x0080)},
         {}, 0},
        // RXMODEM and GPRSCIP
        {"RxmodemResetValues", "RXMODEM",
         {R("RXMODEMTSR", 0x001D), R("RXMODEMCDR", 0x00C3), R("RXMODEMDAR", 0), R("GPRSCIP:GPRSCIPDR", 0)}, {}, 0},
        {"RxmodemStores", "RXMODEM",
         {W("RXMODEMDSPSR", 0xFFFF), R("RXMODEMDSPSR", 0xFFFF), R("RXMODEMDSPSR", 0xFFFF), W("RXMODEMDSPSR", 0x0001),
          R("RXMODEMDSPSR", 0x0001)},
         {}, 0},
        {"GprscipRefusesAWrite", "GPRSCIP", {W("GPRSCIPKR1", 0x0001), R("GPRSCIPKR1", 0)}, {}, 1},
        // ACCIF
        {"AccifResetValues", "ACCIF",
         {R("ACCIFFSSR", 0x01C0), R("ACCIFFSCR", 0xFE3F), R("ACCIFFRXR", 0), R("ACCIFIRUSR", 0x0006)}, {}, 0},
        {"AccifTransmitEmptiesTheBuffer", "ACCIF",
         {W("ACCIFFSCR", 0x0100), R("ACCIFFSSR", 0x00C0), R("ACCIFFSCR", 0xFF3F), W("ACCIFFTXR", 0x1234)},
         {{"ACCIFFSSR", 0x01C0}, {"ACCIFFSCR", 0xFE3F}, {"CTSI:CTSIIIDR2", 0x0002}}, 0},
        {"AccifTransmitEmptiesTheBufferTraced", "ACCIF", {W("ACCIFFSCR", 0x0100), W("ACCIFFTXR", 0x1234)},
         {{"ACCIFFSSR", 0x01C0}, {"ACCIFFSCR", 0xFE3F}, {"CTSI:CTSIIIDR2", 0x0002}}, 0, true, true,
         {"W:ACCIFFSCR (=0x100):19", "W:ACCIFFTXR (=0x1234):20"}},
        {"AccifPairNotComplementary", "ACCIF",
         {W("ACCIFLSSR", 0x0001), R("ACCIFLSSR", 0x01C1), R("ACCIFLSCR", 0x01C0), W("ACCIFLSCR", 0x0040),
          R("ACCIFLSCR", 0x01C0), R("ACCIFLSSR", 0x0181)},
         {}, 0},
        {"AccifReadOnlyRefusesAWrite", "ACCIF", {W("ACCIFFSR", 0x0005), R("ACCIFFSR", 0)}, {}, 1},
        {"AccifTransmitReadHasNoEffect", "ACCIF", {R("ACCIFFTXR", 0)},
         {{"ACCIFFSSR", 0x01C0}, {"ACCIFFSCR", 0xFE3F}, {"CTSI:CTSIIIDR2", 0}}, 0},
        {"AccifTransmitReadsTheLastValue", "ACCIF",
         {W("ACCIFFTXR", 0x4321), W("CTSI:CTSIIIDR2", CTSI_IIDR2_YBUS_TX), R("ACCIFFTXR", 0x4321)},
         {{"CTSI:CTSIIIDR2", 0}}, 0},
        // Kestle
        {"KestleTwoBitFields", "Kestle",
         {W("MIfMemCtlR", 0x0003), R("MIfMemCtlR", 0x9598), W("MIfMemCtlR", 0x0002), R("MIfMemCtlR", 0x959A),
          W("MIfMemCtlR", 0x0001), R("MIfMemCtlR", 0x9599)},
         {}, 0},
        {"KestleChannelControl", "Kestle",
         {W("MIfCh0CtlR", 0x0001), R("MIfCh0CtlR", 0x0099), Reset, W("MIfCh0CtlR", 0x0300), R("MIfCh0CtlR", 0x009A)},
         {}, 0},
        {"KestleAbortEnableBitPairs", "Kestle",
         {W("MIfAbortEnR", 0x0001), R("MIfAbortEnR", 0x9E61), Reset, W("MIfAbortEnR", 0x0100),
          R("MIfAbortEnR", 0x9F60), Reset, W("MIfAbortEnR", 0x8080), R("MIfAbortEnR", 0x1F60)},
         {}, 0},
        {"KestleStoredWithPairClearing", "Kestle",
         {W("MIfAbortEnR1", 0x0101), R("MIfAbortEnR1", 0x0000), W("MIfAbortEnR1", 0x0703),
          R("MIfAbortEnR1", 0x0400), W("MIfAbortEnR1", 0x0808), R("MIfAbortEnR1", 0x0808)},
         {}, 0},
        {"Kestle16BitWriteOfAHighHalf", "Kestle", {W("0x01A", 0x0ABC), R("0x01A", 0x0ABC)},
         {{"0x018", 0x0ABC}, {"0x01A", 0x0000}}, 0},
        {"Kestle32BitWriteLeavesTheHighHalf", "Kestle",
         {W32("MIfStartR", 0x89AB7654), R32("MIfStartR", 0x89AB89AB)}, {{"0x030", 0x89AB}, {"0x032", 0x0000}}, 0,
         true, false, {"W:MIfStartR (=0x7654):20", "W:MIfStartR (=0x89ab):20"}},
        {"KestleSlotWithoutRegister", "Kestle", {R("0x100", 0)}, {}, 2},
        {"KestleResetValues", "Kestle",
         {R("MPUPerm0R", 7), R("MPUPerm1R", 7), R("MPUPerm2R", 7), R("MPUPerm3R", 7), R("MPUPerm4R", 7),
          R("MPUPerm5R", 7), R("MPUPerm6R", 7), R("MPUPerm7R", 7), R("MIfCh0CountR", 0), R("MIfCh1CountR", 0)},
         {}, 0},
        {"KestleCountRefusesAWrite", "Kestle", {W("MIfCh1CountR", 0x0010), R("MIfCh1CountR", 0)}, {}, 1},
        // MFI
        {"MfiSetRegister", "MFI", {W("MFICSR", 0x0003), R("MFICSR", 0x0003), R("MFICCR", 0xFFFC)}, {}, 0},
        {"MfiClearRegister", "MFI", {W("MFIRCCR", 0x0200), R("MFIRCSR", 0x0000), R("MFIRCCR", 0xFFFF)}, {}, 0},
        {"MfiZeroWritesChangeNothing", "MFI",
         {W("MFICSR", 0), W("MFICCR", 0), W("MFIPCSR", 0), W("MFIPCCR", 0), W("MFIRCSR", 0), W("MFIRCCR", 0),
          W("MFIZMCDONSR", 0), W("MFIZMCDONCR", 0)},
         {{"MFICSR", 0x0000}, {"MFICCR", 0xFFFF}, {"MFIPCSR", 0x0000}, {"MFIPCCR", 0xFFFF}, {"MFIRCSR", 0x0200},
          {"MFIRCCR", 0xFDFF}, {"MFIZMCDONSR", 0x0000}, {"MFIZMCDONCR", 0xFFFF}},
         0},
        {"MfiSetThenClear", "MFI", {W("MFIPCSR", 0x00F0), W("MFIPCCR", 0x0030)},
         {{"MFIPCSR", 0x00C0}, {"MFIPCCR", 0xFF3F}}, 0},
        {"MfiReadOnlyRefusesAWrite", "MFI", {W("MFITXSIORDR", 0x1234), R("MFITXSIORDR", 0)}, {}, 1},
        {"MfiWriteOnlyRefusesARead", "MFI", {W("MFISTOR", 0x5555), R("MFISTOR", 0)}, {{"MFISTOR", 0x5555}}, 1, false,
         true, {"R:MFISTOR (=0x0):15"}},
        {"MfiTraceShowsTheValueWritten", "MFI", {W("MFIZMCDONSR", 0x10)},
         {{"MFIZMCDONSR", 0x0010}, {"MFIZMCDONCR", 0xFFEF}}, 0, true, false, {"W:MFIZMCDONSR (=0x10):20"}},
        // STI
        {"StiReadyAfterReset", "STI", {R("STICR0", 0x013F)}, {}, 0},
        {"StiControlWrittenNotReady", "STI", {W("STICR0", 0x0004), R("STICR0", 0x0004)}, {}, 0},
        {"StiSingleBitWrite", "STI", {W("STITER0", 0x8000), R("STITER0", 0x8000)}, {}, 0},
        {"StiStatusRefusesAWrite", "STI", {W("STIUSRR", 0x0000), R("STIUSRR", 0x0002)}, {}, 1},
        {"StiTraceOff", "STI", {W("STIDBWR", 0x0001), R("STIDBWR", 0x0001), R("STIUSRR", 0x0002)}, {}, 0},
        // SCU
        {"ScuZeroChangesNothing", "SCU", {W("SCUCR", 0x0000), R("SCUCR", 0x188A)}, {}, 0},
        {"ScuExclusiveBits", "SCU", {W("SCUCR", 0x2000), R("SCUCR", 0x288A), W("SCUCR", 0x1000), R("SCUCR", 0x188A)},
         {}, 0},
        {"ScuBothExclusiveBits", "SCU", {W("SCUCR", 0x2000), W("SCUCR", 0x3000), R("SCUCR", 0x188A)}, {}, 0},
        {"ScuOneField", "SCU", {W("SCUCR", 0x0100), R("SCUCR", 0x118A)}, {}, 0},
        {"ScuTwoFields", "SCU", {W("SCUCR", 0x0031), R("SCUCR", 0x1839)}, {}, 0},
        {"ScuTopBitsNeverChange", "SCU", {W("SCUCR", 0xC000), R("SCUCR", 0x188A)}, {}, 0},
        {"ScuReadOnlyRefusesAWrite", "SCU", {W("SCURXSIORDR", 0x0001), R("SCURXSIORDR", 0)}, {}, 1},
        // EBC
        {"EbcHighBitClearsItsPartner", "EBC", {W("EBCFWER", 0x0100), R("EBCFWER", 0x211E)}, {}, 0},
        {"EbcSetBitStays", "EBC", {W("EBCFWER", 0x0001), R("EBCFWER", 0x201F)}, {}, 0},
        {"EbcFourthPair", "EBC", {W("EBCFWER", 0x1000), R("EBCFWER", 0x300F)}, {}, 0},
        {"EbcBothBitsOfAPair", "EBC", {W("EBCPSR", 0x0101), R("EBCPSR", 0x0000)}, {}, 0},
        {"EbcBitOutsideThePairs", "EBC", {W("EBCPSR", 0x0002), W("EBCPSR", 0x0000), R("EBCPSR", 0x0003)}, {}, 0},
        {"EbcFlashDeviceOneAroundAnOperation", "EBC",
         {W("EBCFWER", 0x0200), R("EBCFWER", 0x221D), W("EBCFWER", 0x0002), R("EBCFWER", 0x201F)}, {}, 0},
        // RHEA
        {"RheaResetValues", "RHEA",
         {R("RHEA_CMR", 0), R("RHEA_ICR", 0), R("RHEA_ISTR", 0), R("RHEA_PESR1", 0), R("RHEA_PESR2", 0),
          R("RHEA_PESR3", 0), R("RHEA_PESR4", 0)},
         {}, 0},
        {"RheaStatusIsStored", "RHEA",
         {W("RHEA_ISTR", 0xFFFF), R("RHEA_ISTR", 0xFFFF), W("RHEA_ISTR", 0x0001), R("RHEA_ISTR", 0x0001)}, {}, 0},
        // LEAD3 MMI
        {"Lead3ResetValues", "LEAD3MMI",
         {R("MMI_CR", 0), R("MMI_BSR", 0), R("MMI_ACR0", 0), R("MMI_ACR1", 0), R("MMI_ACR2", 0), R("MMI_ACR3", 0),
          W("MMI_ACR0", 0x0002), R("MMI_ACR0", 0x0002)},
         {}, 0},
        {"Lead3DummyRefusesAReadTraced", "LEAD3MMI", {R("0x00", 0)}, {}, 1, false, true, {"R:dummy (=0x0):13"}},
        {"Lead3DummyRefusesAWrite", "LEAD3MMI", {W("dummy", 0x0005)}, {{"dummy", 0}}, 1},
        {"Lead3DummyKeepsItsCellThroughAReset", "LEAD3MMI", {Poke("dummy", 0x0077), Reset}, {{"dummy", 0x0077}}, 0},
        {"Lead3StatusRefusesAWrite", "LEAD3MMI", {W("MMI_BSR", 0x0001), R("MMI_BSR", 0)}, {}, 1},
        // ACCPLL, DSPPLL and DSPMIF
        {"DsppllDivider", "DSPPLL", {W("PLLFDIVR", 0x0123), R("PLLFDIVR", 0x0123), R("PLLFDIVENR", 0)}, {}, 0},
        {"PllBlocksAreSeparate", "ACCPLL", {W("PLLCR", 0x1111), R("DSPPLL:PLLCR", 0x2000), R("PLLCR", 0x1111)}, {},
         0},
        {"PllSlotsWithoutRegister", "ACCPLL", {R("0x02", 0), R("0x14", 0), R("DSPPLL:0x02", 0), R("DSPPLL:0x14", 0)},
         {}, 8},
        {"DsppllControlReadsWhatWasWritten", "DSPPLL",
         {W("PLLCR", 0x20B0), R("PLLCR", 0x20B0), W("PLLCR", 0x20B1), R("PLLCR", 0x20B1)}, {}, 0},
        {"PllDividersKeepTheirValueThroughAReset", "ACCPLL",
         {W("PLLFDIVR", 0x0042), W("PLLFDIVENR", 0x0001), W("PLLCR", 0x0001), W("MCUPLL:PLLFDIVR", 0x0043),
          W("DSPPLL:PLLFDIVENR", 0x0044), Reset, R("PLLFDIVR", 0x0042), R("PLLFDIVENR", 0x0001), R("PLLCR", 0x2000),
          R("MCUPLL:PLLFDIVR", 0x0043), R("DSPPLL:PLLFDIVENR", 0x0044)},
         {}, 0},
        {"DspmifOddBitClearsItsEvenPartner", "DSPMIF", {W("DSP_DMIfCtrlR1", 0x0002), R("DSP_DMIfCtrlR1", 0x00AA)}, {},
         0},
        {"DspmifBothBitsOfAPair", "DSPMIF", {W("DSP_DMIfCtrlR1", 0x0300), R("DSP_DMIfCtrlR1", 0x00A9)}, {}, 0},
        {"DspmifVersionRefusesAWrite", "DSPMIF", {W("DSP_ZMCIdR", 0x0005), R("DSP_ZMCIdR", 0x0001)}, {}, 1},
        // BIF and TESTIF
        {"TestifReadModifyWrites", "TESTIF",
         {R("TIFPFMSR1", 0x8000), Or("TIFPFMSR1", 0x0060), R("TIFPFMSR1", 0x8060), And("TIFPFMSR1", 0xFF9F),
          Or("TIFPFMSR1", 0x8000), R("TIFPFMSR1", 0x8000)},
         {}, 0, true, true,
         {"R:TIFPFMSR1 (=0x8000):20", "R:TIFPFMSR1 (=0x8000):20", "W:TIFPFMSR1 (=0x8060):20",
          "R:TIFPFMSR1 (=0x8060):20", "R:TIFPFMSR1 (=0x8060):20", "W:TIFPFMSR1 (=0x8000):20",
          "R:TIFPFMSR1 (=0x8000):20", "W:TIFPFMSR1 (=0x8000):20", "R:TIFPFMSR1 (=0x8000):20"}},
        {"BifRefusesAWrite", "BIF", {W("BIFRSR", 0x0001), R("BIFRSR", 0)}, {}, 1},
    };
}

class BlockCases : public Blocks, public ::testing::WithParamInterface<Case> {};

// Plays the steps in order and stays with the same register file throughout, then checks the end
// state: cells, failed assertions, interrupts and trace. A failed read does not stop the steps, so
// one run can report several wrong values.
TEST_P(BlockCases, Run) {
    const Case& c = GetParam();
    ASSERT_TRUE(kavo_test_button_press(KAVO_TEST_BUTTON_TRACE_WRITES, c.trace_writes ? 1 : 0));
    ASSERT_TRUE(kavo_test_button_press(KAVO_TEST_BUTTON_TRACE_READS, c.trace_reads ? 1 : 0));
    // The baselines are taken after the switches are set, so only the steps below can move the
    // counts.
    const unsigned long asserts = asserts_now();
    const unsigned long irqs = kavo_interrupt_raise_count(IRQInterruptHandle);
    const unsigned long fiqs = kavo_interrupt_raise_count(FIQInterruptHandle);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        AsicCell* reg = s.reg ? cell_of(c.block, s.reg) : nullptr;
        // cell_of has already recorded the failure. The rest of the case is skipped because a null
        // cell must not be accessed.
        if (s.reg && !reg) return;
        // Only the 32-bit write uses the full value; the other writing steps take its low 16 bits.
        const auto v16 = static_cast<std::uint16_t>(s.value);
        switch (s.op) {
            case Op::kWrite: simulation_reg_write16(reg, v16); break;
            case Op::kRead: EXPECT_EQ(simulation_reg_read16(reg), s.value) << "step " << i << " " << s.reg; break;
            case Op::kWrite32: simulation_reg_write32(reg, s.value); break;
            case Op::kRead32: EXPECT_EQ(simulation_reg_read32(reg, nullptr), s.value) << "step " << i; break;
            // A read followed by a write, so with both switches on it leaves two trace lines. In
            // TestifReadModifyWrites, OR 0x0060 on 0x8000 traces a read of 0x8000 and a write of
            // 0x8060, and AND 0xFF9F then brings the register back to 0x8000.
            case Op::kOr: simulation_reg_or16(reg, v16); break;
            case Op::kAnd: simulation_reg_and16(reg, v16); break;
            case Op::kReset: simulation_access(ASIC_RESET, nullptr, 0); break;
            // Goes past the handlers, so it can fill a cell whose register refuses writes. The
            // LEAD3 dummy case needs this to show that the reset leaves that cell alone.
            case Op::kPoke: asic_cell_put(reg, v16); break;
        }
    }
    // Read from the cells directly, because a register read could be refused or traced and so
    // change the figures compared below.
    for (const Cell& cell : c.cells) {
        if (AsicCell* reg = cell_of(c.block, cell.reg)) {
            EXPECT_EQ(asic_cell_get(reg), cell.value) << cell.reg;
        }
    }
    EXPECT_EQ(asserts_now() - asserts, c.asserts);
    // None of these blocks raises an interrupt.
    EXPECT_EQ(kavo_interrupt_raise_count(IRQInterruptHandle), irqs);
    EXPECT_EQ(kavo_interrupt_raise_count(FIQInterruptHandle), fiqs);
    // Compared whole and in order, so a case that lists no lines also proves that its steps traced
    // nothing.
    EXPECT_EQ(trace(), c.trace);
}

// The case's name becomes part of the test's name, so it has to be unique and may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Registers, BlockCases, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// ---- Every slot of every block, from the maps ----

// The cells a write of a register may change: its own slots (both halves
// of a 32-bit register), the partner of a set/clear pair, and the YBUS
// transmit register's status bits.
std::vector<const AsicCell*> cells_of_row(const AsicBlockInfo& b, const AsicRegisterInfo& row) {
    // Offsets are in bytes and cells are two bytes wide, so half the offset is the slot within the
    // block.
    const AsicCell* own = b.first + row.offset / 2;
    std::vector<const AsicCell*> cells;
    // An array has one row for all its elements, so a write to one element is allowed to change
    // any cell of the array. The sweep does not tell the elements apart; the case that writes
    // offset 0x488 checks that both neighbours stay 0.
    for (std::size_t s = 0; s < row.slots; ++s) cells.push_back(own + s);
    switch (row.behaviour) {
        case AsicBehaviour::kWide32: cells.push_back(own + 1); break;
        // The clear register of a pair lies directly after its set register. The two branches rely
        // on this order, so a map that separates a pair would make the sweep fail.
        case AsicBehaviour::kPairSet: cells.push_back(own + 1); break;
        case AsicBehaviour::kPairClear: cells.push_back(own - 1); break;
        default: break;
    }
    // A transmit write reaches beyond its own block: it marks the buffer empty in the ACCIF status
    // pair and sets the transmit bit in the CTSI status cell.
    if (own == accif::ACCIFFTXR) cells.insert(cells.end(), {accif::ACCIFFSSR, accif::ACCIFFSCR, CTSIIIDR2});
    if (own == accif::ACCIFRBTXR) cells.push_back(CTSIIIDR2);
    // The infrared UART: a control write leaves it ready, the acknowledgement
    // clears the frame-end status, the MIR reset completes at once.
    if (own == accif::ACCIFIRCSR) cells.push_back(accif::ACCIFIRUSR);
    if (own == accif::ACCIFIRHAACR) cells.push_back(accif::ACCIFIRSR);
    if (own == accif::ACCIFFIRSVR) cells.push_back(accif::ACCIFFIRSR);
    // The list is an upper bound. The sweep fails when a cell outside it changes, not when a cell
    // inside it stays the same.
    return cells;
}

using Snapshot = std::array<std::uint16_t, ASIC_REGISTER_CELLS>;
// Loads the cells without going through the handlers, so it adds no assertion and no trace line.
// The cells are copied one after another, so the result is one consistent state only while no
// other thread writes.
Snapshot snapshot() {
    Snapshot s;
    for (std::size_t i = 0; i < ASIC_REGISTER_CELLS; ++i) s[i] = asic_register_file[i].load();
    return s;
}

// The serial UART's transmit register: each byte written leaves at once and
// the transmit interrupt (source 22) asks for the next; reading it does not.
TEST_F(Blocks, SerialTransmitAsksForMoreThroughItsFastInterrupt) {
    const unsigned long fiqs = kavo_interrupt_raise_count(FIQInterruptHandle);
    const unsigned long irqs = kavo_interrupt_raise_count(IRQInterruptHandle);
    // Reading comes first, while the transmit bit is still clear, so a read that wrongly asked for
    // more data would show here.
    simulation_reg_read16(accif::ACCIFRBTXR);
    EXPECT_EQ(asic_cell_get(CTSIIIDR2) & CTSI_IIDR2_YBUS_TX, 0);
    EXPECT_EQ(kavo_interrupt_raise_count(FIQInterruptHandle), fiqs);
    for (std::uint16_t byte : {0x4100, 0x5400}) {
        simulation_reg_write16(accif::ACCIFRBTXR, byte);
        EXPECT_EQ(asic_cell_get(CTSIIIDR2) & CTSI_IIDR2_YBUS_TX, CTSI_IIDR2_YBUS_TX);
        // Writing the bit as 1 clears it. Without this step the bit from the first byte would
        // still be set, and the check after the second byte would prove nothing.
        simulation_reg_write16(CTSIIIDR2, CTSI_IIDR2_YBUS_TX);  // the handler's acknowledgement
        EXPECT_EQ(asic_cell_get(CTSIIIDR2) & CTSI_IIDR2_YBUS_TX, 0);
    }
    // Two bytes raise two fast interrupts and no ordinary one.
    EXPECT_EQ(kavo_interrupt_raise_count(FIQInterruptHandle) - fiqs, 2u);
    EXPECT_EQ(kavo_interrupt_raise_count(IRQInterruptHandle), irqs);
    EXPECT_EQ(asic_cell_get(accif::ACCIFRBTXCR), 0);  // the FIFO stays empty
}

class Sweep : public Blocks, public ::testing::WithParamInterface<const char*> {};

// Writes every slot of one block and derives the expected result from the map row's behaviour. It
// looks at three things in turn: which cells changed, what was traced, and what the register reads
// afterwards.
TEST_P(Sweep, EverySlot) {
    const AsicBlockInfo* b = find_block(GetParam());
    ASSERT_NE(b, nullptr);
    // Only writes are traced. The reads made below leave no lines, so exactly one line is expected
    // for each write.
    ASSERT_TRUE(kavo_test_button_press(KAVO_TEST_BUTTON_TRACE_WRITES, 1));
    for (std::size_t slot = 0; slot < b->slots; ++slot) {
        AsicCell* cell = b->first + slot;
        const unsigned offset = static_cast<unsigned>(slot * 2);
        SCOPED_TRACE(testing::Message() << b->name << " offset 0x" << std::hex << offset);
        // Each slot starts from the reset state, so a failure points to the slot named by
        // SCOPED_TRACE and not to an earlier write.
        fresh_register_file();
        // Write tracing is already on while the register file is reset, so lines is emptied after
        // it.
        lines.clear();
        const AsicRegisterInfo* row = asic_register_of(cell);
        if (!row) {
            // A slot without a register: each access is refused by both
            // tables, changes nothing and traces nothing.
            const Snapshot before = snapshot();
            unsigned long asserts = asserts_now();
            EXPECT_EQ(simulation_reg_read16(cell), 0);
            // One report comes from the behaviour table and one from the trace table. The read is
            // still completed and returns 0.
            EXPECT_EQ(asserts_now() - asserts, 2u);
            asserts = asserts_now();
            simulation_reg_write16(cell, 0xA5A5);
            EXPECT_EQ(asserts_now() - asserts, 2u);
            EXPECT_TRUE(snapshot() == before);
            EXPECT_TRUE(lines.empty());
            continue;
        }
        const std::vector<const AsicCell*> touched = cells_of_row(*b, *row);
        // The two values are complements, so each bit is written once as 1 and once as 0. The
        // second write starts from what the first one left, which is why the snapshot and the old
        // value are taken again in each turn.
        for (std::uint16_t v : {std::uint16_t{0xA5A5}, std::uint16_t{0x5A5A}}) {
            const Snapshot before = snapshot();
            // The snapshot is indexed over the whole register file, so the cell's position comes
            // from its distance to the start of the file and not from its slot in the block.
            const std::uint16_t old = before[static_cast<std::size_t>(cell - asic_register_file)];
            const unsigned long asserts = asserts_now();
            lines.clear();
            simulation_reg_write16(cell, v);
            const Snapshot after = snapshot();
            for (std::size_t i = 0; i < ASIC_REGISTER_CELLS; ++i) {
                if (after[i] == before[i]) continue;
                // Compares addresses and not values: any change is accepted in the listed cells,
                // and what the written cell must hold is checked by behaviour further down.
                EXPECT_NE(std::find(touched.begin(), touched.end(), &asic_register_file[i]), touched.end())
                    << row->name << " changed cell " << i;
            }
            // Every write is traced, under the register's name, with the value written.
            char text[64];
            std::snprintf(text, sizeof text, "%s (=0x%x)", row->name, v);
            // Holds for refused writes too, since tracing does not depend on whether the behaviour
            // table accepts the value. The assertion is fatal because the next lines use lines[0].
            ASSERT_EQ(lines.size(), 1u) << row->name;
            EXPECT_EQ(lines[0].port, ASICTraceWrite);
            EXPECT_EQ(lines[0].text, text);
            // The length sent includes the terminating zero.
            EXPECT_EQ(lines[0].length, std::strlen(text) + 1);
            switch (row->behaviour) {
                case AsicBehaviour::kStored:
                    EXPECT_EQ(asserts_now(), asserts);
                    EXPECT_EQ(simulation_reg_read16(cell), v) << row->name;
                    break;
                case AsicBehaviour::kReadOnly:
                    // One report and not two: the register has a trace handler, so only the
                    // behaviour table refuses.
                    EXPECT_EQ(asserts_now() - asserts, 1u) << row->name;
                    EXPECT_TRUE(after == before) << row->name;
                    EXPECT_EQ(simulation_reg_read16(cell), old) << row->name;
                    break;
                case AsicBehaviour::kWriteOnly:
                    // The write is accepted without a report. The read that follows is refused,
                    // returns 0 and adds the one report, while the cell still holds the written
                    // value.
                    EXPECT_EQ(asserts_now(), asserts);
                    EXPECT_EQ(simulation_reg_read16(cell), 0) << row->name;
                    EXPECT_EQ(asserts_now() - asserts, 1u) << row->name;
                    EXPECT_EQ(asic_cell_get(cell), v) << row->name;
                    break;
                case AsicBehaviour::kNoAccess:
                    EXPECT_EQ(asserts_now() - asserts, 1u) << row->name;
                    EXPECT_TRUE(after == before) << row->name;
                    EXPECT_EQ(simulation_reg_read16(cell), 0) << row->name;
                    break;
                // Pairs, bit fields and registers with a handler of their own do not read back
                // what was written, so only the absence of a refusal is checked here. Their values
                // are covered by the table of cases.
                default: EXPECT_EQ(asserts_now(), asserts) << row->name; break;
            }
        }
    }
}

// The spelling has to match the map's name exactly, as find_block compares case: "Kestle" is the
// one in mixed case. The names also serve as test names.
const char* const kTwentyBlocks[] = {"PUP",     "SIMIF", "CODER", "MCUPLL", "CDMA", "RXMODEM",  "GPRSCIP",
                                     "ACCIF",   "Kestle", "MFI",  "STI",    "SCU",  "EBC",      "RHEA",
                                     "LEAD3MMI", "ACCPLL", "DSPPLL", "DSPMIF", "BIF", "TESTIF"};

INSTANTIATE_TEST_SUITE_P(Blocks, Sweep, ::testing::ValuesIn(kTwentyBlocks),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// ---- The figures each block is known by ----

// Slots that hold a register, and of those the ones that refuse a write.
struct Census {
    std::size_t registers = 0;
    std::size_t refusing_writes = 0;
};
// Counts by trial: each register gets one write, and any new assertion marks it as refusing. The
// register file is cleared and reset on the way, so a caller must not expect cell values to
// survive the call.
Census census(const AsicBlockInfo& b) {
    Census c;
    for (std::size_t slot = 0; slot < b.slots; ++slot) {
        // A slot without a register has no name and is left out. Its refusal would otherwise be
        // counted as that of a read-only register.
        if (!b.names[slot]) continue;
        ++c.registers;
        fresh_register_file();
        const unsigned long asserts = asserts_now();
        simulation_reg_write16(b.first + slot, 0x0101);
        // Tests for a change and does not add the difference, so a register whose write is
        // reported twice still counts once.
        if (asserts_now() != asserts) ++c.refusing_writes;
    }
    fresh_register_file();
    return c;
}

TEST_F(Blocks, FiguresOfTheMaps) {
    const AsicBlockInfo& pup = *find_block("PUP");
    EXPECT_EQ(pup.slots, 26u);
    // 0x32 / 2 is 25, the last of the 26 slots.
    EXPECT_STREQ(pup.names[0x32 / 2], "PUPGENIODCR3");
    EXPECT_EQ(census(pup).registers, 26u);

    const AsicBlockInfo& cdma = *find_block("CDMA");
    EXPECT_EQ(cdma.slots, 696u);
    EXPECT_EQ(census(cdma).registers, 344u);
    // 344 slots with a register and 352 without make up the 696.
    EXPECT_EQ(cdma.slots - census(cdma).registers, 352u);
    const AsicRegisterInfo* last = asic_register_of(cdma.first + 0x56E / 2);
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->name, "CDMACHANNELS");
    // CDMACHANNELS starts at 0x4C6, so offset 0x56E is its element 84, the last of 85. It is also
    // slot 695, the last of the block.
    EXPECT_EQ((0x56E - last->offset) / 2, 84);
    EXPECT_EQ(last->slots, 85);

    const AsicBlockInfo& accif = *find_block("ACCIF");
    const Census accif_census = census(accif);
    EXPECT_EQ(accif.slots, 71u);
    // Every slot of this block holds a register, so the count equals the number of slots.
    EXPECT_EQ(accif_census.registers, 71u);
    EXPECT_EQ(accif_census.refusing_writes, 18u);

    const AsicBlockInfo& kestle = *find_block("Kestle");
    EXPECT_EQ(kestle.slots, 261u);
    // 0x208 / 2 is 260, the last of the 261 slots.
    EXPECT_STREQ(kestle.names[0x208 / 2], "MIfEnd1R");

    const AsicBlockInfo& mfi = *find_block("MFI");
    EXPECT_EQ(census(mfi).registers, 46u);
    EXPECT_EQ(mfi.slots, 46u);

    for (const char* name : {"MCUPLL", "ACCPLL", "DSPPLL"}) {
        const AsicBlockInfo& pll = *find_block(name);
        EXPECT_EQ(pll.slots, 18u) << name;
        // The control register and two divider registers; the other 15 slots of each PLL block are
        // refused.
        EXPECT_EQ(census(pll).registers, 3u) << name;
    }

    // Names are unique within a block (an array and a 32-bit register are
    // one name over several slots).
    for (const AsicBlockInfo& b : asic_blocks) {
        std::set<std::string> names;
        // insert reports false in second when the name is already there, so a duplicate fails with
        // the block's and the register's name.
        for (const AsicRegisterInfo& row : b.registers) EXPECT_TRUE(names.insert(row.name).second) << b.name << " " << row.name;
    }
}

TEST_F(Blocks, ResetStateOfThePairs) {
    using namespace pup;
    // Set and clear registers of a port show the same bits from opposite sides. For port 1 the set
    // register reads 0xE807 after the reset and the clear register 0x17F8: no bit in common, and
    // together 0xFFFF.
    const std::uint16_t s1 = simulation_reg_read16(PUPGENIOPSR1), c1 = simulation_reg_read16(PUPGENIOPCR1);
    const std::uint16_t s2 = simulation_reg_read16(PUPGENIOPSR2), c2 = simulation_reg_read16(PUPGENIOPCR2);
    EXPECT_EQ(s1 & c1, 0);
    EXPECT_EQ(s1 | c1, 0xFFFF);
    EXPECT_EQ(s2 & c2, 0);
    // Port 2 uses 15 bits, so bit 15 reads 0 in both registers.
    EXPECT_EQ(s2 | c2, 0x7FFF);
    // The status equals the set register only as long as nothing has been written: after a clear
    // of bit 0 the set register reads 0xE806 and the status still 0xE807.
    EXPECT_EQ(simulation_reg_read16(PUPGENIOPSTR1), s1);
    EXPECT_EQ(simulation_reg_read16(PUPGENIOPSTR2), s2);
    EXPECT_EQ(simulation_reg_read16(PUPGENIOPSTR3), simulation_reg_read16(PUPGENIOPSR3));

    const std::pair<const char*, const char*> complements[] = {
        {"MFI:MFICSR", "MFI:MFICCR"},         {"MFI:MFIPCSR", "MFI:MFIPCCR"},
        {"MFI:MFIRCSR", "MFI:MFIRCCR"},       {"MFI:MFIZMCDONSR", "MFI:MFIZMCDONCR"},
        {"ACCIF:ACCIFFSSR", "ACCIF:ACCIFFSCR"}, {"ACCIF:ACCIFIRCSR", "ACCIF:ACCIFIRCCR"},
        {"ACCIF:ACCIFFIRSSR", "ACCIF:ACCIFFIRSCR"}, {"ACCIF:ACCIFCSR", "ACCIF:ACCIFCCR"},
    };
    for (const auto& [set, clear] : complements) {
        // The operator ~ widens its operand to int, so the complement of 0xFFFF would be
        // 0xFFFF0000 in 32 bits. The cast brings it back to 16 bits before the comparison.
        EXPECT_EQ(simulation_reg_read16(cell_of("", set)), static_cast<std::uint16_t>(~simulation_reg_read16(cell_of("", clear))))
            << set;
    }
}

TEST_F(Blocks, ArrayElementsAndRegistersAfterTheReset) {
    // Every CDMA array element reads 0; of RXMODEM and GPRSCIP only
    // RXMODEMTSR and RXMODEMCDR are not 0.
    const AsicBlockInfo& cdma = *find_block("CDMA");
    for (const AsicRegisterInfo& row : cdma.registers) {
        // Rows with a single slot are ordinary registers, some of which have a reset value other
        // than 0.
        if (row.slots < 2) continue;
        for (std::size_t k = 0; k < row.slots; ++k) {
            EXPECT_EQ(simulation_reg_read16(cdma.first + row.offset / 2 + k), 0) << row.name << " " << k;
        }
    }
    for (const char* name : {"RXMODEM", "GPRSCIP"}) {
        const AsicBlockInfo& b = *find_block(name);
        for (const AsicRegisterInfo& row : b.registers) {
            // string_view makes this a comparison of the text; comparing the name pointers would
            // depend on how the literals are stored.
            const std::uint16_t expected = std::string_view(row.name) == "RXMODEMTSR"   ? 0x001D
                                           : std::string_view(row.name) == "RXMODEMCDR" ? 0x00C3
                                                                                        : 0;
            EXPECT_EQ(simulation_reg_read16(b.first + row.offset / 2), expected) << row.name;
        }
    }
}

// ---- The block table and the layout ----

TEST_F(Blocks, TableOfTwentyTwoSortedBlocks) {
    // The twenty blocks of the sweep, CTSI and UIF.
    ASSERT_EQ(simulation_block_count, 22u);
    std::set<std::string> names;
    for (std::size_t i = 0; i < simulation_block_count; ++i) {
        const AsicBlock& row = simulation_block_table[i];
        if (i + 1 < simulation_block_count) {
            // last is the block's final cell and not one past it, so a strict comparison proves
            // both that the rows are sorted and that no two blocks share a cell.
            EXPECT_LT(row.last, simulation_block_table[i + 1].first) << i;
        }
        const AsicBlockInfo* b = asic_block_of(row.first);
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(b->first, row.first);
        // Both ends belong to the block, hence the 1 added to the distance.
        const auto slots = static_cast<std::size_t>(row.last - row.first) + 1;
        EXPECT_EQ(slots, b->slots) << b->name;
        // Each table starts with four entries for operations on the whole block, such as
        // initialisation, reset and shutdown. The entries for the slots follow, so a table is four
        // longer than its block.
        EXPECT_EQ(b->behaviour.size(), 4 + slots) << b->name;
        EXPECT_EQ(b->trace.size(), 4 + slots) << b->name;
        // Compares addresses: the row has to point at the very table the block description names,
        // not at an equal one.
        EXPECT_EQ(row.behaviour, b->behaviour.data());
        EXPECT_EQ(row.trace, b->trace.data());
        names.insert(b->name);
        // Every slot with a register has both handlers; the others none.
        for (std::size_t slot = 0; slot < slots; ++slot) {
            const bool used = b->names[slot] != nullptr;
            EXPECT_EQ(row.behaviour[ASIC_ENTRY_FIRST_REGISTER + slot] != nullptr, used) << b->name << " " << slot;
            EXPECT_EQ(row.trace[ASIC_ENTRY_FIRST_REGISTER + slot] != nullptr, used) << b->name << " " << slot;
        }
    }
    // Twenty-two different names over 22 rows show that no block is listed twice.
    EXPECT_EQ(names.size(), 22u);
}

TEST_F(Blocks, CellsAfterABlockBelongToNone) {
    // The accessory driver's registers after the PUP block's last one and
    // the DMA driver's two cells after the CTSI block's read 0, ignore
    // writes and report nothing; the Kestle block's empty range is its own.
    std::vector<AsicCell*> outside;
    // Nine cells, from 0x34 to 0x44. They are part of the register file but of no block.
    for (unsigned offset = 0x34; offset <= 0x44; offset += 2) outside.push_back(pup::reg(static_cast<std::uint16_t>(offset)));
    outside.push_back(ctsi_register(0x12A));
    outside.push_back(ctsi_register(0x12C));
    const unsigned long asserts = asserts_now();
    for (AsicCell* cell : outside) {
        EXPECT_EQ(asic_block_of(cell), nullptr);
        simulation_reg_write16(cell, 0x1234);
        EXPECT_EQ(simulation_reg_read16(cell), 0);
        // Read directly to show that the write was dropped, and not just hidden by a read that
        // returns 0.
        EXPECT_EQ(asic_cell_get(cell), 0);
    }
    EXPECT_EQ(asserts_now(), asserts);
    simulation_reg_write16(kestle::reg(0x0C0), 1);
    simulation_reg_write16(kestle::reg(0x1FE), 1);
    // Both offsets lie inside the Kestle block but have no register, so each of the two writes is
    // reported by both tables.
    EXPECT_EQ(asserts_now() - asserts, 4u);
}

// ---- What a refused access reports ----

std::mutex report_guard;
// Null means that nothing is collected. While a test collects, it points at a vector on that
// test's stack, so it has to be null again before the test returns.
std::vector<std::string>* reports = nullptr;
// The lock covers both the test of the pointer and the append, so a report from another thread
// cannot slip in while the test sets or clears the pointer.
void collect_report(const char* line) {
    std::lock_guard<std::mutex> lock(report_guard);
    if (reports) reports->push_back(line);
}

TEST_F(Blocks, RefusalsNameTheBlockRegisterOffsetAndValue) {
    struct Refusal {
        Op op;
        const char* reg;
        std::uint16_t value;
        // The number of texts matters as well: a slot without a register gives the same text
        // twice, and a cell in no block gives none.
        std::vector<std::string> expected;  // one text per report
    };
    const Refusal refusals[] = {
        {Op::kWrite, "PUP:PUPGENIOPSTR3", 0x1234,
         {"0 [register write refused: block PUP, register PUPGENIOPSTR3, offset 0x30, value 0x1234]"}},
        {Op::kRead, "MFI:MFISTOR", 0, {"0 [register read refused: block MFI, register MFISTOR, offset 0x2C, value 0x0]"}},
        {Op::kRead, "MCUPLL:0x14", 0,
         {"0 [register read refused: block MCUPLL, register (none), offset 0x14, value 0x0]",
          "0 [register read refused: block MCUPLL, register (none), offset 0x14, value 0x0]"}},
        {Op::kWrite, "LEAD3MMI:dummy", 0x0042,
         {"0 [register write refused: block LEAD3MMI, register dummy, offset 0x0, value 0x42]"}},
        {Op::kWrite, "CTSI:CTSIMTPCR", 0x0005,
         {"0 [register write refused: block CTSI, register CTSIMTPCR, offset 0x112, value 0x5]",
          "0 [register write refused: block CTSI, register CTSIMTPCR, offset 0x112, value 0x5]"}},
        {Op::kWrite, "PUP:0x34", 0x0042, {}},  // in no block: silent
    };
    std::vector<std::string> seen;
    {
        // The lock lasts for this inner block only. The accesses below call collect_report on this
        // same thread, which takes the same mutex, so holding it any longer would block the test
        // for good.
        std::lock_guard<std::mutex> lock(report_guard);
        reports = &seen;
    }
    host::set_fatal_log_hook(collect_report);
    for (const Refusal& r : refusals) {
        // Emptied for each row, so a report is charged to the access that caused it.
        seen.clear();
        AsicCell* cell = cell_of("", r.reg);
        if (r.op == Op::kWrite) {
            simulation_reg_write16(cell, r.value);
        } else {
            EXPECT_EQ(simulation_reg_read16(cell), 0);
        }
        std::vector<std::string> got;
        for (const std::string& line : seen) {
            // "Assertion failed: <expression>, file <file>, line <n>"
            const std::size_t start = line.find(": ");
            // The expression contains ": " itself, as in "refused: block", so its start is the
            // first match in the line. Its end is the last ", file ", searched from the back.
            const std::size_t end = line.rfind(", file ");
            // A line that lacks either mark is kept whole, so the comparison fails and shows it.
            got.push_back(start == std::string::npos || end == std::string::npos ? line
                                                                                   : line.substr(start + 2, end - start - 2));
        }
        EXPECT_EQ(got, r.expected) << r.reg;
    }
    // The hook goes first and the pointer second, so no report can reach the vector once the test
    // ends.
    host::set_fatal_log_hook(nullptr);
    std::lock_guard<std::mutex> lock(report_guard);
    reports = nullptr;
}

// ---- Cells shared with other threads ----

TEST_F(Blocks, YbusReceiveAndTransmitShareTheStatusCell) {
    // The frame injection's side, on a host thread of its own: wait until
    // the phone has taken the previous value, store the next one, set the
    // receive bit. The phone's side: transmit writes, and each received value
    // taken and acknowledged by writing its bit back.
    // Enough hand-overs for a lost bit to show, few enough that two threads
    // passing turns by yielding finish on a loaded machine.
    constexpr std::uint16_t kValues = 500;
    std::atomic<bool> sent{false};
    // Stores the value before it sets the receive bit. The phone's side reads the value as soon as
    // it sees the bit, so in the other order it could take the previous value twice.
    std::thread injection([&sent] {
        for (std::uint16_t v = 1; v <= kValues; ++v) {
            while (asic_cell_get(CTSIIIDR2) & CTSI_IIDR2_YBUS_RX) std::this_thread::yield();
            // The shift makes each value differ from its count, and the largest, 500 << 4 = 8000,
            // still fits into 16 bits.
            asic_cell_put(accif::ACCIFFRXR, static_cast<std::uint16_t>(v << 4));
            asic_cell_set_bits(CTSIIIDR2, CTSI_IIDR2_YBUS_RX);
        }
        // Set after the last receive bit, so whoever sees true knows that no further bit will
        // come.
        sent = true;
    });
    std::vector<std::uint16_t> received;
    std::uint16_t transmitted = 0;
    bool tx_lost = false;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(100);
    // Until every value has come, or the injection has sent its last one and
    // none waits (a receive bit was lost), or 100 seconds have passed (within the test's time-out).
    while (received.size() < kValues && std::chrono::steady_clock::now() < limit) {
        // Has to be read before the status cell. If it is true, the last receive bit was set
        // before the status is looked at, so a clear bit means that nothing is left to come. Read
        // afterwards, it could turn true just after an empty status was seen, and the loop would
        // stop with the last value still waiting.
        const bool last_sent = sent.load();
        simulation_reg_write16(accif::ACCIFFTXR, ++transmitted);
        if (simulation_reg_read16(CTSIIIDR2) & CTSI_IIDR2_YBUS_RX) {
            // The value is taken before the acknowledgement, because clearing the bit allows the
            // other thread to overwrite the register.
            received.push_back(simulation_reg_read16(accif::ACCIFFRXR));
            simulation_reg_write16(CTSIIIDR2, CTSI_IIDR2_YBUS_RX);
        } else if (last_sent) {
            break;
        }
        // Checked after the receive bit was acknowledged and while the other thread may be setting
        // it again. Either update would wipe out the transmit bit if it wrote back an old copy of
        // the whole cell.
        if (!(asic_cell_get(CTSIIIDR2) & CTSI_IIDR2_YBUS_TX)) tx_lost = true;
        // Cleared in each turn, so the next check sees the bit of its own transmission.
        simulation_reg_write16(CTSIIIDR2, CTSI_IIDR2_YBUS_TX);
    }
    // Release an injection that still waits, then check what came.
    while (!sent.load()) {
        // The injecting thread leaves its wait only when the receive bit clears. After an early
        // end of the loop above, nobody else would clear it and the join would never return.
        simulation_reg_write16(CTSIIIDR2, CTSI_IIDR2_YBUS_RX);
        std::this_thread::yield();
    }
    // Joined before the first ASSERT, which may leave the test: destroying a thread that is still
    // joinable ends the process.
    injection.join();
    EXPECT_FALSE(tx_lost) << "a transmit status bit was lost";
    // Tells the two ways of falling short apart. Too few values with time left pass here and fail
    // in the next line as lost bits; too few values after the limit fail here.
    ASSERT_TRUE(received.size() == kValues || std::chrono::steady_clock::now() < limit)
        << "the hand-overs did not finish in 100 seconds";
    ASSERT_EQ(received.size(), kValues) << "receive status bits were lost";
    // Checks the order as well as the number, so a value that was repeated or skipped shows at its
    // index.
    for (std::uint16_t i = 0; i < kValues; ++i) ASSERT_EQ(received[i], static_cast<std::uint16_t>((i + 1) << 4)) << i;
    EXPECT_EQ(asic_cell_get(accif::ACCIFFSSR) & accif::ACCIF_FSSR_TX_EMPTY, accif::ACCIF_FSSR_TX_EMPTY);
}


// The YBUS receiver's line queue: the first value is presented at once when
// the receiver is free, and each acknowledgement of the receive bit presents
// the next, so the phone takes a queued frame without the injecting thread.
TEST_F(Blocks, YbusReceiverPresentsItsQueueAsThePhoneAcknowledges) {
    // Hides the outer Case inside this test.
    struct Case {
        bool one_byte;
        std::vector<std::uint16_t> values;
    };
    const std::uint8_t bytes[] = {0x1E, 0x01, 0x02, 0x03, 0x04};
    // With one byte per value each byte fills the high half, so 0x1E arrives as 0x1E00. With two,
    // the first byte is the high half: 0x1E and 0x01 give 0x1E01, and the odd last byte 0x04 is
    // filled up to 0x0400.
    for (const Case& c : {Case{true, {0x1E00, 0x0100, 0x0200, 0x0300, 0x0400}}, Case{false, {0x1E01, 0x0203, 0x0400}}}) {
        fresh_register_file();
        // The mode has to be set before the bytes are queued, because the first value is formed
        // and presented during that call.
        if (c.one_byte) asic_cell_set_bits(accif::ACCIFFSSR, accif::ACCIF_FSSR_RX_ONE_BYTE);
        else asic_cell_clear_bits(accif::ACCIFFSSR, accif::ACCIF_FSSR_RX_ONE_BYTE);
        bool presented = false;
        ASSERT_TRUE(accif_ybus_rx_queue(bytes, sizeof bytes, &presented));
        EXPECT_TRUE(presented);
        std::vector<std::uint16_t> got;
        while (simulation_reg_read16(CTSIIIDR2) & CTSI_IIDR2_YBUS_RX) {
            got.push_back(simulation_reg_read16(accif::ACCIFFRXR));
            // Clearing the bit makes the receiver present the next value and set the bit again,
            // which keeps the loop going until the queue is empty.
            simulation_reg_write16(CTSIIIDR2, CTSI_IIDR2_YBUS_RX);
            // Bounds the loop: a receive bit that never cleared would otherwise keep it running
            // for ever.
            ASSERT_LE(got.size(), c.values.size());
        }
        EXPECT_EQ(got, c.values) << c.one_byte;
        EXPECT_EQ(accif_ybus_rx_waiting(), 0u);
    }

    // A value still waiting: queueing presents nothing until it is taken.
    asic_cell_set_bits(accif::ACCIFFSSR, accif::ACCIF_FSSR_RX_ONE_BYTE);
    // Puts a value into the receiver by hand, as if it had arrived earlier and had not been taken
    // yet.
    asic_cell_put(accif::ACCIFFRXR, 0x5500);
    asic_cell_set_bits(CTSIIIDR2, CTSI_IIDR2_YBUS_RX);
    // Starts as true, so the false expected below must have been written by the call.
    bool presented = true;
    ASSERT_TRUE(accif_ybus_rx_queue(bytes, 1, &presented));
    EXPECT_FALSE(presented);
    // The waiting value is not overwritten; the queued byte 0x1E takes its place only after the
    // acknowledgement.
    EXPECT_EQ(simulation_reg_read16(accif::ACCIFFRXR), 0x5500);
    simulation_reg_write16(CTSIIIDR2, CTSI_IIDR2_YBUS_RX);
    EXPECT_EQ(simulation_reg_read16(accif::ACCIFFRXR), 0x1E00);
    EXPECT_TRUE(simulation_reg_read16(CTSIIIDR2) & CTSI_IIDR2_YBUS_RX);
    simulation_reg_write16(CTSIIIDR2, CTSI_IIDR2_YBUS_RX);

    // The line holds its size: one byte more is refused whole.
    asic_cell_set_bits(CTSIIIDR2, CTSI_IIDR2_YBUS_RX);  // nothing is presented meanwhile
    // With the receive bit set no byte leaves the queue, so the number waiting equals the number
    // put in, and the queue can be filled to its exact size.
    const std::vector<std::uint8_t> full(ACCIF_YBUS_RX_QUEUE_SIZE, 0x55);
    EXPECT_TRUE(accif_ybus_rx_queue(full.data(), ACCIF_YBUS_RX_QUEUE_SIZE, &presented));
    EXPECT_EQ(accif_ybus_rx_waiting(), ACCIF_YBUS_RX_QUEUE_SIZE);
    EXPECT_FALSE(accif_ybus_rx_queue(bytes, 1, &presented));
    // The refused call left the bytes already waiting as they were.
    EXPECT_EQ(accif_ybus_rx_waiting(), ACCIF_YBUS_RX_QUEUE_SIZE);
    // Empties the queue, so no bytes are left behind for a later test.
    accif_ybus_rx_drop();
    EXPECT_EQ(accif_ybus_rx_waiting(), 0u);
}

}  // namespace

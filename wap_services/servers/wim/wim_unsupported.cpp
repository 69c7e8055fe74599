/*
 * Fills five fixed tables of functions that share one four-word signature, so a slot can be called
 * by its index whatever stands behind it. Most slots come from small templates whose parameter is
 * the word to answer; others also clear outputs through pointer arguments or free buffers. The
 * only changing state is an atomic counter, which the last slot of the fifth table raises through
 * wim_unsupported_store_done.
 */
#include "wim_unsupported.h"

#include <atomic>

#include "wim_pemba.h"

namespace {

using W = std::uintptr_t;

// Atomic, so that notices given from several threads at once are all counted.
std::atomic<unsigned> g_storeDone{0};

template <W Value>
W Answer(W, W, W, W) {
    return Value;
}

W Nothing(W, W, W, W) { return 0; }

// Clears a 16-bit and a 32-bit output.
template <W Value>
W Clear16And32(W a1, W a2, W, W) {
    // A zero argument stands for an output the caller does not want; each is tested by itself, so
    // one can be left out without the other.
    if (auto* v = reinterpret_cast<std::uint16_t*>(a1)) *v = 0;
    if (auto* v = reinterpret_cast<std::uint32_t*>(a2)) *v = 0;
    return Value;
}

// Clears a byte and a 32-bit output.
template <W Value>
W Clear8And32(W a1, W a2, W, W) {
    if (auto* v = reinterpret_cast<std::uint8_t*>(a1)) *v = 0;
    if (auto* v = reinterpret_cast<std::uint32_t*>(a2)) *v = 0;
    return Value;
}

template <W Value>
W Clear8(W a1, W, W, W) {
    if (auto* v = reinterpret_cast<std::uint8_t*>(a1)) *v = 0;
    return Value;
}

// Frees the buffers of the second and fourth arguments.
W FreeTwo(W, W a2, W, W a4) {
    // Both buffers are gone although the answer is 5, so the caller must not use or free them
    // afterwards.
    wim_pemba_free(reinterpret_cast<void*>(a2));
    wim_pemba_free(reinterpret_cast<void*>(a4));
    return 5;
}

W StoreDone(W, W, W, W) {
    wim_unsupported_store_done();
    return 0;
}

constexpr W kFalse = 0;
constexpr W kTrue = 1;

// The position in the array is the slot number, so entries must keep their order.
const WimUnsupportedFn kA[8] = {Answer<16>, Answer<kFalse>, Answer<5>, Answer<5>,
                                Answer<5>,  Answer<5>,      Answer<5>, Nothing};
const WimUnsupportedFn kB[8] = {Answer<5>, Answer<kFalse>, Answer<5>, Clear16And32<5>,
                                Answer<kFalse>, FreeTwo, FreeTwo, Nothing};
// Slots 1 and 2 have no defined result and are never called.
const WimUnsupportedFn kC[8] = {Nothing,    Nothing,    Nothing,       Answer<18>,
                                Answer<16>, Answer<16>, Answer<kTrue>, Answer<5>};
const WimUnsupportedFn kD[32] = {
    Answer<16>,     Nothing,        Answer<0>,      Answer<16>,     Answer<0>,      Answer<0>,
    Answer<0>,  // no object
    Clear16And32<16>, Clear8<16>,   Clear8<16>,     Answer<16>,     Answer<16>,     Answer<16>,
    Answer<16>,     Answer<16>,     Nothing,        Answer<16>,     Answer<16>,     Answer<16>,
    Answer<16>,     Answer<16>,     Answer<16>,     Answer<kFalse>, Answer<16>,     Answer<16>,
    Answer<kFalse>, Answer<kFalse>, Answer<kFalse>, Answer<16>,     Answer<kFalse>, Answer<kFalse>,
    Answer<16>};
const WimUnsupportedFn kE[11] = {Clear16And32<9>, Clear8And32<9>, Clear8And32<9>, Answer<9>,
                                 Answer<9>,       Answer<9>,      Answer<9>,      Answer<9>,
                                 Answer<9>,       Answer<9>,      StoreDone};

}  // namespace

// The counts are written by hand and must follow any change to the array lengths.
const WimUnsupportedTable wim_unsupported_a = {kA, 8};
const WimUnsupportedTable wim_unsupported_b = {kB, 8};
const WimUnsupportedTable wim_unsupported_c = {kC, 8};
const WimUnsupportedTable wim_unsupported_d = {kD, 32};
const WimUnsupportedTable wim_unsupported_e = {kE, 11};

void wim_unsupported_store_done() { ++g_storeDone; }
unsigned wim_unsupported_store_done_count() { return g_storeDone.load(); }

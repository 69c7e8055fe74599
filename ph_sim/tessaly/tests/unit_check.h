// Checks that a unit's code is well formed: every instruction decodes,
// every jump lands on an instruction of its function, and every index
// names something that exists. Returns an empty string when it is.
#pragma once

#include <set>
#include <string>

#include "unit_reader.h"

namespace tessaly_test {

// Decodes a unit's bytecode from start to end to prove its structure, without executing it. This
// function gives the whole length of an instruction, opcode byte included, and 0 for an opcode it
// does not know; checkUnit steps by that length, so a wrong entry here would make it read operands
// as opcodes. While stepping, checkUnit tests operands against the tables of the parsed unit and
// collects the jumps, which it resolves at the end of each function.
inline int instructionLength(uint8_t op) {
    if (op >= 0x80) return 1;
    if (op >= 0x68 && op <= 0x6F) return 2;
    if (op >= 0x40 && op <= 0x77) return 1;
    switch (op) {
        case 0x01: case 0x03: case 0x05: case 0x09: case 0x0E: case 0x0F: case 0x10: case 0x11: case 0x12:
        case 0x1D: case 0x1E:
            return 2;
        case 0x02: case 0x04: case 0x06: case 0x0A: case 0x13: return 3;
        case 0x0B: case 0x0C: return 4;
        case 0x0D: return 6;
        default: return op >= 0x14 && op <= 0x3B && op != 0x1D && op != 0x1E ? 1 : 0;
    }
}

// Stops at the first problem and returns its description. Expects a unit that parseUnit has
// already taken apart.
inline std::string checkUnit(const Unit& u) {
    const size_t nconst = u.constants.size();
    const size_t nfunc = u.functions.size();
    if (nfunc == 0 || nfunc > 255) return "function count";
    for (const Pragma& p : u.pragmas) {
        for (uint32_t i : p.indexes) {
            if (i >= nconst || u.constants[i].type < 4) return "pragma index";
        }
    }
    for (size_t f = 0; f < nfunc; ++f) {
        const Function& fn = u.functions[f];
        const Bytes& c = fn.code;
        // Parameters and locals share one numbering: with 2 parameters and 3 locals, indexes 0 to
        // 4 are valid.
        const int vars = fn.args + fn.locals;
        if (vars > 255) return "variables";
        std::set<size_t> starts;
        std::vector<std::pair<size_t, int64_t>> jumps;  // instruction start, target
        size_t p = 0;
        while (p < c.size()) {
            uint8_t op = c[p];
            int len = instructionLength(op);
            if (len == 0) return "unknown opcode in function " + std::to_string(f);
            // Must come before any operand is read, since b1 and w1 index the code without a check
            // of their own.
            if (p + static_cast<size_t>(len) > c.size()) return "truncated instruction";
            starts.insert(p);
            auto b1 = [&] { return static_cast<int>(c[p + 1]); };
            auto w1 = [&] { return (static_cast<int>(c[p + 1]) << 8) | c[p + 2]; };
            int64_t after = static_cast<int64_t>(p) + len;
            auto constOk = [&](int k) { return static_cast<size_t>(k) < nconst; };
            auto stringOk = [&](int k) { return constOk(k) && u.constants[static_cast<size_t>(k)].type >= 4; };
            // Short forms carry the operand in the opcode's low bits. Forward jumps count from the
            // end of the instruction, backward jumps from its start: at offset 10, 0x85 targets 11
            // + 5 = 16 and 0xA3 targets 10 - 3 = 7.
            if (op >= 0x80 && op <= 0x9F) jumps.emplace_back(p, after + (op - 0x80));
            else if (op >= 0xC0 && op <= 0xDF) jumps.emplace_back(p, after + (op - 0xC0));
            else if (op >= 0xA0 && op <= 0xBF) jumps.emplace_back(p, static_cast<int64_t>(p) - (op - 0xA0));
            else if (op >= 0xE0 && (op - 0xE0) >= vars) return "variable index";
            else if (op >= 0x40 && op <= 0x4F && (op - 0x40) >= vars) return "variable index";
            else if (op >= 0x70 && op <= 0x77 && (op - 0x70) >= vars) return "variable index";
            else if (op >= 0x50 && op <= 0x5F && !constOk(op - 0x50)) return "constant index";
            else if (op >= 0x60 && op <= 0x67 && static_cast<size_t>(op - 0x60) >= nfunc) return "function index";
            // Long forms carry the operand in one byte or in two, high byte first, with the same
            // origins for jumps.
            switch (op) {
                case 0x01: case 0x05: jumps.emplace_back(p, after + b1()); break;
                case 0x02: case 0x06: jumps.emplace_back(p, after + w1()); break;
                case 0x03: jumps.emplace_back(p, static_cast<int64_t>(p) - b1()); break;
                case 0x04: jumps.emplace_back(p, static_cast<int64_t>(p) - w1()); break;
                case 0x09: if (static_cast<size_t>(b1()) >= nfunc) return "function index"; break;
                case 0x0E: case 0x0F: case 0x10: case 0x11: case 0x1D: case 0x1E:
                    if (b1() >= vars) return "variable index";
                    break;
                case 0x12: if (!constOk(b1())) return "constant index"; break;
                case 0x13: if (!constOk(w1())) return "constant index"; break;
                case 0x0C:
                    if (!stringOk(c[p + 1]) || !stringOk(c[p + 2])) return "external call index";
                    break;
                case 0x0D:
                    if (!stringOk(w1()) || !stringOk((c[p + 3] << 8) | c[p + 4])) return "external call index";
                    break;
                default: break;
            }
            p += static_cast<size_t>(len);
        }
        // A jump to just past the last instruction is accepted. Targets are checked only now
        // because a forward jump may lead to an instruction not yet decoded when it was met.
        starts.insert(c.size());
        for (auto& [at, target] : jumps) {
            if (target < 0 || !starts.count(static_cast<size_t>(target)))
                return "jump at " + std::to_string(at) + " of function " + std::to_string(f) + " misses";
        }
    }
    return "";
}

}  // namespace tessaly_test

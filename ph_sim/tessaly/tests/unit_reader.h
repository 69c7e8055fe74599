// Test helpers: compile through the API and take a unit apart.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "Tessaly.h"

namespace tessaly_test {

using Bytes = std::vector<uint8_t>;

struct Constant {
    int type = 0;
    int64_t integer = 0;
    float real = 0;
    std::string text;  // strings: the bytes
};

struct Pragma {
    int type = 0;
    std::vector<uint32_t> indexes;
};

struct Function {
    int args = 0;
    int locals = 0;
    Bytes code;
    std::string name;  // extern functions only
};

struct Unit {
    int charset = 0;
    std::vector<Constant> constants;
    std::vector<Pragma> pragmas;
    std::vector<Function> functions;
};

// Parses a whole unit; throws std::runtime_error on a malformed one.
inline Unit parseUnit(const Bytes& b) {
    // The one read position; the helpers below advance it, and each read is preceded by a bounds
    // check that throws.
    size_t p = 0;
    auto need = [&](size_t n) {
        if (p + n > b.size()) throw std::runtime_error("unit truncated");
    };
    auto u8 = [&]() {
        need(1);
        return b[p++];
    };
    // Multi-byte integer: seven bits per byte, high group first, and the top bit says that another
    // byte follows. 0x81 0x20 gives (1 << 7) | 0x20 = 160. A fifth byte that still asks for more
    // is an error.
    auto mb = [&]() {
        uint32_t v = 0;
        for (int i = 0; i < 5; ++i) {
            uint8_t c = u8();
            v = (v << 7) | (c & 0x7F);
            if (!(c & 0x80)) return v;
        }
        throw std::runtime_error("bad mb");
    };
    auto be = [&](int n) {
        need(static_cast<size_t>(n));
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | b[p++];
        return v;
    };
    Unit u;
    if (u8() != 0x01) throw std::runtime_error("version");
    uint32_t codeSize = mb();
    // The size counts the bytes after the size field itself, so it must reach exactly to the end.
    if (p + codeSize != b.size()) throw std::runtime_error("code size");
    uint32_t nc = mb();
    u.charset = static_cast<int>(mb());
    for (uint32_t i = 0; i < nc; ++i) {
        Constant c;
        c.type = u8();
        switch (c.type) {
            // The narrowing cast restores the sign: the byte 0xFF becomes -1, where the unsigned
            // value would be 255.
            case 0: c.integer = static_cast<int8_t>(be(1)); break;
            case 1: c.integer = static_cast<int16_t>(be(2)); break;
            case 2: c.integer = static_cast<int32_t>(be(4)); break;
            case 3: {
                uint32_t bits = be(4);
                static_assert(sizeof(float) == 4);
                __builtin_memcpy(&c.real, &bits, 4);
                break;
            }
            case 4: case 6: {
                uint32_t len = mb();
                need(len);
                c.text.assign(reinterpret_cast<const char*>(b.data() + p), len);
                p += len;
                break;
            }
            // The empty string has a type of its own and no bytes after it; text stays empty.
            case 5: break;
            default: throw std::runtime_error("constant type");
        }
        u.constants.push_back(c);
    }
    uint32_t np = mb();
    for (uint32_t i = 0; i < np; ++i) {
        Pragma pr;
        pr.type = u8();
        // Type 3 holds three constant indexes, type 2 holds two, and other types hold one.
        int n = pr.type == 3 ? 3 : pr.type == 2 ? 2 : 1;
        for (int k = 0; k < n; ++k) pr.indexes.push_back(mb());
        u.pragmas.push_back(pr);
    }
    int nf = u8();
    int nn = u8();
    // The name table precedes the function bodies, so the names wait here until the functions they
    // index exist.
    std::vector<std::pair<int, std::string>> names;
    for (int i = 0; i < nn; ++i) {
        int idx = u8();
        int len = u8();
        need(static_cast<size_t>(len));
        names.emplace_back(idx, std::string(reinterpret_cast<const char*>(b.data() + p), static_cast<size_t>(len)));
        p += static_cast<size_t>(len);
    }
    for (int i = 0; i < nf; ++i) {
        Function f;
        f.args = u8();
        f.locals = u8();
        uint32_t size = mb();
        need(size);
        f.code.assign(b.begin() + static_cast<long>(p), b.begin() + static_cast<long>(p + size));
        p += size;
        u.functions.push_back(f);
    }
    for (auto& [idx, name] : names) {
        if (idx >= nf) throw std::runtime_error("name index");
        u.functions[static_cast<size_t>(idx)].name = name;
    }
    // Catches a unit whose tables end before the size it declares.
    if (p != b.size()) throw std::runtime_error("trailing bytes");
    return u;
}

struct Result {
    int rc = -1;
    Bytes unit;
    int line = -1;
    int column = -1;
    std::string name;
    std::vector<std::vector<std::string>> metaNames;
    std::vector<std::vector<std::string>> httpEquivs;
};

// The list is a run of zero-terminated strings, three to an entry, without an end mark, so `count`
// must be right. A null list gives no entries.
inline std::vector<std::vector<std::string>> splitMeta(const char* p, int count) {
    std::vector<std::vector<std::string>> out;
    for (int i = 0; p && i < count; ++i) {
        std::vector<std::string> e;
        for (int k = 0; k < 3; ++k) {
            e.emplace_back(p);
            // The extra 1 steps over the terminator: "ab" moves the pointer by 3.
            p += e.back().size() + 1;
        }
        out.push_back(e);
    }
    return out;
}

// Compiles through the API; the library must be started.
inline Result compile(const std::string& src) {
    Result r;
    int len = 0, mc = 0, hc = 0;
    unsigned char* unit = nullptr;
    char* meta = nullptr;
    char* equiv = nullptr;
    // Room for the 32 characters the library copies at most, plus the terminator.
    char name[33];
    r.rc = WMLS_Encode(static_cast<int>(src.size()), src.data(), &len, &unit, &mc, &meta, &hc, &equiv, &r.line,
                       &r.column, name);
    // Copied before WMLS_FreeBuffers below releases the library's memory.
    if (unit) r.unit.assign(unit, unit + len);
    r.name = name;
    r.metaNames = splitMeta(meta, mc);
    r.httpEquivs = splitMeta(equiv, hc);
    WMLS_FreeBuffers(&unit, &meta, &equiv);
    return r;
}

// The code of function `index` of a source that must compile.
inline Bytes codeOf(const std::string& src, size_t index = 0) {
    Result r = compile(src);
    if (r.rc != 0) throw std::runtime_error("compile failed: " + std::to_string(r.rc) + " " + r.name);
    Unit u = parseUnit(r.unit);
    if (index >= u.functions.size()) throw std::runtime_error("no such function");
    return u.functions[index].code;
}

}  // namespace tessaly_test

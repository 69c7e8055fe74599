// Compilation units built byte by byte for the reader's and the verifier's
// tests: the pools as their bytes, a unit around them with its CodeSize.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace ub {

using Bytes = std::vector<std::uint8_t>;

// The multi-byte integer in the fewest bytes.
inline Bytes Mb(std::uint32_t v) {
    Bytes out;
    out.insert(out.begin(), static_cast<std::uint8_t>(v & 0x7F));
    while (v >>= 7) out.insert(out.begin(), static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
    return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Constants as their type byte and payload.
inline Bytes Int8(std::int8_t v) { return {0x00, static_cast<std::uint8_t>(v)}; }
inline Bytes Int16(std::int16_t v) {
    return {0x01, static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8), static_cast<std::uint8_t>(v)};
}
inline Bytes Int32(std::uint32_t v) {
    return {0x02, static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}
inline Bytes Float32(std::uint32_t bits) {
    Bytes b = Int32(bits);
    b[0] = 0x03;
    return b;
}
inline Bytes Str(const std::string& bytes, std::uint8_t type = 0x04) {
    return Cat({Bytes{type}, Mb(static_cast<std::uint32_t>(bytes.size())), Bytes(bytes.begin(), bytes.end())});
}
inline Bytes Empty() { return {0x05}; }

inline Bytes ConstPool(std::initializer_list<Bytes> constants, std::uint32_t charset = 106) {
    Bytes out = Cat({Mb(static_cast<std::uint32_t>(constants.size())), Mb(charset)});
    for (const Bytes& c : constants) out.insert(out.end(), c.begin(), c.end());
    return out;
}

// Pragmas: the type and its constant indexes.
inline Bytes Pragma(std::uint8_t type, std::initializer_list<std::uint32_t> indexes) {
    Bytes out{type};
    for (std::uint32_t i : indexes) {
        const Bytes m = Mb(i);
        out.insert(out.end(), m.begin(), m.end());
    }
    return out;
}

inline Bytes PragmaPool(std::initializer_list<Bytes> pragmas) {
    Bytes out = Mb(static_cast<std::uint32_t>(pragmas.size()));
    for (const Bytes& p : pragmas) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Func {
    std::uint8_t args = 0;
    std::uint8_t locals = 0;
    Bytes code;
};

struct Name {
    std::uint8_t index;
    std::string name;
};

inline Bytes Function(const Func& f) {
    return Cat({Bytes{f.args, f.locals}, Mb(static_cast<std::uint32_t>(f.code.size())), f.code});
}

inline Bytes FuncPool(const std::vector<Name>& names, const std::vector<Func>& funcs) {
    Bytes out{static_cast<std::uint8_t>(funcs.size()), static_cast<std::uint8_t>(names.size())};
    for (const Name& n : names) {
        out.push_back(n.index);
        out.push_back(static_cast<std::uint8_t>(n.name.size()));
        out.insert(out.end(), n.name.begin(), n.name.end());
    }
    for (const Func& f : funcs) {
        const Bytes b = Function(f);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// Version 1.1, CodeSize, then the three pools.
inline Bytes Unit(const Bytes& constPool, const Bytes& pragmaPool, const Bytes& funcPool) {
    const Bytes pools = Cat({constPool, pragmaPool, funcPool});
    return Cat({Bytes{0x01}, Mb(static_cast<std::uint32_t>(pools.size())), pools});
}

// A unit of one extern function f with the given code and constants.
inline Bytes OneFunction(const Func& f, const Bytes& constPool = ConstPool({})) {
    return Unit(constPool, PragmaPool({}), FuncPool({{0, "f"}}, {f}));
}

}  // namespace ub

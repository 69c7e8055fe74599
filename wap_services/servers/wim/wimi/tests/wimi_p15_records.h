// DER records of the WIM application's PKCS#15 directory files, built for
// the decoders' tests and their fuzz replay.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace wimi_p15_records {

using Bytes = std::vector<std::uint8_t>;

inline Bytes B(std::initializer_list<int> bytes) {
    Bytes out;
    for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// An element of `tag` around the parts, its length in the shortest form.
inline Bytes E(std::uint8_t tag, std::initializer_list<Bytes> parts) {
    const Bytes content = Cat(parts);
    Bytes out = {tag};
    const std::size_t n = content.size();
    if (n < 0x80) {
        out.push_back(static_cast<std::uint8_t>(n));
    } else if (n < 0x100) {
        out.insert(out.end(), {0x81, static_cast<std::uint8_t>(n)});
    } else {
        out.insert(out.end(), {0x82, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

inline Bytes Str(std::uint8_t tag, const std::string& text) { return E(tag, {Bytes(text.begin(), text.end())}); }

// An INTEGER (or [0] INTEGER) of a non-negative value.
inline Bytes Int(unsigned value, std::uint8_t tag = 0x02) {
    Bytes content;
    do {
        content.insert(content.begin(), static_cast<std::uint8_t>(value));
        value >>= 8;
    } while (value);
    if (content[0] & 0x80) content.insert(content.begin(), 0);
    return E(tag, {content});
}

// An OID whose last arc is `arc`.
inline Bytes Oid(int arc) { return E(0x06, {B({0x2A, 0x03, arc})}); }

// A Path; index and length are left out when negative.
inline Bytes PathOf(const Bytes& path, int index = -1, int length = -1) {
    Bytes content = E(0x04, {path});
    if (index >= 0) content = Cat({content, Int(static_cast<unsigned>(index))});
    if (length >= 0) content = Cat({content, Int(static_cast<unsigned>(length), 0x80)});
    return E(0x30, {content});
}

inline Bytes Retag(Bytes entry, std::uint8_t tag) {
    entry[0] = tag;
    return entry;
}

inline Bytes Cut(const Bytes& entry, std::size_t n) { return Bytes(entry.begin(), entry.begin() + n); }

// TokenInfo: version 0, serial 12345678, "Maker", label "WIM", security
// environments 1 (arc 1), 2 (arc 3), 7 (arc 1 again), 9 (arc 9), one
// supported algorithm.
inline Bytes TokenInfo() {
    auto se = [](int number, int arc) { return E(0x30, {Int(number), Oid(arc)}); };
    return E(0x30, {Int(0), E(0x04, {B({0x12, 0x34, 0x56, 0x78})}), Str(0x0C, "Maker"), Str(0x80, "WIM"),
                    E(0x03, {B({0x07, 0x80})}), E(0x30, {se(1, 1), se(2, 3), se(7, 1), se(9, 9)}),
                    E(0xA2, {E(0x30, {Int(1), Int(0), E(0x05, {}), E(0x03, {B({0x06, 0x40})})})})});
}

// A PIN object "PIN-G": authId 1, pinFlags 0x0C00, type 1, lengths 4 and 8,
// reference 2, pad 0xFF, path 3F00 5015. Optionally with a maxLength
// before pinReference, or without padChar.
inline Bytes PinObject(bool maxLength = false, bool padChar = true) {
    Bytes attributes = Cat({E(0x03, {B({0x04, 0x0C})}), E(0x0A, {B({1})}), Int(4), Int(8)});
    if (maxLength) attributes = Cat({attributes, Int(8)});
    attributes = Cat({attributes, Int(2, 0x80)});
    if (padChar) attributes = Cat({attributes, E(0x04, {B({0xFF})})});
    attributes = Cat({attributes, PathOf({0x3F, 0x00, 0x50, 0x15})});
    return E(0x30, {E(0x30, {Str(0x0C, "PIN-G"), E(0x03, {B({0x07, 0x80})})}), E(0x30, {E(0x04, {B({0x01})})}),
                    E(0xA1, {E(0x30, {attributes})})});
}

// A private key "Sign key" under entry tag `tag`: authId 2, iD A1B2C3,
// usage 0x2000, reference 0x10, path 3F00 5201, modulus 1024. Optionally
// with a BOOLEAN between usage and keyReference, or without the modulus
// length.
inline Bytes PrivateKey(std::uint8_t tag, bool extra = false, bool modulus = true) {
    Bytes key = Cat({E(0x04, {B({0xA1, 0xB2, 0xC3})}), E(0x03, {B({0x05, 0x20})})});
    if (extra) key = Cat({key, E(0x01, {B({0xFF})})});
    key = Cat({key, Int(0x10)});
    Bytes rsa = PathOf({0x3F, 0x00, 0x52, 0x01});
    if (modulus) rsa = Cat({rsa, Int(1024)});
    return E(tag, {E(0x30, {Str(0x0C, "Sign key"), E(0x03, {B({0x07, 0x80})}), E(0x04, {B({0x02})})}),
                   E(0x30, {key}), E(0xA1, {E(0x30, {rsa})})});
}

// An X.509 certificate entry "CA cert": flags 0x4000, iD 0A0B, authority,
// identifiers of types 5, 6, 4 (read over) and 7 (20 bytes each of the
// type's number), path 3F00 5301 index 0 length 700. Variant 1: an
// identifier without idValue; 2: one whose idType is an OCTET STRING; 3:
// the value an OCTET STRING.
inline Bytes Certificate(int variant = 0) {
    auto id = [](int type) { return E(0x30, {Int(static_cast<unsigned>(type)), E(0x04, {Bytes(20, static_cast<std::uint8_t>(type))})}); };
    Bytes attributes = Cat({E(0x04, {B({0x0A, 0x0B})}), E(0x01, {B({0xFF})}), id(5), id(6), id(4), id(7)});
    if (variant == 1) attributes = Cat({attributes, E(0x30, {Int(5)})});
    if (variant == 2) attributes = Cat({attributes, E(0x30, {E(0x04, {B({5})}), E(0x04, {B({1})})})});
    const Bytes value = variant == 3 ? E(0x04, {B({1})}) : PathOf({0x3F, 0x00, 0x53, 0x01}, 0, 700);
    return E(0x30, {E(0x30, {Str(0x0C, "CA cert"), E(0x03, {B({0x06, 0x40})})}), E(0x30, {attributes}),
                    E(0xA1, {E(0x30, {value})})});
}

// A WTLS certificate entry ([3]) given by its URL.
inline Bytes WtlsCertificate() {
    return E(0xA3, {E(0x30, {Str(0x0C, "WTLS")}), E(0x30, {E(0x04, {B({0x0C})})}),
                    E(0xA1, {E(0x30, {Str(0x16, "http://ca.example.com/c")})})});
}

// An opaque data object "Trust": flags 0x8000, authId 3, application name,
// OID 67 2B 09 02, path 3F00 5401.
inline Bytes DataObject() {
    return E(0x30, {E(0x30, {Str(0x0C, "Trust"), E(0x03, {B({0x07, 0x80})}), E(0x04, {B({0x03})})}),
                    E(0x30, {Str(0x04, "app"), E(0x06, {B({0x67, 0x2B, 0x09, 0x02})})}),
                    E(0xA1, {PathOf({0x3F, 0x00, 0x54, 0x01})})});
}

}  // namespace wimi_p15_records

// The certificate store's tests: the certificates and structures made at
// test time (make_store_certs.py, run once per program), structure
// builders, and phone-memory blocks.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "wim_pemba.h"

namespace wim_cert_test {

using Bytes = std::vector<std::uint8_t>;

// The result is cached even if it is empty, so a failed script is not tried again and every test
// that checks Files() fails in its SetUp.
inline const std::map<std::string, Bytes>& Files() {
    static const std::map<std::string, Bytes> files = [] {
        std::map<std::string, Bytes> out;
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
        char folder[] = "/tmp/wim-store-certs-XXXXXX";
        if (!mkdtemp(folder)) return out;
        const std::string command = std::string("python3 ") + WIM_STORE_CERT_SCRIPT + " " + folder;
        if (std::system(command.c_str()) != 0) return out;
        // A file the script did not write is stored as empty bytes; File() reports that by name
        // when a test asks for it.
        for (const char* name : {"ca.der", "twin.der", "other.der", "leaf.der", "wtls_ca.bin", "signed.bin"}) {
            std::ifstream in(std::string(folder) + "/" + name, std::ios::binary);
            out[name] = Bytes(std::istreambuf_iterator<char>(in), {});
        }
        std::system((std::string("rm -rf ") + folder).c_str());
        return out;
    }();
    return files;
}

// Returns a reference into static storage, so callers may keep it for the whole run. EXPECT is
// used because ASSERT needs a function that returns nothing; after a failure the caller goes on
// with empty bytes.
inline const Bytes& File(const std::string& name) {
    static const Bytes none;
    const auto& files = Files();
    const auto it = files.find(name);
    EXPECT_TRUE(it != files.end() && !it->second.empty()) << name << " was not made";
    return it == files.end() ? none : it->second;
}

// High byte first: 1015 (0x03F7) becomes 03 F7.
inline void Be16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A hashed trusted-CA structure around an X.509 (2) or WTLS (1)
// certificate.
struct Hashed {
    std::uint8_t version = 1;
    std::uint16_t charset = 106;
    Bytes name = Text("Store CA");
    std::uint8_t format = 2;
    Bytes certificate;
    // Added to the written certificate length alone; the certificate bytes stay whole. It has no
    // effect for format 1, which carries no length.
    int lengthDelta = 0;
    Bytes extra = Text("Check the hash");
    std::uint8_t terminator = 0;
    bool withTerminator = true;

    // Writes the fields in wire order without checking them, so a test can build wrong structures.
    // The name and extra text have one-byte lengths and must stay below 256 bytes, or the length
    // wraps.
    Bytes Build() const {
        Bytes out{version};
        Be16(out, charset);
        out.push_back(static_cast<std::uint8_t>(name.size()));
        Append(out, name);
        out.push_back(format);
        if (format == 2) Be16(out, static_cast<std::uint16_t>(certificate.size() + lengthDelta));
        Append(out, certificate);
        out.push_back(static_cast<std::uint8_t>(extra.size()));
        Append(out, extra);
        if (withTerminator) out.push_back(terminator);
        return out;
    }
};

// A certificate response of kind 0 (a URL) or 1 (a certificate).
struct Response {
    std::uint8_t version = 1;
    std::uint8_t kind = 0;
    std::uint16_t charset = 3;
    Bytes name = Text("My key");
    Bytes firstHash = Bytes(21, 0x11);  // tag and hash, or a single 0
    Bytes keyHash = Bytes(21, 0x22);
    Bytes payload = Text("http://ca.example/cert/17");

    // The remaining 20 bytes of both fields keep their filler, giving the 21 bytes of a tagged
    // hash.
    Response() {
        firstHash[0] = 254;
        keyHash[0] = 254;
    }
    Bytes Build() const {
        Bytes out{version, kind};
        Be16(out, charset);
        out.push_back(static_cast<std::uint8_t>(name.size()));
        Append(out, name);
        Append(out, firstHash);
        Append(out, keyHash);
        // Kind 0 has a one-byte payload length and all other kinds a two-byte one, so a kind 2
        // response is laid out like kind 1.
        if (kind == 0) {
            out.push_back(static_cast<std::uint8_t>(payload.size()));
        } else {
            Be16(out, static_cast<std::uint16_t>(payload.size()));
        }
        Append(out, payload);
        return out;
    }
};

// A WTLS certificate whose subject and issuer are `name` in `charset`; the
// signature is not a valid one (the store does not check it).
inline Bytes Wtls(const Bytes& name, std::uint16_t charset = 4, const Bytes& issuer = Text("Issuer")) {
    Bytes out{1, 2};
    // Writes one name: a 1, the charset, a length byte, the text. "Subject" in charset 4 gives 01
    // 00 04 07 and the seven letters.
    auto identifier = [&](const Bytes& text) {
        out.push_back(1);
        Be16(out, charset);
        out.push_back(static_cast<std::uint8_t>(text.size()));
        Append(out, text);
    };
    identifier(issuer);
    // Two 32-bit times, high half first: 1000000000 is written as 3B 9A CA 00.
    for (std::uint32_t t : {1000000000u, 2000000000u}) {
        Be16(out, static_cast<std::uint16_t>(t >> 16));
        Be16(out, static_cast<std::uint16_t>(t));
    }
    identifier(name);
    out.push_back(2);
    out.push_back(0);
    // The RSA exponent 65537 in three bytes, then a 64-byte modulus of filler, then the 64-byte
    // signature.
    Be16(out, 3);
    Append(out, {1, 0, 1});
    Be16(out, 64);
    Append(out, Bytes(64, 0xC5));
    Be16(out, 64);
    Append(out, Bytes(64, 0x5A));
    return out;
}

// A phone memory copy (the operations take their inputs over).
inline std::uint8_t* Block(const Bytes& bytes) {
    // Empty input still asks for one byte, so the caller gets a block to hand over, and the copy
    // is skipped.
    auto* block = static_cast<std::uint8_t*>(wim_pemba_malloc(static_cast<std::uint32_t>(bytes.empty() ? 1 : bytes.size())));
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

}  // namespace wim_cert_test

/*
 * Generates the test certificates with a Python script on first use, then serves their files and
 * facts, builds WTLS certificates byte by byte and wraps the library's objects for tests. File,
 * fact and signing lookups share one lazily built static, so whichever runs first triggers
 * generation, and the folder lasts until that static is destroyed at exit. Write serialises the
 * fields and, unless given a signature, has openssl sign those bytes through temporary files in
 * the same folder.
 */
#include "cert_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <unistd.h>

namespace cert_test {

namespace {

std::string Quote(const std::string& s) { return "'" + s + "'"; }

struct Made {
    std::string folder;
    std::map<std::string, std::string> facts;
    pid_t owner = getpid();  // a kernel scenario's child leaves the folder alone
    Made() {
        // mkdtemp fills in the X's in place, so this must be a writable array.
        char folderTemplate[] = "/tmp/ssl_cert_tests.XXXXXX";
        const char* made = mkdtemp(folderTemplate);
        if (!made) std::abort();
        folder = made;
        const std::string command =
            "/usr/bin/python3 " + Quote(CERT_TEST_SCRIPT) + " " + Quote(folder) + " >/dev/null 2>&1";
        // A script failure is recorded but not fatal: facts stays empty and Fact then returns
        // empty strings.
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "make_certs.py failed";
            return;
        }
        // Reads three whitespace-separated tokens per fact, so a value cannot contain spaces.
        std::ifstream in(folder + "/facts.txt");
        std::string name, field, value;
        while (in >> name >> field >> value) facts[name + " " + field] = value;
    }
    ~Made() {
        if (getpid() == owner) std::system(("rm -rf " + Quote(folder)).c_str());
    }
};

Made& Certificates() {
    static Made made;
    return made;
}

// Big-endian, keeping the low 16 bits: 258 becomes 01 02.
void Put16(Bytes* out, std::size_t n) {
    out->push_back(static_cast<std::uint8_t>(n >> 8));
    out->push_back(static_cast<std::uint8_t>(n));
}

void Put32(Bytes* out, std::uint32_t n) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<std::uint8_t>(n >> shift));
}

}  // namespace

const std::string& Folder() { return Certificates().folder; }

// A file that cannot be opened yields empty bytes, not a test failure.
Bytes File(const std::string& name) {
    std::ifstream in(Folder() + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes Der(const std::string& name) { return File(name + ".der"); }

std::string Fact(const std::string& name, const std::string& field) {
    const auto& facts = Certificates().facts;
    const auto it = facts.find(name + " " + field);
    return it == facts.end() ? std::string() : it->second;
}

// Clamps in 64 bits before narrowing, so distant dates saturate instead of wrapping. 1704067200
// (2024-01-01) becomes -820540800.
std::int32_t From1970(long long seconds) {
    constexpr long long k2050 = 2524608000LL;  // 2050-01-01 00:00:00 since 1970
    const long long relative = seconds - k2050;
    if (relative > CERT_TIME_FAR_FUTURE) return CERT_TIME_FAR_FUTURE;
    if (relative < CERT_TIME_LONG_PAST) return CERT_TIME_LONG_PAST;
    return static_cast<std::int32_t>(relative);
}

std::string Hex(const std::uint8_t* data, std::size_t length) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < length; ++i) {
        s += kDigits[data[i] >> 4];
        s += kDigits[data[i] & 0xF];
    }
    return s;
}

Bytes Sign(const std::string& key, const Bytes& data) {
    // Numbers the file pairs so that calls within one process do not overwrite each other; only
    // the second use increments.
    static int count = 0;
    const std::string in = Folder() + "/sign" + std::to_string(count) + ".in";
    const std::string out = Folder() + "/sign" + std::to_string(count++) + ".sig";
    // The temporary stream closes at the end of this statement, so the data is on disk before
    // openssl reads it.
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                              static_cast<std::streamsize>(data.size()));
    const std::string command = "openssl dgst -sha1 -sign " + Quote(Folder() + "/" + key + ".pem") + " -out " +
                                Quote(out) + " " + Quote(in) + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "openssl dgst -sign failed";
    std::ifstream sig(out, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(sig), std::istreambuf_iterator<char>());
}

Bytes Write(const Wtls& f) {
    Bytes out = {f.version, f.algorithm};
    out.insert(out.end(), f.issuer.begin(), f.issuer.end());
    Put32(&out, f.notBefore);
    Put32(&out, f.notAfter);
    out.insert(out.end(), f.subject.begin(), f.subject.end());
    out.push_back(f.keyType);
    out.push_back(f.parameter);
    Put16(&out, f.exponent.size());
    out.insert(out.end(), f.exponent.begin(), f.exponent.end());
    Put16(&out, f.modulus.size());
    out.insert(out.end(), f.modulus.begin(), f.modulus.end());
    // The signature covers everything written so far, so this must come after the modulus and
    // before the signature's own length.
    const Bytes signature = f.signature.empty() ? Sign(f.key, out) : f.signature;
    Put16(&out, signature.size());
    out.insert(out.end(), signature.begin(), signature.end());
    return out;
}

// The length takes one byte, so text must not exceed 255 bytes.
Bytes TextIdentifier(const std::string& text, std::uint16_t charset) {
    Bytes out = {CERT_NAME_TEXT, static_cast<std::uint8_t>(charset >> 8), static_cast<std::uint8_t>(charset),
                 static_cast<std::uint8_t>(text.size())};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// No length is written, so the caller must pass exactly 20 bytes.
Bytes KeyHashIdentifier(const Bytes& hash20) {
    Bytes out = {CERT_NAME_KEY_HASH};
    out.insert(out.end(), hash20.begin(), hash20.end());
    return out;
}

// Dates here are seconds since 1970, not relative to 2050. Signature and key keep their defaults,
// so Write signs with the root key, matching the modulus.
Wtls WtlsOf(const std::string& issuer, const std::string& subject) {
    Wtls w;
    w.issuer = TextIdentifier(issuer);
    w.subject = TextIdentifier(subject);
    w.notBefore = 1704067200;  // 2024-01-01
    w.notAfter = 1893456000;   // 2030-01-01
    w.exponent = File("root.e");
    w.modulus = File("root.n");
    return w;
}

// The size is passed as 16 bits, so bytes must stay below 65536. The status is kept, not asserted,
// so tests can expect failures.
Cert::Cert(std::uint8_t type, const Bytes& bytes) {
    status_ = cert_create(type, static_cast<std::uint16_t>(bytes.size()), bytes.empty() ? nullptr : bytes.data(),
                          &cert_);
}

Cert::~Cert() { cert_release(&cert_); }

// A null list gives an empty result. Nested lists are not descended into: they get an empty value
// and are told apart by valueType.
std::vector<Component> Components(const CertComponentList* list) {
    std::vector<Component> out;
    for (const CertComponent* c = list ? list->first : nullptr; c; c = c->next) {
        const auto* v = static_cast<const char*>(c->value);
        out.push_back({c->kind,
                       c->valueType == CERT_VALUE_LIST || !v ? std::string() : std::string(v, c->valueLength),
                       c->valueType});
    }
    return out;
}

}  // namespace cert_test

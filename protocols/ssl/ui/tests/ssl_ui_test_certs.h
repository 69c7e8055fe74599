// Certificates of the certificate UI's tests, made once per test program
// with openssl in a temporary folder (removed at the program's end): a test
// authority and the certificates it signs with SHA-1, with the facts that
// openssl reports about them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CertObject;

namespace ssl_ui_test {

// The made certificates: "root" (the authority, organisation "R740 Test
// Authority"), "shop" (organisation "Shop Example Ltd", CN localhost, 2048
// bits, signed by root), "bare" (CN only, self-signed).
std::vector<std::uint8_t> Der(const std::string& name);
// A fact openssl reports: "notBefore", "notAfter" (its dates, as
// "Jan  1 16:58:00 2027 GMT"), "sha1" (the fingerprint, "AB:CD:...").
std::string Fact(const std::string& name, const std::string& field);
// openssl's date as the phone's English date text: "1 January 2027".
std::u16string EnglishDate(const std::string& opensslDate);
// A new certificate object of a made certificate (phone memory; null when
// the library refuses it).
CertObject* Certificate(const std::string& name);

}  // namespace ssl_ui_test

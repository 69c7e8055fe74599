// Certificate names and extensions as component lists: WTLS text names, DER
// names and extensions of the made certificates, the opened extension values
// and the host identity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cert.h"
#include "cert_test_support.h"

namespace {

using namespace cert_test;
using List = std::vector<Component>;

// A list freed at the end of the scope.
struct Owned {
    CertComponentList* list = nullptr;
    ~Owned() { cert_list_free(&list); }
};

const CertComponentList* NestedOf(const CertComponent* c) {
    return c && c->valueType == CERT_VALUE_LIST ? static_cast<const CertComponentList*>(c->value) : nullptr;
}

Wtls Unsigned(const std::string& issuer, const std::string& subject) {
    Wtls w = WtlsOf(issuer, subject);
    w.signature = {1};
    return w;
}

TEST(CertNames, WtlsTextNamesSplitAtSemicolonAndSpace) {
    const struct {
        std::string text;
        List components;
    } cases[] = {
        {"Unit; Org; FI; Name; five; six",
         {{1, "Unit", 12}, {2, "Org", 12}, {3, "FI", 12}, {4, "Name", 12}, {0xE0, "five", 12}, {0xE0, "six", 12}}},
        // The separator needs the space.
        {"a;b; c;d", {{1, "a;b", 12}, {2, "c;d", 12}}},
        // An empty part keeps no value; a separator at the end starts none.
        {"abcd; ; e; ", {{1, "abcd", 12}, {2, "", 12}, {3, "e", 12}}},
    };
    for (const auto& c : cases) {
        const Bytes name = TextIdentifier(c.text);
        Owned owned;
        ASSERT_EQ(cert_name_parse(nullptr, CERT_NAME_TEXT, static_cast<std::uint16_t>(name.size()), name.data(),
                                  &owned.list),
                  CERT_OK);
        EXPECT_EQ(Components(owned.list), c.components) << c.text;
        EXPECT_EQ(owned.list->first->span, name.data() + 4);
    }
    // UCS-2 text (character set 1000) splits at the wide separator.
    const std::string wide("A\0;\0 \0B\0", 8);
    const Bytes name = TextIdentifier(wide, 1000);
    Owned owned;
    ASSERT_EQ(cert_name_parse(nullptr, 0xF1, static_cast<std::uint16_t>(name.size()), name.data(), &owned.list),
              CERT_OK);
    EXPECT_EQ(Components(owned.list), (List{{1, std::string("A\0", 2), 0x1E}, {2, std::string("B\0", 2), 0x1E}}));
    cert_list_free(&owned.list);
    // Too short a text name; unknown types; nothing.
    const Bytes shortName = TextIdentifier("abc");
    EXPECT_EQ(cert_name_parse(nullptr, 1, static_cast<std::uint16_t>(shortName.size()), shortName.data(),
                              &owned.list),
              CERT_ERR_FORMAT);
    EXPECT_EQ(cert_name_parse(nullptr, 3, 10, name.data(), &owned.list), CERT_ERR_FORMAT);
    EXPECT_EQ(cert_name_parse(nullptr, 1, 0, name.data(), &owned.list), CERT_ERR_NOT_FOUND);
    EXPECT_EQ(cert_name_parse(nullptr, 1, 10, nullptr, &owned.list), CERT_ERR_NOT_FOUND);
    EXPECT_EQ(cert_name_parse(nullptr, 1, 10, name.data(), nullptr), CERT_ERR_NO_MEMORY);
    EXPECT_EQ(owned.list, nullptr);
}

TEST(CertNames, BinaryAndKeyHashNames) {
    const Bytes binary = {CERT_NAME_BINARY, 3, 0xB1, 0xB2, 0xB3};
    Owned a;
    ASSERT_EQ(cert_name_parse(nullptr, CERT_NAME_BINARY, 5, binary.data(), &a.list), CERT_OK);
    EXPECT_EQ(Components(a.list), (List{{0, "\xB1\xB2\xB3", 0}}));
    const Bytes hash = KeyHashIdentifier(Bytes(20, 0x77));
    Owned b;
    ASSERT_EQ(cert_name_parse(nullptr, CERT_NAME_KEY_HASH, 21, hash.data(), &b.list), CERT_OK);
    EXPECT_EQ(Components(b.list), (List{{0, std::string(20, '\x77'), CERT_VALUE_KEY_HASH}}));
    cert_list_free(&b.list);
    EXPECT_EQ(cert_name_parse(nullptr, CERT_NAME_KEY_HASH, 20, hash.data(), &b.list), CERT_ERR_FORMAT);
}

TEST(CertNames, WtlsExtensionsFromTheTextSubject) {
    Cert cert(CERT_TYPE_WTLS, Write(Unsigned("Root; Org; SE; Root CA; SN=777", "U; O; C; N; SN=12345; T=CA")));
    ASSERT_EQ(cert.status(), CERT_OK);
    EXPECT_EQ(cert.get()->caFlag, 1);
    Owned owned;
    ASSERT_EQ(cert_extensions_parse(cert.get(), &owned.list), CERT_OK);
    EXPECT_EQ(Components(owned.list), (List{{22, "777", 12}, {24, "12345", 12}, {19, "T=CA", 12}}));
    cert_list_free(&owned.list);
    Owned serial;
    ASSERT_EQ(cert_extension_find(cert.get(), CERT_KIND_SERIAL_NUMBER, &serial.list), CERT_OK);
    EXPECT_EQ(Components(serial.list), (List{{24, "12345", 12}}));
    // "OU=" relabels; other "=" labels stay text components.
    Cert other(CERT_TYPE_WTLS, Write(Unsigned("Issuer; Org", "U; O; C; N; OU=Sales; X=1; SN=")));
    ASSERT_EQ(cert_extensions_parse(other.get(), &owned.list), CERT_OK);
    EXPECT_EQ(Components(owned.list), (List{{1, "Sales", 12}, {0xE0, "X=1", 12}, {0xE0, "SN=", 12}}));
    cert_list_free(&owned.list);
    EXPECT_EQ(other.get()->caFlag, 0);
    // Four parts only: no extension.
    Cert none(CERT_TYPE_WTLS, Write(Unsigned("Issuer; Org", "U; O; C; N")));
    EXPECT_EQ(cert_extensions_parse(none.get(), &owned.list), CERT_ERR_NOT_FOUND);
    EXPECT_EQ(owned.list, nullptr);
}

TEST(CertNames, DerNamesOfTheMadeCertificates) {
    const struct {
        const char* cert;
        bool subject;
        List components;
    } cases[] = {
        // Two RDNs, O then CN.
        {"root", true, {{2, "Test Root Org", 12}, {4, "Test Root", 12}}},
        {"leaf", true, {{3, "FI", 19}, {2, "Shop Org", 12}, {4, "shop.example.com", 12}}},
        {"leaf", false, {{2, "Example CA Org", 12}, {4, "Example Test CA", 12}}},
        // An RDN SET with two attributes is not descended into.
        {"oddities", true, {{2, "Two Org", 12}, {0, "", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cert);
        Cert cert(CERT_TYPE_X509, Der(c.cert));
        Owned owned;
        ASSERT_EQ(c.subject ? cert_subject_components_parse(cert.get(), &owned.list)
                            : cert_issuer_components_parse(cert.get(), &owned.list),
                  CERT_OK);
        EXPECT_EQ(Components(owned.list), c.components);
        EXPECT_EQ(owned.list->source, 0xFF);
    }
    // The browser's question: the organisation of subject and issuer.
    Cert leaf(CERT_TYPE_X509, Der("leaf")), late(CERT_TYPE_X509, Der("leaf2060"));
    Owned owned;
    ASSERT_EQ(cert_name_text_get(leaf.get(), CERT_KIND_ORGANIZATION, 1, &owned.list), CERT_OK);
    EXPECT_EQ(Components(owned.list), (List{{2, "Shop Org", 12}}));
    cert_list_free(&owned.list);
    EXPECT_EQ(cert_name_text_get(late.get(), CERT_KIND_ORGANIZATION, 1, &owned.list), CERT_ERR_NOT_FOUND);
    EXPECT_EQ(owned.list, nullptr);
}

TEST(CertNames, ExtensionsOfTheMadeCertificates) {
    Cert leaf(CERT_TYPE_X509, Der("leaf"));
    Owned all;
    ASSERT_EQ(cert_extensions_parse(leaf.get(), &all.list), CERT_OK);
    std::vector<std::uint8_t> kinds;
    for (const auto& c : Components(all.list)) kinds.push_back(c.kind);
    EXPECT_EQ(kinds, (std::vector<std::uint8_t>{17, 25, 26, 19, 28, 22}));

    // The alternative names: DNS, IP address and e-mail.
    Owned names;
    ASSERT_EQ(cert_extension_find(leaf.get(), CERT_KIND_SUBJECT_ALT_NAME, &names.list), CERT_OK);
    const CertComponentList* nested = NestedOf(names.list->first);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(Components(nested),
              (List{{35, "shop.example.com", 22}, {36, std::string("\x7F\x00\x00\x01", 4), 4}, {34, "admin@example.com", 22}}));
    // The host identity is that list.
    Owned host;
    ASSERT_EQ(cert_extension_key_get(leaf.get(), &host.list), CERT_OK);
    EXPECT_EQ(Components(NestedOf(host.list->first)), Components(nested));

    // Non-critical basic constraints cA FALSE: an empty SEQUENCE read as
    // BOOLEAN FALSE.
    Owned constraints;
    ASSERT_EQ(cert_extension_find(leaf.get(), CERT_KIND_BASIC_CONSTRAINTS, &constraints.list), CERT_OK);
    EXPECT_EQ(Components(constraints.list), (List{{19, std::string(1, '\0'), 1}}));
    EXPECT_EQ(leaf.get()->caFlag, 0);
    // The authority key identifier's key identifier.
    Owned authority;
    ASSERT_EQ(cert_extension_find(leaf.get(), CERT_KIND_AUTHORITY_KEY_ID, &authority.list), CERT_OK);
    const auto akid = Components(NestedOf(authority.list->first));
    ASSERT_EQ(akid.size(), 1u);
    EXPECT_EQ(akid[0].kind, CERT_KIND_AKI_KEY_ID);
    EXPECT_EQ(akid[0].value.size(), 20u);
    // The key usage of a critical extension: its BIT STRING in the nested list.
    Owned usage;
    ASSERT_EQ(cert_extension_find(leaf.get(), CERT_KIND_KEY_USAGE, &usage.list), CERT_OK);
    EXPECT_EQ(Components(NestedOf(usage.list->first)), (List{{0xE1, "\xFF", 1}, {0xE1, "\x05\xA0", 3}}));
}

TEST(CertNames, HostIdentityAndOddExtensions) {
    // One dNSName: the list holds it; only an rfc822Name: the common name.
    Cert dns(CERT_TYPE_X509, Der("dnsonly")), mail(CERT_TYPE_X509, Der("leaf2060")),
        root(CERT_TYPE_X509, Der("root")), odd(CERT_TYPE_X509, Der("oddities")), ca(CERT_TYPE_X509, Der("ca"));
    Owned a, b, c;
    ASSERT_EQ(cert_extension_key_get(dns.get(), &a.list), CERT_OK);
    EXPECT_EQ(Components(NestedOf(a.list->first)), (List{{35, "www.example.com", 22}}));
    ASSERT_EQ(cert_extension_key_get(mail.get(), &b.list), CERT_OK);
    EXPECT_EQ(Components(b.list), (List{{4, "mail.example.com", 12}}));
    ASSERT_EQ(cert_extension_key_get(root.get(), &c.list), CERT_OK);
    EXPECT_EQ(Components(c.list), (List{{4, "Test Root", 12}}));

    // Kind 25 on version 1: no extensions at all.
    Owned none;
    EXPECT_EQ(cert_extension_find(root.get(), CERT_KIND_KEY_USAGE, &none.list), CERT_ERR_NOT_FOUND);
    EXPECT_EQ(cert_extensions_parse(root.get(), &none.list), CERT_ERR_NOT_FOUND);
    EXPECT_EQ(none.list, nullptr);

    // Critical empty basic constraints: the OCTET STRING read as BOOLEAN
    // FALSE beside the critical flag, no CA; an unknown OID: kind 0, no value.
    Owned ext;
    ASSERT_EQ(cert_extensions_parse(odd.get(), &ext.list), CERT_OK);
    const auto top = Components(ext.list);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].kind, 19);
    EXPECT_EQ(Components(NestedOf(ext.list->first)), (List{{0xE1, "\xFF", 1}, {0xE1, std::string(1, '\0'), 1}}));
    EXPECT_EQ(top[1], (Component{0, "", 0}));
    EXPECT_EQ(ext.list->first->next->value, nullptr);
    EXPECT_EQ(odd.get()->caFlag, 0);
    // Critical cA TRUE with a path length: the CA flag and both values.
    Owned bc;
    ASSERT_EQ(cert_extension_find(ca.get(), CERT_KIND_BASIC_CONSTRAINTS, &bc.list), CERT_OK);
    EXPECT_EQ(Components(NestedOf(bc.list->first)),
              (List{{0xE1, "\xFF", 1}, {0xE1, "\xFF", 1}, {0xE1, std::string(1, '\0'), 2}}));
    EXPECT_EQ(ca.get()->caFlag, 1);
}

TEST(CertNames, OnlyAWholeListedOidHasAKind) {
    // Name { SET { SEQUENCE { OID, UTF8String "x" } } } for each OID: the
    // organisation, a part of it, it and more, two entries run together.
    const struct {
        Bytes oid;
        std::uint8_t kind;
    } cases[] = {
        {{0x55, 0x04, 0x0A}, CERT_KIND_ORGANIZATION},
        {{0x55, 0x04}, 0},
        {{0x04, 0x0A}, 0},
        {{0x55, 0x04, 0x0A, 0x01}, 0},
        {{0x55, 0x04, 0x0B, 0x02, 0x55, 0x04, 0x0A}, 0},
        {{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x01}, CERT_KIND_EMAIL},
    };
    for (const auto& c : cases) {
        Bytes attribute = {0x06, static_cast<std::uint8_t>(c.oid.size())};
        attribute.insert(attribute.end(), c.oid.begin(), c.oid.end());
        attribute.insert(attribute.end(), {0x0C, 0x01, 'x'});
        Bytes name = {0x30, static_cast<std::uint8_t>(attribute.size() + 4), 0x31,
                      static_cast<std::uint8_t>(attribute.size() + 2), 0x30, static_cast<std::uint8_t>(attribute.size())};
        name.insert(name.end(), attribute.begin(), attribute.end());
        Owned owned;
        ASSERT_EQ(cert_name_parse(nullptr, CERT_NAME_DER, static_cast<std::uint16_t>(name.size()), name.data(),
                                  &owned.list),
                  CERT_OK);
        ASSERT_NE(owned.list->first, nullptr);
        EXPECT_EQ(owned.list->first->kind, c.kind) << ::testing::PrintToString(c.oid);
    }
}

TEST(CertNames, FilterAndByteSearch) {
    Cert leaf(CERT_TYPE_X509, Der("leaf"));
    Owned owned;
    ASSERT_EQ(cert_subject_components_parse(leaf.get(), &owned.list), CERT_OK);
    EXPECT_EQ(cert_components_filter(CERT_KIND_COMMON_NAME, &owned.list), CERT_OK);
    EXPECT_EQ(Components(owned.list), (List{{4, "shop.example.com", 12}}));
    EXPECT_EQ(cert_components_filter(CERT_KIND_COUNTRY, &owned.list), CERT_ERR_NOT_FOUND);
    ASSERT_NE(owned.list, nullptr);  // the empty head is the caller's
    EXPECT_EQ(owned.list->first, nullptr);
    CertComponentList* null = nullptr;
    EXPECT_EQ(cert_components_filter(1, &null), CERT_ERR_NOT_FOUND);

    const std::uint8_t data[] = {1, 2, 3, 1, 2, 4};
    const std::uint8_t p124[] = {1, 2, 4}, p12[] = {1, 2}, p5[] = {5};
    EXPECT_EQ(cert_bytes_find(data, 6, p12, 2), data);
    EXPECT_EQ(cert_bytes_find(data, 6, p124, 3), data + 3);
    EXPECT_EQ(cert_bytes_find(data, 5, p124, 3), nullptr);
    EXPECT_EQ(cert_bytes_find(data, 6, p5, 1), nullptr);
    EXPECT_EQ(cert_bytes_find(nullptr, 6, p5, 1), nullptr);
    EXPECT_EQ(cert_bytes_find(data, 0, p5, 1), nullptr);
}

}  // namespace

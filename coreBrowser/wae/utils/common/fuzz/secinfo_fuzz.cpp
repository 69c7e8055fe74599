// libFuzzer target: the security details of a page from the security parts
// that came with it. The first byte chooses which parts are present, the
// next 24 bytes are the connection part (its length field as given), then
// the certificate's validity, fingerprint length, subject and issuer (split
// at 0x01); the text is made twice and compared, and the record freed.
#include <cstdlib>
#include <cstring>
#include <string>

#include "CertificateInterface.h"
#include "SslServer.h"
#include "browser_fuzz_support.h"
#include "http_mem.h"
#include "rzx_secinfo_ujx.h"
#include "rzx_string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    browser_fuzz::Start();
    constexpr std::size_t kConnection = 24, kFixed = 1 + kConnection + 9;
    if (size < kFixed || size > 1024) return 0;
    const std::uint8_t parts = data[0];

    cert_object fields;
    std::int32_t from = 0, to = 0;
    std::memcpy(&from, data + 1 + kConnection, 4);
    std::memcpy(&to, data + 5 + kConnection, 4);
    fields.validFrom = from;
    fields.validTo = to;
    fields.fingerprint.resize(data[kFixed - 1] % 41, 0xA5);
    std::string names(reinterpret_cast<const char*>(data + kFixed), size - kFixed);
    const std::size_t split = names.find('\x01');
    fields.subject = names.substr(0, split);
    fields.issuer = split == std::string::npos ? "" : names.substr(split + 1);
    fields.hasSubject = parts & 4;
    fields.hasIssuer = parts & 8;
    cert_object* cert = cert_test_new(fields);

    HTTP_Delegate_Security security{1, nullptr, nullptr, nullptr};
    if (parts & 1) {
        security.subBlockFE01 = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(kConnection));
        std::memcpy(security.subBlockFE01, data + 1, kConnection);
    }
    if (parts & 2) {
        auto* block = static_cast<SSL_SubBlockCertificate*>(HTTP_Mem_Alloc(sizeof(SSL_SubBlockCertificate)));
        std::memset(block, 0, sizeof *block);
        block->length[0] = data[1 + kConnection - 1] & 0x3F;  // maybe shorter than the part
        block->length[1] = 0x10;
        block->certificate = cert;
        security.subBlockFF06 = reinterpret_cast<std::uint8_t*>(block);
    }
    RZ_SecInfo* info = RZ_SecInfo_New(&security);
    if (!info) std::abort();
    RZ_SecInfo_IsSecure(info);
    RZ_Ucs2* a = RZ_SecInfo_GetText(info);
    RZ_Ucs2* b = RZ_SecInfo_GetText(info);
    if (!a || !b || RZ_Str_Strcmp(a, b) != 0) std::abort();
    RZ_Str_Delete(a);
    RZ_Str_Delete(b);
    RZ_SecInfo_Delete(info);
    cert_release(&cert);
    return 0;
}

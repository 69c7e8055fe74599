// libFuzzer target: the security details of a page from the security parts
// that came with it. The first byte chooses which parts are present (bit 0
// the connection part, bit 1 the certificate part, bit 2 a WTLS
// certificate), the next 24 bytes are the connection part (its length field
// as given), the rest is the server certificate, made by the certificate
// library when it takes it; the text is made twice and compared, and the
// record freed.
#include <cstdlib>
#include <cstring>
#include <string>

#include "ssl_srv_msgs.h"
#include "browser_fuzz_support.h"
#include "cert.h"
#include "http_mem.h"
#include "rzx_secinfo_ujx.h"
#include "rzx_string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    browser_fuzz::Start();
    constexpr std::size_t kConnection = 24, kFixed = 1 + kConnection;
    if (size < kFixed || size > 4096) return 0;
    const std::uint8_t parts = data[0];

    CertObject* cert = nullptr;
    cert_create(parts & 4 ? CERT_TYPE_WTLS : CERT_TYPE_X509, static_cast<std::uint16_t>(size - kFixed),
                size > kFixed ? data + kFixed : nullptr, &cert);

    HTTP_Delegate_Security security{1, nullptr, nullptr, nullptr};
    if (parts & 1) {
        security.subBlockFE01 = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(kConnection));
        std::memcpy(security.subBlockFE01, data + 1, kConnection);
    }
    if (parts & 2) {
        auto* block = static_cast<SSL_SubBlockCertificate*>(HTTP_Mem_Alloc(sizeof(SSL_SubBlockCertificate)));
        std::memset(block, 0, sizeof *block);
        block->length[0] = data[kFixed - 1] & 0x3F;  // maybe shorter than the part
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

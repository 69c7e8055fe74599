/*
 * Runs one input through the notification reader and, for an accepted certificate question,
 * through the text builders. It traps when the reader's results point outside the input, and frees
 * the texts so that repeated runs do not pile up memory.
 */
#include "ssl_ui_fuzz_entry.h"

#include <vector>

#include "os_mem.h"
#include "ssl_ui.h"

std::uint8_t ssl_ui_ntf_fuzz_one(const std::uint8_t* data, std::size_t size, CertObject* certificate) {
    // The application reads a message of at most 0xFFFF bytes.
    const std::vector<std::uint8_t> bytes(data, data + (size < 0xFFFF ? size : 0xFFFF));
    SslUiNotification n;
    const SslUiRead read = ssl_ui_ntf_read(bytes.empty() ? nullptr : bytes.data(),
                                           static_cast<std::uint32_t>(bytes.size()), &n);
    if (read != SslUiRead::ok) return 1;
    if (n.size > bytes.size()) __builtin_trap();  // the kept bytes lie in the message
    if (n.kind == SSL_UI_KIND_CERTIFICATE) {
        // The details text reads the security info through this pointer, so all SSL_SECINFO_BYTES
        // must lie within the n.size bytes kept.
        if (!n.secInfo || n.secInfo < bytes.data() || n.secInfo + SSL_SECINFO_BYTES > bytes.data() + n.size)
            __builtin_trap();
        std::uint16_t length = 0;
        ucs2_char* question = ssl_ui_question_text(n.certStatus, &length);
        ucs2_char* details = ssl_ui_details_text(n.secInfo, certificate, &length);
        if (question) os_block_dealloc(question);
        if (details) os_block_dealloc(details);
    }
    return 0;
}

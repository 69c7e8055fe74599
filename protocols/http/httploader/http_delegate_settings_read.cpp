// Reading a WAP connection setting set into the delegate's settings record.
// Every offset is checked against the message: settings may come from
// provisioning, so a set that runs past its message is reported.
#include <cstdint>

#include "http_delegate_settings.h"
#include "http_mem.h"

namespace {

struct Reader {
    const std::uint8_t* p;
    std::uint32_t n;
    bool ok = true;
    std::uint8_t at(std::uint32_t i) {
        if (i >= n) ok = false;
        return ok ? p[i] : 0;
    }
    std::uint16_t be16(std::uint32_t i) { return static_cast<std::uint16_t>(at(i) << 8 | at(i + 1)); }
    // A text of `chars` characters at `i`, two bytes each (the low byte kept)
    // or one byte each; none when empty or outside the message.
    char* text(std::uint32_t i, std::uint32_t chars, unsigned width) {
        if (chars == 0) return nullptr;
        if (!ok || i + chars * width > n) {
            ok = false;
            return nullptr;
        }
        auto* s = static_cast<char*>(HTTP_Mem_Alloc(chars + 1));
        if (!s) return nullptr;  // the field stays empty, reading goes on
        for (std::uint32_t c = 0; c < chars; ++c) s[c] = static_cast<char>(p[i + c * width + width - 1]);
        s[chars] = '\0';
        return s;
    }
};

void Replace(char** field, char* text) {
    HTTP_Mem_Free(field);
    *field = text;
}

}  // namespace

bool http_delegate_settings_read(HttpDelegateSettings* s, const std::uint8_t* p, std::uint32_t n) {
    Reader r{p, n};
    const std::uint32_t l1 = r.at(3), l2 = r.at(5 + 2 * l1);
    const std::uint32_t base = 2 * l1 + 2 * l2;
    s->bearer = r.at(8 + base);
    const unsigned count = r.at(10 + base);
    std::uint32_t at = (11 + base + 3) & ~3u;
    for (unsigned i = 0; i < count && r.ok; ++i) {
        const std::uint8_t type = r.at(at);
        const std::uint16_t length = r.be16(at + 2);
        // A type above 6 stops the walk; so does a length that would not move it.
        if (type > 6 || length < 4) break;
        if (type == 1 && s->bearer == 1) {
            for (int k = 0; k < 5; ++k) s->bearerOption[k] = r.at(at + 4 + k);
            std::uint32_t pos = at + 10 + 2 * r.at(at + 9);
            char** texts[3] = {&s->accessPoint, &s->userName, &s->password};
            for (char** t : texts) {
                const std::uint8_t len = r.at(pos + 1);
                Replace(t, r.text(pos + 2, len, 2));
                pos += 2 + 2u * len;
            }
        } else if (type == 3 && s->bearer == 3) {
            s->bearerOption[0] = r.at(at + 4);
            s->bearerOption[4] = r.at(at + 6);
            // Access point name, gateway IP address, user name and
            // password, each behind a zero byte; the gateway is skipped by
            // its count.
            const std::uint8_t dial = r.at(at + 7);
            Replace(&s->dialString, r.text(at + 8, dial, 2));
            const std::uint32_t gateway = at + 9 + 2 * dial;
            const std::uint32_t userAt = gateway + 1 + 2 * r.at(gateway) + 1;
            const std::uint8_t user = r.at(userAt);
            Replace(&s->userName, r.text(userAt + 1, user, 2));
            const std::uint32_t pass = userAt + 1 + 2 * user + 1;
            Replace(&s->password, r.text(pass + 1, r.at(pass), 2));
        } else if (type == 6) {
            const std::uint8_t a = r.at(at + 4), b = r.at(at + 5);
            s->proxyInUse = r.at(at + 1) && (a || b) ? 1 : 0;
            if (s->proxyInUse) {
                Replace(&s->proxyAddress[0], r.text(at + 10, a, 1));
                s->proxyPort[0] = a ? r.be16(at + 6) : 0;
                Replace(&s->proxyAddress[1], r.text(at + 10 + a, b, 1));
                s->proxyPort[1] = b ? r.be16(at + 8) : 0;
            }
        }
        at += length;
    }
    return r.ok;
}

#include "sms_sim_files.h"

#include <cstdlib>
#include <cstring>

#include "SimDevice.h"
#include "coding.h"
#include "gsm_lib.h"

namespace {

// ---- The ASCII file, character by character ----

class Reader {
public:
    explicit Reader(std::FILE* file) : file_(file) {}

    // Past the next ':'; false at the end of the file.
    bool Field() {
        for (int c = Get(); c != EOF; c = Get()) {
            if (c == ':') return true;
        }
        return false;
    }

    bool Int(long* value) {
        SkipSpace();
        int c = Get();
        bool negative = false;
        if (c == '+' || c == '-') {
            negative = c == '-';
            c = Get();
        }
        if (c < '0' || c > '9') return false;
        long v = 0;
        for (; c >= '0' && c <= '9'; c = Get()) {
            if (v < 100000000) v = v * 10 + (c - '0');
        }
        Unget(c);
        *value = negative ? -v : v;
        return true;
    }

    // Eight integers, bit 0 first.
    bool Bits(std::uint8_t* out) {
        std::uint8_t b = 0;
        for (int i = 0; i < 8; ++i) {
            long v = 0;
            if (!Int(&v)) return false;
            if (v > 0) b = static_cast<std::uint8_t>(b | 1u << i);
        }
        *out = b;
        return true;
    }

    bool Hex(std::uint8_t* out) {
        SkipSpace();
        const int high = Digit(Get());
        if (high < 0) return false;
        const int low = Digit(Get());
        if (low < 0) return false;
        *out = static_cast<std::uint8_t>(high << 4 | low);
        return true;
    }

    // The rest of the line after the blanks, without its line end; at most
    // `max` characters are kept, the rest of the line is passed over. False
    // when there was more than that.
    bool Line(char* out, std::size_t max) {
        int c = Get();
        while (c == ' ' || c == '\t') c = Get();
        std::size_t n = 0;
        bool cut = false;
        for (; c != EOF && c != '\n'; c = Get()) {
            if (n < max + 1) out[n++] = static_cast<char>(c);  // one more: a '\r' before the line end
            else cut = true;
        }
        if (n > 0 && out[n - 1] == '\r') --n;
        if (n > max) {
            n = max;
            cut = true;
        }
        out[n] = '\0';
        return !cut;
    }

private:
    int Get() {
        if (back_ != kNone) {
            const int c = back_;
            back_ = kNone;
            return c;
        }
        return std::fgetc(file_);
    }
    void Unget(int c) { back_ = c; }
    void SkipSpace() {
        int c = Get();
        while (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') c = Get();
        Unget(c);
    }
    static int Digit(int c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    static constexpr int kNone = -2;
    std::FILE* file_;
    int back_ = kNone;
};

// An address field: 12 hex octets as they stand (hex), or a number text.
bool Address(Reader& in, bool hex, std::uint8_t* octets, char* text) {
    if (hex) {
        for (std::size_t i = 0; i < SMS_SIM_ADDRESS_SIZE; ++i) {
            if (!in.Hex(&octets[i])) return false;
        }
        return true;
    }
    in.Line(text, SMS_SIM_NUMBER_MAX);  // a longer number is cut
    return true;
}

}  // namespace

std::string sms_sim_test_folder() {
    if (const char* folder = std::getenv("SMS_TEST_FILES"); folder && *folder) return folder;
    char rundir[1024] = "";
    if (SimPropertyGetString("rundir", rundir, sizeof rundir) < 0) rundir[0] = '\0';
    std::string folder = rundir;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + SMS_SIM_TEST_FOLDER;
}

std::FILE* sms_sim_file_open(const char* name, const char* mode) {
    if (!name || !*name) return nullptr;
    if (std::FILE* f = std::fopen(name, mode)) return f;
    std::string path = sms_sim_test_folder();
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return std::fopen(path.c_str(), mode);
}

bool sms_sim_file_is_binary(const char* name) {
    const std::size_t n = std::strlen(name);
    return n >= 3 && std::strcmp(name + n - 3, "raw") == 0;
}

bool sms_sim_binary_file_read(std::FILE* file, SmsSimFileMessage* out) {
    std::memset(out, 0, sizeof *out);
    const std::size_t n = std::fread(out->tpdu, 1, sizeof out->tpdu, file);
    // One more byte: the file is longer than a TPDU can be.
    if (std::fgetc(file) != EOF) return false;
    out->length = static_cast<std::uint8_t>(n);
    sms_sim_service_centre(out->address);
    return true;
}

std::size_t sms_sim_text_unescape(const char* text, char* out) {
    std::size_t n = 0;
    for (const char* p = text; *p && n < SMS_SIM_TEXT_LINE_MAX; ++p) {
        if (*p != '\\' || p[1] == '\0') {
            out[n++] = *p;
            continue;
        }
        char c = 0;
        switch (p[1]) {
            case '\\': c = '\\'; break;
            case 'a': c = '\a'; break;
            case 'b': c = '\b'; break;
            case 'f': c = '\f'; break;
            case 'n': c = '\n'; break;
            case 'r': c = '\r'; break;
            case 't': c = '\t'; break;
            case 'v': c = '\v'; break;
            default: break;
        }
        if (c) {
            out[n++] = c;
            ++p;
        } else {
            out[n++] = '\\';  // stays with the character after it
        }
    }
    return n;
}

bool sms_sim_ascii_file_parse(std::FILE* file, SmsSimFileMessage* out) {
    std::memset(out, 0, sizeof *out);
    Reader in(file);
    long value = 0;
    // 1 (not used), 2 and 3: the service centre.
    if (!in.Field() || !in.Int(&value)) return false;
    if (!in.Field() || !in.Int(&value)) return false;
    const bool centre_hex = value != 0;
    char number[GSM_NUMBER_MAX_DIGITS + 4];  // a '+', the digits and the end
    std::uint8_t centre[SMS_SIM_ADDRESS_SIZE] = {};
    if (!in.Field() || !Address(in, centre_hex, centre, number)) return false;
    if (centre_hex) {
        // The octet-count form: what follows the count must fit the field.
        if (centre[0] >= SMS_SIM_ADDRESS_SIZE) return false;
        std::memcpy(out->address, centre, SMS_SIM_ADDRESS_SIZE);
    } else {
        gsm_ascii_to_bcd_octets(out->address, number);
    }
    // 4: the kind; only an SMS-DELIVER has more.
    if (!in.Field() || !in.Int(&value)) return false;
    if (value != 0) return true;
    std::uint8_t* t = out->tpdu;
    std::size_t at = 0;
    if (!in.Field() || !in.Bits(&t[at++])) return false;
    // 6 and 7: the originating address, as text, in the digit-count form.
    if (!in.Field() || !in.Int(&value)) return false;
    const bool origin_hex = value != 0;
    std::uint8_t origin[SMS_SIM_ADDRESS_SIZE] = {};
    if (!in.Field() || !Address(in, origin_hex, origin, number)) return false;
    if (origin_hex) gsm_bcd_digits_to_ascii(number, origin);
    at += static_cast<std::size_t>(code_number_to_address(t + at, number));
    // 8 and 9: TP-PID, TP-DCS; the time stamp.
    if (!in.Field() || !in.Bits(&t[at++])) return false;
    if (!in.Field() || !in.Bits(&t[at++])) return false;
    sms_sim_time_stamp(t + at);
    at += SMS_SIM_SCTS_SIZE;
    // 10 and 11: the user data.
    if (!in.Field() || !in.Int(&value)) return false;
    const bool data_hex = value != 0;
    if (!in.Field()) return false;
    if (data_hex) {
        long udl = 0;
        if (!in.Int(&udl) || udl < 0 || static_cast<std::size_t>(udl) > SMS_SIM_HEX_UD_MAX) return false;
        t[at++] = static_cast<std::uint8_t>(udl);
        for (long i = 0; i < udl; ++i) {
            if (!in.Hex(&t[at++])) return false;
        }
    } else {
        char line[SMS_SIM_TEXT_LINE_MAX + 2];
        if (!in.Line(line, SMS_SIM_TEXT_LINE_MAX)) return false;
        char text[SMS_SIM_TEXT_LINE_MAX];
        const std::size_t count = sms_sim_text_unescape(line, text);
        if (count > SMS_SIM_TEXT_MAX) return false;
        std::uint8_t codes[SMS_SIM_TEXT_MAX];
        std::memcpy(codes, text, count);
        gsm_alphabet_convert(GSM_CONVERT_TO_GSM, codes, static_cast<std::uint16_t>(count));
        t[at++] = static_cast<std::uint8_t>(count);
        at += gsm_pack_7bit(t + at, codes, static_cast<std::uint16_t>(count));
    }
    out->length = static_cast<std::uint8_t>(at);
    return true;
}

void sms_sim_cb_file_read(std::FILE* file, std::uint8_t* page) {
    std::memset(page, SMS_SIM_CB_FILL, SMS_SIM_CB_PAGE_SIZE);
    std::fread(page, 1, SMS_SIM_CB_PAGE_SIZE, file);
}

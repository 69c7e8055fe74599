// The property-line reader against python3-vobject's content-line reader
// (getLogicalLines and parseLine, with Python's quopri and base64 for the
// encoded values): the same group, name and value bytes for each property
// of a card, walked here as the object parser walks it (colon-less lines
// skipped, plain values unfolded). Where this reader differs by design the
// case is listed with its reason, and the difference is checked to be there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "os_mem_ready.h"
#include "versit_buf.h"

#ifndef R740_DEBIAN_PYTHON
#error "R740_DEBIAN_PYTHON names the Debian interpreter"
#endif

namespace {

const char kScript[] = R"PY(
import sys, io, quopri, base64
from vobject import base
data = open(sys.argv[1], 'rb').read().decode('latin-1')
for line, n in base.getLogicalLines(io.StringIO(data)):
    try:
        name, params, value, group = base.parseLine(line, n)
    except Exception:
        print('ERR')
        continue
    words = [p[0].upper() for p in params]
    words += [v.upper() for p in params if p[0].upper() == 'ENCODING' for v in p[1:]]
    raw = value.encode('latin-1')
    if 'QUOTED-PRINTABLE' in words:
        raw = quopri.decodestring(raw)
    elif 'BASE64' in words:
        raw = base64.b64decode(raw)
    print((group or '') + '|' + name + '|' + raw.hex())
)PY";

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string WriteTemp(const std::string& content) {
    char path[] = "/tmp/versit_line_oracle_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return {};
    const ssize_t written = write(fd, content.data(), content.size());
    close(fd);
    return written == static_cast<ssize_t>(content.size()) ? std::string(path) : std::string();
}

// vobject's group|name|hex of each logical line of the text.
std::vector<std::string> Oracle(const std::string& text) {
    const std::string script = WriteTemp(kScript);
    const std::string data = WriteTemp(text);
    std::vector<std::string> out;
    if (script.empty() || data.empty()) return out;
    const std::string command = std::string(R740_DEBIAN_PYTHON) + " " + script + " " + data;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, p)) {
            std::string s(line);
            while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
            out.push_back(s);
        }
        pclose(p);
    }
    std::remove(script.c_str());
    std::remove(data.c_str());
    return out;
}

// This reader's group|name|hex of each property with a colon, as the
// parser walks the text.
std::vector<std::string> Reader(const std::string& text) {
    std::vector<std::string> out;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto last = static_cast<std::uint16_t>(text.size() - 1);
    std::uint32_t at = 0;
    while (at <= last) {
        VersitLine line;
        if (versit_line_parse(bytes, static_cast<std::uint16_t>(at), last, &line) != 0 || line.end == VERSIT_NONE) {
            versit_line_clear(&line);
            break;
        }
        if (line.colon != VERSIT_NONE) {
            std::string entry = "?";
            if (versit_line_name(&line) == 0 && versit_line_value(&line) == 0) {
                const std::string group = line.dot != VERSIT_NONE ? text.substr(line.start, line.dot - line.start) : "";
                std::uint16_t n = line.value_length;
                if (line.encoding != VERSIT_ENC_QP && line.encoding != VERSIT_ENC_BASE64)
                    n = versit_value_unfold(line.value, n);
                entry = group + "|" + line.name + "|" +
                        Hex(std::string(reinterpret_cast<const char*>(line.value), n));
            }
            out.push_back(entry);
        }
        at = line.end + 1u;
        versit_line_clear(&line);
    }
    return out;
}

TEST(VersitLineOracle, PropertiesAgreeWithVobject) {
    os_mem_ready_once();
    struct Case {
        std::string property;  // without its final CR LF
        const char* differs;   // why this reader gives another result, or null
    };
    const Case cases[] = {
        {"BEGIN:VCARD", nullptr},
        {"VERSION:2.1", nullptr},
        {"item1.TEL;TYPE=WORK,VOICE:+358 1", nullptr},
        {"N:Doe;John;;;", nullptr},
        {"note:folded\r\n line\r\n  two spaces", nullptr},
        {"ADR;QUOTED-PRINTABLE:a=\r\nb", nullptr},
        {"N;CHARSET=ISO-8859-5;ENCODING=QUOTED-PRINTABLE:=D0=98=D0=B2=\r\n=D0=B0", nullptr},
        {"EMPTY:", nullptr},
        {"FN:Jos\xE9 M\xFC" "ller", nullptr},
        {"EMAIL;INTERNET;PREF:a@b.c", nullptr},
        {"group-1.X-ABLabel:_$!<Other>!$_", nullptr},
        {"URL:http://x.y/a;b:c", nullptr},
        {"PHOTO;ENCODING=BASE64:QUJD\r\n REVG\r\n",
         "a base64 block folded with a blank: the blank is outside the alphabet and the decoding fails"},
        {"D:a\\nb", "a backslash-n becomes a space for the phone's one-line fields"},
        {"X-A;P=\"a:b\":v", "the first colon ends the parameters, also inside quotes"},
        {"NOTE:tab\r\n\tfolded", "only a space continues a line, not a TAB"},
        {"END:VCARD", nullptr},
    };
    std::string text;
    for (const Case& c : cases) text += c.property + "\r\n";
    text += "X:";  // the last property is complete once a byte follows it
    const std::vector<std::string> oracle = Oracle(text);
    const std::vector<std::string> reader = Reader(text);
    ASSERT_EQ(oracle.size(), std::size(cases) + 1) << "vobject did not run";
    ASSERT_EQ(reader.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::PrintToString(cases[i].property));
        if (cases[i].differs) {
            EXPECT_NE(reader[i], oracle[i]) << cases[i].differs;
        } else {
            EXPECT_EQ(reader[i], oracle[i]);
        }
    }
}

}  // namespace

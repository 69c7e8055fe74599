/*
 * Builds test documents and MACs by running command-line tools, and renders bytes and UCS-2 text
 * for comparison. Parm, Flag and Char nest into a body; Compile wraps it in the prolog and root
 * element and hands it to CompileXml, which exchanges files with the compiler in a temporary
 * folder. A tool that fails is reported through EXPECT_TRUE.
 */
#include "prov_test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "command_output.h"

namespace prov_test {

namespace {

struct TempFolder {
    std::string path;
    TempFolder() {
        char pattern[] = "/tmp/prov_test_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        path = made ? made : "/tmp";
    }
    ~TempFolder() {
        bool ok = false;
        command_output("rm -rf '" + path + "'", &ok);
    }
};

}  // namespace

// Nothing is escaped here or in the two builders below: Char needs its body raw to nest elements,
// so a caller writes &amp; for an ampersand itself.
std::string Parm(const std::string& name, const std::string& value) {
    return "<parm name=\"" + name + "\" value=\"" + value + "\"/>";
}
std::string Flag(const std::string& name) { return "<parm name=\"" + name + "\"/>"; }
std::string Char(const std::string& type, const std::string& body) {
    return "<characteristic type=\"" + type + "\">" + body + "</characteristic>";
}

Bytes CompileXml(const std::string& xml, bool stringTable) {
    // Declared before the streams so that it is destroyed after them, once the result has been
    // read.
    TempFolder folder;
    const std::string in = folder.path + "/doc.xml", out = folder.path + "/doc.wbxml";
    {
        // The inner block closes the stream, which flushes the text to disk before the tool opens
        // it.
        std::ofstream file(in, std::ios::binary);
        file << xml;
    }
    bool ok = false;
    // The tool's error output is merged into the log so that the failure message can show it.
    const std::string log = command_output(std::string("xml2wbxml ") + (stringTable ? "" : "-n ") + "-o " + out + " " + in + " 2>&1", &ok);
    EXPECT_TRUE(ok) << "xml2wbxml refused:\n" << log << xml;
    if (!ok) return {};
    std::ifstream file(out, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Bytes Compile(const std::string& characteristics, bool stringTable) {
    return CompileXml(
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE wap-provisioningdoc PUBLIC \"-//WAPFORUM//DTD PROV 1.0//EN\" "
        "\"http://www.wapforum.org/DTD/prov.dtd\">\n"
        "<wap-provisioningdoc>" +
            characteristics + "</wap-provisioningdoc>\n",
        stringTable);
}

std::string Hex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

Bytes Hmac(const Bytes& key, const Bytes& data) {
    bool ok = false;
    // An empty input is passed as a quoted empty argument; without it the data would move into the
    // key's position in sys.argv.
    const std::string out = command_output("python3 -c 'import hmac,hashlib,sys; "
                                "print(hmac.new(bytes.fromhex(sys.argv[1]), bytes.fromhex(sys.argv[2]), "
                                "hashlib.sha1).hexdigest())' " +
                                    (key.empty() ? std::string("''") : Hex(key)) + " " +
                                    (data.empty() ? std::string("''") : Hex(data)),
                                &ok);
    EXPECT_TRUE(ok) << out;
    Bytes mac;
    // Two hex digits make one byte, so a 40-digit digest gives 20 bytes; the newline that print
    // adds ends the loop.
    for (std::size_t i = 0; i + 1 < out.size() && out[i] != '\n'; i += 2)
        mac.push_back(static_cast<std::uint8_t>(std::stoi(out.substr(i, 2), nullptr, 16)));
    return mac;
}

std::string S(const RZ_Ucs2* s) {
    if (!s) return "<null>";
    std::string out;
    for (; *s; ++s) {
        const unsigned c = *s;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // For 0x20AC the three bytes are E2, 82 and AC: the top 4 bits, the middle 6 and the
            // low 6.
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace prov_test

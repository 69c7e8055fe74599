// The server's own objects: the values derived from the device information
// record, the texts of the capability object, the IrMC device information
// and the root folder listing (the XML ones read back by Python's XML
// parser), and the record's life. Pure library code on phone memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "obex_devinfo.h"
#include "os_mem.h"

namespace obex_devinfo_test {

namespace {

class ObexDevinfoTexts : public ::testing::Test {
protected:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
    }
    void TearDown() override { obex_devinfo_free(&info); }

    // A record with the given values (copied into phone memory).
    void Make(const char* serial, const char* version, const char* hardware5) {
        info = obex_devinfo_new();
        ASSERT_NE(info, nullptr);
        auto copy = [](const char* s, std::size_t n) {
            auto* p = static_cast<char*>(os_block_alloc(static_cast<std::uint32_t>(n)));
            std::memcpy(p, s, n);
            return p;
        };
        if (serial) info->serial = copy(serial, std::strlen(serial) + 1);
        if (version) info->version = copy(version, std::strlen(version) + 1);
        if (hardware5) info->hardware = reinterpret_cast<std::uint8_t*>(copy(hardware5, 5));
    }

    ObexDevInfo* info = nullptr;
};

// Runs a Python program over `text` (on its stdin); its stdout, or
// "<no python>" when python3 cannot be run.
std::string Python(const std::string& program, const std::string& text) {
    char dir[] = "/tmp/obex_devinfo_XXXXXX";
    if (!mkdtemp(dir)) return "<no temp>";
    const std::string in = std::string(dir) + "/in.txt", prog = std::string(dir) + "/p.py";
    std::ofstream(in, std::ios::binary) << text;
    std::ofstream(prog) << program;
    const std::string cmd = "python3 " + prog + " < " + in + " 2>&1";
    std::string out;
    if (std::FILE* f = popen(cmd.c_str(), "r")) {
        char buf[512];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        if (pclose(f) != 0 && out.empty()) out = "<no python>";
    }
    std::remove(in.c_str());
    std::remove(prog.c_str());
    rmdir(dir);
    return out;
}

}  // namespace

TEST_F(ObexDevinfoTexts, ValuesDerivedFromTheVersionText) {
    const struct {
        const char* version;
        const char* model;
        const char* sw;
        const char* date;
    } cases[] = {
        {"V 7.40p\n21-03-03\nNHX-6\n", "NHX-6", "V 7.40p", "20030321T120000"},
        // The info server's own text: a fourth line after the model.
        {"V 7.40p\n18-12-26\nNHX-6\n(c) Velto", "NHX-6", "V 7.40p", "20261218T120000"},
        // No LF: nothing can be derived.
        {"V 7.40p 21-03-03 NHX-6", "", "", ""},
        // The third line is not LF-terminated: no model.
        {"V1\n01-02-03\nNHX-6", "", "V1", "20030201T120000"},
        // Long lines are cut: the model to 7 characters, the version to 19.
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ\n31-12-99\nMODEL-12345\n", "MODEL-1", "ABCDEFGHIJKLMNOPQRS", "20991231T120000"},
        // A short second line: only the characters the text has.
        {"V\n1-2\n", "", "V", "20\n1-T120000"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        Make("1", c.version, "HW-01");
        EXPECT_EQ(obex_devinfo_model(*info), c.model) << c.version;
        EXPECT_EQ(obex_devinfo_sw_version(*info), c.sw) << c.version;
        EXPECT_EQ(obex_devinfo_sw_date(*info), c.date) << c.version;
        obex_devinfo_free(&info);
    }
    // No version text at all.
    Make(nullptr, nullptr, nullptr);
    EXPECT_EQ(obex_devinfo_model(*info), "");
    EXPECT_EQ(obex_devinfo_sw_date(*info), "");
    EXPECT_EQ(obex_devinfo_hw_version(*info), "");
}

TEST_F(ObexDevinfoTexts, HardwareVersionIsItsFiveBytesAsText) {
    Make("1", "", "0720A");
    EXPECT_EQ(obex_devinfo_hw_version(*info), "0720A");  // no terminator in the 5 bytes
    obex_devinfo_free(&info);
    Make("1", "", "07\0\0\0");
    EXPECT_EQ(obex_devinfo_hw_version(*info), "07");
}

TEST_F(ObexDevinfoTexts, IasParameterTextIsBrokenAtSeventy) {
    const std::string text = obex_ias_parameters_text();
    EXPECT_EQ(text.size(), 117u);
    EXPECT_EQ(text,
              "IAS-PARAMETERS:0x00,0x01,0x02,0x01,0x01,0x00,0x02,0x02,0x01,0x01,0x10,"
              "\r\n 0x01,0x02,0x11,0x02,0x01,0x01,0x12,0x01,0x00");
    EXPECT_EQ(text.find("\r\n"), 70u);
}

TEST_F(ObexDevinfoTexts, DeviceInformationObject) {
    Make("0000000000000000", "V 7.40p\n21-03-03\nNHX-6\n", "0720A");
    EXPECT_EQ(obex_devinfo_text(*info),
              "MANU:Velto\r\n"
              "MOD:NHX-6\r\n"
              "HW-VERSION:0720A\r\n"
              "SW-VERSION:V 7.40p\r\n"
              "SW-DATE:20030321T120000\r\n"
              "SN:0000000000000000\r\n"
              "IRMC-VERSION:1.1\r\n"
              "PB-TYPE-TX:VCARD2.1\r\n"
              "PB-TYPE-RX:VCARD2.1;VCARD3.0\r\n"
              "CAL-TYPE-TX:VCALENDAR1.0\r\n"
              "CAL-TYPE-RX:VCALENDAR1.0;ICALENDAR2.0\r\n"
              "INBOX:SINGLE\r\n"
              "MSG-TYPE-TX:NONE\r\n"
              "MSG-TYPE-RX:NONE\r\n"
              "MSG-SENT-BOX:NO\r\n"
              "NOTE-TYPE-TX:NONE\r\n"
              "NOTE-TYPE-RX:NONE\r\n"
              "BKM-TYPE-TX:NONE\r\n"
              "BKM-TYPE-RX:NONE\r\n" +
                  obex_ias_parameters_text() + "\r\n");
}

TEST_F(ObexDevinfoTexts, RootListingIsXmlOf188Bytes) {
    const std::string listing = obex_root_listing;
    EXPECT_EQ(listing.size(), 188u);
    EXPECT_EQ(listing.substr(listing.size() - 2), "\n\n");  // ends with an empty line
    const std::string out = Python(
        "import sys, xml.etree.ElementTree as E\n"
        "r = E.fromstring(sys.stdin.buffer.read())\n"
        "print(r.tag, [(f.tag, f.get('name'), f.get('user-perm')) for f in r])\n",
        listing);
    if (out == "<no python>") GTEST_SKIP() << "python3 not found";
    EXPECT_EQ(out, "folder-listing [('folder', 'telecom', 'R')]\n");
}

TEST_F(ObexDevinfoTexts, CapabilityObjectIsXmlWithTheValues) {
    Make("1234567890123456", "V 7.40p\n21-03-03\nNHX-6\n", "0720A");
    const std::string text = obex_capability_text(*info);
    EXPECT_EQ(text.substr(0, 23), "<?xml version=\"1.0\" ?>\n");
    EXPECT_EQ(text.substr(text.size() - 15), "</Capability>\n\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 40);
    const std::string out = Python(
        "import sys, xml.etree.ElementTree as E\n"
        "r = E.fromstring(sys.stdin.buffer.read())\n"
        "g = r.find('General')\n"
        "print(r.tag, r.get('version'))\n"
        "print(g.findtext('Manufacturer'), g.findtext('Model'), g.findtext('SN'))\n"
        "print(g.find('SW').get('Version'), g.find('SW').get('Date'), g.find('HW').get('Version'))\n"
        "print([o.findtext('Type') for o in r.find('Inbox')])\n"
        "print([(s.findtext('Name'), s.findtext('UUID'), s.findtext('Access/Target')) for s in r.findall('Service')])\n",
        text);
    if (out == "<no python>") GTEST_SKIP() << "python3 not found";
    EXPECT_EQ(out,
              "Capability 1.0\n"
              "Velto NHX-6 1234567890123456\n"
              "V 7.40p 20030321T120000 0720A\n"
              "['text/x-vCard', 'text/x-vCalendar']\n"
              "[('Folder-Browsing', 'F9EC7BC4-953c-11d2-984E-525400DC9E09', 'F9EC7BC4-953c-11d2-984E-525400DC9E09'), "
              "('Infolog', None, None)]\n");
}

TEST_F(ObexDevinfoTexts, RecordFreeTakesItsValues) {
    const std::size_t live = os_live_blocks_for_test().size();
    Make("s", "v\n", "hhhhh");
    EXPECT_EQ(info->fallback_asked, 0);
    EXPECT_EQ(info->request_running, 0);
    obex_devinfo_free(&info);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(os_live_blocks_for_test().size(), live);
    obex_devinfo_free(&info);  // nothing left to free
    obex_devinfo_free(nullptr);
}

}  // namespace obex_devinfo_test

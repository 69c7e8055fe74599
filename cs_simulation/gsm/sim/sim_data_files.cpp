/*
 * Loads the card from its two text files and writes its data back in the format the data reader
 * takes. ReadFile drives both readings: it turns a line into bytes and passes them to
 * ApplyFileLine, which builds the list of files, or to ApplyDataLine, which fills in their
 * headers, contents and the special records. The file list has to be read first, since data lines
 * find their file by id. A refused line is reported and makes the result false, but the reading
 * goes on.
 */
#include "sim_data_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "SimTrace.h"
#include "sim_simulator.h"

namespace {

void Refused(const char* file, const char* what) {
    char line[200];
    std::snprintf(line, sizeof line, "%s: %s, line skipped", file, what);
    SimTraceWriteFolded("sim data files", line);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads one line of at most SIM_LINE_MAX characters (its line end included
// as '\n', a carriage return before it dropped; the rest of a longer line is
// not read). False at the end of the file.
bool ReadLine(std::FILE* f, std::string* line) {
    line->clear();
    int ch;
    // Tells a last line without a line end, which is still returned, from the end of the file.
    bool any = false;
    while ((ch = std::fgetc(f)) != EOF) {
        any = true;
        if (ch == '\n') {
            if (!line->empty() && line->back() == '\r') line->pop_back();
            if (line->size() < SIM_LINE_MAX) line->push_back('\n');
            return true;
        }
        // Characters over the limit are consumed without being kept, so the next call starts at
        // the next line.
        if (line->size() < SIM_LINE_MAX) line->push_back(static_cast<char>(ch));
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return any;
}

// The lines of a file that are to be applied, in order: comments skipped,
// the reading ended at a blank line. `apply` returns false for a line it
// refuses.
template <typename Apply>
bool ReadFile(const char* path, const char* name, Apply apply) {
    std::FILE* f = std::fopen(path, "r");
    if (!f) return false;
    bool ok = true;
    std::string line;
    std::vector<std::uint8_t> bytes;
    while (ReadLine(f, &line)) {
        if (!line.empty() && line[0] == '!') continue;
        // A blank line holds just its '\n', so its size is 1. Whatever follows it is ignored,
        // which is why the writer separates its groups with '!' lines.
        if (line.size() < 2) break;
        if (!sim_line_bytes(line.data(), line.size(), &bytes)) {
            Refused(name, "a pair that is not a hexadecimal number");
            ok = false;
            continue;
        }
        if (!apply(bytes)) ok = false;
    }
    std::fclose(f);
    return ok;
}

// Fields missing at the end of a line read as 0, so the callers need no length check for optional
// ones.
std::uint8_t At(const std::vector<std::uint8_t>& b, std::size_t i) { return i < b.size() ? b[i] : 0; }

// ---- sim_file.txt ----

bool ApplyFileLine(const std::vector<std::uint8_t>& b) {
    SimCard& c = sim_card();
    // A line without bytes or with type 0 adds nothing and is not counted as an error.
    if (b.empty() || b[0] == 0) return true;
    const std::uint8_t type = b[0];
    if (type != SIM_TYPE_MF && type != SIM_TYPE_DF && type != SIM_TYPE_EF) {
        Refused("sim_file.txt", "an unknown file type");
        return false;
    }
    // Checked before the fixed fields are indexed: an EF needs 8 bytes, and the ninth is optional.
    if (b.size() < 3 || (type == SIM_TYPE_EF && b.size() < 8)) {
        Refused("sim_file.txt", "a file line that is too short");
        return false;
    }
    if (c.files.size() >= SIM_MAX_FILES) {
        Refused("sim_file.txt", "a file past the 212th");
        return false;
    }
    SimFileEntry entry{};
    entry.type = type;
    entry.id = static_cast<std::uint16_t>(b[1] << 8 | b[2]);
    if (type == SIM_TYPE_EF) {
        SimDatafield d{};
        d.parent = static_cast<std::uint16_t>(b[3] << 8 | b[4]);
        d.structure = b[5];
        // The high byte of the size comes last on the line, after the record count: 2C,00,01 gives
        // 0x012C, 300 bytes, while 2C,00 alone gives 44.
        d.size = static_cast<std::uint16_t>(At(b, 8) << 8 | b[6]);
        d.records = b[7];
        if (d.structure != SIM_EF_TRANSPARENT && d.structure != SIM_EF_LINEAR_FIXED && d.structure != SIM_EF_CYCLIC) {
            Refused("sim_file.txt", "an EF of an unknown structure");
            return false;
        }
        const bool records = d.structure != SIM_EF_TRANSPARENT;
        if (d.size == 0 || (records && d.records == 0)) {
            Refused("sim_file.txt", "an EF of size 0 or without records");
            return false;
        }
        if (records && d.size > SIM_RECORD_LENGTH_MAX) {
            Refused("sim_file.txt", "a record longer than 255 bytes");
            return false;
        }
        if (c.datafields.size() >= SIM_MAX_EFS) {
            Refused("sim_file.txt", "an EF past the 200th");
            return false;
        }
        // Record numbers start at 1; 0 stands for no current record in a transparent EF.
        d.current = records ? 1 : 0;
        // The data file lists a cyclic EF's newest record last, so the last record number is the
        // newest. WriteContents relies on the same rule.
        d.newest = d.structure == SIM_EF_CYCLIC ? d.records : 1;
        // For EFs with records the size is that of one record: size 3 with 4 records gives 12
        // bytes. Bytes that sim_data.txt does not supply keep the value FF.
        d.data.assign(records ? static_cast<std::size_t>(d.size) * d.records : d.size, 0xFF);
        // The index is taken before the push, so it is that of the EF about to be added; the MF's
        // index below is taken the same way.
        entry.datafield = static_cast<std::uint8_t>(c.datafields.size());
        c.datafields.push_back(std::move(d));
    }
    if (type == SIM_TYPE_MF) c.mf = static_cast<std::uint8_t>(c.files.size());
    c.files.push_back(entry);
    return true;
}

// ---- sim_data.txt ----

struct DataReading {
    // Points into the card's datafields. It stays valid between lines because reading the data
    // adds no EF, which could move the vector's elements.
    SimDatafield* filling = nullptr;  // the EF whose contents the data lines give
    std::size_t filled = 0;
    unsigned atr = 0;  // the next ATR record
};

void Copy(std::uint8_t* to, const std::vector<std::uint8_t>& b, std::size_t from, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) to[i] = At(b, from + i);
}

bool ApplyDataLine(DataReading& r, const std::vector<std::uint8_t>& b) {
    SimCard& c = sim_card();
    // While an EF is being filled, a line is contents whatever it looks like. Contents may spread
    // over several lines; if they are too short, the next header is swallowed as data. Bytes
    // beyond the EF's end on its last line are dropped, and the line after that is a header again.
    if (r.filling) {
        std::vector<std::uint8_t>& data = r.filling->data;
        for (std::size_t i = 0; i < b.size() && r.filled < data.size(); ++i) data[r.filled++] = b[i];
        if (r.filled >= data.size()) r.filling = nullptr;
        return true;
    }
    if (b.size() < 2) {
        Refused("sim_data.txt", "a header line without its id");
        return false;
    }
    const std::uint16_t id = static_cast<std::uint16_t>(b[0] << 8 | b[1]);
    unsigned index = 0;
    // Files are looked up before the special records, so an id from 0000 to 0005 means a special
    // record only when no file of the card has it.
    if (search_datafield(id, &index)) {
        SimFileEntry& f = c.files[index];
        if (f.type == SIM_TYPE_MF) {
            // The MF's header carries the states of the codes, each CHV followed by its unblock
            // code. The special records 0001 to 0004 are ordered differently, with both CHVs
            // before both unblock codes.
            c.file_characteristics = At(b, 2);
            c.codes[SIM_CHV1].status = At(b, 3);
            c.codes[SIM_UNBLOCK_CHV1].status = At(b, 4);
            c.codes[SIM_CHV2].status = At(b, 5);
            c.codes[SIM_UNBLOCK_CHV2].status = At(b, 6);
            return true;
        }
        f.error_mode = At(b, 2);
        f.error_sw1 = At(b, 3);
        f.error_sw2 = At(b, 4);
        // A DF's line ends with the error fields. For an EF the access fields follow, and the next
        // lines are taken as its contents.
        if (f.type == SIM_TYPE_EF && f.datafield < c.datafields.size()) {
            SimDatafield& d = c.datafields[f.datafield];
            d.status = At(b, 5);
            d.access[0] = At(b, 6);
            d.access[1] = At(b, 7);
            d.access[2] = At(b, 8);
            d.increase = At(b, 9);
            r.filling = &d;
            r.filled = 0;
        }
        return true;
    }
    switch (id) {
    case 0x0000: {
        if (r.atr >= SIM_ATR_RECORDS) {
            Refused("sim_data.txt", "a ninth ATR line");
            return false;
        }
        const std::uint8_t length = At(b, 2);
        if (length > SIM_ATR_MAX) {
            Refused("sim_data.txt", "an ATR longer than 13 bytes");
            return false;
        }
        // The counter moves on only after the checks, so a refused line uses up no record. For
        // 0000,04,3B,02,14,50 the length is 4, and the copy fills the bytes after 50 with 0.
        SimAtrRecord& atr = c.atr[r.atr++];
        atr.length = length;
        Copy(atr.bytes, b, 3, SIM_ATR_MAX);
        return true;
    }
    // A value shorter than its 8 bytes, or 12 for the key, is filled up with zeros.
    case 0x0001: Copy(c.codes[SIM_CHV1].value, b, 2, 8); return true;
    case 0x0002: Copy(c.codes[SIM_CHV2].value, b, 2, 8); return true;
    case 0x0003: Copy(c.codes[SIM_UNBLOCK_CHV1].value, b, 2, 8); return true;
    case 0x0004: Copy(c.codes[SIM_UNBLOCK_CHV2].value, b, 2, 8); return true;
    case 0x0005: Copy(c.key, b, 2, 12); return true;
    default: Refused("sim_data.txt", "an id that is neither a file nor a special record"); return false;
    }
}

// ---- Writing ----

// The length of the lines an EF's contents are written in: size / d for
// the smallest d from 2 to 254 that divides the size with a quotient below
// 40; 32 when there is none.
unsigned LineLength(unsigned size) {
    // A size of 300 gives lines of 30 bytes, as 10 is the first divisor with a quotient below 40.
    // The prime 257 has no divisor in the range and gets 32.
    for (unsigned d = 2; d <= 254; ++d)
        if (size % d == 0 && size / d < 40) return size / d;
    return 32;
}

// A cyclic EF is read back with its last record as the newest: its records
// are written turned so that the newest one comes last and the order of the
// others is kept.
void WriteContents(std::FILE* f, const SimDatafield& d) {
    const unsigned size = d.size;
    // Sizes up to 40 stay on one line, shown by 0. For EFs with records this is the size of one
    // record.
    const unsigned line = size > 40 ? LineLength(size) : 0;
    std::size_t turn = 0;
    // With 4 records of 3 bytes and record 2 the newest, the turn is 6 bytes and the order written
    // is 3, 4, 1, 2. If record 4 is the newest, the remainder is 0 and nothing is turned.
    if (d.structure == SIM_EF_CYCLIC && d.records > 0 && d.newest >= 1 && d.newest <= d.records)
        turn = static_cast<std::size_t>(d.newest % d.records) * size;
    for (std::size_t i = 0; i < d.data.size(); ++i) {
        if (i > 0) {
            // The comma marks the end of a record for a human reader; sim_line_bytes skips it. A
            // transparent EF does not get here, as its index stays below its size.
            if (i % size == 0) std::fputs(",\n", f);
            else if (line && i % line == 0) std::fputs("\n", f);
        }
        std::fprintf(f, "%02X", d.data[(i + turn) % d.data.size()]);
    }
    std::fputs("\n", f);
}

// Writes no line end: the text of the following call begins with one, and the closing "END OF
// FILE" text ends the last line.
void WriteCode(std::FILE* f, const char* text, const std::uint8_t* value, unsigned n) {
    std::fputs(text, f);
    for (unsigned i = 0; i < n; ++i) std::fprintf(f, ",%02X", value[i]);
}

// Opened for appending, so that an existing file keeps its contents. Where there was none, the
// probe leaves an empty one.
bool CanWriteHere(const std::string& folder) {
    const std::string probe = folder + "sim_data.txt";
    std::FILE* f = std::fopen(probe.c_str(), "a");
    if (!f) return false;
    std::fclose(f);
    return true;
}

}  // namespace

// Digits are paired across separators, so "6F07,7F20" gives 6F 07 7F 20. A space is not a
// separator and makes its pair invalid. A single digit left at the end is dropped without an
// error.
bool sim_line_bytes(const char* line, std::size_t length, std::vector<std::uint8_t>* bytes) {
    bytes->clear();
    char pair[2];
    unsigned held = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char ch = line[i];
        if (ch == ',' || ch == '\n' || ch == '\r') continue;
        pair[held++] = ch;
        if (held < 2) continue;
        held = 0;
        const int high = HexValue(pair[0]), low = HexValue(pair[1]);
        if (high < 0 || low < 0) return false;
        bytes->push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return true;
}

// The old files are cleared before the path is opened, so a missing file leaves a card without
// files. The indexes of the MF and the current selection go too, as they would point into the
// emptied list. Codes, key and ATR records are kept.
bool sim_file_txt_read(const char* path) {
    SimCard& c = sim_card();
    c.files.clear();
    c.datafields.clear();
    c.mf = c.current_df = c.current_ef = SIM_NONE;
    return ReadFile(path, "sim_file.txt", ApplyFileLine);
}

// Nothing is cleared first: values the file does not mention stay as they were, and so does the
// rest of an EF whose contents the file's end cuts short. The reading state is new for each file,
// so ATR lines start at the first record again.
bool sim_data_txt_read(const char* path) {
    DataReading reading;
    return ReadFile(path, "sim_data.txt",
                    [&reading](const std::vector<std::uint8_t>& b) { return ApplyDataLine(reading, b); });
}

bool sim_data_txt_write(const char* path) {
    std::FILE* f = std::fopen(path, "w");
    if (!f) return false;
    const SimCard& c = sim_card();
    std::fputs("! SIM-card data contents after simulation\n!\n", f);
    for (const SimFileEntry& e : c.files) {
        if (e.type == SIM_TYPE_MF) {
            std::fprintf(f, "!\n!MF:\n%04X,%02X,%02X,%02X,%02X,%02X\n", e.id, c.file_characteristics,
                         c.codes[SIM_CHV1].status, c.codes[SIM_UNBLOCK_CHV1].status, c.codes[SIM_CHV2].status,
                         c.codes[SIM_UNBLOCK_CHV2].status);
        } else if (e.type == SIM_TYPE_DF) {
            std::fprintf(f, "!\n!DF:\n%04X,%02X,%02X,%02X\n", e.id, e.error_mode, e.error_sw1, e.error_sw2);
        } else if (e.type == SIM_TYPE_EF && e.datafield < c.datafields.size()) {
            const SimDatafield& d = c.datafields[e.datafield];
            std::fprintf(f, "!\n!EF:\n%04X,%02X,%02X,%02X,%02X,%02X,%02X,%02X,%02X\n", e.id, e.error_mode, e.error_sw1,
                         e.error_sw2, d.status, d.access[0], d.access[1], d.access[2], d.increase);
            // The contents have to follow their header directly, because the reader takes the next
            // lines that are not comments as this EF's bytes.
            WriteContents(f, d);
        }
    }
    // Records are written whatever their length, since the reader assigns them by position alone.
    for (const SimAtrRecord& atr : c.atr) {
        std::fprintf(f, "!\n!SPC_ATR_ID\n0000,%02X", atr.length);
        for (unsigned i = 0; i < atr.length && i < SIM_ATR_MAX; ++i) std::fprintf(f, ",%02X", atr.bytes[i]);
        std::fputs("\n", f);
    }
    WriteCode(f, "!\n!SPC_CHV1_ID\n0001", c.codes[SIM_CHV1].value, 8);
    WriteCode(f, "\n!\n!SPC_CHV2_ID\n0002", c.codes[SIM_CHV2].value, 8);
    WriteCode(f, "\n!\n!SPC_UNBLOCK_CHV1_ID\n0003", c.codes[SIM_UNBLOCK_CHV1].value, 8);
    WriteCode(f, "\n!\n!SPC_UNBLOCK_CHV2_ID\n0004", c.codes[SIM_UNBLOCK_CHV2].value, 8);
    WriteCode(f, "\n!\n!SPC_KI_ID\n0005", c.key, 12);
    std::fputs("\n! END OF FILE\n", f);
    // The stream's error flag is read before fclose ends its life. fclose must succeed as well,
    // since buffered data may not reach the file until then.
    const bool ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}

// Tries the current folder first, for which the folder name stays empty, and falls back to the log
// folder. Returns the path written, or an empty string after a warning.
std::string sim_data_save() {
    std::string folder;
    if (!CanWriteHere(folder)) {
        folder = SimLogFolder();
        if (!folder.empty() && folder.back() != '/') folder += '/';
    }
    const std::string path = folder + "sim_data.txt";
    if (!sim_data_txt_write(path.c_str())) {
        SimWarning("The SIM card's data could not be written (%s)", std::strerror(errno));
        return {};
    }
    char line[1200];
    std::snprintf(line, sizeof line, "The SIM card's data were written to %s", path.c_str());
    SimTraceWrite(line);
    return path;
}

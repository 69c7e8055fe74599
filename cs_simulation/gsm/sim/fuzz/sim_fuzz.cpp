/*
 * Feeds one input at a time to the card's readers and ends the process with abort when a limit is
 * broken. The file readers take a path, so Write first puts the input into a scratch folder, while
 * sim_card_fuzz_one cuts it into link frames and hands them over directly. Apart from the script
 * reader, the entries work on the one card behind sim_card(), so each first brings it to a known
 * set of files. Failures of the scratch folder itself also abort, so they are not mistaken for a
 * refused input.
 */
#include "sim_fuzz.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sim_atktest.h"
#include "sim_data_files.h"
#include "sim_simulator.h"

namespace {

// A scratch folder of the process, removed at its end (the name is never
// destroyed, so the removal can still read it).
const std::string& Scratch() {
    // The function-local static runs this once, at the first call. The exit handler is registered
    // inside it but runs later, when the name is already set, so its own call of Scratch() just
    // returns the name.
    static const std::string* folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "r740-sim-fuzz-XXXXXX").string();
        // mkdtemp replaces the six X in place, so it needs the string's writable buffer.
        const char* made = mkdtemp(pattern.data());
        if (!made) std::abort();
        auto* name = new std::string(std::string(made) + "/");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Scratch(), ignored);
        });
        return name;
    }();
    return *folder;
}

// Replaces the file left by the previous input of the same name and closes it before returning, so
// the reader that opens the path next finds all the bytes. Size 0 leaves an empty file.
std::string Write(const char* name, const std::uint8_t* data, std::size_t size) {
    const std::string path = Scratch() + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}

std::string WriteText(const char* name, const char* text) {
    return Write(name, reinterpret_cast<const std::uint8_t*>(text), std::string(text).size());
}

// A small card: MF, DF GSM with two transparent EFs (one of 300 bytes, for
// the longest answers), a linear and a cyclic EF.
constexpr const char* kFiles =
    "01,3F00\n02,7F20\n04,6F07,7F20,00,09,00\n04,6F3A,7F20,01,05,03\n04,6F39,7F20,03,03,04\n"
    "04,6FFF,7F20,00,2C,00,01\n";
// After an EF's header the reader takes lines as contents until the EF is full. A line placed
// after the 6FFF header would therefore vanish into its 300 bytes.
constexpr const char* kData =
    "3F00,00,83,8A,83,8A\n7F20,00,00,00\n6F07,00,00,00,01,00,00,00,00\n080910101032547698\n"
    "6F3A,00,00,00,01,11,00,11,00\n0102030405,\n0607080910,\n1112131415\n"
    "6F39,00,00,00,01,11,10,11,80\n000001,\n000002,\n000003,\n000004\n"
    "0000,04,3B,02,14,50\n0001,31,32,33,34,FF,FF,FF,FF\n0002,35,36,37,38,FF,FF,FF,FF\n"
    "0003,31,32,33,34,35,36,37,38\n0004,38,37,36,35,34,33,32,31\n"
    "0005,00,11,22,33,44,55,66,77,88,99,AA,BB\n"
    "6FFF,00,00,00,01,00,00,00,00\n";  // last: its contents stay the erased bytes

// The head is checked first: a shorter frame would make the subtraction wrap and has no complete
// length field to compare with.
void CheckAnswer(const std::uint8_t* frame, unsigned size) {
    if (size < SIM_FRAME_HEAD || size - SIM_FRAME_HEAD > SIM_ANSWER_MAX ||
        sim_link_frame_length(frame) != size - SIM_FRAME_HEAD)
        std::abort();
}

}  // namespace

// A refused line gives 0, but the lines around it are still applied, so the limits are checked in
// both cases.
int sim_file_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const std::string path = Write("sim_file.txt", data, size);
    const bool ok = sim_file_txt_read(path.c_str());
    const SimCard& c = sim_card();
    if (c.files.size() > SIM_MAX_FILES || c.datafields.size() > SIM_MAX_EFS) std::abort();
    return ok ? 1 : 0;
}

// Headers in sim_data.txt are matched against the files the card already has, so the fixed file
// list is read first. The card is then written out even after a refused line, which runs the
// writer over whatever the input set.
int sim_data_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const std::string files = WriteText("card_file.txt", kFiles);
    sim_file_txt_read(files.c_str());
    const std::string path = Write("sim_data.txt", data, size);
    const bool ok = sim_data_txt_read(path.c_str());
    sim_data_txt_write((Scratch() + "written.txt").c_str());
    return ok ? 1 : 0;
}

// Printing the comments sends the tokenizer through the file once more, this time collecting the
// bracketed text that loading skips.
int sim_script_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const std::string path = Write("script.tkt", data, size);
    SimAtkTest* script = sim_atktest_create(path.c_str());
    if (!script) return 0;
    if (script->length > SIM_ATKTEST_MAX_BYTES) std::abort();
    sim_atktest_print_comments(script, "*** ");
    sim_atktest_free(script);
    return 1;
}

int sim_card_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // Built at the first input only; later inputs start from a copy of it.
    static const SimCard base = [] {
        WriteText("sim_file.txt", kFiles);
        WriteText("sim_data.txt", kData);
        sim_simulator_reset(Scratch().c_str());
        return sim_card();
    }();
    // Without this copy an input would run on a card changed by earlier ones, and its result could
    // not be repeated alone.
    sim_card() = base;
    sim_simulator_answer_sink_set(CheckAnswer);
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t type = data[at];
        // A length byte that promises more than is left is cut: with C8 (200) and 3 bytes
        // remaining, the frame gets 3.
        const std::size_t n = std::min<std::size_t>(data[at + 1], size - at - 2);
        std::vector<std::uint8_t> bytes(data + at + 2, data + at + 2 + n);
        at += 2 + n;
        // The position has already moved past the frame, so the next one is still read from its
        // own type byte.
        if (type == SIM_FRAME_DATA_CONTROL) continue;
        const std::vector<std::uint8_t> frame = sim_link_frame_make(type, bytes);
        sim_simulator_handle_message(frame.data());
    }
    sim_simulator_answer_sink_set(nullptr);
    return 1;
}

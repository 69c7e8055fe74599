/*
 * Fills the message folders from the input, then runs the store's counts, searches, listing and
 * reads over each of them. One recorder receives the reports and completion calls, and is reset
 * before each operation and checked after it. What the file system itself says about child counts
 * and file sizes is the yardstick for the store's answers. Reads come last in each folder because
 * they can delete files, which would upset the earlier counts.
 */
#include "message_store_fuzz_entry.h"

#include <cstdlib>
#include <vector>

#include "engine_heap.h"
#include "fs.h"
#include "message_folder_store.h"
#include "mms_message.h"
#include "os_mem.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Keeps what each report hands over until the entry looks at it, and
// counts the completions.
class Recorder : public StoreAttributesReceiver,
                 public StoreCountReceiver,
                 public StoreListReceiver,
                 public StoreReadReceiver,
                 public StoreCompletion,
                 public StoreCompletionHook {
public:
    // One object plays receiver, completion and hook, so it returns itself here and in Owner, and
    // Release can check that it gets the same pointer back.
    StoreCompletion* Completion() override { return this; }
    // The report passes ownership of the attributes, so they are deleted here.
    void Found(MessageAttributes* attributes, OocWord) override { Report(true, 1); delete attributes; }
    void NotFound(std::uint8_t code, OocWord) override { Report(false, code); }
    void Counted(std::uint32_t n, OocWord) override { Report(true, 1); count = n; }
    void NotCounted(std::uint8_t code, OocWord) override { Report(false, code); }
    // Only the pointers are kept; the entry later deletes each element and gives the array back
    // with engine_free.
    void Listed(MessageAttributes** attributes, std::uint32_t n, OocWord) override {
        Report(true, 1);
        list = attributes;
        count = n;
    }
    void NotListed(std::uint8_t code, OocWord) override { Report(false, code); }
    void Read(MmsMessage* m, OocWord) override {
        Report(true, 1);
        Check(m != nullptr && m->Pdu() != nullptr && m->PduLength() > 0);
        delete m;
    }
    void NotRead(std::uint8_t code, OocWord) override { Report(false, code); }
    void Release(StoreCompletion* receiver) override { Check(receiver == this); ++released; }
    StoreCompletion* Owner() override { return this; }
    void Finished() override { ++finished; }
    void Done() override { ++done; }

    // Before each operation.
    void Reset() {
        // The count and list are left as they were, so a caller that looks at the list must set it
        // to null itself before the operation.
        reports = finished = released = done = 0;
        ok = false;
        code = 0xFF;
    }
    // After it: one report, then the completion in full.
    void CheckCompleted() const { Check(reports == 1 && finished == 1 && released == 1 && done == 1); }

    bool ok = false;
    std::uint8_t code = 0xFF;
    std::uint32_t count = 0;
    MessageAttributes** list = nullptr;

private:
    // The success reports pass 1 and the failures their own code, so the check also catches a
    // failure that is reported with STORE_OK.
    void Report(bool success, std::uint8_t c) {
        ++reports;
        ok = success;
        code = c;
        Check(success == (c == STORE_OK));
    }
    int reports = 0, finished = 0, released = 0, done = 0;
};

const fs_id kFolders[4] = {FS_INBOX, FS_OUTBOX, FS_SENT, FS_DRAFTS};

void WriteFiles(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    while (size - at >= 2) {
        // The low two bits index the table: a byte of 6 gives 2, which is FS_SENT.
        const fs_id folder = kFolders[data[at] & 3];
        std::size_t units = data[at + 1];
        at += 2;
        // The count is cut before the units are read, so the bytes after the last unit taken are
        // read as the data length.
        if (units > FS_NAME_UNITS) units = FS_NAME_UNITS;
        // A name that runs past the end stops the list, while data that runs past the end is only
        // shortened.
        if ((size - at) / 2 < units) break;
        fs_entry entry{};
        for (std::size_t i = 0; i < units; ++i)
            entry.name[i] = static_cast<std::uint16_t>(data[at + 2 * i] | data[at + 2 * i + 1] << 8);
        at += 2 * units;
        if (size - at < 2) break;
        std::size_t length = data[at] | data[at + 1] << 8;
        at += 2;
        if (length > size - at) length = size - at;
        entry.type = 1;
        std::vector<std::uint8_t> bytes(data + at, data + at + length);
        at += length;
        fs_id id = FS_NO_FILE;
        fs_file_create(&id, folder, &entry, static_cast<std::uint32_t>(length), bytes.empty() ? nullptr : bytes.data());
    }
}

}  // namespace

int message_store_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const std::uint64_t live = engine_heap_figures_get().live_blocks;
    for (fs_id folder : kFolders) fs_folder_clear(folder);
    if (data) WriteFiles(data, size);

    MessageFolderStore store;
    Recorder r;
    for (std::uint32_t folder = MESSAGE_FOLDER_INBOX; folder <= MESSAGE_FOLDER_DRAFTS; ++folder) {
        std::uint32_t children = 0;
        Check(fs_child_count(store.FolderOf(folder), 0, &children) == FS_OK);

        r.Reset();
        store.CountAll(&r, &r, folder, 0);
        r.CheckCompleted();
        Check(r.ok && r.count == children);
        // Samples the types 0, 5, 10 and 15.
        for (std::uint32_t type = 0; type < 16; type += 5) {
            std::uint32_t of_type = 0;
            r.Reset();
            store.CountType(&r, &r, type, STORE_FILTER_OF_TYPE, folder, 0);
            r.CheckCompleted();
            Check(r.ok && r.count <= children);
            of_type = r.count;
            r.Reset();
            // Without the filter flag the count covers the messages that are not of the type, so
            // the two must add up to the folder: of 7 files with 3 of the type, this one has to
            // report 4.
            store.CountType(&r, &r, type, 0, folder, 0);
            r.CheckCompleted();
            Check(r.ok && r.count + of_type == children);
            r.Reset();
            // The argument type & 2 is 0 for types 0 and 5 and 2 for types 10 and 15, so both
            // values are exercised.
            store.Find(&r, &r, type, STORE_FILTER_OF_TYPE, type & 2, folder, 0);
            r.CheckCompleted();
            // Required for an empty folder too, so a search that matches nothing must still end in
            // Found, not NotFound.
            Check(r.ok);
        }

        r.Reset();
        r.list = nullptr;
        store.List(&r, &r, folder, 0);
        r.CheckCompleted();
        Check(r.ok && r.count == children && (children == 0) == (r.list == nullptr));
        std::vector<MessageKey> keys;
        for (std::uint32_t i = 0; i < r.count; ++i) {
            Check(r.list[i] != nullptr);
            // The key is copied because the attributes are deleted in this loop, before the reads
            // that need it.
            keys.push_back(r.list[i]->key);
            std::uint32_t size_of = 0;
            Check(fs_file_size_get(r.list[i]->key.file_id, &size_of) == FS_OK && size_of == r.list[i]->size);
            delete r.list[i];
        }
        engine_free(r.list);
        r.list = nullptr;

        for (const MessageKey& key : keys) {
            r.Reset();
            // The new key is handed over with the call; nothing here deletes it.
            store.Read(&r, &r, new OwnedMessageKey(key), 0);
            r.CheckCompleted();
            std::uint32_t size_of = 0;
            const bool present = fs_file_size_get(key.file_id, &size_of) == FS_OK;
            // A key whose name gives another number (two files of one
            // number) is refused without touching the file.
            Check(r.ok ? present : (r.code == STORE_NO_MESSAGE || r.code == STORE_NO_SPACE));
        }
    }
    Check(engine_heap_figures_get().live_blocks == live);
    return 0;
}

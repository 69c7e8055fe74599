// What the tests of the message file and folder stores share: the file
// services on a fresh data folder for each case, files written straight
// into the file system, a drive filled to a given number of free bytes,
// and UCS-2 texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine_heap.h"
#include "engine_test_support.h"
#include "fs.h"
#include "message_attributes.h"
#include "message_name_codec.h"
#include "pmm_test_folder.h"

namespace store_test {

inline std::u16string U(const ucs2_char* p) {
    std::u16string s;
    while (p && *p) s += static_cast<char16_t>(*p++);
    return s;
}
inline const ucs2_char* W(const std::u16string& s) { return reinterpret_cast<const ucs2_char*>(s.c_str()); }

// An engine-heap name given back as a text.
inline std::u16string TakeName(ucs2_char* name) {
    const std::u16string s = U(name);
    engine_free(name);
    return s;
}

class StoreFsCase : public engine_test::EngineHeapCase {
protected:
    void SetUp() override {
        EngineHeapCase::SetUp();
        folder_ = &pmm_test_folder_anew();
        ASSERT_TRUE(pmm_test_start());
        fs_content_preload();
    }
    void TearDown() override {
        fs_stop();
        pmm_stop();
        EngineHeapCase::TearDown();
    }

    // A file written straight into the folder: the name and bytes as given.
    static fs_id PutFile(fs_id folder, const std::u16string& name, std::vector<std::uint8_t> data) {
        fs_entry e{};
        for (std::size_t i = 0; i < name.size() && i < FS_NAME_UNITS; ++i) e.name[i] = name[i];
        e.type = 1;
        fs_id id = FS_NO_FILE;
        const std::uint8_t r = fs_file_create(&id, folder, &e, static_cast<std::uint32_t>(data.size()),
                                              data.empty() ? nullptr : data.data());
        EXPECT_EQ(r, FS_OK);
        return id;
    }
    // A message file's name.
    static std::u16string NameOf(std::uint32_t number, std::uint32_t time, std::uint32_t type,
                                 const char16_t* subject = u"s") {
        return TakeName(MessageNameCodec::Name(number, time, type, 2, W(subject), nullptr));
    }
    static std::uint32_t Free() {
        std::uint32_t free_bytes = 0;
        EXPECT_EQ(fs_free_get(FS_MESSAGES, &free_bytes), FS_OK);
        return free_bytes;
    }
    // Fills the flash drive (the messages' drive) with a file in "Gallery"
    // until `left` bytes are free.
    static void FillLeaving(std::uint32_t left) {
        const std::uint32_t free_bytes = Free();
        ASSERT_GT(free_bytes, left + sizeof(fs_entry));
        filler_ = PutFile(FS_GALLERY, u"filler", std::vector<std::uint8_t>(free_bytes - left - sizeof(fs_entry), 0x5A));
        ASSERT_EQ(Free(), left);
    }
    static bool Exists(fs_id id) {
        std::uint32_t size = 0;
        return fs_file_size_get(id, &size) == FS_OK;
    }
    static std::vector<std::uint8_t> Data(fs_id id) {
        std::uint32_t size = 0;
        void* data = nullptr;
        if (fs_entry_info_get(id, &size, &data) != FS_OK) return {};
        const auto* p = static_cast<const std::uint8_t*>(data);
        std::vector<std::uint8_t> out(p, p + size);
        fs_free(data);
        return out;
    }
    static std::u16string EntryName(fs_id id) {
        void* block = nullptr;
        std::uint32_t size = 0;
        if (fs_record_read(id, FS_RECORD_ENTRY, &block, &size) != FS_OK) return u"(none)";
        const auto* e = static_cast<const fs_entry*>(block);
        std::u16string s;
        for (unsigned i = 0; i < FS_NAME_UNITS && e->name[i]; ++i) s += static_cast<char16_t>(e->name[i]);
        fs_free(block);
        return s;
    }
    static fs_id Parent(fs_id id) {
        void* block = nullptr;
        std::uint32_t size = 0;
        if (fs_record_read(id, FS_RECORD_ENTRY, &block, &size) != FS_OK) return FS_NO_FILE;
        const fs_id parent = static_cast<const fs_entry*>(block)->parent;
        fs_free(block);
        return parent;
    }
    static std::uint32_t Children(fs_id folder) {
        std::uint32_t count = 0;
        EXPECT_EQ(fs_child_count(folder, 0, &count), FS_OK);
        return count;
    }

    PmmTestFolder* folder_ = nullptr;
    static inline fs_id filler_ = FS_NO_FILE;
};

// Takes phone memory of heap A until a block of `bytes` can no longer be
// had (the pool sets stay as they are), and gives it back when it goes.
class HeapShortage {
public:
    explicit HeapShortage(std::uint32_t bytes);
    ~HeapShortage();

private:
    std::vector<void*> taken_;
};

}  // namespace store_test

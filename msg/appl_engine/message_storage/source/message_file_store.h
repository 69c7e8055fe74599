// The message store's only road to the file system: a folder of messages
// is a file-system folder, each message one file in it whose data is the
// encoded PDU and whose name carries the message's attributes
// (message_name_codec.h).
//
// Every call returns the file system's result unchanged (FS_OK on
// success, fs.h lists the others); the store adds no codes of its own.
//
// Names and data come from the file system, and the data folder can be
// edited: a name is read only within the entry record's 100 units, and a
// file is deleted as damaged only when its data was read and the decoder
// found no MMS PDU in it. A file that cannot be read (the file system
// failed, or memory ran out) stays where it is and the failure goes back.
#pragma once

#include <cstdint>

#include "engine_heap.h"
#include "fs.h"
#include "message_attributes.h"
#include "ucs2.h"

class MmsMessage;

// The kind word the store writes into the entry records of its files.
inline constexpr std::uint32_t MESSAGE_FILE_KIND = 1;

class MessageFileStore : public EngineObject {
public:
    // A new file in the folder with the name and `length` bytes of data (a
    // phone memory block, which the file system takes in every case).
    std::uint8_t Create(fs_id folder, const ucs2_char* name, std::uint32_t length, std::uint8_t* data,
                        fs_id* id_out);
    std::uint8_t Delete(fs_id id);
    std::uint8_t Clear(fs_id folder);
    // Deletes every file of the folder whose name carries the type.
    std::uint8_t DeleteOfType(fs_id folder, std::uint32_t type);

    // The folder's children in their stored order; the caller frees the
    // array with fs_free. No children: FS_OK, count 0, no array.
    std::uint8_t List(fs_id folder, std::uint32_t* count_out, fs_id** ids_out);
    // New attributes of every child, with size and file id from the entry;
    // the caller deletes them and frees the array with engine_free. On any
    // failure nothing is handed out. No children: count 0, no array.
    std::uint8_t ListAttributes(fs_id folder, std::uint32_t* count_out, MessageAttributes*** out);
    // The children whose entry record can be read.
    std::uint8_t Count(fs_id folder, std::uint32_t* count_out);
    // The files whose type is (same) or is not (!same) `type`.
    std::uint8_t CountOfType(std::uint32_t type, bool same, fs_id folder, std::uint32_t* count_out);
    // The newest (or with `oldest` the oldest) of those files; null when
    // none. Of equal times, the newest is the later listed, the oldest the
    // earlier listed.
    std::uint8_t Select(std::uint32_t type, bool same, bool oldest, fs_id folder, MessageAttributes** out);
    // The files in the folder's whole tree (folders not counted).
    std::uint8_t ChildCount(fs_id folder, std::uint32_t* count_out);

    // The file's data (a phone memory block the caller frees with fs_free)
    // and its length. Never deletes the file.
    std::uint8_t Read(fs_id id, std::uint32_t* length_out, std::uint8_t** data_out);
    // The file's data decoded into a new message (in encoded form). Data
    // the decoder finds no MMS PDU in: the file is deleted as damaged and
    // FS_NO_ENTRY returned. A read failure is returned and the file kept; a
    // decoder short of memory gives FS_NO_MEMORY, the file kept.
    std::uint8_t ReadMessage(fs_id id, MmsMessage** out);
    // Replaces the whole data with `length` bytes (taken as Create takes
    // them).
    std::uint8_t Rewrite(fs_id id, std::uint32_t length, std::uint8_t* data);
    std::uint8_t Rename(fs_id id, const ucs2_char* name);
    // Moves the file into the folder and gives the new attributes of the
    // message there (size and file id set).
    std::uint8_t Move(fs_id id, fs_id target, MessageAttributes** out);

    // A new copy of the entry's name (engine heap).
    std::uint8_t NameOf(fs_id id, ucs2_char** out);
    std::uint8_t SizeOf(fs_id id, std::uint32_t* size_out);
    std::uint8_t ParentOf(fs_id id, fs_id* parent_out);
    // The bytes missing on the folder's drive for `needed` more: needed -
    // free when fewer are free, else 0.
    std::uint8_t MissingSpace(fs_id folder, std::uint32_t needed, std::uint32_t* shortfall_out);

private:
    // The entry record's name within its 100 units, with a terminator.
    struct EntryName {
        ucs2_char units[FS_NAME_UNITS + 1];
    };
    // The entry's name, data size and parent.
    static std::uint8_t ReadEntry(fs_id id, EntryName& name, std::uint32_t* size, fs_id* parent);
    // New attributes of the child (size and file id set): FS_NO_MEMORY when
    // none can be had.
    static std::uint8_t AttributesOf(fs_id id, MessageAttributes** out);
};

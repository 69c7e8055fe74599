// The fuzz entry of the folder store's reading and listing, shared by the
// libFuzzer target and the replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes are files to write into the message folders, each as: a byte
// choosing the folder (low two bits: INBOX, OUTBOX, SENT, DRAFTS), a byte
// of name units n (at most 100 taken), n units low byte first, two bytes
// of data length d (low first), d bytes of data; a short tail ends the
// list. The folders are emptied first and the files written straight into
// the file system (those it refuses are left out). Then, through a folder
// store, each folder is listed, counted, searched, and each listed message
// read, deleted when the read reports it damaged. A violation aborts: a
// listing that disagrees with the folder's children, a message reported
// read that holds no PDU, an engine heap block left behind. The file
// services must be running on a scratch data folder. Returns 0.
int message_store_fuzz_one(const std::uint8_t* data, std::size_t size);

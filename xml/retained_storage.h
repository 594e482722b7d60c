// Portable standard C++: this file includes no Windows header.
//
// Internal to the reader: the storage that a destroyed document leaves for
// the next one. Documents are mostly made for one parse (the launcher makes
// one per call), and with the C allocator at its defaults the large blocks of
// a document that goes are handed back to the system, or merged with what
// other code freed, and a new document pays for fresh memory again: page
// faults for every 4 KB it touches, which cost more than parsing the bytes.
// So the process keeps the text buffer and the record blocks of the document
// destroyed last, up to a limit, and the next document takes them: at most
// one document's storage is kept, whatever else runs.
#pragma once

#include <cstddef>
#include <string>

#include "xml/element_table.h"

namespace vexa::xml::detail {

struct DocumentStorage {
    std::string text;  // empty, with the capacity that counts
    SpareBlocks blocks;

    std::size_t bytes() const;
};

// Large enough for the storage of a 128 MB document (its text and about as
// many bytes of records), small enough that a 32-bit process keeps most of
// its address space when it has parsed something larger once.
constexpr std::size_t RetainedBytesLimit = std::size_t{256} << 20;

// Makes the process's slot if it is not made yet, without taking its lock.
// A slot made before a document outlives it, so the slot is there when a
// document with static storage duration hands its storage over at exit.
void makeRetainedStorage();
// What the last destroyed document left, now the caller's; empty if nothing.
DocumentStorage takeRetainedStorage();
// Keeps `storage` for the next document in place of what was kept, as much of
// it as fits within `limit`; the rest is freed.
void retainStorage(DocumentStorage storage, std::size_t limit = RetainedBytesLimit);
// Frees what is kept.
void releaseRetainedStorage();
std::size_t retainedStorageBytes();

}  // namespace vexa::xml::detail

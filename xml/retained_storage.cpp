// Portable standard C++: this file includes no Windows header.
#include "xml/retained_storage.h"

#include <mutex>
#include <utility>

namespace vexa::xml::detail {

namespace {

std::size_t bytesOf(const SpareBlock& block) {
    return static_cast<std::size_t>(block.room) * sizeof(ElementRecord);
}

// Documents on several threads come and go at once, so the slot is taken and
// filled under a lock; each hand-over moves a few pointers only.
class RetainedStorage {
public:
    DocumentStorage take() {
        const std::lock_guard<std::mutex> guard(lock_);
        return std::exchange(kept_, DocumentStorage{});
    }

    void keep(DocumentStorage storage) {
        // The old storage is freed outside the lock.
        DocumentStorage replaced;
        {
            const std::lock_guard<std::mutex> guard(lock_);
            replaced = std::exchange(kept_, std::move(storage));
        }
    }

    std::size_t bytes() {
        const std::lock_guard<std::mutex> guard(lock_);
        return kept_.bytes();
    }

private:
    std::mutex lock_;
    DocumentStorage kept_;
};

// Made on first use, and from XmlDocument's constructor at the latest.
RetainedStorage& retained() {
    static RetainedStorage storage;
    return storage;
}

// What does not fit is dropped: the text first, being one piece, then the
// blocks that the next document would take last.
void trimToLimit(DocumentStorage& storage, std::size_t limit) {
    if (storage.text.capacity() > limit) {
        std::string().swap(storage.text);
    }
    std::size_t kept = storage.text.capacity();
    auto firstKept = storage.blocks.begin();
    for (auto block = storage.blocks.end(); block != storage.blocks.begin();) {
        --block;
        if (bytesOf(*block) > limit - kept) {
            firstKept = block + 1;
            break;
        }
        kept += bytesOf(*block);
    }
    storage.blocks.erase(storage.blocks.begin(), firstKept);
}

}  // namespace

std::size_t DocumentStorage::bytes() const {
    // What an empty string holds in itself is no storage of its own.
    static const std::size_t InPlaceCapacity = std::string().capacity();
    std::size_t total = text.capacity() > InPlaceCapacity ? text.capacity() : 0;
    for (const SpareBlock& block : blocks) {
        total += bytesOf(block);
    }
    return total;
}

void makeRetainedStorage() {
    (void)retained();
}

DocumentStorage takeRetainedStorage() {
    return retained().take();
}

void retainStorage(DocumentStorage storage, std::size_t limit) {
    storage.text.clear();
    trimToLimit(storage, limit);
    retained().keep(std::move(storage));
}

void releaseRetainedStorage() {
    retained().keep(DocumentStorage{});
}

std::size_t retainedStorageBytes() {
    return retained().bytes();
}

}  // namespace vexa::xml::detail

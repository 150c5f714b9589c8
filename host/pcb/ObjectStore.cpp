/*
 * Hands out 64-byte-aligned blocks by advancing through large chunks, and recycles freed blocks
 * through per-size lists. Allocate tries the list for the rounded size before carving new room,
 * Free only files the block, and Release drops every chunk and list together. Under the address
 * sanitizer, room not yet handed out and blocks given back stay poisoned.
 */
#include "ObjectStore.h"

#include <algorithm>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A block given back, and the room of a chunk not handed out yet, may not be
// touched: the address sanitizer reports what would touch a destroyed object.
#define STORE_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define STORE_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define STORE_POISON(block, size) static_cast<void>(0)
#define STORE_UNPOISON(block, size) static_cast<void>(0)
#endif

namespace hostpcb {

void ObjectStore::ChunkDeleter::operator()(std::byte* chunk) const {
    STORE_UNPOISON(chunk, size);
    ::operator delete(chunk, std::align_val_t(Alignment));
}

void* ObjectStore::Allocate(size_t size) {
    // Rounding (for example 100 to 128) keeps every block aligned and lets Free find the same list
    // for the same request.
    size = Rounded(size);
    auto it = freed_.find(size);
    if (it != freed_.end() && !it->second.empty()) {
        void* block = it->second.back();
        it->second.pop_back();
        STORE_UNPOISON(block, size);
        return block;
    }
    if (left_ < size) {
        // The previous chunk's leftover room is abandoned, and a request above ChunkSize gets a
        // chunk of its own rounded size.
        const size_t chunk = std::max(ChunkSize, size);
        chunks_.emplace_back(static_cast<std::byte*>(::operator new(chunk, std::align_val_t(Alignment))),
                             ChunkDeleter{chunk});
        next_ = chunks_.back().get();
        left_ = chunk;
        STORE_POISON(next_, left_);
    }
    void* block = next_;
    STORE_UNPOISON(block, size);
    next_ += size;
    left_ -= size;
    return block;
}

void ObjectStore::Free(void* block, size_t size) {
    size = Rounded(size);
    STORE_POISON(block, size);
    freed_[size].push_back(block);
}

void ObjectStore::Release() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    freed_.clear();
    next_ = nullptr;
    left_ = 0;
}

}  // namespace hostpcb

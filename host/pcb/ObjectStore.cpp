#include "ObjectStore.h"

#include <algorithm>
#include <new>

namespace hostpcb {

void ObjectStore::ChunkDeleter::operator()(std::byte* chunk) const {
    ::operator delete(chunk, std::align_val_t(Alignment));
}

void* ObjectStore::Allocate(size_t size) {
    size = Rounded(size);
    auto it = freed_.find(size);
    if (it != freed_.end() && !it->second.empty()) {
        void* block = it->second.back();
        it->second.pop_back();
        return block;
    }
    if (left_ < size) {
        const size_t chunk = std::max(ChunkSize, size);
        chunks_.emplace_back(static_cast<std::byte*>(::operator new(chunk, std::align_val_t(Alignment))));
        next_ = chunks_.back().get();
        left_ = chunk;
    }
    void* block = next_;
    next_ += size;
    left_ -= size;
    return block;
}

void ObjectStore::Free(void* block, size_t size) { freed_[Rounded(size)].push_back(block); }

void ObjectStore::Release() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    freed_.clear();
    next_ = nullptr;
    left_ = 0;
}

}  // namespace hostpcb

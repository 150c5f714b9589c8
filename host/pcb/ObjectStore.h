// Memory for objects: blocks handed out one after another from large chunks,
// so that objects made in turn (in handle order, the order every walk goes)
// lie in turn, each with its kind's values right behind it.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

namespace hostpcb {

class ObjectStore {
public:
    // Every block starts on a cache line of its own, so that what is read
    // most of an object shares one line.
    static constexpr size_t Alignment = 64;

    ObjectStore() = default;
    ObjectStore(const ObjectStore&) = delete;
    ObjectStore& operator=(const ObjectStore&) = delete;

    void* Allocate(size_t size);
    // The block goes back for the next one of its size.
    void Free(void* block, size_t size);
    // Gives every chunk back; no block of it may be in use.
    void Release();

private:
    static constexpr size_t ChunkSize = size_t(1) << 20;
    struct ChunkDeleter {
        size_t size = 0;
        void operator()(std::byte* chunk) const;
    };
    std::vector<std::unique_ptr<std::byte, ChunkDeleter>> chunks_;
    std::byte* next_ = nullptr;  // free room of the last chunk
    size_t left_ = 0;
    std::unordered_map<size_t, std::vector<void*>> freed_;  // by size

    static size_t Rounded(size_t size) { return (size + Alignment - 1) / Alignment * Alignment; }
};

}  // namespace hostpcb

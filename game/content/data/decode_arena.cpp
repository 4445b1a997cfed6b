#include "game/content/data/decode_arena.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#if BRANNOC_ARENA_POISONS
#include <sanitizer/asan_interface.h>
#endif

namespace CommonTypes::Utils {

struct DecodeArena::Chunk {
  Chunk* Previous;
  std::size_t Bytes;  // usable bytes after the header
};

namespace {
constexpr std::size_t kChunkHeader = (sizeof(void*) * 2 + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
constexpr std::size_t kMinChunk = std::size_t{64} << 10;
constexpr std::size_t kMaxChunk = std::size_t{1} << 20;

// Chunks of the standard size that freed arenas leave behind, for the next decoding. Memory fresh
// from the system costs a page fault per page on first touch, which is most of what a large file
// would otherwise spend on its objects. At most kCachedChunks are kept.
constexpr std::size_t kCachedChunks = 4;

class ChunkCache {
 public:
  void* Take() {
    std::lock_guard lock(mutex_);
    if (free_.empty()) return nullptr;
    void* chunk = free_.back();
    free_.pop_back();
    return chunk;
  }
  // False when the cache is full (the caller frees the chunk).
  bool Put(void* chunk) {
    std::lock_guard lock(mutex_);
    if (free_.size() >= kCachedChunks) return false;
    free_.push_back(chunk);
    return true;
  }

 private:
  std::mutex mutex_;
  std::vector<void*> free_;
};

ChunkCache& Cache() {
  // Never destroyed: arenas may be freed by other static destructors at exit.
  static ChunkCache* cache = new ChunkCache();
  return *cache;
}
}  // namespace

DecodeArena* DecodeArena::Create(std::size_t first_chunk_bytes) {
  auto* arena = new DecodeArena();
  arena->next_chunk_bytes_ = std::clamp(first_chunk_bytes, kMinChunk, kMaxChunk);
  return arena;
}

DecodeArena::~DecodeArena() {
  for (Chunk* chunk = chunks_; chunk;) {
    Chunk* previous = chunk->Previous;
#if BRANNOC_ARENA_POISONS
    ASAN_UNPOISON_MEMORY_REGION(chunk, kChunkHeader + chunk->Bytes);
#endif
    if (chunk->Bytes != kMaxChunk || !Cache().Put(chunk)) std::free(chunk);
    chunk = previous;
  }
}

void* DecodeArena::AllocateInNewChunk(std::size_t bytes, std::size_t alignment) {
  const std::size_t need = bytes + alignment;
  std::size_t size = std::max(need, next_chunk_bytes_);
  void* memory = size == kMaxChunk ? Cache().Take() : nullptr;
  if (!memory) memory = std::malloc(kChunkHeader + size);
  if (!memory) throw std::bad_alloc();
  next_chunk_bytes_ = std::min(kMaxChunk, std::max(next_chunk_bytes_, size) * 2);
  auto* chunk = static_cast<Chunk*>(memory);
  chunk->Previous = chunks_;
  chunk->Bytes = size;
  chunks_ = chunk;
  chunk_ = static_cast<uint8_t*>(memory) + kChunkHeader;
  capacity_ = size;
  used_ = 0;
  // Chunk memory starts at max_align_t alignment, so aligning the offset aligns the address.
  const std::size_t at = (used_ + alignment - 1) & ~(alignment - 1);
  used_ = at + bytes;
  ++allocated_;
  return chunk_ + at;
}

void DecodeArena::Poison(void* p, std::size_t bytes) noexcept {
#if BRANNOC_ARENA_POISONS
  ASAN_POISON_MEMORY_REGION(p, bytes);
#else
  (void)p;
  (void)bytes;
#endif
}

void DecodeArena::Seal() noexcept { Drop(kHold - allocated_); }

void DecodeArena::Destroy() noexcept { delete this; }

}  // namespace CommonTypes::Utils

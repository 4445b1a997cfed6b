// DecodeArena: the memory one decoded settings file lives in.
//
// A decoded file is tens of thousands of small shared objects (records, lists, strings) that are
// made together and almost always dropped together. Each still has its own shared_ptr control
// block, so sharing, identity and use counts behave as with make_shared; but the blocks are cut
// one after another from a few large chunks instead of one heap allocation each, and the chunks go
// back when the last object of the file is gone (up to four 1 MB chunks are kept for the next
// file, so a large file does not meet memory fresh from the system each time).
//
//   ArenaHold hold(DecodeArena::Create());
//   auto record = std::allocate_shared<LevelInfo>(ArenaAllocator<LevelInfo>(hold.Arena()));
//   ...
//   // hold's destructor seals the arena: from then on the objects alone keep it alive.
//
// Only the thread that holds the ArenaHold allocates. Objects may be released on any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRANNOC_ARENA_POISONS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define BRANNOC_ARENA_POISONS 1
#endif
#ifndef BRANNOC_ARENA_POISONS
#define BRANNOC_ARENA_POISONS 0
#endif

namespace CommonTypes::Utils {

class DecodeArena {
 public:
  // A new arena whose first chunk holds first_chunk_bytes, within 64 KB to 1 MB (later chunks grow
  // to 1 MB; one larger object gets a chunk of its own size).
  static DecodeArena* Create(std::size_t first_chunk_bytes = 0);

  DecodeArena(const DecodeArena&) = delete;
  DecodeArena& operator=(const DecodeArena&) = delete;

  // Memory for one object; never null (throws std::bad_alloc).
  void* Allocate(std::size_t bytes, std::size_t alignment) {
    std::size_t at = (used_ + alignment - 1) & ~(alignment - 1);
    if (at + bytes > capacity_) [[unlikely]]
      return AllocateInNewChunk(bytes, alignment);
    used_ = at + bytes;
    ++allocated_;
    return chunk_ + at;
  }
  // One object's memory is no longer used. The last release (after Seal) frees the arena.
  void Release(void* p, std::size_t bytes) noexcept {
#if BRANNOC_ARENA_POISONS
    Poison(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
    Drop(1);
  }
  // Ends allocation: the arena now lives exactly as long as its objects. Called once, by the holder.
  void Seal() noexcept;

 private:
  struct Chunk;
  // Held while allocating, so that objects dropped before Seal cannot free the arena.
  static constexpr int64_t kHold = int64_t{1} << 60;

  DecodeArena() = default;
  ~DecodeArena();
  void* AllocateInNewChunk(std::size_t bytes, std::size_t alignment);
  void Drop(int64_t n) noexcept {
    if (live_.fetch_sub(n, std::memory_order_acq_rel) == n) Destroy();
  }
  void Destroy() noexcept;
  // Under AddressSanitizer a released object's memory is marked unusable (it is never handed out
  // again, so any later use of it is a fault).
  static void Poison(void* p, std::size_t bytes) noexcept;

  std::atomic<int64_t> live_{kHold};
  Chunk* chunks_ = nullptr;    // the newest chunk; each links to the one before
  uint8_t* chunk_ = nullptr;  // where the newest chunk's objects start
  std::size_t used_ = 0;
  std::size_t capacity_ = 0;
  int64_t allocated_ = 0;  // objects made so far (the holder's thread only)
  std::size_t next_chunk_bytes_ = 0;
};

// Seals its arena when it goes out of scope, whatever way the decoding ended.
class ArenaHold {
 public:
  explicit ArenaHold(DecodeArena* arena) noexcept : arena_(arena) {}
  ~ArenaHold() { arena_->Seal(); }
  ArenaHold(const ArenaHold&) = delete;
  ArenaHold& operator=(const ArenaHold&) = delete;
  DecodeArena* Arena() const noexcept { return arena_; }

 private:
  DecodeArena* arena_;
};

// The allocator std::allocate_shared uses to put an object and its control block in an arena.
template <class T>
class ArenaAllocator {
 public:
  using value_type = T;

  explicit ArenaAllocator(DecodeArena* arena) noexcept : arena_(arena) {}
  template <class U>
  ArenaAllocator(const ArenaAllocator<U>& other) noexcept : arena_(other.arena_) {}

  T* allocate(std::size_t n) { return static_cast<T*>(arena_->Allocate(n * sizeof(T), alignof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { arena_->Release(p, n * sizeof(T)); }

  template <class U>
  bool operator==(const ArenaAllocator<U>& other) const noexcept {
    return arena_ == other.arena_;
  }

 private:
  template <class U>
  friend class ArenaAllocator;
  DecodeArena* arena_;
};

}  // namespace CommonTypes::Utils

#include "game/content/block_pool.h"

#include <new>

#include <sanitizer/asan_interface.h>

namespace CommonTypes::Utils {
namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = 16;  // blocks of 16, 32, ... 256 bytes
constexpr std::size_t kMaxCachedBytes = std::size_t{8} << 20;

std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }
std::size_t ClassSize(std::size_t cls) { return (cls + 1) * kGranule; }

struct FreeBlock {
  FreeBlock* next;
};

// Set when this thread's cache is gone: blocks freed later (by destructors that run after it) go
// straight back to the general allocator. A plain flag, readable until the thread is gone.
thread_local bool t_cacheGone = false;

struct Cache {
  FreeBlock* heads[kClasses] = {};
  std::size_t cachedBytes = 0;

  ~Cache() {
    for (std::size_t cls = 0; cls < kClasses; ++cls) {
      while (FreeBlock* block = heads[cls]) {
        heads[cls] = block->next;
        ASAN_UNPOISON_MEMORY_REGION(block, ClassSize(cls));
        ::operator delete(static_cast<void*>(block));
      }
    }
    t_cacheGone = true;
  }
};

thread_local Cache t_cache;

}  // namespace

void* BlockPool::Allocate(std::size_t size) {
  const std::size_t cls = ClassOf(size);
  if (size == 0 || cls >= kClasses) return ::operator new(size);
  if (!t_cacheGone) {
    Cache& cache = t_cache;
    if (FreeBlock* block = cache.heads[cls]) {
      cache.heads[cls] = block->next;
      cache.cachedBytes -= ClassSize(cls);
      ASAN_UNPOISON_MEMORY_REGION(block, ClassSize(cls));
      return block;
    }
  }
  return ::operator new(ClassSize(cls));
}

void BlockPool::Deallocate(void* block, std::size_t size) noexcept {
  const std::size_t cls = ClassOf(size);
  if (size == 0 || cls >= kClasses || t_cacheGone) {
    ::operator delete(block);
    return;
  }
  Cache& cache = t_cache;
  if (cache.cachedBytes + ClassSize(cls) > kMaxCachedBytes) {
    ::operator delete(block);
    return;
  }
  auto* waiting = static_cast<FreeBlock*>(block);
  waiting->next = cache.heads[cls];
  cache.heads[cls] = waiting;
  cache.cachedBytes += ClassSize(cls);
  // A waiting block is off limits: AddressSanitizer reports any use of it but of its link.
  ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(block) + sizeof(FreeBlock), ClassSize(cls) - sizeof(FreeBlock));
}

}  // namespace CommonTypes::Utils

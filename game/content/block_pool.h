// BlockPool: recycles the small blocks of decoded records, strings and lists per thread.
//
// Decoding a settings file makes one heap object per record and string (tens of thousands for a
// large level pack), and on a busy heap the general allocator spends more time on them than the
// decoder itself. The decoder allocates through PoolAllocator instead: freed blocks of up to 256
// bytes wait in a per-thread list for the next decode, up to 8 MB per thread, and go back to the
// general allocator beyond that or when the thread ends. A waiting block is poisoned for
// AddressSanitizer, so a use after free is still reported.
#pragma once

#include <cstddef>

namespace CommonTypes::Utils {

class BlockPool {
 public:
  static void* Allocate(std::size_t size);
  static void Deallocate(void* block, std::size_t size) noexcept;
};

template <class T>
class PoolAllocator {
 public:
  using value_type = T;
  PoolAllocator() noexcept = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(BlockPool::Allocate(n * sizeof(T))); }
  void deallocate(T* block, std::size_t n) noexcept { BlockPool::Deallocate(block, n * sizeof(T)); }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace CommonTypes::Utils

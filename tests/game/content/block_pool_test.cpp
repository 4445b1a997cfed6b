/*
 * Exercises the block pool with fill patterns, with threads, and with a deliberate write to a
 * freed block. Allocate and Deallocate are called in pairs with the same size, since a block is
 * handed back together with the size it was asked for. The last test is built only under
 * AddressSanitizer.
 */
#include "game/content/block_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

using CommonTypes::Utils::BlockPool;

TEST(BlockPoolTest, RecycledBlocksHoldWhatIsWrittenAndNeverOverlap) {
  // Many blocks of every size class and a few larger ones, freed and taken again in turns.
  std::vector<std::pair<unsigned char*, std::size_t>> live;
  // There are 43 sizes (1, 8, ... 295) with 20 blocks each, so a round adds 860. Half are freed
  // and the rest carried on: 430 blocks remain after the first round, 645 after the second.
  for (int round = 0; round < 3; ++round) {
    for (std::size_t size = 1; size <= 300; size += 7) {
      for (int i = 0; i < 20; ++i) {
        auto* block = static_cast<unsigned char*>(BlockPool::Allocate(size));
        std::memset(block, static_cast<int>((size + static_cast<std::size_t>(i)) & 0xFF), size);
        live.emplace_back(block, size);
      }
    }
    // Free every other block, then check the survivors were not touched by the next allocations.
    std::vector<std::pair<unsigned char*, std::size_t>> kept;
    for (std::size_t i = 0; i < live.size(); ++i) {
      if (i % 2) BlockPool::Deallocate(live[i].first, live[i].second);
      else kept.push_back(live[i]);
    }
    std::vector<unsigned char> expected;
    for (const auto& [block, size] : kept) expected.insert(expected.end(), block, block + size);
    std::vector<std::pair<unsigned char*, std::size_t>> fresh;
    for (std::size_t size = 1; size <= 300; size += 7) {
      auto* block = static_cast<unsigned char*>(BlockPool::Allocate(size));
      std::memset(block, 0xEE, size);
      fresh.emplace_back(block, size);
    }
    std::vector<unsigned char> after;
    for (const auto& [block, size] : kept) after.insert(after.end(), block, block + size);
    EXPECT_EQ(after, expected);
    for (const auto& [block, size] : fresh) BlockPool::Deallocate(block, size);
    // Drops the pointers freed above, so that no later round reads or frees them again.
    live = kept;
  }
  for (const auto& [block, size] : live) BlockPool::Deallocate(block, size);
}

TEST(BlockPoolTest, BlocksMayBeFreedOnAnotherThreadAndOutliveTheirThread) {
  std::vector<void*> made;
  std::thread maker([&] {
    for (int i = 0; i < 1000; ++i) made.push_back(BlockPool::Allocate(48));
    // Some freed here, into this thread's cache, which goes when the thread ends.
    for (int i = 0; i < 100; ++i) BlockPool::Deallocate(made[static_cast<std::size_t>(i)], 48);
  });
  // The join must come before made is read here, because the vector has no lock.
  maker.join();
  for (std::size_t i = 100; i < made.size(); ++i) BlockPool::Deallocate(made[i], 48);

  std::vector<void*> mine;
  for (int i = 0; i < 1000; ++i) mine.push_back(BlockPool::Allocate(100));
  std::thread freer([&] {
    for (void* block : mine) BlockPool::Deallocate(block, 100);
  });
  freer.join();
}

#if defined(__SANITIZE_ADDRESS__)
#define BRANNOC_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Nested in its own #if because a compiler without __has_feature could not parse the call.
#define BRANNOC_TEST_ASAN 1
#endif
#endif
#ifdef BRANNOC_TEST_ASAN
// The write is volatile so that it is not optimized away.
TEST(BlockPoolDeathTest, UseOfAWaitingBlockIsReported) {
  EXPECT_DEATH(
      {
        auto* block = static_cast<volatile char*>(BlockPool::Allocate(64));
        BlockPool::Deallocate(const_cast<char*>(block), 64);
        block[40] = 1;
      },
      "use-after-poison");
}
#endif

}  // namespace

// ScratchLease<T>: working tables a thread keeps from one use to the next.
//
// The settings decoder and encoder need megabytes of tables for a large file; fresh memory costs a
// page fault per page on first touch, so each thread keeps one T and lends it out. T has a
// `bool InUse` (the lease's own) and `void Release()`, which empties it after a use and frees
// what it should not keep. A nested use on the same thread gets a T of its own.
//
//   ScratchLease<Tables> tables;
//   tables->Nodes.push_back(...);
#pragma once

namespace CommonTypes::Utils {

template <class T>
class ScratchLease {
 public:
  ScratchLease() {
    thread_local T kept;
    scratch_ = kept.InUse ? &own_ : &kept;
    scratch_->InUse = true;
  }
  ~ScratchLease() {
    scratch_->Release();
    scratch_->InUse = false;
  }
  ScratchLease(const ScratchLease&) = delete;
  ScratchLease& operator=(const ScratchLease&) = delete;

  T* operator->() const noexcept { return scratch_; }
  T& operator*() const noexcept { return *scratch_; }

 private:
  T own_;
  T* scratch_;
};

}  // namespace CommonTypes::Utils

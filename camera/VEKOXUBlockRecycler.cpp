/*
 * Pools freed blocks in a few bins, each for one exact size, under one mutex. take() pops a block
 * from a bin whose size matches exactly, or falls back to operator new. give() files a block in
 * its size's bin, or else claims an unused bin, or else deletes it.
 */
#include "camera/VEKOXUBlockRecycler.h"

#include <new>

VEKOXUBlockRecycler::VEKOXUBlockRecycler() {
  bins_.resize(kBins);
  for (auto& bin : bins_) bin.blocks.reserve(kBlocksPerBin);
}

VEKOXUBlockRecycler::~VEKOXUBlockRecycler() {
  for (auto& bin : bins_) {
    for (void* block : bin.blocks) ::operator delete(block);
  }
}

void* VEKOXUBlockRecycler::take(std::size_t size) {
  {
    std::lock_guard lock(mutex_);
    for (auto& bin : bins_) {
      if (bin.size == size && !bin.blocks.empty()) {
        void* block = bin.blocks.back();
        bin.blocks.pop_back();
        return block;
      }
    }
  }
  return ::operator new(size);
}

void VEKOXUBlockRecycler::give(void* block, std::size_t size) noexcept {
  if (!block) return;
  {
    std::lock_guard lock(mutex_);
    Bin* target = nullptr;
    for (auto& bin : bins_) {
      if (bin.size == size) {
        target = &bin;
        break;
      }
      // A bin of size 0 is unclaimed. The scan goes on, so a later bin that already holds this
      // size wins.
      if (!target && bin.size == 0) target = &bin;
    }
    if (target && target->blocks.size() < kBlocksPerBin) {
      target->size = size;
      target->blocks.push_back(block);
      return;
    }
  }
  ::operator delete(block);
}

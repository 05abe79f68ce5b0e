#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

// Memory blocks that go back to a short free list of their size instead of to the heap, so that
// objects made anew for every camera frame (verdicts, pictures and their shared-pointer
// bookkeeping) stop costing a heap allocation once the first few frames have passed. Blocks may
// be given back from any thread.
class VEKOXUBlockRecycler {
 public:
  VEKOXUBlockRecycler();
  ~VEKOXUBlockRecycler();
  VEKOXUBlockRecycler(const VEKOXUBlockRecycler&) = delete;
  VEKOXUBlockRecycler& operator=(const VEKOXUBlockRecycler&) = delete;

  void* take(std::size_t size);
  void give(void* block, std::size_t size) noexcept;

 private:
  struct Bin {
    std::size_t size = 0;
    std::vector<void*> blocks;
  };
  // A handful of sizes, each keeping at most this many blocks: frames in flight are few.
  static constexpr std::size_t kBins = 6;
  static constexpr std::size_t kBlocksPerBin = 16;

  std::mutex mutex_;
  std::vector<Bin> bins_;
};

// A standard allocator over a shared recycler, for std::allocate_shared and shared-pointer
// control blocks. The recycler lives as long as anything allocated from it.
template <class T>
class VEKOXURecyclingAllocator {
 public:
  using value_type = T;

  explicit VEKOXURecyclingAllocator(std::shared_ptr<VEKOXUBlockRecycler> recycler) : recycler_(std::move(recycler)) {}
  template <class U>
  VEKOXURecyclingAllocator(const VEKOXURecyclingAllocator<U>& other) : recycler_(other.recycler()) {}

  T* allocate(std::size_t count) { return static_cast<T*>(recycler_->take(count * sizeof(T))); }
  void deallocate(T* block, std::size_t count) noexcept { recycler_->give(block, count * sizeof(T)); }

  const std::shared_ptr<VEKOXUBlockRecycler>& recycler() const { return recycler_; }
  template <class U>
  bool operator==(const VEKOXURecyclingAllocator<U>& other) const {
    return recycler_ == other.recycler();
  }

 private:
  std::shared_ptr<VEKOXUBlockRecycler> recycler_;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/heap.h"

#include <cstring>
#include <new>

// Hands out fixed-size blocks cut from one region, with free_ as a stack of those available and
// the mutex guarding each change. Creating again replaces the region, so blocks taken earlier
// become invalid.
bool BlockHeap::create(size_t blocks)
{
    std::lock_guard lock(m_);
    region_.reset(new (std::nothrow) char[blocks * BLOCK_SIZE]);
    free_.clear();
    blocks_ = 0;
    if (!region_) return false;
    try {
        free_.reserve(blocks);
    } catch (const std::bad_alloc&) {
        region_.reset();
        return false;
    }
    blocks_ = blocks;
    // Pushed from the last to the first, so take() starts at the region's beginning.
    for (size_t i = blocks; i-- > 0;) free_.push_back(region_.get() + i * BLOCK_SIZE);
    return true;
}

char* BlockHeap::take()
{
    std::lock_guard lock(m_);
    if (free_.empty()) return nullptr;
    char* block = free_.back();
    free_.pop_back();
    std::memset(block, 0, BLOCK_SIZE);
    return block;
}

void BlockHeap::give_back(char* block)
{
    std::lock_guard lock(m_);
    char* base = region_.get();
    if (!block || !base || block < base || block >= base + blocks_ * BLOCK_SIZE) return;
    // A pointer 100 bytes in leaves 20, so it is not a block's start.
    if ((block - base) % BLOCK_SIZE != 0) return;
    free_.push_back(block);
}

size_t BlockHeap::blocks_free() const
{
    std::lock_guard lock(m_);
    return free_.size();
}

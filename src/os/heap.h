// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed-block text heap: 10000 blocks of 80 bytes taken and given back
// one at a time. A full heap refuses; it never grows.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class BlockHeap {
public:
    static constexpr size_t BLOCK_SIZE = 80;
    static constexpr size_t BLOCK_COUNT = 10000;

    // Returns false when the region cannot be had.
    bool create(size_t blocks = BLOCK_COUNT);
    bool created() const { return region_ != nullptr; }
    // A zero-filled block, or nullptr when every block is in use.
    char* take();
    // Blocks that do not come from this heap are ignored.
    void give_back(char* block);
    size_t blocks_free() const;

private:
    mutable std::mutex m_;
    std::unique_ptr<char[]> region_;
    size_t blocks_ = 0;
    std::vector<char*> free_;
};

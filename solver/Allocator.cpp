#include "Allocator.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Common.h"

Allocator::Allocator() : cur_block(nullptr), bytes_left(0) { createNewBlock(); }

Allocator::~Allocator() {
  for (char* block : blocks) std::free(block);
}

void Allocator::createNewBlock() {
  // A refused request (of the block or of room in the list) leaves the
  // allocator as it was.
  char* block = static_cast<char*>(mallocC(BLOCK_SIZE));
  try {
    blocks.push_back(block);
  } catch (const std::bad_alloc&) {
    std::free(block);
    throw;
  }
  std::memset(block, 0, BLOCK_SIZE);
  cur_block = block;
  bytes_left = BLOCK_SIZE;
}

void* Allocator::alloc(size_t n) {
  assert(n < BLOCK_SIZE);
  // No rounding: every record placed here (nodes, reasons) holds pointers,
  // so its size is a multiple of 8 and placements stay pointer-aligned.
  while (bytes_left <= n) createNewBlock();
  void* result = cur_block + (BLOCK_SIZE - bytes_left);
  bytes_left -= n;
  return result;
}

void* operator new(size_t n, Allocator* allocator) { return allocator->alloc(n); }
void operator delete(void*, Allocator*) {}

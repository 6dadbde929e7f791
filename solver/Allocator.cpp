#include "Allocator.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "Common.h"

Allocator::Allocator() : cur_block(nullptr), bytes_left(0) { createNewBlock(); }

Allocator::~Allocator() {
  for (char* block : blocks) std::free(block);
}

void Allocator::createNewBlock() {
  cur_block = static_cast<char*>(mallocC(BLOCK_SIZE));
  std::memset(cur_block, 0, BLOCK_SIZE);
  blocks.push_back(cur_block);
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

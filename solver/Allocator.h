// Bump allocator over 1000-byte zero-filled blocks, released only as a whole.
// Every circuit node and every Reason record lives in one of these; their
// destructors never run.
#ifndef QBF_ALLOCATOR_H
#define QBF_ALLOCATOR_H

#include <cstddef>
#include <vector>

class Allocator {
 public:
  static const size_t BLOCK_SIZE = 1000;

  Allocator();
  ~Allocator();
  Allocator(const Allocator&) = delete;
  Allocator& operator=(const Allocator&) = delete;

  // Pre: n < BLOCK_SIZE. Post: n fresh zero bytes, placed after the previous
  // request unless fewer than n + 1 bytes were left in the current block.
  void* alloc(size_t n);
  void createNewBlock();

  size_t bytesLeft() const { return bytes_left; }
  size_t numBlocks() const { return blocks.size(); }

 private:
  std::vector<char*> blocks;
  char* cur_block;
  size_t bytes_left;
};

void* operator new(size_t n, Allocator* allocator);
// Only called when a constructor placed by the operator above throws.
void operator delete(void* p, Allocator* allocator);

#endif

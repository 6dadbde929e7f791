#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "AllocationHooks.h"
#include "Allocator.h"
#include "NodeFactory.h"

namespace {

char* at(void* p) { return static_cast<char*>(p); }

TEST(Allocator, StartsWithOneFullBlock) {
  Allocator a;
  EXPECT_EQ(a.numBlocks(), 1u);
  EXPECT_EQ(a.bytesLeft(), 1000u);
}

TEST(Allocator, RequestNeedsMoreThanItsSizeLeft) {
  // 200 bytes left: 199 fit and leave 1.
  Allocator a;
  char* first = at(a.alloc(800));
  ASSERT_EQ(a.bytesLeft(), 200u);
  char* p = at(a.alloc(199));
  EXPECT_EQ(p, first + 800);
  EXPECT_EQ(a.bytesLeft(), 1u);
  EXPECT_EQ(a.numBlocks(), 1u);

  // 200 bytes left: a request of exactly 200 starts a new block.
  Allocator b;
  char* b_first = at(b.alloc(800));
  char* q = at(b.alloc(200));
  EXPECT_EQ(b.numBlocks(), 2u);
  EXPECT_EQ(b.bytesLeft(), 800u);
  EXPECT_TRUE(q < b_first || q >= b_first + 1000) << "served from the old block";
  // and the next request continues in the new block
  EXPECT_EQ(at(b.alloc(8)), q + 200);
}

TEST(Allocator, PlacesRequestsBackToBack) {
  Allocator a;
  char* prev = at(a.alloc(24));
  for (int i = 0; i < 10; ++i) {
    char* p = at(a.alloc(24));
    EXPECT_EQ(p, prev + 24);
    prev = p;
  }
}

// When the heap refuses room in the block list, the block goes back and the
// allocator carries on in the block it had.
TEST(Allocator, RefusedBlockLeavesTheAllocatorAsItWas) {
  Allocator a;
  bool refused = false;
  size_t blocks = 0;
  char* last = nullptr;
  // The list has room for a few more blocks now and then; the refusal comes
  // when it must grow.
  for (int i = 0; i < 64 && !refused; ++i) {
    last = at(a.alloc(8));
    blocks = a.numBlocks();
    RefuseAllocations refuse;
    try {
      a.createNewBlock();
    } catch (const std::bad_alloc&) {
      refused = true;
    }
  }
  ASSERT_TRUE(refused);
  EXPECT_EQ(a.numBlocks(), blocks);
  EXPECT_EQ(at(a.alloc(8)), last + 8);
}

TEST(Allocator, EveryRequestIsZeroFilled) {
  Allocator a;
  // Enough requests to span many blocks, each dirtied after the check.
  for (int i = 0; i < 500; ++i) {
    size_t n = 1 + (i * 37) % 300;
    char* p = at(a.alloc(n));
    for (size_t k = 0; k < n; ++k) ASSERT_EQ(p[k], 0) << "request " << i << " byte " << k;
    std::memset(p, 0xff, n);
  }
  EXPECT_GT(a.numBlocks(), 50u);
}

struct Record {
  explicit Record(int v) : set_by_constructor(v) {}
  int set_by_constructor;
  int untouched;
  void* pointer;
};

TEST(Allocator, PlacementNewLeavesUnsetFieldsZero) {
  Allocator a;
  Record* r1 = new (&a) Record(5);
  Record* r2 = new (&a) Record(6);
  EXPECT_EQ(at(r2), at(r1) + sizeof(Record));
  EXPECT_EQ(r1->set_by_constructor, 5);
  EXPECT_EQ(r2->set_by_constructor, 6);
  EXPECT_EQ(r1->untouched, 0);
  EXPECT_EQ(r2->pointer, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(r2) % alignof(Record), 0u);
}

TEST(AllocatorDeathTest, RequestOfAWholeBlockIsAnInternalError) {
  Allocator a;
  EXPECT_DEATH(a.alloc(1000), "n < BLOCK_SIZE");
}

TEST(NodeFactory, CreatesAndReleasesTheNodeAllocator) {
  deleteAllNodes();  // independent of what earlier tests left
  ASSERT_EQ(node_allocator, nullptr);
  initNodeFactory();
  ASSERT_NE(node_allocator, nullptr);
  EXPECT_EQ(node_allocator->numBlocks(), 1u);
  for (int i = 0; i < 100; ++i) node_allocator->alloc(64);
  deleteAllNodes();
  EXPECT_EQ(node_allocator, nullptr);
  deleteAllNodes();  // nothing left to release
  initNodeFactory();  // a fresh run of node memory
  EXPECT_EQ(node_allocator->bytesLeft(), 1000u);
  deleteAllNodes();
}

}  // namespace

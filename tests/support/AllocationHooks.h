// Hooks into the global operator new for tests of code that must take no
// memory (releases that run while a refused allocation unwinds) or must stay
// sound when the heap refuses. Linked only into the unit test binaries that
// use it, since it replaces the global operator new.
#ifndef QBF_ALLOCATION_HOOKS_H
#define QBF_ALLOCATION_HOOKS_H

#include <cstddef>

// Counts the requests to operator new while it lives.
class AllocationCount {
 public:
  AllocationCount();
  ~AllocationCount();
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;

  size_t count() const;
};

// Every request to operator new throws std::bad_alloc while it lives.
class RefuseAllocations {
 public:
  RefuseAllocations();
  ~RefuseAllocations();
  RefuseAllocations(const RefuseAllocations&) = delete;
  RefuseAllocations& operator=(const RefuseAllocations&) = delete;
};

#endif

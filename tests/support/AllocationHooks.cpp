/*
 * Replaces the global unaligned new and delete with malloc and free, while guard objects switch
 * counting or refusing on for their lifetime. The guards and take share plain flags without a
 * nesting level, so the end of one guard switches its mode off even if another of its kind still
 * lives.
 */
#include "AllocationHooks.h"

#include <cstdlib>
#include <new>

namespace {
bool counting = false;
size_t counted = 0;
bool refusing = false;

// Counts before refusing, so refused requests are included. A size of 0 becomes 1 because
// malloc(0) may return null, which would look like a failure.
void* take(std::size_t n) {
  if (counting) ++counted;
  if (refusing) return nullptr;
  return std::malloc(n == 0 ? 1 : n);
}
}  // namespace

AllocationCount::AllocationCount() {
  counted = 0;
  counting = true;
}

AllocationCount::~AllocationCount() { counting = false; }

size_t AllocationCount::count() const { return counted; }

RefuseAllocations::RefuseAllocations() { refusing = true; }

RefuseAllocations::~RefuseAllocations() { refusing = false; }

// Every unaligned form, so that none of them meets a sanitizer's own
// counterpart; the aligned forms keep the library's pairing.
void* operator new(std::size_t n) {
  if (void* p = take(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = take(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return take(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return take(n); }

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

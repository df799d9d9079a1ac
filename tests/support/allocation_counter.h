// Counts the allocations the current thread makes while a counter lives.
// The program's operator new is replaced in the test that links this.
#pragma once

class AllocationCounter {
  public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;
    long count() const;
};

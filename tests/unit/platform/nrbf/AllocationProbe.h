#pragma once
// The largest single allocation made through operator new while a probe is alive. The operators
// are replaced in AllocationProbe.cpp, for the whole test program; outside a probe they only
// forward to malloc and free.
#include <cstddef>

namespace nrbftest {

class AllocationProbe {
public:
    AllocationProbe();
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;
    size_t Largest() const;
};

}  // namespace nrbftest

#pragma once
#include <cstddef>

// Heap allocations made through operator new since the program started (this binary replaces it).
std::size_t allocationCount();

/*
 * Stores a box of cells in one flat vector and maps (i, j, k), which may be negative, to a slot.
 * Lookup by three indices is checked against the box, while lookup by flat index is not. The
 * vector is public, so code that resizes it breaks the mapping.
 */
#pragma once
#include <stdexcept>
#include <vector>

// A 3D array over an integer box, both ends inclusive on every axis; x varies slowest, z fastest.
template <class T>
class TriList {
public:
    TriList(int minX, int maxX, int minY, int maxY, int minZ, int maxZ)
        : maxX_(maxX), maxY_(maxY), maxZ_(maxZ), minX_(minX), minY_(minY), minZ_(minZ) {
        X_Length = maxX - minX + 1;
        Y_Length = maxY - minY + 1;
        Z_Length = maxZ - minZ + 1;
        X_Offset = minX;
        Y_Offset = minY;
        Z_Offset = minZ;
        // Multiplied as int, so the cell count must fit in one. The resize below value-initialises
        // the cells, which makes numbers start at zero.
        length = X_Length * Y_Length * Z_Length;
        arr.resize(static_cast<size_t>(length));
    }

    // Throws std::out_of_range("index is out of limit") outside the box.
    T& operator()(int i, int j, int k) { return arr[flatIndex(i, j, k)]; }
    const T& operator()(int i, int j, int k) const { return arr[flatIndex(i, j, k)]; }
    T& operator[](int flat) { return arr[static_cast<size_t>(flat)]; }
    const T& operator[](int flat) const { return arr[static_cast<size_t>(flat)]; }

    int maxX() const { return maxX_; }
    int maxY() const { return maxY_; }
    int maxZ() const { return maxZ_; }
    int minX() const { return minX_; }
    int minY() const { return minY_; }
    int minZ() const { return minZ_; }

    std::vector<T> arr;
    int length = 0;
    int X_Length = 0, Y_Length = 0, Z_Length = 0;
    int X_Offset = 0, Y_Offset = 0, Z_Offset = 0;

private:
    size_t flatIndex(int i, int j, int k) const {
        if (i < minX_ || i > maxX_ || j < minY_ || j > maxY_ || k < minZ_ || k > maxZ_)
            throw std::out_of_range("index is out of limit");
        // For x -1..1, y 0..1, z 0..3 the lengths are 3, 2, 4, and (0, 1, 2) gives ((1 * 2) + 1) *
        // 4 + 2 = 14.
        return static_cast<size_t>(((i - X_Offset) * Y_Length + (j - Y_Offset)) * Z_Length + (k - Z_Offset));
    }

    int maxX_, maxY_, maxZ_, minX_, minY_, minZ_;
};

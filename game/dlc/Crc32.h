#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace Quenmark::DLC {

// The CRC-32 of zlib and PNG (reflected polynomial EDB88320): "123456789" gives CBF43926.
class Crc32 {
public:
    Crc32();
    std::uint32_t ComputeChecksum(std::span<const std::uint8_t> bytes) const;

private:
    std::array<std::uint32_t, 256> table;
};

}  // namespace Quenmark::DLC

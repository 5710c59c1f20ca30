#pragma once
#include <cstdint>
#include <span>

namespace Quenmark::DLC {

// The CRC-32 of zlib and PNG (reflected polynomial EDB88320): "123456789" gives CBF43926.
class Crc32 {
public:
    // The checksum of `bytes` following `previous`, the checksum of what came before them (0 at the
    // start): a body is checked piece by piece as it arrives.
    static std::uint32_t Continue(std::uint32_t previous, std::span<const std::uint8_t> bytes);
    std::uint32_t ComputeChecksum(std::span<const std::uint8_t> bytes) const { return Continue(0, bytes); }
};

}  // namespace Quenmark::DLC

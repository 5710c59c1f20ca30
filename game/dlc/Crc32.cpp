/*
 * Precomputes the effect of eight bit steps for each byte value, so that a checksum needs one
 * table lookup per input byte; empty input gives 0.
 */
#include "game/dlc/Crc32.h"

namespace Quenmark::DLC {

Crc32::Crc32() {
    constexpr std::uint32_t polynomial = 0xEDB88320u;
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t entry = i;
        for (int bit = 0; bit < 8; ++bit) entry = (entry & 1u) ? (entry >> 1) ^ polynomial : entry >> 1;
        table[i] = entry;
    }
}

std::uint32_t Crc32::ComputeChecksum(std::span<const std::uint8_t> bytes) const {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) crc = table[(crc & 0xFFu) ^ b] ^ (crc >> 8);
    return ~crc;
}

}  // namespace Quenmark::DLC

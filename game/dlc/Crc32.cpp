#include "game/dlc/Crc32.h"

#include <zlib.h>

namespace Quenmark::DLC {

std::uint32_t Crc32::Continue(std::uint32_t previous, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return previous;  // zlib answers a null buffer with the initial value
    return static_cast<std::uint32_t>(crc32_z(previous, bytes.data(), bytes.size()));
}

}  // namespace Quenmark::DLC

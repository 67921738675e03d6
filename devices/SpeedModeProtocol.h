#pragma once

#include <cstdint>

namespace skorvalin {

// The speed-mode byte travels in a vendor control request carrying one data byte.
inline constexpr std::uint8_t kSpeedModeRequest = 0xA2;
inline constexpr std::uint16_t kSpeedModeValue = 7;
inline constexpr std::uint16_t kSpeedModeIndex = 0;

inline constexpr std::uint8_t kFullSpeedOnly = 0x80;
inline constexpr std::uint8_t kNormalOperation = 0x00;

}  // namespace skorvalin

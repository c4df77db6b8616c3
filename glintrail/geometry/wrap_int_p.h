// 32-bit arithmetic that wraps as two's complement, without undefined behaviour (internal).
#pragma once

#include <cstdint>
#include <limits>

namespace glintrail::detail {

constexpr std::int32_t Wrap(std::uint32_t v) {
  return static_cast<std::int32_t>(v);
}
constexpr std::int32_t Add32(std::int32_t a, std::int32_t b) {
  return Wrap(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t Sub32(std::int32_t a, std::int32_t b) {
  return Wrap(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr std::int32_t Mul32(std::int32_t a, std::int32_t b) {
  return Wrap(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
constexpr std::int32_t Abs32(std::int32_t a) {
  return a < 0 ? Sub32(0, a) : a;
}
// Truncating division; the one overflowing case (min / -1) wraps to min. b must not be 0.
constexpr std::int32_t Div32(std::int32_t a, std::int32_t b) {
  return b == -1 ? Sub32(0, a) : a / b;
}
// Whether a value computed wide is a 32-bit value.
constexpr bool FitsInt32(std::int64_t v) {
  return v >= std::numeric_limits<std::int32_t>::min() &&
         v <= std::numeric_limits<std::int32_t>::max();
}
// Remainder with the sign of the dividend. b must not be 0.
constexpr std::int32_t Rem32(std::int32_t a, std::int32_t b) {
  return b == -1 ? 0 : a % b;
}

}  // namespace glintrail::detail

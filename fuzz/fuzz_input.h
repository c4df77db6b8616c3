// Reading a fuzzer's bytes as the values a target needs; past the end every value is 0.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace glintrail::fuzz {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return at_ >= size_; }
  template <class T>
  T Take() {
    T value{};
    const std::size_t n = at_ < size_ ? std::min(sizeof(T), size_ - at_) : 0;
    if (n > 0) std::memcpy(&value, data_ + at_, n);
    at_ += sizeof(T);
    return value;
  }
  // A small number in [0, limit).
  std::uint32_t Below(std::uint32_t limit) { return limit == 0 ? 0 : Take<std::uint8_t>() % limit; }
  // A coordinate: mostly small, sometimes at the 32-bit extremes.
  std::int32_t Coordinate() {
    switch (Below(8)) {
      case 0:
        return Take<std::int32_t>();
      case 1:
        return INT32_MAX - Take<std::uint8_t>();
      case 2:
        return INT32_MIN + Take<std::uint8_t>();
      default:
        return Take<std::int8_t>();
    }
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace glintrail::fuzz

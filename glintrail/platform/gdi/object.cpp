/*
 * Keeps a live count per object kind and frees objects through their handles. The GdiObject
 * constructor adds one and the destructor takes it off, so the counts balance however an object
 * dies. DeleteObject refuses what is still selected.
 */
#include "glintrail/platform/gdi/object.h"

#include <array>
#include <atomic>

namespace glintrail::gdi {
namespace {

constexpr auto kKinds = static_cast<std::size_t>(ObjectKind::Count);

// The process-wide live-object counters.
std::array<std::atomic<std::int64_t>, kKinds>& Counters() noexcept {
  // Built on first use, so even objects created during another file's static initialisation find
  // it ready.
  static std::array<std::atomic<std::int64_t>, kKinds> counters{};
  return counters;
}

}  // namespace

GdiObject::GdiObject(ObjectKind kind) noexcept : kind_(kind) {
  Counters()[static_cast<std::size_t>(kind)].fetch_add(1, std::memory_order_relaxed);
}

GdiObject::~GdiObject() {
  Counters()[static_cast<std::size_t>(kind_)].fetch_sub(1, std::memory_order_relaxed);
}

bool DeleteObject(HGDIOBJ object) noexcept {
  if (object == nullptr || object->Selected()) return false;
  delete object;
  return true;
}

std::int64_t LiveObjectCount(ObjectKind kind) noexcept {
  return Counters()[static_cast<std::size_t>(kind)].load(std::memory_order_relaxed);
}

std::int64_t LiveObjectCount() noexcept {
  std::int64_t total = 0;
  for (const auto& counter : Counters())
    total += counter.load(std::memory_order_relaxed);
  return total;
}

}  // namespace glintrail::gdi

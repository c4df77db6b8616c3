// Large working memory backed by huge pages where the system offers them (internal).
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace glintrail::detail {

inline constexpr std::size_t kHugePage = std::size_t(1) << 21;

// Asks the system to back the 2 MiB blocks lying wholly inside [p, p + bytes) with huge pages,
// before anything is written there. A trace's arrays and its outline are fresh memory the size
// of the outline at every call: page by page, first touching them costs more than the trace
// itself on some systems (a fault each 4 KiB), a huge page a fault each 2 MiB. Only a hint: where
// it is not offered, nothing changes.
inline void PreferHugePages(void* p, std::size_t bytes) {
  constexpr std::uintptr_t kHuge = kHugePage;
  if (p == nullptr || bytes < kHuge) return;
  const auto begin = (reinterpret_cast<std::uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kHuge - 1);
#ifdef MADV_HUGEPAGE
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

}  // namespace glintrail::detail

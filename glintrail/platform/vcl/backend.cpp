/*
 * Routes desktop requests through one process-wide pointer, with the headless backend standing in
 * when it is null, and runs that backend's virtual time. Time moves only in Advance, which handles
 * pending releases after each tick; otherwise they wait for a direct call to ProcessMessages.
 */
#include "glintrail/platform/vcl/backend.h"

#include <algorithm>

#include "glintrail/platform/vcl/classes.h"
#include "glintrail/platform/vcl/components.h"

namespace glintrail::vcl {
namespace {

Backend*& Installed() {
  static Backend* backend = nullptr;
  return backend;
}

}  // namespace

void TPersistent::Assign(const TPersistent&) {
  throw Exception("Cannot assign these objects to each other");
}

HeadlessBackend::~HeadlessBackend() = default;

int HeadlessBackend::StartTimer(TTimer& timer, std::uint32_t intervalMs) {
  const int id = nextId_++;
  timers_[id] = {&timer, intervalMs, now_ + intervalMs};
  return id;
}

void HeadlessBackend::StopTimer(int id) {
  timers_.erase(id);
}

std::int16_t HeadlessBackend::KeyState(int virtualKey) {
  const auto k = keys_.find(virtualKey);
  return k != keys_.end() && k->second ? std::int16_t(-128) : std::int16_t(0);
}

void HeadlessBackend::Present(TWinControl&, const TRect&) {
  ++presents_;
}

void HeadlessBackend::ReleaseLater(TComponent& component) {
  releases_.push_back(&component);
}

int HeadlessBackend::ShowModal(TWinControl&) {
  ++modals_;
  const int result = nextModalResult_;
  // A chosen result serves one form only; the next gets the default again.
  nextModalResult_ = 2;
  return result;
}

void HeadlessBackend::ProcessMessages() {
  std::vector<TComponent*> pending;
  // Swapped out first, because a destructor may call ReleaseLater and grow the list; such
  // additions wait for the next call.
  pending.swap(releases_);
  for (TComponent* c : pending)
    delete c;
}

void HeadlessBackend::Advance(std::uint64_t ms) {
  const std::uint64_t end = now_ + ms;
  for (;;) {
    // The timer due first (ties: the one started first); a tick may start or stop timers.
    auto next = std::min_element(timers_.begin(), timers_.end(), [](const auto& a, const auto& b) {
      return a.second.due < b.second.due;
    });
    if (next == timers_.end() || next->second.due > end) break;
    now_ = next->second.due;
    // Moved on before Fire, since the tick may stop this very timer and invalidate the iterator.
    // With interval 30, Advance(100) from 0 fires at 30, 60 and 90 and leaves 120 due. The minimum
    // of 1 keeps a zero interval from looping forever.
    next->second.due += std::max<std::uint32_t>(next->second.interval, 1);
    next->second.timer->Fire();
    ProcessMessages();
  }
  now_ = end;
}

void HeadlessBackend::Reset() {
  messages_.clear();
  warnings_.clear();
  cursors_.clear();
  keys_.clear();
  presents_ = 0;
}

HeadlessBackend& TheHeadlessBackend() {
  static HeadlessBackend headless;
  return headless;
}

Backend& CurrentBackend() {
  Backend* b = Installed();
  return b != nullptr ? *b : TheHeadlessBackend();
}

void SetBackend(Backend* backend) {
  Installed() = backend;
}

void ShowMessage(std::string_view text) {
  CurrentBackend().ShowMessage(text);
}

std::int16_t GetKeyState(int virtualKey) {
  return CurrentBackend().KeyState(virtualKey);
}

}  // namespace glintrail::vcl

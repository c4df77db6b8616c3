/*
 * Keeps one backend pointer for the process and sends message boxes through it, or to a headless
 * backend while the pointer is null.
 */
#include "platform/vcl/backend.h"

#include "platform/vcl/classes.h"

namespace glintrail::vcl {
namespace {

// Returned by reference, so SetBackend writes the very pointer CurrentBackend reads.
Backend*& Installed() {
  static Backend* backend = nullptr;
  return backend;
}

}  // namespace

void TPersistent::Assign(const TPersistent&) {
  throw Exception("Cannot assign these objects to each other");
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

}  // namespace glintrail::vcl

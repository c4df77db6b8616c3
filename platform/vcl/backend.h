// The backend: what the class library needs from the desktop it runs on.
//
// One backend serves the process. Without one set, the headless backend serves: it shows
// nothing and records what it was asked to show, so tests can read it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace glintrail::vcl {

class Backend {
 public:
  virtual ~Backend() = default;
  // A modal message box with a single OK button; returns when the user dismisses it.
  virtual void ShowMessage(std::string_view text) = 0;
};

class HeadlessBackend : public Backend {
 public:
  void ShowMessage(std::string_view text) override { messages_.emplace_back(text); }
  const std::vector<std::string>& Messages() const { return messages_; }
  void ClearMessages() { messages_.clear(); }

 private:
  std::vector<std::string> messages_;
};

// The process's backend (the headless one until another is installed).
Backend& CurrentBackend();
HeadlessBackend& TheHeadlessBackend();
// Installs a backend (nullptr: back to the headless one); it must outlive its use.
void SetBackend(Backend* backend);

// A modal message box through the current backend.
void ShowMessage(std::string_view text);

}  // namespace glintrail::vcl

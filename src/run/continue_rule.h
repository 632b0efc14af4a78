// The continue rule, in force from the data-file phase to the end of a run: the
// one place that decides what a failed step means.
#pragma once

#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/env.h"
#include "platform/file_system.h"
#include "platform/result.h"

namespace zorva {

// The one line that stands for every refusal of the data directory `files` is
// rooted at, with its full path, the reason it gives and what to do, when it
// takes no new file; nothing when it does.
std::optional<std::string> data_directory_refusal(FileSystem& files);

// A failing step is passed over and the run goes on. A missing file shows the
// one console line for it. A read past the end of a file's data is no failure,
// and a write to a file given up after a failure follows a failure already
// reported. A data directory that refuses new files (kDataDirectoryDenied) fails
// every step that makes or replaces a file there: the first such failure is
// reported as one line on the directory, with its full path and the reason it
// gives, and the others follow from it. Every other failure, a write to a file
// already closed among them, is reported on standard error. Each failure makes
// the exit status say so.
class ContinueRule : public StepFailures {
 public:
  // `files` is asked about the data directory, its root, when it refuses a file.
  ContinueRule(Console& console, FileSystem& files)
      : console_(console), files_(files) {}

  void pass_over(const Error& error) override;

  // Whether a failure was reported.
  bool failed() const { return failed_; }

 private:
  // The line that stands for every refusal of the data directory, the first of
  // them being `error`; `error` as it stands when the directory takes new files
  // after all.
  std::string data_directory_refusal(const Error& error);

  Console& console_;
  FileSystem& files_;
  bool failed_ = false;
  bool data_directory_said_ = false;
};

}  // namespace zorva

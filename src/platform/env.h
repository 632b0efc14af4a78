// What the phases of a run work with once the banner is shown, and where they hand
// each step that failed. A phase never decides what a failure means: it passes the
// failure on and goes on with its next step; the run's continue rule decides what
// is shown and reported.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/result.h"

namespace zorva {

// Takes the failures of a run's steps.
class StepFailures {
 public:
  virtual ~StepFailures() = default;

  // A step failed with `error`; the run goes on.
  virtual void pass_over(const Error& error) = 0;
};

// The run's environment as its phases see it: its files, its clock, its console,
// and where each failed step goes.
struct Env {
  FileSystem& files;
  Clock& clock;
  Console& console;
  StepFailures& failures;

  // Whether `result` is a success. A failure is passed over with `context` in
  // front of its message ("cannot write today's bulletin: TODAY.TXT").
  template <typename T>
  bool succeeded(const Result<T>& result, std::string_view context) {
    if (result) return true;
    failures.pass_over(result.error().within(context));
    return false;
  }
};

}  // namespace zorva

// The continue rule, in force from the data-file phase to the end of a run: the
// one place that decides what a failed step means.
#pragma once

#include "platform/console.h"
#include "platform/env.h"
#include "platform/result.h"

namespace zorva {

// A failing step is passed over and the run goes on. A missing file shows the
// one console line for it. A read past the end of a file's data is no failure,
// and a write to a file given up after a failure follows a failure already
// reported. Every other failure, a write to a file already closed among them, is
// reported on standard error and makes the exit status say so.
class ContinueRule : public StepFailures {
 public:
  explicit ContinueRule(Console& console) : console_(console) {}

  void pass_over(const Error& error) override;

  // Whether a failure was reported.
  bool failed() const { return failed_; }

 private:
  Console& console_;
  bool failed_ = false;
};

}  // namespace zorva

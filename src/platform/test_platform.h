// Stand-ins for the console's terminal and for the clock, for tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/steps.h"

namespace zorva {

// Keeps what the console writes: standard output as bytes, standard error as lines
// each ended by "\n".
class CaptureTerminal : public Terminal {
 public:
  void write_out(std::string_view bytes) override { out.append(bytes); }
  void write_error_line(std::string_view line) override {
    error.append(line);
    error += '\n';
  }
  bool shows_colour() const override { return colour; }

  std::string out;      // everything written to standard output
  std::string error;    // every standard error line, each with "\n"
  bool colour = false;  // what shows_colour() answers
};

// A clock that stands still at `time` until a test moves it.
class FixedClock : public Clock {
 public:
  explicit FixedClock(LocalTime at = {}) : time(at) {}
  LocalTime now() override { return time; }

  LocalTime time;  // what now() answers
};

// Keeps every failure passed over, in order.
class RecordedFailures : public StepFailures {
 public:
  void pass_over(const Error& error) override { errors.push_back(error); }

  std::vector<Error> errors;
};

}  // namespace zorva

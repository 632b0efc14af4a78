// Stand-ins for the console's terminal and the clock's instants, for tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/env.h"
#include "platform/memory_file_system.h"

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

// The instant `year`-`month`-`day` `hour`:`minute`:`second`.`hundredths`.
constexpr LocalTime local_time(int year, int month, int day, int hour = 0,
                               int minute = 0, int second = 0, int hundredths = 0) {
  return {year, month, day, hour, minute, second, hundredths};
}

// Keeps every failure passed over, in order.
class RecordedFailures : public StepFailures {
 public:
  void pass_over(const Error& error) override { errors.push_back(error); }

  std::vector<Error> errors;
};

// Everything a phase of a run works with, in memory: the files, a clock that
// stands still, the console and the failures passed over.
struct InMemoryRun {
  // The codes of the failures passed over, in order.
  std::vector<ErrorCode> failure_codes() const {
    std::vector<ErrorCode> codes;
    for (const Error& error : failures.errors) codes.push_back(error.code);
    return codes;
  }

  MemoryFileSystem files;
  FixedClock clock;
  CaptureTerminal terminal;
  Console console{terminal};
  RecordedFailures failures;
  Env env{files, clock, console, failures};
};

}  // namespace zorva

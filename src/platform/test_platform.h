// Stand-ins for the console's terminal and for the clock, for tests.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"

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

}  // namespace zorva

// Where a reader hands lines over one by one, as it reads them.
#pragma once

#include <string_view>

namespace zorva {

class LineSink {
 public:
  virtual ~LineSink() = default;

  // Takes the next line, without its line end. `line` is valid only during the call.
  virtual void take(std::string_view line) = 0;
};

}  // namespace zorva

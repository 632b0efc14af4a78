// A bulletin as plain UTF-8 text: every display code removed, "\n" line ends.
#pragma once

#include <string>

#include "render/display_codes.h"

namespace zorva {

// Appends the bulletin's characters and line ends to `out`, which the caller may
// empty between events. A last line without a line end gets one at finish().
class TextRenderer : public DisplayRenderer {
 public:
  explicit TextRenderer(std::string& out) : out_(out) {}

  void text(std::string_view bytes) override;
  void line_end() override;
  void colour(Attribute) override {}
  void clear_screen() override {}
  void pause() override {}
  void finish() override;

 private:
  std::string& out_;
  bool at_line_start_ = true;
};

}  // namespace zorva

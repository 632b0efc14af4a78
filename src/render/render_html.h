// A bulletin as one self-contained web page: UTF-8, a monospace font, the 16
// colours of the PC text palette in inline CSS, no scripts and nothing fetched.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "render/display_codes.h"

namespace zorva {

// Appends the page to `out`, which the caller may empty between events: the head
// (titled `title`, code page 437 bytes) at construction, the bulletin in a <pre>
// element as it goes, the end of the page at finish(). Each run of one attribute
// other than kStartAttribute is a <span> of classes fN (foreground) and bN
// (background), plus "blink" for a blinking one; no span crosses a line end.
// @CLS@ and @PAUSE@ show nothing.
class HtmlRenderer final : public DisplayRenderer {
 public:
  HtmlRenderer(std::string& out, std::string_view title, bool ice);

  void text(std::string_view bytes) override;
  // Plain text only (plain_text_end), which the page holds as it stands: what
  // text() writes for it, without looking at each byte.
  void plain(std::string_view bytes) {
    if (open_ != wanted_) open_span();
    out_ += bytes;
  }
  void line_end() override;
  void colour(Attribute attribute) override { wanted_ = attribute; }
  void clear_screen() override {}
  void pause() override {}
  void finish() override;

 private:
  // Closes the open span and opens the wanted attribute's, if it has one: its
  // tag is made once.
  void open_span() {
    close_span();
    if (wanted_ == kStartAttribute) return;
    const std::string& tag = spans_[wanted_];
    out_ += tag.empty() ? make_span() : tag;
    open_ = wanted_;
  }
  const std::string& make_span();
  void close_span() {
    if (open_ < 0) return;
    out_ += "</span>";
    open_ = -1;
  }

  std::string& out_;
  bool ice_;
  Attribute wanted_ = kStartAttribute;
  int open_ = -1;  // the attribute of the open span; -1 when none is open
  std::array<std::string, 256> spans_;  // each attribute's opening tag, once made
};

}  // namespace zorva

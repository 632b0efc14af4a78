// A bulletin as one self-contained web page: UTF-8, a monospace font, the 16
// colours of the PC text palette in inline CSS, no scripts and nothing fetched.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "render/display_codes.h"
#include "render/pending_output.h"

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
  void line_end() override;
  void colour(Attribute attribute) override { wanted_ = attribute; }
  void clear_screen() override {}
  void pause() override {}
  void finish() override;

  // Rendering's quick way (DisplayReader::feed_simple): plain text only
  // (plain_text_end), which the page holds as it stands, and a line end, as
  // text() and line_end() write them, gathered until flush().
  void plain(std::string_view bytes) {
    if (open_ != wanted_) {
      if (open_ >= 0) pending_.put(kCloseSpan);
      open_ = -1;
      if (wanted_ != kStartAttribute) {
        pending_.put(wanted_span());
        open_ = wanted_;
      }
    }
    pending_.put(bytes);
  }
  void simple_line_end() {
    pending_.put(line_end_bytes());
    open_ = -1;
  }
  // Passes on what plain() and simple_line_end() gathered; every other call
  // passes it on first.
  void flush() { pending_.flush(); }

 private:
  static constexpr ShortPiece kCloseSpan = ShortPiece::of("</span>");
  static constexpr ShortPiece kLineEnd = ShortPiece::of("\n");
  static constexpr ShortPiece kCloseSpanAndLineEnd = ShortPiece::of("</span>\n");

  // Closes the open span and opens the wanted attribute's, if it has one: its
  // tag is made once.
  void open_span() {
    close_span();
    if (wanted_ == kStartAttribute) return;
    out_ += wanted_span().view();
    open_ = wanted_;
  }
  // The wanted attribute's opening tag, made once for each.
  const ShortPiece& wanted_span() {
    const ShortPiece& tag = spans_[wanted_];
    return tag.size != 0 ? tag : make_span();
  }
  const ShortPiece& make_span();
  // The line end, with the open span closed before it.
  const ShortPiece& line_end_bytes() const {
    return open_ < 0 ? kLineEnd : kCloseSpanAndLineEnd;
  }
  void close_span() {
    if (open_ < 0) return;
    out_ += kCloseSpan.view();
    open_ = -1;
  }

  std::string& out_;
  bool ice_;
  Attribute wanted_ = kStartAttribute;
  int open_ = -1;  // the attribute of the open span; -1 when none is open
  std::array<ShortPiece, 256> spans_;  // each attribute's opening tag, once made
  PendingOutput pending_{out_};
};

}  // namespace zorva

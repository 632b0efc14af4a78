/*
 * Writes straight to the output and remembers whether a line is unfinished, so that finish() can
 * end it.
 */
#include "render/render_text.h"

namespace zorva {

void TextRenderer::text(std::string_view bytes) {
  if (bytes.empty()) return;
  append_utf8(out_, bytes);
  at_line_start_ = false;
}

void TextRenderer::line_end() {
  out_ += '\n';
  at_line_start_ = true;
}

void TextRenderer::finish() {
  if (!at_line_start_) line_end();
}

}  // namespace zorva

/*
 * Builds the page around the bulletin: the constructor writes everything up to the opening of the
 * pre element, text() and line_end() write the body, and finish() closes the last span and the
 * page. text() compares the attribute asked for with that of the open span and changes spans only
 * when they differ. The quick path gathers into a separate buffer bound for the same string, so
 * text(), line_end() and finish() each flush it before they write.
 */
#include "render/render_html.h"

#include <array>

namespace zorva {
namespace {

// The PC text palette, as the VGA card shows it.
constexpr std::string_view kPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
    "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
    "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

// `bytes` as the text of an HTML element: UTF-8 (append_utf8), with the markup
// characters written as entities.
// The bytes that stand for themselves in a page: printable ASCII and TAB, but for
// the markup characters.
constexpr auto kItself = [] {
  std::array<bool, 256> itself{};
  for (int byte = ' '; byte <= '~'; ++byte) itself[byte] = true;
  itself['\t'] = true;
  for (char markup : {'&', '<', '>', '"'})
    itself[static_cast<unsigned char>(markup)] = false;
  return itself;
}();

// Copies each run of plain bytes in one append, then handles the byte that stopped it. For a<b it
// appends a, then the entity, then b.
void append_html(std::string& out, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t run = i;
    while (run < bytes.size() && kItself[static_cast<unsigned char>(bytes[run])]) ++run;
    out.append(bytes.data() + i, run - i);
    // The run reached the end, so no byte is left for the switch.
    if (run == bytes.size()) break;
    switch (bytes[run]) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // No glyph of another byte holds a markup character.
        append_utf8(out, bytes.substr(run, 1));
    }
    i = run + 1;
  }
}

std::string style() {
  std::string css =
      "body{margin:0;background:#000}\n"
      "pre{margin:0;padding:1em;color:#aaaaaa;background:#000;"
      "font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",Consolas,monospace;"
      "font-size:16px;line-height:1.2}\n"
      ".blink{animation:blink 1s steps(1) infinite}\n"
      "@keyframes blink{50%{color:transparent}}\n";
  for (int i = 0; i < 16; ++i) {
    // For 1 this gives .f1{color:#0000aa}.b1{background:#0000aa}, the class names that make_span()
    // uses.
    std::string n = std::to_string(i);
    css += ".f" + n + "{color:" + std::string(kPalette[i]) + "}";
    css += ".b" + n + "{background:" + std::string(kPalette[i]) + "}\n";
  }
  return css;
}

}  // namespace

HtmlRenderer::HtmlRenderer(std::string& out, std::string_view title, bool ice)
    : out_(out), ice_(ice) {
  out_ +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width\">\n<title>";
  append_html(out_, title);
  out_ += "</title>\n<style>\n" + style() + "</style>\n</head>\n<body>\n<pre>";
}

void HtmlRenderer::text(std::string_view bytes) {
  pending_.flush();
  if (bytes.empty()) return;
  // In the start attribute open_ stays -1, so this call is made each time and at most closes a
  // span.
  if (open_ != wanted_) open_span();
  append_html(out_, bytes);
}

const ShortPiece& HtmlRenderer::make_span() {
  // Attribute 0x9E gives the classes f14 b1 blink, or f14 b9 with ice.
  ShownColours shown = shown_colours(wanted_, ice_);
  return spans_[wanted_] = ShortPiece::of(
             "<span class=\"f" + std::to_string(shown.foreground) + " b" +
             std::to_string(shown.background) + (shown.blink ? " blink" : "") + "\">");
}

void HtmlRenderer::line_end() {
  pending_.flush();
  out_ += line_end_bytes().view();
  // Must follow line_end_bytes(), which reads open_ to decide whether to close a span.
  open_ = -1;
}

void HtmlRenderer::finish() {
  pending_.flush();
  close_span();
  out_ += "</pre>\n</body>\n</html>\n";
}

}  // namespace zorva

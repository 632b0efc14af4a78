#include "render/rendering.h"

#include <cstdio>
#include <utility>

#include "render/render_html.h"
#include "render/render_text.h"
#include "render/sauce.h"

namespace zorva {

Rendering::Rendering(RenderOptions options, std::string& out)
    : out_(out),
      sauce_(options.form == RenderForm::kAns && options.sauce),
      title_(options.title),
      sauce_date_(options.sauce_date),
      ice_(options.ice),
      renderer_(make_renderer(options)),
      reader_(std::move(options.choices), *renderer_) {}

Rendering::~Rendering() = default;

std::unique_ptr<DisplayRenderer> Rendering::make_renderer(RenderOptions& options) {
  switch (options.form) {
    case RenderForm::kHtml:
      return std::make_unique<HtmlRenderer>(out_, options.title, options.ice);
    case RenderForm::kText:
      return std::make_unique<TextRenderer>(out_);
    case RenderForm::kAns:
    case RenderForm::kTerminal:
      break;
  }
  AnsiOptions ansi;
  ansi.ice = options.ice;
  if (options.form == RenderForm::kAns) {
    ansi.form = AnsiForm::kAnsFile;
  } else {
    ansi.colour = options.colour;
    ansi.wait_for_key = std::move(options.wait_for_key);
  }
  auto renderer = std::make_unique<AnsiRenderer>(out_, std::move(ansi));
  ansi_ = renderer.get();
  return renderer;
}

bool Rendering::feed(std::string_view bytes) { return reader_.feed(bytes); }

void Rendering::finish() {
  reader_.finish();
  renderer_->finish();
  if (sauce_ && ansi_) {
    out_ += sauce_record(
        {title_, sauce_date_, ansi_->bytes_written(), ansi_->lines(), ice_});
  }
}

std::string base_name(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string sauce_date(const LocalTime& time) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", time.year % 10000, time.month % 100,
                time.day % 100);
  return text;
}

RenderOptions ansi_copy_options(std::string_view title, const LocalTime& time) {
  return {.form = RenderForm::kAns,
          .choices = {.missing = std::string(), .steady = true},
          .sauce = true,
          .title = std::string(title),
          .sauce_date = sauce_date(time)};
}

RenderOptions html_copy_options(std::string_view title) {
  return {.form = RenderForm::kHtml,
          .choices = {.missing = std::string()},
          .title = std::string(title)};
}

}  // namespace zorva

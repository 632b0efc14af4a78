/*
 * Reads a bulletin once and shows it in several forms, each with its own renderer and output
 * string. The reader's events go to Forms, which repeats each one for every output. feed() takes a
 * quick path over simple stretches when all forms support it and falls back to the general reader
 * for the rest of a line. finish() ends the reader, then each renderer, and then adds the SAUCE
 * record where one is wanted.
 */
#include "render/rendering.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "render/render_html.h"
#include "render/render_text.h"
#include "render/sauce.h"

namespace zorva {

namespace {

std::vector<std::pair<RenderOptions, std::string*>> one_form(RenderOptions options,
                                                             std::string& out) {
  std::vector<std::pair<RenderOptions, std::string*>> forms;
  forms.emplace_back(std::move(options), &out);
  return forms;
}

// Sets the pointer that matches the ANSI or HTML renderer it returns and leaves both alone for
// text. The pointers do not own; they give access to calls that DisplayRenderer lacks.
// wait_for_key is moved out of the options, and the other fields stay usable.
std::unique_ptr<DisplayRenderer> make_renderer(RenderOptions& options, std::string& out,
                                               AnsiRenderer*& ansi_renderer,
                                               HtmlRenderer*& html_renderer) {
  switch (options.form) {
    case RenderForm::kHtml: {
      auto renderer = std::make_unique<HtmlRenderer>(out, options.title, options.ice);
      html_renderer = renderer.get();
      return renderer;
    }
    case RenderForm::kText:
      return std::make_unique<TextRenderer>(out);
    case RenderForm::kAns:
    case RenderForm::kTerminal:
      break;
  }
  AnsiOptions ansi;
  ansi.ice = options.ice;
  // The ANS form keeps the defaults of colour on and no waiting, whatever the options say.
  if (options.form == RenderForm::kAns) {
    ansi.form = AnsiForm::kAnsFile;
  } else {
    ansi.colour = options.colour;
    ansi.wait_for_key = std::move(options.wait_for_key);
  }
  auto renderer = std::make_unique<AnsiRenderer>(out, std::move(ansi));
  ansi_renderer = renderer.get();
  return renderer;
}

}  // namespace

Rendering::Rendering(RenderOptions options, std::string& out)
    : Rendering(one_form(std::move(options), out)) {}

// The quick path needs plain() and simple_line_end(), which the text form does not have, so one
// text output puts all forms on the general path.
Rendering::Rendering(std::vector<std::pair<RenderOptions, std::string*>> forms)
    : outputs_(make_outputs(forms)),
      simple_(
          std::all_of(outputs_.begin(), outputs_.end(),
                      [](const Output& output) { return output.ansi || output.html; })),
      reader_(reader_choices(forms), forms_) {}

Rendering::~Rendering() = default;

std::vector<Rendering::Output> Rendering::make_outputs(
    std::vector<std::pair<RenderOptions, std::string*>>& forms) {
  std::vector<Output> outputs;
  for (auto& [options, out] : forms) {
    Output output{.out = out,
                  .steady = options.choices.steady,
                  .sauce = options.form == RenderForm::kAns && options.sauce,
                  .ice = options.ice,
                  .title = options.title,
                  .sauce_date = options.sauce_date};
    // The renderer keeps a reference to this string, which must outlive the feeding and finish().
    output.renderer = make_renderer(options, *out, output.ansi, output.html);
    outputs.push_back(std::move(output));
  }
  return outputs;
}

DisplayChoices Rendering::reader_choices(
    const std::vector<std::pair<RenderOptions, std::string*>>& forms) {
  DisplayChoices choices;
  // One reader serves all forms, so the first form's choices hold for the others too, apart from
  // steady.
  if (!forms.empty()) choices = forms.front().first.choices;
  // Each form shows blinking as it is asked to (Forms::colour).
  choices.steady = false;
  return choices;
}

void Rendering::Forms::text(std::string_view bytes) {
  for (Output& output : outputs_) output.renderer->text(bytes);
}

void Rendering::Forms::line_end() {
  for (Output& output : outputs_) output.renderer->line_end();
}

void Rendering::Forms::colour(Attribute attribute) {
  for (Output& output : outputs_)
    output.renderer->colour(output.steady ? steady_attribute(attribute) : attribute);
}

void Rendering::Forms::clear_screen() {
  for (Output& output : outputs_) output.renderer->clear_screen();
}

void Rendering::Forms::pause() {
  for (Output& output : outputs_) output.renderer->pause();
}

bool Rendering::feed(std::string_view bytes) {
  if (!simple_ || bytes.empty()) return reader_.feed(bytes);
  bool data = true;
  std::size_t at = 0;
  while (at < bytes.size()) {
    // The quick path may start only here; it returns the position where it stopped, which is the
    // end if it could take everything.
    if (reader_.at_rest()) {
      at = reader_.feed_simple(bytes, at, simple_forms_);
      if (at == bytes.size()) break;
    }
    // The rest of the line is read the general way; after its LF the reader is
    // at rest again (or its data has ended).
    std::size_t end = bytes.find('\n', at);
    // The LF belongs to the line: for ab, LF, cd from 0 the end is 3. npos is tested first because
    // adding 1 would wrap it to 0.
    end = end == std::string_view::npos ? bytes.size() : end + 1;
    data = reader_.feed(bytes.substr(at, end - at));
    // The data has ended, so the remaining bytes are dropped, but what was gathered is still
    // flushed below.
    if (!data) break;
    at = end;
  }
  // Each form's output holds all that the bytes fed so far show.
  simple_forms_.flush();
  return data;
}

void Rendering::finish() {
  reader_.finish();
  for (Output& output : outputs_) {
    // Comes before the counts are read, since it can still write a colour reset. The record is
    // appended past the renderer and so is not part of its own size.
    output.renderer->finish();
    if (output.sauce && output.ansi) {
      *output.out +=
          sauce_record({output.title, output.sauce_date, output.ansi->bytes_written(),
                        output.ansi->lines(), output.ice});
    }
  }
}

std::string base_name(std::string_view path) {
  // Either kind of slash separates, so a\b/TODAY.TXT gives TODAY.TXT; a path that ends in a slash
  // gives an empty name.
  std::size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string sauce_date(const LocalTime& time) {
  char text[16];
  // The remainders keep each part to its width, eight digits in all: 2026, 12 and 21 give
  // 20261221.
  std::snprintf(text, sizeof text, "%04d%02d%02d", time.year % 10000, time.month % 100,
                time.day % 100);
  return text;
}

// steady is applied in Forms::colour(), before the renderer sees the attribute; sauce, title and
// date are used in finish().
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

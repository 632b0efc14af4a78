// For the tests and the fuzz target that hold Rendering to the general reading of
// a bulletin: each form rendered on its own, the whole bulletin fed to one
// DisplayReader at once and every event through the virtual DisplaySink; and
// Rendering's output for several forms at once, fed in pieces.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "render/display_codes.h"
#include "render/render_ansi.h"
#include "render/render_html.h"
#include "render/render_text.h"
#include "render/rendering.h"
#include "render/sauce.h"

namespace zorva {

inline std::string render_generally(const RenderOptions& options,
                                    std::string_view bulletin) {
  std::string out;
  std::unique_ptr<DisplayRenderer> renderer;
  AnsiRenderer* ansi = nullptr;
  if (options.form == RenderForm::kHtml) {
    renderer = std::make_unique<HtmlRenderer>(out, options.title, options.ice);
  } else if (options.form == RenderForm::kText) {
    renderer = std::make_unique<TextRenderer>(out);
  } else {
    AnsiOptions ansi_options;
    ansi_options.form =
        options.form == RenderForm::kAns ? AnsiForm::kAnsFile : AnsiForm::kTerminal;
    ansi_options.colour = options.form == RenderForm::kAns || options.colour;
    ansi_options.ice = options.ice;
    auto made = std::make_unique<AnsiRenderer>(out, std::move(ansi_options));
    ansi = made.get();
    renderer = std::move(made);
  }
  DisplayReader reader(options.choices, *renderer);
  reader.feed(bulletin);
  reader.finish();
  renderer->finish();
  if (options.form == RenderForm::kAns && options.sauce) {
    out += sauce_record({options.title, options.sauce_date, ansi->bytes_written(),
                         ansi->lines(), options.ice});
  }
  return out;
}

// What one Rendering of all of `forms` writes for `bulletin` fed in pieces of
// `piece` bytes, each form's output emptied after every piece as the run empties
// it.
inline std::vector<std::string> render_in_pieces(
    const std::vector<RenderOptions>& forms, std::string_view bulletin,
    std::size_t piece) {
  std::vector<std::string> outs(forms.size());
  std::vector<std::string> whole(forms.size());
  std::vector<std::pair<RenderOptions, std::string*>> pairs;
  for (std::size_t i = 0; i < forms.size(); ++i) pairs.emplace_back(forms[i], &outs[i]);
  auto take = [&] {
    for (std::size_t i = 0; i < forms.size(); ++i) {
      whole[i] += outs[i];
      outs[i].clear();
    }
  };
  Rendering rendering(std::move(pairs));
  take();
  for (std::size_t at = 0; at < bulletin.size(); at += piece) {
    rendering.feed(bulletin.substr(at, std::min(piece, bulletin.size() - at)));
    take();
  }
  rendering.finish();
  take();
  return whole;
}

}  // namespace zorva

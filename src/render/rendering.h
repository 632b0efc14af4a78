// A bulletin rendered in one form from its bytes, fed in pieces: what zorva-view
// shows or exports, and the copies that a run keeps beside each bulletin
// (item 28), both from this one place, so that they are the same bytes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "render/display_codes.h"
#include "render/render_ansi.h"
#include "render/render_html.h"

namespace zorva {

enum class RenderForm {
  kTerminal,  // UTF-8 with SGR colours, @CLS@ and the @PAUSE@ prompt
  kAns,       // an ANSI file: code page 437, ESC sequences, CR LF
  kHtml,      // one self-contained web page
  kText,      // plain UTF-8, every code removed
};

struct RenderOptions {
  RenderForm form = RenderForm::kText;
  DisplayChoices choices{};  // the macros' values, the missing text, --no-blink
  bool ice = false;          // a high background is bright, not blinking
  bool sauce = false;        // the ANS form ends with a SAUCE record
  // The bulletin's file name, without its directories: the web page's title and
  // the SAUCE record's.
  std::string title{};
  std::string sauce_date{};  // "CCYYMMDD", the SAUCE record's date
  bool colour = true;        // the terminal form writes colours
  // The terminal form: called at @PAUSE@ to wait for a key (AnsiOptions).
  std::function<void()> wait_for_key{};
};

// Reads a bulletin fed in pieces of any size and appends its rendering in each
// form asked for to that form's output, which the caller may empty between calls
// and which must outlive it: the bulletin is read once for all of them. Memory
// stays flat whatever the bulletin holds (DisplayReader).
class Rendering {
 public:
  // One form, appended to `out`.
  Rendering(RenderOptions options, std::string& out);
  // Each form with its output. The forms agree on the macros' values and the
  // missing text (those of the first form count); each has its own --no-blink.
  explicit Rendering(std::vector<std::pair<RenderOptions, std::string*>> forms);
  Rendering(const Rendering&) = delete;
  Rendering& operator=(const Rendering&) = delete;
  ~Rendering();

  // Reads the next bytes of the bulletin. False once its data has ended (byte 26);
  // bytes fed after that are ignored.
  bool feed(std::string_view bytes);

  // The end of the bulletin: whatever ends each form, and the SAUCE record where
  // asked for.
  void finish();

 private:
  // One form being written.
  struct Output {
    std::string* out = nullptr;
    std::unique_ptr<DisplayRenderer> renderer{};
    AnsiRenderer* ansi = nullptr;  // the renderer when it is an AnsiRenderer
    HtmlRenderer* html = nullptr;  // the renderer when it is an HtmlRenderer
    bool steady = false;
    bool sauce = false;
    bool ice = false;
    std::string title{};
    std::string sauce_date{};
  };
  // Hands what the bulletin does to every form's renderer.
  class Forms : public DisplaySink {
   public:
    explicit Forms(std::vector<Output>& outputs) : outputs_(outputs) {}
    void text(std::string_view bytes) override;
    void line_end() override;
    void colour(Attribute attribute) override;
    void clear_screen() override;
    void pause() override;

   private:
    std::vector<Output>& outputs_;
  };
  // Hands the simplest of what the bulletin does (DisplayReader::feed_simple) to
  // every form's renderer with no virtual call: each form is ANSI or HTML.
  class SimpleForms {
   public:
    explicit SimpleForms(std::vector<Output>& outputs) : outputs_(outputs) {}
    void plain(std::string_view bytes) {
      each([&](auto& renderer, const Output&) { renderer.plain(bytes); });
    }
    void colour(Attribute attribute) {
      each([&](auto& renderer, const Output& output) {
        renderer.colour(output.steady ? steady_attribute(attribute) : attribute);
      });
    }
    void line_end() {
      each([](auto& renderer, const Output&) { renderer.simple_line_end(); });
    }
    // Passes on what the renderers gathered.
    void flush() {
      each([](auto& renderer, const Output&) { renderer.flush(); });
    }

   private:
    // Calls `call` with each form's renderer, as the class it is, and its output.
    template <class Call>
    void each(Call call) {
      for (Output& output : outputs_) {
        if (output.ansi) {
          call(*output.ansi, output);
        } else {
          call(*output.html, output);
        }
      }
    }

    std::vector<Output>& outputs_;
  };

  static std::vector<Output> make_outputs(
      std::vector<std::pair<RenderOptions, std::string*>>& forms);
  static DisplayChoices reader_choices(
      const std::vector<std::pair<RenderOptions, std::string*>>& forms);

  std::vector<Output> outputs_;
  Forms forms_{outputs_};
  SimpleForms simple_forms_{outputs_};
  // Whether every form is ANSI or HTML, so that feed_simple() may read.
  bool simple_ = false;
  DisplayReader reader_;
};

// The file's own name in `path`: what follows its last slash or backslash (a
// backslash separates directories in every path zorva reads).
std::string base_name(std::string_view path);

// The date of `time` as a SAUCE record holds it, "CCYYMMDD".
std::string sauce_date(const LocalTime& time);

// The copies of item 28, for the bulletin whose file name is `title`. The ANSI
// copy is what `zorva-view --ans --sauce --missing= --no-blink` writes at `time`:
// the board's macros left out, blinking shown steady, a SAUCE record at the end.
// The HTML copy is what `zorva-view --html --missing=` writes.
RenderOptions ansi_copy_options(std::string_view title, const LocalTime& time);
RenderOptions html_copy_options(std::string_view title);

}  // namespace zorva

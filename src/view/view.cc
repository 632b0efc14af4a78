/*
 * Turns a command line into a bulletin shown on the terminal or written out in another form.
 * view_main has parse_view_command build the command, answers help and version requests itself,
 * and otherwise settles the form and runs a Viewer over the named file. The Viewer feeds the file
 * block by block to a Rendering and writes out the text that gathers in one shared string, which
 * it empties after each write. Errors travel up as Status or Result values, and view_main alone
 * reports them and turns them into exit status 1.
 */
#include "view/view.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/escaped_text.h"
#include "platform/file_system.h"
#include "render/rendering.h"

namespace zorva {
namespace {

constexpr std::string_view kVersionText = "zorva-view " ZORVA_VERSION "\n";

constexpr std::string_view kHelpText =
    "Usage: zorva-view [--terminal | --ans [--sauce] | --html | --text]\n"
    "                  [--ice | --no-blink] [--pause] [--set NAME=VALUE]...\n"
    "                  [--missing TEXT] FILE\n"
    "\n"
    "Shows a bulletin (code page 437 text with the board's @X colour codes, @CLS@,\n"
    "@PAUSE@ and @NAME@ macros) as a caller sees it, or exports it.\n"
    "\n"
    "  --terminal        colours on this terminal (the default on a terminal)\n"
    "  --ans             an ANSI file: code page 437, ESC sequences, CR LF\n"
    "  --sauce           end the ANSI file with a SAUCE record of 80 columns\n"
    "  --html            one self-contained web page\n"
    "  --text            plain UTF-8, every code removed (the default otherwise)\n"
    "  --ice             a high background is bright instead of blinking\n"
    "  --no-blink        blinking text steady, in the bright form of its colour\n"
    "  --pause           wait for a key at each @PAUSE@ (terminal form)\n"
    "  --set NAME=VALUE  show VALUE for @NAME@ (e.g. --set SYSTEMCALLSTODAY=42)\n"
    "  --missing TEXT    show TEXT for every other @NAME@ macro (--missing= leaves\n"
    "                    them out)\n"
    "  --help, --version\n"
    "\n"
    "NO_COLOR turns the terminal form's colours off. See zorva-view(1).\n";

Error usage(std::string message) {
  return {ErrorCode::kRefused,
          std::move(message) + " (zorva-view --help lists the options)"};
}

// Whether `text` holds a control byte: below 32, or 127, as the console counts them.
bool holds_control_character(std::string_view text) {
  // The cast matters where char is signed: a byte such as 0xE9 would otherwise be negative, count
  // as below 32, and make accented text refused.
  for (char byte : text) {
    if (static_cast<unsigned char>(byte) < 32 || byte == '\x7f') return true;
  }
  return false;
}

// Splits at the first "=", so "A=B=C" gives A the value "B=C" and "A=" gives it an empty one. A
// name set twice keeps its last value.
Status add_value(ViewOptions& options, std::string_view setting) {
  std::size_t equals = setting.find('=');
  std::string_view name = setting.substr(0, equals);
  // Without an "=", `name` is the whole setting and could pass as a macro name, so npos is tested
  // as well. It also keeps `equals + 1` below from wrapping to 0.
  if (equals == std::string_view::npos || !is_macro_name(name)) {
    return usage("--set takes NAME=VALUE, NAME being letters, digits and underscores");
  }
  std::string_view value = setting.substr(equals + 1);
  if (holds_control_character(value)) {
    return usage("--set: the value of " + std::string(name) +
                 " holds a control character");
  }
  options.values[std::string(name)] = std::string(value);
  return {};
}

// Whether `argument` is the option `name`, which takes a value: `name` alone,
// the value following as the next argument, or `name=VALUE`.
bool is_valued_option(std::string_view argument, std::string_view name) {
  // The byte after the name tells "--set=A=1" from a longer word such as "--settle", which ends up
  // as an unknown option. The prefix test comes first and keeps the index in range.
  return argument.starts_with(name) &&
         (argument.size() == name.size() || argument[name.size()] == '=');
}

// The value of the option `name` at arguments[i]: what follows its "=", or the
// next argument, which `i` steps to; nullopt when no argument follows.
std::optional<std::string_view> option_value(
    std::span<const std::string_view> arguments, std::size_t& i,
    std::string_view name) {
  std::string_view argument = arguments[i];
  // Relies on is_valued_option having matched, so the byte skipped is the "=". "--missing=" gives
  // an empty text here, which differs from nullopt.
  if (argument.size() > name.size()) return argument.substr(name.size() + 1);
  if (i + 1 == arguments.size()) return std::nullopt;
  // The next argument is taken as it stands, even with a leading dash: "--missing --ice" shows
  // "--ice" as the text. Stepping `i` keeps the caller's loop from reading it again as an option.
  return arguments[++i];
}

std::optional<ViewForm> form_option(std::string_view argument) {
  if (argument == "--terminal") return ViewForm::kTerminal;
  if (argument == "--ans") return ViewForm::kAns;
  if (argument == "--html") return ViewForm::kHtml;
  if (argument == "--text") return ViewForm::kText;
  return std::nullopt;
}

// Shows the bulletin of `options` in `form` on the terminal, written out after
// every block read.
class Viewer {
 public:
  Viewer(const ViewPlatform& platform, const ViewOptions& options, ViewForm form)
      : platform_(platform), options_(options), form_(form) {}

  // A file that cannot be opened produces no output. When a read fails midway, the part already
  // rendered is still finished and written before the error is returned.
  Status show() {
    auto file = platform_.files.open_input(options_.path);
    if (!file) return file.error();
    Rendering rendering(rendering_options(), out_);
    std::vector<char> block(kBlockSize);
    Status status;
    while (true) {
      Result<std::size_t> count = (*file)->read(block);
      if (!count) {
        status = count.error();
        break;
      }
      // A count of 0 is the end of the file. When feed returns false, reading also stops, but the
      // status stays a success.
      if (*count == 0 || !rendering.feed({block.data(), *count})) break;
      flush();
    }
    rendering.finish();
    flush();
    return status;
  }

 private:
  RenderOptions rendering_options() {
    RenderOptions rendering{
        .form = form_,
        .choices = {.values = options_.values,
                    .missing = options_.missing,
                    .steady = options_.steady},
        .ice = options_.ice,
        .sauce = options_.sauce,
        .title = base_name(options_.path),
        .colour = !platform_.no_colour,
    };
    if (options_.sauce) rendering.sauce_date = sauce_date(platform_.clock.now());
    // The callback stays unset unless all three conditions hold, so --pause has no effect on the
    // other forms.
    if (form_ == ViewForm::kTerminal && options_.pause && platform_.wait_for_key) {
      // The text before the pause may still be in `out_`, so it is written before the wait. The
      // callback holds `this`, so the Viewer must outlive the Rendering that calls it.
      rendering.wait_for_key = [this] {
        flush();
        platform_.wait_for_key();
      };
    }
    return rendering;
  }

  void flush() {
    if (out_.empty()) return;
    platform_.terminal.write_out(out_);
    out_.clear();
  }

  // Both references are borrowed: the platform and the options must outlive the Viewer.
  const ViewPlatform& platform_;
  const ViewOptions& options_;
  ViewForm form_;
  std::string out_;
};

}  // namespace

// Reads the arguments from left to right and stops at the first error. --help does not end the
// loop, so "--help --bogus" is still refused, and of --help and --version the later one wins.
Result<ViewCommand> parse_view_command(std::span<const std::string_view> arguments) {
  ViewCommand command;
  ViewOptions& options = command.options;
  bool files_only = false;
  bool have_path = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    // A lone "-", an empty argument and everything after "--" count as FILE.
    bool is_option = !files_only && argument.size() > 1 && argument[0] == '-';
    if (!is_option) {
      if (have_path) return usage("only one FILE can be shown at a time");
      options.path = std::string(argument);
      have_path = true;
    } else if (argument == "--") {
      files_only = true;
    } else if (argument == "--help" || argument == "-h") {
      command.action = ViewAction::kHelp;
    } else if (argument == "--version") {
      command.action = ViewAction::kVersion;
    } else if (auto form = form_option(argument)) {
      // Naming the same form twice is accepted; only a different second form is refused.
      if (options.form && *options.form != *form) {
        return usage("only one of --terminal, --ans, --html and --text can be named");
      }
      options.form = form;
    } else if (argument == "--ice") {
      options.ice = true;
    } else if (argument == "--pause") {
      options.pause = true;
    } else if (argument == "--sauce") {
      options.sauce = true;
    } else if (argument == "--no-blink") {
      options.steady = true;
    } else if (is_valued_option(argument, "--set")) {
      auto setting = option_value(arguments, i, "--set");
      if (!setting) return usage("--set needs NAME=VALUE");
      if (Status added = add_value(options, *setting); !added) return added.error();
    } else if (is_valued_option(argument, "--missing")) {
      auto text = option_value(arguments, i, "--missing");
      if (!text) return usage("--missing needs the TEXT to show");
      if (holds_control_character(*text)) {
        return usage("--missing: the text holds a control character");
      }
      options.missing = std::string(*text);
    } else {
      return usage("unknown option " + std::string(argument));
    }
  }
  // Help and version need no FILE and skip the checks on combinations below.
  if (command.action != ViewAction::kShow) return command;
  if (!have_path) return usage("no FILE named");
  // Checked after the loop, so --sauce may come before --ans. With no form named the comparison
  // also differs, so --sauce alone is refused.
  if (options.sauce && options.form != ViewForm::kAns) {
    return usage("--sauce belongs to --ans");
  }
  if (options.ice && options.steady) {
    return usage("--ice and --no-blink cannot be named together");
  }
  return command;
}

int view_main(const ViewPlatform& platform,
              std::span<const std::string_view> arguments) {
  Terminal& terminal = platform.terminal;
  // A name on standard error cannot send control sequences to the terminal.
  auto report = [&terminal](const std::string& what) {
    terminal.write_error_line(
        escape_unprintable("zorva-view: " + what, [&terminal](std::string_view bytes) {
          return terminal.printable_length(bytes);
        }));
    return 1;
  };
  Result<ViewCommand> command = parse_view_command(arguments);
  if (!command) return report(command.error().message);
  switch (command->action) {
    case ViewAction::kHelp:
      platform.terminal.write_out(kHelpText);
      return 0;
    case ViewAction::kVersion:
      platform.terminal.write_out(kVersionText);
      return 0;
    case ViewAction::kShow:
      break;
  }
  const ViewOptions& options = command->options;
  // A named form wins wherever the output goes; the kind of output decides only when none was
  // named.
  ViewForm form = options.form.value_or(
      platform.output_is_terminal ? ViewForm::kTerminal : ViewForm::kText);
  Status shown = Viewer(platform, options, form).show();
  // Part of the bulletin may already be on standard output when this error is reported.
  if (!shown) return report(options.path + ": " + shown.error().message);
  return 0;
}

}  // namespace zorva

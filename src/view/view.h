// zorva-view: shows a bulletin as a caller sees it, on the sysop's terminal, or
// exports it as an ANSI file, a web page or plain text. What it writes comes from
// the renderer (render/rendering.h) that the run's copies of the bulletins come
// from too; zorva-view reads its command line and the file, and writes the bytes.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/result.h"
#include "render/display_codes.h"
#include "render/rendering.h"

namespace zorva {

// The forms zorva-view shows or exports a bulletin in: those of the renderer.
using ViewForm = RenderForm;

struct ViewOptions {
  // The form named on the command line; when none is, the terminal form if
  // standard output is a terminal, plain text otherwise.
  std::optional<ViewForm> form;
  bool ice = false;                    // a high background is bright, not blinking
  bool steady = false;                 // --no-blink: blinking text steady and bright
  bool pause = false;                  // the terminal form waits for a key at @PAUSE@
  bool sauce = false;                  // the ANS form ends with a SAUCE record
  MacroValues values;                  // from --set NAME=VALUE
  std::optional<std::string> missing;  // from --missing TEXT
  std::string path;                    // the bulletin
};

enum class ViewAction { kShow, kHelp, kVersion };

struct ViewCommand {
  ViewAction action = ViewAction::kShow;
  ViewOptions options;
};

// Reads zorva-view's arguments (without the program's name). Fails with a
// message for the sysop when they make no sense.
Result<ViewCommand> parse_view_command(std::span<const std::string_view> arguments);

// What zorva-view works through.
struct ViewPlatform {
  FileSystem& files;
  Clock& clock;        // the date of a SAUCE record
  Terminal& terminal;  // standard output and standard error
  bool output_is_terminal = false;
  bool no_colour = false;  // NO_COLOR is set and not empty
  std::function<void()> wait_for_key;
};

// Runs zorva-view: 0 when it did what was asked, 1 when the command line made no
// sense or the file could not be read (one line on standard error says why).
int view_main(const ViewPlatform& platform,
              std::span<const std::string_view> arguments);

}  // namespace zorva

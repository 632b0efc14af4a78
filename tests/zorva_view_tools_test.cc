// zorva-view against programs that know nothing of it: a real terminal (tmux), an
// ANSI renderer (ansilove) and a web browser (Chromium). Each test is skipped
// with a note when its program is missing, and fails instead when
// ZORVA_VIEW_TOOLS_REQUIRED is set (as .ci/view sets it after installing them).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "test_system.h"

namespace zorva {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = ZORVA_SOURCE_DIR;
const std::string kView = ZORVA_VIEW_BINARY;
// The counts that the board would put in for its macros, so that every line of the
// example bulletin fits in 80 columns.
const std::string kCounts = "--set SYSTEMCALLSTODAY=42 --set MESSAGESTODAY=7";

// `text` quoted for sh.
std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs `command` with sh, in the directory the tests run in.
ProcessOutcome run(const std::string& command) {
  return run_child({"sh", "-c", command}, fs::current_path());
}

#define NEED_PROGRAM(program)                                               \
  do {                                                                      \
    if (!on_path(program)) {                                                \
      if (std::getenv("ZORVA_VIEW_TOOLS_REQUIRED") != nullptr)              \
        FAIL() << program << " is not installed";                           \
      GTEST_SKIP() << program << " is not installed; .ci/view installs it"; \
    }                                                                       \
  } while (false)

// The width and height of a PNG image, from its header; zeros when it is none.
std::pair<unsigned, unsigned> png_size(const fs::path& path) {
  std::string png = read_file(path);
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  auto number = [&](std::size_t at) {
    unsigned value = 0;
    for (std::size_t i = at; i < at + 4; ++i)
      value = value * 256 + static_cast<unsigned char>(png[i]);
    return value;
  };
  return {number(16), number(20)};
}

// A copy of the example board in a fresh directory, after one call, NIGHT OWL's
// at 20:15 on 12-21-2026: its TODAY.TXT is the bulletin that the tests show.
class ViewToolsTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::string(ZORVA_EMULATOR).empty())
      GTEST_SKIP()
          << "the programs are started by a shell, and no emulator can step in";
    ASSERT_FALSE(dir_.empty());
    for (const char* name : {"DOOR.SYS", "zorva.cfg"}) {
      fs::copy_file(kExampleBoard / name, dir_ / name);
    }
    const auto clock = fixed_clock("2026-12-21 20:15:00");
    if (!clock) {
      if (std::getenv("ZORVA_VIEW_TOOLS_REQUIRED") != nullptr)
        FAIL() << "libfaketime is not installed";
      GTEST_SKIP() << "libfaketime is not installed; .ci/view installs it";
    }
    ASSERT_EQ(run_child(zorva_command({"zorva.cfg"}), dir_, *clock).exit_status, 0)
        << "zorva did not write the example bulletin";
    ASSERT_TRUE(fs::exists(dir_ / "TODAY.TXT"));
  }

  // Runs zorva in the board's directory with `config`, its clock standing at
  // `instant` ("2026-12-21 20:15:00", local time); gives its exit status.
  int run_zorva(const std::string& config, const std::string& instant) {
    const auto clock = fixed_clock(instant);
    if (!clock) return -1;
    return run_child(zorva_command({config}), dir_, *clock).exit_status;
  }

  // Writes the example board's DOOR.SYS for a call by `name` at `time` ("hh:mm").
  void write_door(const std::string& name, const std::string& time) {
    std::string door = read_file(kExampleBoard / "DOOR.SYS");
    std::string changed;
    int number = 0;
    for (std::size_t start = 0, end;
         (end = door.find("\r\n", start)) != std::string::npos; start = end + 2) {
      ++number;
      changed += number == 10   ? name
                 : number == 44 ? time
                                : door.substr(start, end - start);
      changed += "\r\n";
    }
    write_file(dir_ / "DOOR.SYS", changed);
  }

  void TearDown() override {
    if (!tmux_socket_.empty()) run(tmux() + " kill-server");
  }

  // zorva-view with `arguments`, run in the board's directory.
  ProcessOutcome view(const std::string& arguments) {
    return run("cd " + shell_quoted(dir_.string()) + " && " + shell_quoted(kView) +
               " " + arguments);
  }

  std::string tmux() {
    if (tmux_socket_.empty()) tmux_socket_ = (dir_ / "tmux.socket").string();
    return "tmux -f /dev/null -S " + shell_quoted(tmux_socket_);
  }

  // Starts `command` in the board's directory in a detached tmux window of 80 by
  // 25; once it has ended the channel "shown" is signalled and the window stays.
  void start_in_tmux(const std::string& command) {
    std::string inner = "cd " + shell_quoted(dir_.string()) + " && " + command + "; " +
                        tmux() + " wait-for -S shown; exec cat >/dev/null";
    ASSERT_EQ(run("env -u NO_COLOR " + tmux() + " new-session -d -x 80 -y 25 " +
                  shell_quoted(inner))
                  .exit_status,
              0);
  }

  // Waits for the channel "shown"; a program that never gets there fails the
  // test after five minutes instead of hanging it.
  std::string wait_until_shown() { return "timeout 300 " + tmux() + " wait-for shown"; }

  const TemporaryDirectory directory_{"zorva-view-"};
  const fs::path dir_ = directory_.path();
  std::string tmux_socket_;
};

// The screen as tmux holds it: a row of text, of foreground and of background
// colours for each of its lines. A colour is the hexadecimal digit of the PC
// palette, "." for the terminal's default; a background of 8 to F is a blinking
// one; "*" in the foreground is reverse video.
struct Screen {
  std::vector<std::string> text, foreground, background;
};

int pc_colour(int ansi) {
  static constexpr int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kPc[ansi & 7];
}

// Reads what `capture-pane -p -e` gives: UTF-8 text, one line per row, with SGR
// sequences that change the colours from cell to cell.
Screen read_capture(const std::string& capture) {
  Screen screen;
  int foreground = -1, background = -1;
  bool blink = false, reverse = false;
  auto digit = [](int colour) { return colour < 0 ? '.' : "0123456789ABCDEF"[colour]; };
  std::string text, fg, bg;
  for (std::size_t at = 0; at < capture.size();) {
    char c = capture[at];
    if (c == '\n') {
      screen.text.push_back(text);
      screen.foreground.push_back(fg);
      screen.background.push_back(bg);
      text.clear(), fg.clear(), bg.clear();
      ++at;
    } else if (c == '\x1b' && at + 1 < capture.size() && capture[at + 1] == '[') {
      std::size_t end = capture.find_first_of("ABCDEFGHJKSTfmhl", at + 2);
      if (end == std::string::npos) break;
      std::vector<int> codes;
      std::string params = capture.substr(at + 2, end - at - 2);
      if (capture[end] == 'm') {
        std::size_t from = 0;
        do {
          std::size_t semi = params.find(';', from);
          std::string part = params.substr(from, semi - from);
          codes.push_back(part.empty() ? 0 : std::stoi(part));
          from = semi == std::string::npos ? semi : semi + 1;
        } while (from != std::string::npos);
      }
      for (std::size_t i = 0; i < codes.size(); ++i) {
        int code = codes[i];
        if (code == 0) foreground = background = -1, blink = reverse = false;
        if (code == 5) blink = true;
        if (code == 25) blink = false;
        if (code == 7) reverse = true;
        if (code == 27) reverse = false;
        if (code >= 30 && code <= 37) foreground = pc_colour(code - 30);
        if (code >= 90 && code <= 97) foreground = pc_colour(code - 90) + 8;
        if (code == 39) foreground = -1;
        if (code >= 40 && code <= 47) background = pc_colour(code - 40);
        if (code >= 100 && code <= 107) background = pc_colour(code - 100) + 8;
        if (code == 49) background = -1;
        if ((code == 38 || code == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
          int n = codes[i + 2];
          int colour = n < 16 ? pc_colour(n) + (n >= 8 ? 8 : 0) : -1;
          (code == 38 ? foreground : background) = colour;
          i += 2;
        }
      }
      at = end + 1;
    } else {
      std::size_t size = 1;
      auto lead = static_cast<unsigned char>(c);
      if (lead >= 0xF0)
        size = 4;
      else if (lead >= 0xE0)
        size = 3;
      else if (lead >= 0xC0)
        size = 2;
      text += capture.substr(at, size);
      fg += reverse ? '*' : digit(foreground);
      int shown_background = background < 0 && blink ? 0 : background;
      bg += digit(shown_background < 0 ? -1 : shown_background + (blink ? 8 : 0));
      at += size;
    }
  }
  return screen;
}

std::string join(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& row : rows) out += row + "\n";
  return out;
}

// The screen that tmux shows after zorva-view has shown today's bulletin.
TEST_F(ViewToolsTest, TerminalShowsTheBulletinInItsColours) {
  NEED_PROGRAM("tmux");
  start_in_tmux(shell_quoted(kView) + " --terminal " + kCounts + " TODAY.TXT");
  ASSERT_EQ(run(wait_until_shown()).exit_status, 0);
  ProcessOutcome capture = run(tmux() + " capture-pane -p -e");
  ASSERT_EQ(capture.exit_status, 0);
  Screen screen = read_capture(capture.out);
  std::string shown =
      join(screen.text) + join(screen.foreground) + join(screen.background);
  std::string expected = read_file(kSource / "tests/data/view/today-screen.txt");
  EXPECT_TRUE(shown == expected) << "tmux shows:\n"
                                 << shown << "\nexpected:\n"
                                 << expected;
}

// The example board's configuration with a Last Callers bulletin, after calls on
// two days: the bulletin fits the terminal's 80 columns, in the colours of
// today's.
TEST_F(ViewToolsTest, TerminalShowsTheLastCallersBulletinInItsColours) {
  NEED_PROGRAM("tmux");
  const std::string config = read_file(kExampleBoard / "zorva.cfg");
  std::size_t end = 0;
  for (int item = 0; item < 24; ++item) end = config.find("\r\n", end) + 2;
  write_file(dir_ / "callers.cfg", config.substr(0, end) + "CALLERS.TXT\r\n10\r\n");
  write_door("EARLY BIRD", "21:40");
  ASSERT_EQ(run_zorva("callers.cfg", "2026-12-21 21:52:00"), 0);
  write_door("MORNING DOVE", "08:05");
  ASSERT_EQ(run_zorva("callers.cfg", "2026-12-22 08:31:00"), 0);
  start_in_tmux(shell_quoted(kView) + " --terminal CALLERS.TXT");
  ASSERT_EQ(run(wait_until_shown()).exit_status, 0);
  ProcessOutcome capture = run(tmux() + " capture-pane -p -e");
  ASSERT_EQ(capture.exit_status, 0);
  Screen screen = read_capture(capture.out);
  std::string shown =
      join(screen.text) + join(screen.foreground) + join(screen.background);
  std::string expected = read_file(kSource / "tests/data/view/last-callers-screen.txt");
  EXPECT_TRUE(shown == expected) << "tmux shows:\n"
                                 << shown << "\nexpected:\n"
                                 << expected;
}

// With --pause the terminal form stops at the prompt until a key comes, and the
// prompt goes once it has.
TEST_F(ViewToolsTest, PauseWaitsForAKeyInATerminal) {
  NEED_PROGRAM("tmux");
  write_file(dir_ / "PAUSE.TXT", "one\r\n@PAUSE@\r\ntwo\r\n");
  start_in_tmux(shell_quoted(kView) + " --terminal --pause PAUSE.TXT; touch finished");
  std::string screen;
  // Waits for the prompt, whatever the machine's speed: its coming is the event.
  for (int tries = 0; tries < 3000; ++tries) {
    screen = run(tmux() + " capture-pane -p").out;
    if (screen.find("-- more --") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(screen.find("one\n-- more --"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("two"), std::string::npos) << screen;
  EXPECT_FALSE(fs::exists(dir_ / "finished")) << "zorva-view did not wait";
  ASSERT_EQ(run(tmux() + " send-keys x").exit_status, 0);
  ASSERT_EQ(run(wait_until_shown()).exit_status, 0);
  screen = run(tmux() + " capture-pane -p").out;
  EXPECT_TRUE(screen.starts_with("one\ntwo\n")) << screen;
  EXPECT_EQ(screen.find("-- more --"), std::string::npos) << screen;
}

// `line` without its ESC [ ... m sequences.
std::string without_escapes(const std::string& line) {
  std::string text;
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (line[at] == '\x1b') {
      at = line.find('m', at);
      if (at == std::string::npos) break;
    } else {
      text += line[at];
    }
  }
  return text;
}

// ansilove renders the ANSI export as 80 columns of 8 by 16 pixels, one row of
// characters per line of the file.
TEST_F(ViewToolsTest, AnsiloveRendersTheAnsiExport) {
  NEED_PROGRAM("ansilove");
  for (std::string sauce : {"", " --sauce"}) {
    ProcessOutcome ans = view("--ans" + sauce + " " + kCounts + " TODAY.TXT");
    ASSERT_EQ(ans.exit_status, 0);
    // The bulletin's last line is empty (its code "@X0B" only); ansilove draws the
    // rows up to the last one with a character on it.
    std::size_t lines = 0, drawn = 0;
    for (std::size_t start = 0, end;
         (end = ans.out.find("\r\n", start)) != std::string::npos; start = end + 2) {
      ++lines;
      if (!without_escapes(ans.out.substr(start, end - start)).empty()) drawn = lines;
    }
    ASSERT_EQ(lines, 13u) << "the example bulletin has 13 lines";
    ASSERT_EQ(drawn, 12u) << "the example bulletin ends in an empty line";
    write_file(dir_ / "today.ans", ans.out);
    ASSERT_EQ(run("cd " + shell_quoted(dir_.string()) +
                  " && ansilove -o today.png today.ans >/dev/null")
                  .exit_status,
              0);
    EXPECT_EQ(png_size(dir_ / "today.png"),
              std::make_pair(640u, 16u * static_cast<unsigned>(drawn)))
        << "with" << (sauce.empty() ? "out" : "") << " SAUCE";
  }
}

// `html` with its tags removed and its entities read: the text a browser shows.
std::string element_text(const std::string& html) {
  std::string text;
  for (std::size_t at = 0; at < html.size();) {
    if (html[at] == '<') {
      at = html.find('>', at);
      if (at == std::string::npos) break;
      ++at;
    } else if (html[at] == '&') {
      std::size_t end = html.find(';', at);
      std::string entity = html.substr(at, end - at + 1);
      text += entity == "&amp;"  ? "&"
              : entity == "&lt;" ? "<"
              : entity == "&gt;" ? ">"
                                 : "\"";
      at = end + 1;
    } else {
      text += html[at++];
    }
  }
  return text;
}

// Headless Chromium loads the page: the text it holds is the bulletin's text, and
// it takes a screenshot of the size asked for.
TEST_F(ViewToolsTest, ChromiumShowsTheWebPage) {
  NEED_PROGRAM("chromium");
  ProcessOutcome html = view("--html " + kCounts + " TODAY.TXT");
  ASSERT_EQ(html.exit_status, 0);
  write_file(dir_ / "today.html", html.out);
  std::string chromium =
      "timeout 300 chromium --headless --disable-gpu --no-first-run "
      "--disable-background-networking --disable-component-update "
      "--disable-sync --user-data-dir=" +
      shell_quoted((dir_ / "chromium-profile").string()) +
      (geteuid() == 0 ? " --no-sandbox" : "");
  std::string page = "file://" + (dir_ / "today.html").string();

  ProcessOutcome dom = run(chromium + " --dump-dom " + shell_quoted(page));
  ASSERT_EQ(dom.exit_status, 0);
  std::size_t start = dom.out.find("<pre>");
  std::size_t end = dom.out.find("</pre>");
  ASSERT_TRUE(start != std::string::npos && end != std::string::npos) << dom.out;
  std::string seen = element_text(dom.out.substr(start, end - start));
  EXPECT_EQ(seen, view("--text " + kCounts + " TODAY.TXT").out);
  EXPECT_NE(seen.find("Blue Fern presents - Who Called Today? for 12-21"),
            std::string::npos);
  EXPECT_NE(dom.out.find("<span class=\"f10 b0\">Blue Fern presents - </span>"),
            std::string::npos);
  EXPECT_NE(dom.out.find("<span class=\"f1 b0 blink\">ZORVA</span>"),
            std::string::npos);

  fs::path shot = dir_ / "today-page.png";
  ASSERT_EQ(run(chromium + " --hide-scrollbars --window-size=800,400 --screenshot=" +
                shell_quoted(shot.string()) + " " + shell_quoted(page))
                .exit_status,
            0);
  EXPECT_EQ(png_size(shot), std::make_pair(800u, 400u));
}

// The example board's zorva-history.cfg, which keeps the ANSI and HTML copies of
// each bulletin (item 28), after calls on two days.
class ViewToolsCopiesTest : public ViewToolsTest {
 protected:
  void SetUp() override {
    ViewToolsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    fs::copy_file(kExampleBoard / "zorva-history.cfg", dir_ / "zorva-history.cfg");
    write_door("EARLY BIRD", "21:40");
    ASSERT_EQ(run_zorva("zorva-history.cfg", "2026-12-21 21:52:00"), 0);
    write_door("MORNING DOVE", "08:05");
    ASSERT_EQ(run_zorva("zorva-history.cfg", "2026-12-22 08:31:00"), 0);
  }

  static constexpr const char* kBulletins[] = {"TODAY", "YESTERDY", "CALLERS"};
};

// ansilove draws each ANSI copy that the run keeps as 80 columns of 8 by 16
// pixels, one row of characters for each line up to the last one drawn on; the
// SAUCE record is no part of the picture.
TEST_F(ViewToolsCopiesTest, AnsiloveDrawsTheAnsiCopies) {
  NEED_PROGRAM("ansilove");
  for (const std::string name : kBulletins) {
    const std::string ans = read_file(dir_ / (name + ".ANS"));
    const std::size_t data = ans.find('\x1a');
    ASSERT_NE(data, std::string::npos) << name << ": no SAUCE record";
    std::size_t lines = 0, drawn = 0;
    for (std::size_t start = 0, end;
         (end = ans.find("\r\n", start)) != std::string::npos && end < data;
         start = end + 2) {
      ++lines;
      if (!without_escapes(ans.substr(start, end - start)).empty()) drawn = lines;
    }
    ASSERT_GE(drawn, 12u) << name;
    ASSERT_EQ(run("cd " + shell_quoted(dir_.string()) + " && ansilove -o " + name +
                  ".png " + name + ".ANS >/dev/null")
                  .exit_status,
              0)
        << name;
    EXPECT_EQ(png_size(dir_ / (name + ".png")),
              std::make_pair(640u, 16u * static_cast<unsigned>(drawn)))
        << name;
  }
}

// Headless Chromium loads each web copy that the run keeps: the text it holds is
// the bulletin's text with the board's macros left out.
TEST_F(ViewToolsCopiesTest, ChromiumShowsTheWebCopies) {
  NEED_PROGRAM("chromium");
  const std::string chromium =
      "timeout 300 chromium --headless --disable-gpu --no-first-run "
      "--disable-background-networking --disable-component-update "
      "--disable-sync --user-data-dir=" +
      shell_quoted((dir_ / "chromium-profile").string()) +
      (geteuid() == 0 ? " --no-sandbox" : "");
  for (const std::string name : kBulletins) {
    const std::string page = "file://" + (dir_ / (name + ".HTM")).string();
    ProcessOutcome dom = run(chromium + " --dump-dom " + shell_quoted(page));
    ASSERT_EQ(dom.exit_status, 0) << name;
    std::size_t start = dom.out.find("<pre>");
    std::size_t end = dom.out.find("</pre>");
    ASSERT_TRUE(start != std::string::npos && end != std::string::npos) << dom.out;
    EXPECT_EQ(element_text(dom.out.substr(start, end - start)),
              view("--text --missing= " + name + ".TXT").out)
        << name;
    EXPECT_NE(dom.out.find("<span class=\"f1 b0 blink\">ZORVA</span>"),
              std::string::npos)
        << name;
  }
  const fs::path shot = dir_ / "today-copy.png";
  ASSERT_EQ(run(chromium + " --hide-scrollbars --window-size=800,400 --screenshot=" +
                shell_quoted(shot.string()) + " " +
                shell_quoted("file://" + (dir_ / "TODAY.HTM").string()))
                .exit_status,
            0);
  EXPECT_EQ(png_size(shot), std::make_pair(800u, 400u));
}

// The program itself: a file it cannot read, or output it cannot write, is one
// line on standard error and exit status 1.
TEST(ViewBinaryTest, FailuresAreOneLineAndStatusOne) {
  if (!std::string(ZORVA_EMULATOR).empty())
    GTEST_SKIP() << "zorva-view is started by a shell, and no emulator can step in";
  static const struct {
    std::string command;
    std::string error;
  } cases[] = {
      {"--text /nonexistent/TODAY.TXT 2>&1",
       "zorva-view: /nonexistent/TODAY.TXT: No such file or directory\n"},
      {"--text " + (kSource / "README.md").string() + " 2>&1 >/dev/full",
       "zorva-view: standard output: No space left on device\n"},
      {"--frobnicate TODAY.TXT 2>&1",
       "zorva-view: unknown option --frobnicate (zorva-view --help lists the "
       "options)\n"},
  };
  for (const auto& c : cases) {
    ProcessOutcome result = run(shell_quoted(kView) + " " + c.command);
    EXPECT_EQ(result.exit_status, 1) << c.command;
    EXPECT_EQ(result.out, c.error) << c.command;
  }
}

// Output that nobody reads any longer is a failure like any other: one line, exit
// status 1, and no death by a signal.
TEST(ViewBinaryTest, OutputWithoutAReaderIsAFailureToWrite) {
  std::vector<std::string> command = emulator_words();
  command.insert(command.end(), {kView, "--text", (kSource / "README.md").string()});
  ProcessOutcome run =
      run_child(command, fs::temp_directory_path(), {}, ChildOutput::kClosedPipe);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "zorva-view: standard output: Broken pipe\n");
}

}  // namespace
}  // namespace zorva

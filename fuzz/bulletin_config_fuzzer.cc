// read_bulletin_config over a configuration file the input holds. Beyond crashes
// it checks that a failure is named, and that a configuration read whole reads
// back the same when written out again as quoted items, one to a line, with its
// level numbers written out exactly: the items' values do not depend on how the
// file lays them out (only the notes after item 24 go, as no item, and what was
// found of values out of range). (Where a value holds an LF alone, the file
// written out has lines that end in CR LF and an LF alone, and must be refused
// for it.)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "caller/bulletin_config.h"
#include "fuzz_input.h"
#include "platform/memory_file_system.h"

namespace zorva::fuzz {
namespace {

std::string quoted(const std::string& value) { return "\"" + value + "\"\r\n"; }

std::string exact(float level) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g\r\n", static_cast<double>(level));
  return text;
}

// `config` as a file of quoted text items and exact numbers, items 25 to 28
// included; item 12 is empty.
std::string written_out(const BulletinConfig& config) {
  std::string file;
  for (const std::string* text :
       {&config.door_file_path, &config.today_bulletin_path,
        &config.yesterday_bulletin_path, &config.pause_at_end, &config.board_name,
        &config.show_alias, &config.exclude_sysop, &config.exclude_local,
        &config.excluded_name_1, &config.excluded_name_2, &config.excluded_name_3}) {
    file += quoted(*text);
  }
  file += quoted("");
  for (const LevelName& level : config.level_names) {
    file += quoted(level.label) + exact(level.level);
  }
  file += quoted(config.last_callers_path);
  file += std::to_string(config.last_callers_count) + "\r\n";
  file += std::to_string(config.history_days) + "\r\n";
  file += std::string(config.copies.ansi ? "ANS " : "") +
          (config.copies.html ? "HTM" : "") + "\r\n";
  return file;
}

// Whether a text value holds a double quote, which no quoted item can hold.
bool holds_quote(const BulletinConfig& config) {
  std::size_t quotes = 0;
  for (char c : written_out(config)) quotes += c == '"';
  return quotes != 2 * (12 + 6 + 1);
}

// Whether `file` holds an LF that no CR comes before.
bool holds_lf_alone(const std::string& file) {
  for (std::size_t at = file.find('\n'); at != std::string::npos;
       at = file.find('\n', at + 1)) {
    if (at == 0 || file[at - 1] != '\r') return true;
  }
  return false;
}

}  // namespace
}  // namespace zorva::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorva;
  using namespace zorva::fuzz;
  MemoryFileSystem files;
  files.add_file("zorva.cfg", std::string(reinterpret_cast<const char*>(data), size));
  auto config = read_bulletin_config(files, "zorva.cfg");
  if (!config) {
    ZORVA_FUZZ_CHECK(!config.error().message.empty(), "a failure without a message");
    return 0;
  }
  // A byte-order mark at the start of the file is skipped: an item 1 that begins
  // with another would lose it when written out again.
  if (holds_quote(*config) || config->door_file_path.starts_with("\xEF\xBB\xBF")) {
    return 0;
  }
  const std::string again = written_out(*config);
  files.add_file("zorva.cfg", again);
  auto reread = read_bulletin_config(files, "zorva.cfg");
  if (holds_lf_alone(again)) {
    ZORVA_FUZZ_CHECK(!reread.ok() && reread.error().code == ErrorCode::kRefused &&
                         reread.error().message.find(": mixes line ends: line ") !=
                             std::string::npos,
                     "written out with an LF alone in a value, it is not refused");
    return 0;
  }
  ZORVA_FUZZ_CHECK(reread.ok(),
                   "written out again it fails: " + reread.error().message);
  // Notes after item 24 are no items: written out, their place holds items 25 to
  // 28 as they were taken, and in range.
  BulletinConfig items = *config;
  items.notes.reset();
  items.findings.clear();
  ZORVA_FUZZ_CHECK(*reread == items, "written out again it reads otherwise");
  return 0;
}

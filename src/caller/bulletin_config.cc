#include "caller/bulletin_config.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/names.h"
#include "text/byte_order_mark.h"
#include "text/line_ends.h"
#include "text/text_reader.h"
#include "text/text_to_number.h"

namespace zorva {
namespace {

// Names the item that a failed read was for; a read past the end means the file
// ended before it.
Error item_error(const Error& error, int item) {
  std::string what = "item " + std::to_string(item);
  if (error.code == ErrorCode::kPastEnd) {
    return {error.code, what + " missing"};
  }
  return error.within(what);
}

// The value of a count item (26 or 27): a whole number, blanks around it allowed,
// or nothing for an empty item; fails for any other text.
Result<std::optional<long>> count_item(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return std::optional<long>();
  text = text.substr(start, text.find_last_not_of(" \t") - start + 1);
  if (text.size() > 9 || !std::all_of(text.begin(), text.end(),
                                      [](char c) { return c >= '0' && c <= '9'; })) {
    return Error{ErrorCode::kRefused, "not a whole number"};
  }
  return std::optional<long>(std::stol(std::string(text)));
}

// Reads item 28 into `config` when the file has one that names copies; text of
// any other kind there is a note. Fails when the file cannot be read.
Status read_copies(TextReader& reader, BulletinConfig& config) {
  if (reader.at_end()) return {};
  auto value = reader.read_text_item();
  if (!value && value.error().code == ErrorCode::kTooLong) return {};
  if (!value) return item_error(value.error(), 28);
  if (auto copies = read_copies_item(*value)) config.copies = *copies;
  return {};
}

// Reads items 25 to 28 into `config`; leaves them at their defaults when what
// follows item 24 is not such items but notes, and says why in its notes. Fails
// when the file cannot be read.
Status read_optional_items(TextReader& reader, BulletinConfig& config) {
  std::string items[3];
  int count = 0;
  for (; count < 3 && !reader.at_end(); ++count) {
    auto value = reader.read_text_item();
    if (!value && value.error().code == ErrorCode::kTooLong) {
      config.notes = ConfigNotes{
          items[0], "item " + std::to_string(25 + count) + " is longer than " +
                        std::to_string(kMaxTextLength) + " bytes"};
      return {};
    }
    if (!value) return item_error(value.error(), 25 + count);
    items[count] = std::move(*value);
  }
  std::optional<long> numbers[2];
  for (int i = 1; i < count; ++i) {
    auto number = count_item(items[i]);
    if (!number) {
      config.notes = ConfigNotes{items[0], "item " + std::to_string(25 + i) + ", \"" +
                                               items[i] + "\", is not a whole number"};
      return {};
    }
    numbers[i - 1] = *number;
  }
  config.last_callers_path = std::move(items[0]);
  if (numbers[0] && *numbers[0] >= 1 && *numbers[0] <= kMaxLastCallers)
    config.last_callers_count = static_cast<int>(*numbers[0]);
  if (numbers[1])
    config.history_days =
        static_cast<int>(std::min<long>(*numbers[1], kMaxHistoryDays));
  if (count < 3) return {};
  return read_copies(reader, config);
}

// Refuses a file whose lines end in CR LF and in LF alone: TextReader would join
// each line that ends in LF alone to the next, and every later item would be
// read as the one after it. The whole file is looked at, the lines after item
// 24 too, so that the file is refused or read as a whole.
Status check_line_ends(InputFile& file) {
  auto line = first_line_ending_in_lf_alone(file);
  if (!line) return line.error();
  if (!*line) return {};
  return Error{ErrorCode::kRefused,
               "mixes line ends: line " + std::to_string(**line) + " ends in LF alone"};
}

// Refuses a file saved as UTF-16: every item would read with bytes that are not
// the sysop's text (the NULs are left out, but not the byte-order mark, nor what
// a letter beyond ASCII becomes). Leaves `file` where its reads start.
Status check_text_form(FirstBytesInput& file) {
  Result<std::string_view> first = file.first_bytes();
  if (!first) return first.error();
  if (!saved_as_utf16(*first)) return {};
  return Error{ErrorCode::kRefused,
               "saved as UTF-16 text; save it as plain text (ASCII or code page 437, "
               "\"ANSI\" in Notepad)"};
}

}  // namespace

std::optional<BulletinCopies> read_copies_item(std::string_view text) {
  BulletinCopies copies;
  std::size_t at = 0;
  while (true) {
    at = text.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) return copies;
    std::size_t end = text.find_first_of(" \t", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    if (equal_ignoring_ascii_case(word, "ANS")) {
      copies.ansi = true;
    } else if (equal_ignoring_ascii_case(word, "HTM")) {
      copies.html = true;
    } else {
      return std::nullopt;
    }
    at = end;
  }
}

Result<BulletinConfig> read_bulletin_config(FileSystem& files, std::string_view path) {
  auto opened = files.open_input(path);
  if (!opened) {
    return opened.error().within("cannot open configuration file: " +
                                 std::string(path));
  }
  const std::string context = "configuration file: " + std::string(path);
  // One look at the first bytes tells UTF-16 text, and leaves out a UTF-8
  // byte-order mark from every read.
  auto file = std::make_unique<FirstBytesInput>(std::move(*opened), kUtf16FirstBytes,
                                                kByteOrderMark);
  if (Status checked = check_text_form(*file); !checked) {
    return checked.error().within(context);
  }
  if (Status checked = check_line_ends(*file); !checked) {
    return checked.error().within(context);
  }
  auto reader = TextReader::from_file(std::move(file));
  if (!reader) return reader.error().within(context);

  BulletinConfig config;
  config.config_path = path;
  std::string item_12;
  std::string* const texts[] = {
      &config.door_file_path,
      &config.today_bulletin_path,
      &config.yesterday_bulletin_path,
      &config.pause_at_end,
      &config.board_name,
      &config.show_alias,
      &config.exclude_sysop,
      &config.exclude_local,
      &config.excluded_name_1,
      &config.excluded_name_2,
      &config.excluded_name_3,
      &item_12,
  };
  int item = 0;
  for (std::string* text : texts) {
    ++item;
    auto value = reader->read_text_item();
    if (!value) return item_error(value.error(), item).within(context);
    *text = std::move(*value);
  }
  for (LevelName& entry : config.level_names) {
    ++item;
    auto label = reader->read_text_item();
    if (!label) return item_error(label.error(), item).within(context);
    entry.label = std::move(*label);

    ++item;
    auto number = reader->read_number_item();
    if (!number) return item_error(number.error(), item).within(context);
    auto level = to_single(*number);
    if (!level) return item_error(level.error(), item).within(context);
    entry.level = *level;
  }
  if (Status optional = read_optional_items(*reader, config); !optional)
    return optional.error().within(context);
  return config;
}

}  // namespace zorva

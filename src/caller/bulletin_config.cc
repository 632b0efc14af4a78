#include "caller/bulletin_config.h"

#include <string>
#include <utility>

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

}  // namespace

Result<BulletinConfig> read_bulletin_config(FileSystem& files, std::string_view path) {
  auto file = files.open_input(path);
  if (!file) {
    return file.error().within("cannot open configuration file: " + std::string(path));
  }
  const std::string context = "configuration file: " + std::string(path);
  if (Status checked = check_line_ends(**file); !checked) {
    return checked.error().within(context);
  }
  auto reader = read_skipping_byte_order_mark(std::move(*file));
  if (!reader) return reader.error().within(context);

  BulletinConfig config;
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
  return config;
}

}  // namespace zorva

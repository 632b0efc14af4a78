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

// What the text of item 26 or 27 is written as.
enum class CountForm {
  kEmpty,   // nothing, or blanks and tabs alone
  kNumber,  // a whole number: ASCII digits, as many as written
  kOther,   // anything else: a word, a sign, a fraction
};

// `text` without the blanks and tabs around it.
std::string_view trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

CountForm count_form(std::string_view text) {
  const std::string_view digits = trimmed(text);
  if (digits.empty()) return CountForm::kEmpty;
  const bool whole = std::all_of(digits.begin(), digits.end(),
                                 [](char c) { return c >= '0' && c <= '9'; });
  return whole ? CountForm::kNumber : CountForm::kOther;
}

// The value of the whole number `text` (count_form kNumber), or `most` + 1 when
// it is larger than `most`, whatever its length.
long count_value(std::string_view text, long most) {
  std::string_view digits = trimmed(text);
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
  constexpr std::size_t kLongest = 9;  // digits that a long always holds
  if (digits.size() > kLongest) return most + 1;
  const long value = digits.empty() ? 0 : std::stol(std::string(digits));
  return std::min(value, most + 1);
}

// The number `text` as a sysop is shown it: trimmed, cut when very long.
std::string shown_number(std::string_view text) {
  constexpr std::size_t kShown = 12;
  const std::string_view digits = trimmed(text);
  if (digits.size() <= kShown) return std::string(digits);
  return std::string(digits.substr(0, kShown)) + "...";
}

// Whether `text` reads as a file's name, as a bulletin's path would: no blank or
// tab, and a name that ends in a dot and one to three letters or digits
// ("CALLERS.TXT", "art\\LAST.ANS"). Notes ("Sysop notes") and a level pushed
// past item 24 ("110") do not.
bool looks_like_file_name(std::string_view text) {
  if (text.empty() || text.find_first_of(" \t") != std::string_view::npos) return false;
  const std::size_t dot = text.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || text.size() - dot - 1 < 1 ||
      text.size() - dot - 1 > 3)
    return false;
  const std::string_view extension = text.substr(dot + 1);
  return std::all_of(extension.begin(), extension.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

// Whether item 28's text names copies to keep: the words of read_copies_item, at
// least one.
bool names_copies(std::string_view text) {
  return read_copies_item(text) && !trimmed(text).empty();
}

// The text after item 24 as read: up to four items, or where one was too long.
struct AfterItem24 {
  std::string items[4];  // items 25 to 28 as read; empty past the file's end
  int count = 0;         // how many the file holds
  int too_long = 0;      // the item (25 to 28) longer than kMaxTextLength, or 0
};

// Reads up to items 25 to 28, stopping at one that is too long. Fails when the
// file cannot be read.
Result<AfterItem24> read_after_item_24(TextReader& reader) {
  AfterItem24 after;
  for (; after.count < 4 && !reader.at_end(); ++after.count) {
    auto value = reader.read_text_item();
    if (!value && value.error().code == ErrorCode::kTooLong) {
      after.too_long = 25 + after.count;
      break;
    }
    if (!value) return item_error(value.error(), 25 + after.count);
    after.items[after.count] = std::move(*value);
  }
  return after;
}

// Why the text after item 24 is notes, not items; nothing when it is items 25 to
// 27: it shows that it was written as items.
std::optional<std::string> why_notes(const AfterItem24& after) {
  if (after.too_long >= 25 && after.too_long <= 27) {
    return "item " + std::to_string(after.too_long) + " is longer than " +
           std::to_string(kMaxTextLength) + " bytes";
  }
  for (int item = 26; item <= 27; ++item) {
    const std::string& text = after.items[item - 25];
    if (count_form(text) == CountForm::kOther)
      return "item " + std::to_string(item) + ", \"" + text +
             "\", is not a whole number";
  }
  const bool numbered = count_form(after.items[1]) == CountForm::kNumber ||
                        count_form(after.items[2]) == CountForm::kNumber;
  if (numbered || (after.count == 4 && names_copies(after.items[3])))
    return std::nullopt;
  return std::string("neither item 26 nor item 27 is written as a whole number");
}

// Takes the text after item 24 into `config`: items 25 to 27 when it was written
// as items, and item 28 when it names copies; otherwise its notes, and the
// finding of an item 25 that looks meant.
void take_after_item_24(AfterItem24 after, BulletinConfig& config) {
  if (std::optional<std::string> why = why_notes(after)) {
    config.notes = ConfigNotes{after.too_long == 25 ? "" : after.items[0], *why};
    if (after.too_long != 25 && looks_like_file_name(after.items[0])) {
      const int item = count_form(after.items[1]) != CountForm::kOther &&
                               count_form(after.items[2]) == CountForm::kOther
                           ? 27
                           : 26;
      config.findings.push_back(
          "item 25, \"" + after.items[0] +
          "\", looks like a bulletin's file name, but the text after item 24 is "
          "taken for notes: write item " +
          std::to_string(item) + " as a whole number, such as " +
          (item == 26 ? "10" : "30"));
    }
    return;
  }
  config.last_callers_path = std::move(after.items[0]);
  if (count_form(after.items[1]) == CountForm::kNumber) {
    const long count = count_value(after.items[1], kMaxLastCallers);
    if (count >= 1 && count <= kMaxLastCallers) {
      config.last_callers_count = static_cast<int>(count);
    } else if (count > kMaxLastCallers) {
      config.findings.push_back("item 26, " + shown_number(after.items[1]) +
                                ", is more than " + std::to_string(kMaxLastCallers) +
                                ": the \"Last Callers\" bulletin lists " +
                                std::to_string(kDefaultLastCallers) + " callers");
    }
  }
  if (count_form(after.items[2]) == CountForm::kNumber) {
    const long days = count_value(after.items[2], kMaxHistoryDays);
    config.history_days = static_cast<int>(std::min<long>(days, kMaxHistoryDays));
    if (days > kMaxHistoryDays) {
      config.findings.push_back("item 27, " + shown_number(after.items[2]) +
                                ", is more than " + std::to_string(kMaxHistoryDays) +
                                ": " + std::to_string(kMaxHistoryDays) +
                                " days are kept in history");
    }
  }
  if (after.count == 4 && names_copies(after.items[3]))
    config.copies = *read_copies_item(after.items[3]);
}

// Refuses a file whose lines end in CR LF and in LF alone: TextReader would join
// each line that ends in LF alone to the next, and every later item would be
// read as the one after it. The whole file is looked at, the lines after item
// 24 too, so that the file is refused or read as a whole. The line named is the
// first of the fewer kind, most likely what another editor added.
Status check_line_ends(InputFile& file) {
  auto fewer = fewer_line_end(file);
  if (!fewer) return fewer.error();
  if (!*fewer) return {};
  const char* lf = "LF alone";
  const char* cr_lf = "CR LF";
  return Error{ErrorCode::kRefused,
               "mixes line ends: line " + std::to_string((*fewer)->line) + " ends in " +
                   ((*fewer)->lf_alone ? lf : cr_lf) + ", most lines in " +
                   ((*fewer)->lf_alone ? cr_lf : lf) +
                   "; save it with one kind of line end"};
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
    return with_directory_looked_in(files, opened.error(), path)
        .within("cannot open configuration file: " + std::string(path));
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
  Result<AfterItem24> after = read_after_item_24(*reader);
  if (!after) return after.error().within(context);
  if (after->count > 0 || after->too_long != 0)
    take_after_item_24(std::move(*after), config);
  return config;
}

}  // namespace zorva

#include "render/sauce.h"

#include <algorithm>

#include "platform/escaped_text.h"

namespace zorva {
namespace {

constexpr int kColumns = 80;
constexpr unsigned char kCharacterData = 1;
constexpr unsigned char kAnsiFile = 1;
constexpr unsigned char kIceFlag = 0x01;
constexpr unsigned char kEightPixelLetters = 0x02;

// `text` cut or padded with `pad` to `size` bytes.
std::string field(std::string_view text, std::size_t size, char pad) {
  std::string out(text.substr(0, size));
  out.resize(size, pad);
  return out;
}

// `value` as `size` bytes, least significant first.
std::string little_endian(std::uint64_t value, int size) {
  std::string out;
  for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

}  // namespace

std::string sauce_record(const SauceInfo& info) {
  std::string record =
      "\x1a"
      "SAUCE00";
  // A viewer may show the title, and a terminal that is sent the file shows it.
  std::string title = field(info.title, 35, ' ');
  mask_control_bytes(title);
  record += title;
  record += field("", 20, ' ');  // author
  record += field("", 20, ' ');  // group
  record += field(info.date, 8, ' ');
  record += little_endian(std::min<std::uint64_t>(info.data_size, 0xFFFFFFFF), 4);
  record += static_cast<char>(kCharacterData);
  record += static_cast<char>(kAnsiFile);
  record += little_endian(kColumns, 2);
  record += little_endian(std::min<std::uint64_t>(info.lines, 0xFFFF), 2);
  record += little_endian(0, 4);  // tinfo3, tinfo4
  record += '\0';                 // no comment block
  record += static_cast<char>(kEightPixelLetters | (info.ice ? kIceFlag : 0));
  record += field("IBM VGA", 22, '\0');
  return record;
}

}  // namespace zorva

// The SAUCE record that ANSI art viewers read at the end of an ANSI file: what the
// file is and how wide to show it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zorva {

struct SauceInfo {
  std::string title;        // up to 35 bytes are kept, control bytes as "?"
  std::string date;         // "CCYYMMDD"
  std::uint64_t data_size;  // bytes of the file before the record
  std::uint64_t lines;      // lines of the file (up to 65535 are recorded)
  bool ice;                 // a high background is bright, not blinking
};

// The 129 bytes that end the ANSI file: the end-of-file byte 26, then the record
// of an 80-column ANSI character file in the IBM VGA font.
std::string sauce_record(const SauceInfo& info);

}  // namespace zorva

#include "text/byte_order_mark.h"

#include <memory>
#include <utility>

namespace zorva {

Result<TextReader> open_skipping_byte_order_mark(FileSystem& files,
                                                 std::string_view path) {
  Result<std::unique_ptr<InputFile>> file = files.open_input(path);
  if (!file) return file.error();
  return read_skipping_byte_order_mark(std::move(*file));
}

Result<TextReader> read_skipping_byte_order_mark(std::unique_ptr<InputFile> file) {
  return TextReader::from_file(std::make_unique<FirstBytesInput>(
      std::move(file), kByteOrderMark.size(), kByteOrderMark));
}

}  // namespace zorva

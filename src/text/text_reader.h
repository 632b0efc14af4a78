// TextReader reads every text file that zorva takes in: as whole lines, or as
// delimited text and number items. Its rules fix the outcome of every read byte
// for byte; doc/files.md describes them for sysops.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/result.h"

namespace zorva {

// The longest text a line or item can deliver; a longer one fails as kTooLong.
inline constexpr std::size_t kMaxTextLength = 32767;

// Reads one open file sequentially from its first byte. Data ends at the end of
// the file or at its first byte 26, whichever comes first; NUL bytes are never
// delivered. A file that holds no CR byte at all is read as if each of its LF
// bytes were CR LF, so files with Unix line ends read as their CR LF forms do.
// A file that a CR LF line was just appended to can be read the same way: its
// reader is told how many CR bytes the appended line brought, and those alone do
// not count; an LF that directly follows a CR byte is then left as it is. A file
// that a board writes, with bytes of its own in a line, may be read with its
// stray CRs in LF lines as well (StrayCrs).
//
// A read that fails has still consumed the bytes it took. A read that meets the
// end before its first byte fails with kPastEnd, and so does every read after it.
// A line or item longer than kMaxTextLength is consumed to its end and fails
// with kTooLong. When the file system refuses a read, the read that needed the
// bytes fails with that error and the data counts as ended from then on.
// What a CR does in a file that holds one.
enum class StrayCrs {
  // Ends a line: the file reads by CR line ends alone.
  kEndLines,
  // Is a byte of its line in a file of LF lines: one that holds an LF, no CR
  // directly before an LF (NUL bytes between them count as nothing) and no more
  // CR bytes than LF bytes, every byte of the file looked at. A file whose lines
  // end in CR alone, or in CR LF, still reads by CR line ends.
  kInLfLines,
};

class TextReader {
 public:
  // Opens `path` through `files` for reading at its first byte. The file reads
  // with Unix line ends when it holds no more than `added_crs` CR bytes.
  static Result<TextReader> open(FileSystem& files, std::string_view path,
                                 std::size_t added_crs = 0);

  // Reads `file`, which must be at its first byte. Looks through the file for CR
  // bytes first, and goes back to its start when that took more than its first
  // block; fails when the file system refuses either, and as out_of_memory() when
  // the reader's block cannot be had.
  static Result<TextReader> from_file(std::unique_ptr<InputFile> file,
                                      std::size_t added_crs = 0);

  // from_file, a CR doing what `stray_crs` says.
  static Result<TextReader> from_file(std::unique_ptr<InputFile> file,
                                      StrayCrs stray_crs);

  TextReader(TextReader&&) noexcept;
  TextReader& operator=(TextReader&&) noexcept;
  ~TextReader();

  // The next line, without its line end. A line ends at CR (with a directly
  // following LF) or at the end of the data, never at an LF alone; LF CR within a
  // line stays in it as data.
  Result<std::string> read_line();

  // read_line into `line`, whose storage is reused; on failure `line` holds what
  // the read took, as far as a text value holds it.
  Status read_line(std::string& line);

  // read_line, the line given as a view of the reader's own bytes: of its block
  // where the line and its line end stand in it with more bytes after them,
  // otherwise of a copy the reader keeps. The view stays valid through at_end()
  // and until the next read.
  Status read_line_view(std::string_view& line);

  // The next delimited text item: a quoted item, or an unquoted one ended by a
  // comma or a line end, with its blanks trimmed.
  Result<std::string> read_text_item();

  // The next delimited number item, ended by a comma, a space or a line end, and
  // converted by text_to_number. An item without digits is 0.
  Result<double> read_number_item();

  // Whether the data has ended. Consumes nothing. True on a closed reader. When
  // the file system refuses the look-ahead, at_end is false and the next read
  // fails with the refusal.
  bool at_end();

  // Whether the data ended at an end-of-file mark that at least `count` more bytes
  // of the file follow. Reads beyond the mark, a block at a time, only until it has
  // seen `count` bytes; false while the data has not ended, and on a closed reader.
  Result<bool> mark_followed_by(std::size_t count);

  // Whether the file's bytes so far are exactly the lines read_line gave, each
  // followed by CR LF: no NUL, no LF or CR of their own, no line ended by the end
  // of the data or an end-of-file mark, no Unix line ends, no item reads. Copying
  // those bytes as they are then writes what writing each line would.
  bool plain() const;

  // Closes the file; every later read fails with kNotOpen.
  void close();

 private:
  class Source;
  explicit TextReader(std::unique_ptr<Source> source);

  static Result<TextReader> from_file(std::unique_ptr<InputFile> file,
                                      std::size_t added_crs, StrayCrs stray_crs);

  std::unique_ptr<Source> source_;
};

}  // namespace zorva

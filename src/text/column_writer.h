// ColumnWriter writes every text file that zorva produces: text items byte for
// byte, tab stops made of spaces, and CR LF line ends. doc/files.md describes the
// files it writes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/column_count.h"
#include "platform/file_system.h"
#include "platform/result.h"

namespace zorva {

// One open output file and the column its next byte lands in. The writer never
// ends a line by itself, except before a tab stop that lies behind the column,
// and close() adds nothing.
//
// Writes are gathered in a buffer (a writer that could not have its buffer passes
// each write on at once); a write that has to pass bytes on to the file can fail.
// After any failure the file is abandoned: a replaced file keeps its old contents,
// an append is undone, and every later write fails with kGivenUp. A writer
// destroyed without close() is abandoned as well. A write after close() fails
// with kNotOpen.
class ColumnWriter {
 public:
  // Opens a replacement of `path`: the file gets what is written once close()
  // succeeds, and until then keeps its old contents. A missing file is created.
  static Result<ColumnWriter> open_output(FileSystem& files, std::string_view path);

  // Opens `path` to write after its contents, creating a missing file. Writing
  // starts at the first byte 26 among the file's last 128 bytes, or else at its
  // end. The column starts at 1, even when the last line has no line end.
  static Result<ColumnWriter> open_append(FileSystem& files, std::string_view path);

  // A writer that is not open: every write fails with kGivenUp, close() does
  // nothing. What a failed open leaves, so later writes fail in turn.
  ColumnWriter() = default;

  // A writer on `file`, open already, that path() names `path`.
  ColumnWriter(std::unique_ptr<OutputFile> file, std::string_view path);

  ColumnWriter(ColumnWriter&&) noexcept;
  ColumnWriter& operator=(ColumnWriter&&) noexcept;
  ~ColumnWriter();

  // Writes the bytes of `text` as they are.
  Status write_text(std::string_view text);

  // Writes the bytes of `text`, then CR LF.
  Status write_line(std::string_view text);

  // Writes the bytes of `text` and of `end`, then CR LF: one line of two parts.
  Status write_line(std::string_view text, std::string_view end);

  // Moves to column n with spaces. A target below 1 is column 1, a larger one
  // wraps at 255 (((n - 1) mod 255) + 1). A target behind the column ends the line
  // first; at the target itself nothing is written.
  Status tab_to(int n);

  // The column that the next byte lands in: 1 after opening and after every CR;
  // every byte from 32 up moves it on by one, modulo 256.
  int column() const { return column_.column(); }

  // The path the writer was opened with; empty for a writer that never was.
  const std::string& path() const { return path_; }

  // Whether the writer is open, neither closed nor abandoned.
  bool is_open() const { return file_ != nullptr; }

  // Whether close() made everything written last: no write failed and the file
  // was committed.
  bool committed() const { return closed_; }

  // Passes on what is in the buffer and puts everything written so far on the
  // disk (OutputFile::sync), so that close() makes the new contents last through a
  // power cut. A failure abandons the file, as a failed write does.
  Status sync();

  // Passes on what is left in the buffer and makes the file's new contents last.
  // Closing a writer that is already closed, or was abandoned, does nothing and
  // succeeds.
  Status close();

 private:
  // Passes `bytes` on through the buffer, counting their columns when `counted`.
  Status put(std::string_view bytes, bool counted = true);
  Status flush();

  std::unique_ptr<OutputFile> file_;
  std::string path_;
  std::unique_ptr<char[]> buffer_;  // kBufferSize bytes once open, if they could be had
  std::size_t capacity_ = 0;        // the buffer's size; 0 without one
  std::size_t buffered_ = 0;        // how many of them hold bytes to pass on
  ColumnCount column_;
  bool closed_ = false;  // close() ended it, rather than a failure
};

}  // namespace zorva

#include "text/column_writer.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

namespace zorva {
namespace {

// Bytes are passed on to the file in blocks of this size.
constexpr std::size_t kBufferSize = kBlockSize;

constexpr std::string_view kLineEnd = "\r\n";

// Made when asked for, not at every start of the program.
Error no_file(bool closed) {
  if (closed) return not_open();
  return {ErrorCode::kGivenUp, "the file was given up after a failure"};
}

// What a tab stop writes from; it never moves more than 254 columns.
constexpr auto kSpaces = [] {
  std::array<char, 256> spaces{};
  spaces.fill(' ');
  return spaces;
}();

// The column that tab_to(n) moves to.
int tab_target(int n) { return n < 1 ? 1 : (n - 1) % 255 + 1; }

}  // namespace

Result<ColumnWriter> ColumnWriter::open_output(FileSystem& files,
                                               std::string_view path) {
  auto file = files.open_output(path);
  if (!file) return file.error();
  return ColumnWriter(std::move(*file), path);
}

Result<ColumnWriter> ColumnWriter::open_append(FileSystem& files,
                                               std::string_view path) {
  auto file = files.open_append(path);
  if (!file) return file.error();
  return ColumnWriter(std::move(*file), path);
}

ColumnWriter::ColumnWriter(std::unique_ptr<OutputFile> file, std::string_view path)
    : file_(std::move(file)),
      path_(path),
      buffer_(new (std::nothrow) char[kBufferSize]) {
  // Without its buffer the writer passes every write on to the file at once.
  if (buffer_) capacity_ = kBufferSize;
}

ColumnWriter::ColumnWriter(ColumnWriter&&) noexcept = default;
ColumnWriter& ColumnWriter::operator=(ColumnWriter&&) noexcept = default;
ColumnWriter::~ColumnWriter() = default;

Status ColumnWriter::write_text(std::string_view text) { return put(text); }

Status ColumnWriter::write_line(std::string_view text) {
  // The line end's CR sets the column to 1, whatever the text would have moved it to.
  Status written = put(text, false);
  Status ended = put(kLineEnd);
  return written ? ended : written;
}

Status ColumnWriter::write_line(std::string_view text, std::string_view end) {
  // The usual case, a line that fits in the buffer, taken at once.
  if (file_ && buffered_ + text.size() + end.size() + kLineEnd.size() <= capacity_) {
    char* at = buffer_.get() + buffered_;
    at = std::copy(text.begin(), text.end(), at);
    at = std::copy(end.begin(), end.end(), at);
    at = std::copy(kLineEnd.begin(), kLineEnd.end(), at);
    buffered_ = static_cast<std::size_t>(at - buffer_.get());
    column_.reset();
    return {};
  }
  Status written = put(text, false);
  Status ended = put(end, false);
  Status line_ended = put(kLineEnd);
  if (!written) return written;
  return ended ? line_ended : ended;
}

Status ColumnWriter::tab_to(int n) {
  const int target = tab_target(n);
  Status ended;
  if (column() > target) ended = put(kLineEnd);
  Status moved = put({kSpaces.data(), static_cast<std::size_t>(target - column())});
  return ended ? moved : ended;
}

Status ColumnWriter::close() {
  if (!file_) return {};
  Status flushed = flush();
  if (!flushed) return flushed;
  Status committed = file_->commit();
  file_.reset();
  closed_ = committed.ok();
  return committed;
}

Status ColumnWriter::sync() {
  if (!file_) return no_file(closed_);
  Status flushed = flush();
  if (!flushed) return flushed;
  Status synced = file_->sync();
  if (!synced) file_.reset();
  return synced;
}

Status ColumnWriter::put(std::string_view bytes, bool counted) {
  if (counted) column_.advance(bytes);
  if (!file_) return no_file(closed_);
  if (bytes.empty()) return {};
  if (buffered_ + bytes.size() > capacity_) {
    if (Status flushed = flush(); !flushed) return flushed;
  }
  if (bytes.size() >= capacity_) {
    Status written = file_->write(bytes);
    if (!written) file_.reset();
    return written;
  }
  std::copy(bytes.begin(), bytes.end(), buffer_.get() + buffered_);
  buffered_ += bytes.size();
  return {};
}

Status ColumnWriter::flush() {
  if (buffered_ == 0) return {};
  Status written = file_->write({buffer_.get(), buffered_});
  buffered_ = 0;
  if (!written) file_.reset();
  return written;
}

}  // namespace zorva

// Errors as values. Every layer returns Result<T> or Status, or passes a failure
// it steps over to the run's StepFailures (platform/env.h); what a failure means
// is decided in one place per program: for zorva by its usage rule (run/run.cc)
// and its continue rule (run/continue_rule.h), for zorva-view by view/view.cc.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace zorva {

// The kinds of failure that the layers and the run tell apart. The continue rule
// shows its console line for a missing file and passes over a read past the end
// and a write to a file given up; it reports the data directory's refusal once,
// and all others each time.
enum class ErrorCode {
  kNotFound,             // the file does not exist
  kPathNotFound,         // a directory on the way to the file does not exist
  kAccessDenied,         // the file system refused the file, or it is no regular file
  kDataDirectoryDenied,  // the file system's root directory, a run's data directory,
                         // refused a new name or the removal of one: its permission,
                         // or a read-only file system
  kBadName,              // no name of a file: an empty path, or one Windows cannot take
  kPastEnd,              // a read met the end of the data before its first byte
  kNotOpen,              // a read or write on a file already closed: a fault of zorva's
  kGivenUp,              // a write on a file given up after a failure already passed on
  kOverflow,             // a number too large for its field
  kTypeMismatch,         // a number's type character does not fit its value
  kTooLong,              // a line or item longer than a text value can hold
  kDiskFull,             // the disk or the quota is full, or a write took no byte
  kLockTimeout,          // another run held the directory's lock for the whole wait
  kRefused,   // zorva itself refused the step: a node name unfit for a file, a
              // log it may not rewrite, a command line zorva-view does not take
  kIoError,   // any other refusal of the file system
  kNoMemory,  // the system could not give a step the memory it needs
};

struct Error {
  ErrorCode code;
  // What failed, for a person: outermost context first, the system's reason last,
  // joined with ": " ("door information file: DOOR.SYS: holds only 51 lines").
  std::string message;

  // This error with `context` and ": " put in front of its message.
  Error within(std::string_view context) const {
    return {code, std::string(context) + ": " + message};
  }

  bool operator==(const Error&) const = default;
};

// For test assertions: the code's number and the message.
inline void PrintTo(const Error& error, std::ostream* out) {
  *out << "{" << static_cast<int>(error.code) << ", \"" << error.message << "\"}";
}

// A value of type T, or the Error that kept it from being made.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Only valid when ok().
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // Only valid when !ok().
  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

// Success with no value, or an Error.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return error_; }

 private:
  Error error_{ErrorCode::kIoError, {}};
  bool failed_ = false;
};

using Status = Result<void>;

// The failure of a step that could not have the memory it needs: zorva asks for
// its blocks without throwing (new (std::nothrow)) and fails with this instead.
inline Error out_of_memory() { return {ErrorCode::kNoMemory, "out of memory"}; }

}  // namespace zorva

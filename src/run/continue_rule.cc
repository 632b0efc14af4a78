/*
 * Sorts failed steps by error code into a console message, silence or a line on standard error,
 * and remembers whether a failure was reported.
 */
#include "run/continue_rule.h"

#include <optional>
#include <utility>

namespace zorva {

void ContinueRule::pass_over(const Error& error) {
  switch (error.code) {
    case ErrorCode::kNotFound:
      console_.message({"Creating necessary data file(s)"});
      return;
    case ErrorCode::kPastEnd:
    case ErrorCode::kGivenUp:
      return;
    case ErrorCode::kDataDirectoryDenied:
      failed_ = true;
      // The exchange sets the flag and returns its old value, so only the first refusal asks the
      // directory and reports.
      if (!std::exchange(data_directory_said_, true))
        console_.report(data_directory_refusal(error));
      return;
    default:
      console_.report(error.message);
      failed_ = true;
  }
}

std::optional<std::string> data_directory_refusal(FileSystem& files) {
  const Status checked = files.check_directory(".");
  if (checked.ok()) return std::nullopt;
  const std::optional<std::string> where = files.full_path(".");
  return "cannot write in the data directory: " + where.value_or(".") + ": " +
         checked.error().message +
         "; no file there can be created, replaced or renamed; give the board's "
         "user write permission there";
}

std::string ContinueRule::data_directory_refusal(const Error& error) {
  // Qualified because the member of the same name hides the free function.
  return zorva::data_directory_refusal(files_).value_or(error.message);
}

}  // namespace zorva

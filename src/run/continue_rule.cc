#include "run/continue_rule.h"

namespace zorva {

void ContinueRule::pass_over(const Error& error) {
  switch (error.code) {
    case ErrorCode::kNotFound:
      console_.message({"Creating necessary data file(s)"});
      return;
    case ErrorCode::kPastEnd:
    case ErrorCode::kGivenUp:
      return;
    default:
      console_.report(error.message);
      failed_ = true;
  }
}

}  // namespace zorva

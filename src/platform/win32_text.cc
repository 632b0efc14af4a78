/*
 * Turns code page 437 bytes into UTF-16 and back, and Win32 error codes into zorva's errors. Both
 * conversions call Windows twice, first for the length and then for the text. win32_error() picks
 * the kind of failure and takes its message from system_reason(), which passes the system's wide
 * text through board_from_wide().
 */
#include "platform/win32_text.h"

#include <windows.h>

namespace zorva {

std::wstring wide_from_board(std::string_view bytes) {
  // The Windows call fails on a size of 0, so empty input must return before it.
  if (bytes.empty()) return {};
  int size = static_cast<int>(bytes.size());
  int length = MultiByteToWideChar(kBoardCodePage, 0, bytes.data(), size, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(kBoardCodePage, 0, bytes.data(), size, text.data(), length);
  return text;
}

std::string board_from_wide(std::wstring_view text, bool* exact) {
  // Set before the early return, so that empty text counts as exact.
  if (exact != nullptr) *exact = true;
  if (text.empty()) return {};
  int size = static_cast<int>(text.size());
  BOOL defaulted = FALSE;
  // No best fit: a character the code page lacks must not turn into another name.
  int length = WideCharToMultiByte(kBoardCodePage, WC_NO_BEST_FIT_CHARS, text.data(),
                                   size, nullptr, 0, "?", nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  // Only this second call reports through `defaulted` whether "?" was put in.
  WideCharToMultiByte(kBoardCodePage, WC_NO_BEST_FIT_CHARS, text.data(), size,
                      bytes.data(), length, "?", &defaulted);
  if (exact != nullptr) *exact = defaulted == FALSE;
  return bytes;
}

std::string system_reason(unsigned long code) {
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address here,
  // which is why `&text` is cast below and LocalFree() must release it.
  wchar_t* text = nullptr;
  DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                     reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason;
  if (length > 0 && text != nullptr) reason = board_from_wide({text, length});
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  if (reason.empty()) reason = "Windows error " + std::to_string(code);
  return reason;
}

Error win32_error(unsigned long code) {
  // Codes not listed below, such as ERROR_CRC, stay a plain I/O failure.
  ErrorCode kind = ErrorCode::kIoError;
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      kind = ErrorCode::kNotFound;
      break;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_DRIVE:
      kind = ErrorCode::kPathNotFound;
      break;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      kind = ErrorCode::kBadName;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      kind = ErrorCode::kAccessDenied;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      kind = ErrorCode::kDiskFull;
      break;
    default:
      break;
  }
  return {kind, system_reason(code)};
}

}  // namespace zorva

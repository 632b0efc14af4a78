/*
 * Takes texts through both conversions and checks the kind and the message given for Win32 errors.
 * The error tests look only at the form of the system's reason, since its wording depends on the
 * system's language.
 */
#include "platform/win32_text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace zorva {
namespace {

TEST(Win32TextTest, BoardBytesAreCodePage437) {
  static const struct {
    const char* bytes;
    const wchar_t* wide;
  } cases[] = {
      {"DOOR.SYS", L"DOOR.SYS"},
      {"\x81\x82\x8e", L"\u00fc\u00e9\u00c4"},  // letters of names
      {"\xe3\xc4\xdb", L"\u03c0\u2500\u2588"},  // the bulletins' rules
      {"\x9e\xff", L"\u20a7\u00a0"},
      {"", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(wide_from_board(c.bytes), c.wide);
    // Starts as the opposite of what is expected, so that the test fails if the function leaves it
    // alone.
    bool exact = false;
    EXPECT_EQ(board_from_wide(c.wide, &exact), c.bytes);
    EXPECT_TRUE(exact);
  }
}

TEST(Win32TextTest, CharacterOutsideTheCodePageIsAQuestionMark) {
  static const wchar_t* const texts[] = {L"\u20ac", L"\u0141odz", L"\u00e3"};
  for (const wchar_t* text : texts) {
    bool exact = true;
    std::string bytes = board_from_wide(text, &exact);
    EXPECT_FALSE(exact) << bytes;
    // Only the first character is looked at: the second text goes on with letters that the code
    // page has.
    EXPECT_EQ(bytes.front(), '?') << bytes;
  }
}

TEST(Win32TextTest, ErrorsTellTheRunWhatKindOfFailure) {
  static const struct {
    DWORD code;
    ErrorCode kind;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, ErrorCode::kNotFound},
      {ERROR_PATH_NOT_FOUND, ErrorCode::kPathNotFound},
      {ERROR_BAD_NETPATH, ErrorCode::kPathNotFound},
      {ERROR_ACCESS_DENIED, ErrorCode::kAccessDenied},
      {ERROR_SHARING_VIOLATION, ErrorCode::kAccessDenied},
      {ERROR_INVALID_NAME, ErrorCode::kBadName},
      {ERROR_DISK_FULL, ErrorCode::kDiskFull},
      {ERROR_HANDLE_DISK_FULL, ErrorCode::kDiskFull},
      {ERROR_CRC, ErrorCode::kIoError},
  };
  for (const auto& c : cases) {
    Error error = win32_error(c.code);
    EXPECT_EQ(error.code, c.kind) << c.code;
    ASSERT_FALSE(error.message.empty()) << c.code;
    EXPECT_EQ(error.message.find_first_of("\r\n"), std::string::npos) << error.message;
    EXPECT_NE(error.message.back(), '.') << error.message;
  }
  // A code the system has no text for falls back to the number in unsigned decimal: 0xE0000000 is
  // 3758096384, and 0x1234 adds 4660.
  EXPECT_EQ(system_reason(0xE0001234), "Windows error 3758101044");
}

}  // namespace
}  // namespace zorva

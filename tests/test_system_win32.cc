/*
 * Runs test children through the Win32 API and answers the tests' questions about clock, error
 * texts and names. start_child() builds one command line, opens three inheritable standard handles
 * and hands back the process handle, which wait_child() later turns into an exit status and
 * closes. kill_child() uses the same handle, so it must come before wait_child().
 */
#include <windows.h>

#include <string>

#include "platform/win32_text.h"
#include "test_system.h"

namespace zorva {
namespace {

// `word` as one argument of a Windows command line.
std::wstring quoted(const std::wstring& word) {
  // An empty word needs quotes, or it would vanish from the command line. Backslashes alone need
  // none, as they are literal unless a quote follows.
  if (!word.empty() && word.find_first_of(L" \t\"") == std::wstring::npos) return word;
  std::wstring text = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and one more escapes the quote: a\"b gets 1 * 2 + 1 =
    // 3 backslashes. Before other characters their number is unchanged.
    text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    text += c;
  }
  // A trailing run is doubled so that it does not escape the closing quote.
  text.append(backslashes * 2, L'\\');
  return text + L"\"";
}

HANDLE inheritable(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  // The TRUE marks the handle inheritable; without it the child would not receive it.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(path.wstring().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A child that could not be started because `call` failed.
ChildProcess failed(const char* call) {
  ChildProcess child;
  child.failure = std::string(call) + ": " + system_reason(GetLastError());
  return child;
}

}  // namespace

// The tests are Windows programs themselves: no emulator stands between.
std::vector<std::string> emulator_words() { return {}; }

std::filesystem::path make_temporary_directory(const std::string& prefix) {
  // Keeps counting across calls, so one process does not try the same name twice.
  static int made = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        (prefix + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++made));
    // Fails when the name already exists, so a returned directory is newly made. After 100
    // failures the path is empty, which callers must check.
    if (CreateDirectoryW(path.wstring().c_str(), nullptr)) return path;
  }
  return {};
}

ChildProcess start_child(const std::vector<std::string>& command,
                         const std::filesystem::path& directory,
                         const std::filesystem::path& out,
                         const std::filesystem::path& err,
                         const std::vector<std::string>& environment,
                         ChildOutput output) {
  // No test on Windows sets variables of its own: fixed_clock() gives none.
  (void)environment;
  std::wstring line;
  for (const std::string& word : command) {
    if (!line.empty()) line += L' ';
    line += quoted(wide_from_board(word));
  }
  // The child's standard handles, closed here once it has its own.
  struct Handles {
    HANDLE in = INVALID_HANDLE_VALUE, out = INVALID_HANDLE_VALUE,
           err = INVALID_HANDLE_VALUE;
    // Runs on every return, after failed() has read GetLastError(), so closing cannot change the
    // reported error.
    ~Handles() {
      for (HANDLE handle : {in, out, err}) {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
      }
    }
  } handles;
  handles.in = inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
  if (handles.in == INVALID_HANDLE_VALUE) return failed("CreateFileW NUL");
  if (output == ChildOutput::kClosedPipe) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE reader = INVALID_HANDLE_VALUE;
    if (!CreatePipe(&reader, &handles.out, &inherited, 0)) return failed("CreatePipe");
    // Closed before the child starts, so the pipe has no reader and the child's writes to it fail.
    CloseHandle(reader);
  } else {
    handles.out = inheritable(out, GENERIC_WRITE, CREATE_ALWAYS);
    if (handles.out == INVALID_HANDLE_VALUE) return failed("CreateFileW (output)");
  }
  handles.err = inheritable(err, GENERIC_WRITE, CREATE_ALWAYS);
  if (handles.err == INVALID_HANDLE_VALUE) return failed("CreateFileW (errors)");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = handles.in;
  startup.hStdOutput = handles.out;
  startup.hStdError = handles.err;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, hence the mutable buffer. The first TRUE lets
  // the child inherit the handles.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      directory.wstring().c_str(), &startup, &process))
    return failed("CreateProcessW");
  CloseHandle(process.hThread);
  ChildProcess started;
  started.id = static_cast<long long>(process.dwProcessId);
  // Ownership passes to the caller; wait_child() closes it.
  started.handle = process.hProcess;
  return started;
}

// Call once per child, since it closes the handle. A failed wait also gives -1.
int wait_child(const ChildProcess& child) {
  HANDLE process = static_cast<HANDLE>(child.handle);
  DWORD status = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process, &status)) {
    status = static_cast<DWORD>(-1);
  }
  CloseHandle(process);
  return static_cast<int>(status);
}

void kill_child(const ChildProcess& child) {
  // The exit code 0xFFFFFFFF comes back from wait_child() as -1, which the tests count as killed.
  TerminateProcess(static_cast<HANDLE>(child.handle), static_cast<UINT>(-1));
}

std::optional<std::vector<std::string>> fixed_clock(const std::string&) {
  // Tests that need a fixed clock skip themselves on nullopt.
  return std::nullopt;
}

bool on_path(const std::string&) { return false; }

std::tm local_tm(std::time_t instant) {
  std::tm local{};
  localtime_s(&local, &instant);
  return local;
}

std::string reason_missing_file() { return system_reason(ERROR_FILE_NOT_FOUND); }
std::string reason_missing_directory() { return system_reason(ERROR_PATH_NOT_FOUND); }
std::string reason_denied() { return system_reason(ERROR_ACCESS_DENIED); }

std::filesystem::path board_name(const std::string& bytes) {
  return wide_from_board(bytes);
}
std::string board_text(const std::filesystem::path& path) {
  return board_from_wide(path.wstring());
}

}  // namespace zorva

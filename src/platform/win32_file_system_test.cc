// Win32FileSystem against the real Win32 calls, in a fresh directory per test.
#include "platform/win32_file_system.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/win32_text.h"
#include "tests/test_system.h"

namespace zorva {
namespace {

using namespace std::chrono_literals;

// Drives the file system object through real Win32 calls and checks what it leaves on the disk.
// The fixture's make_directory, make_file, bytes_of and listing go straight to Windows, so the
// state before and after an operation is judged without the code under test; read_whole and
// replace go through that code instead. A test lays out files under root_, builds one or more
// objects on that root, acts, and compares bytes and directory entries, which also shows temporary
// files left behind. A sharing wait of 0 ms is passed where success or refusal must not depend on
// waiting.
class Win32FileSystemTest : public testing::Test {
 protected:
  // With an empty root_, wide("x") would give "\x", a path in the root of the current drive. A
  // fatal failure in SetUp keeps the test body from running, so nothing is written there.
  void SetUp() override { ASSERT_FALSE(root_.empty()); }

  // The wide path of `path` (code page 437 bytes) under the root.
  std::wstring wide(const std::string& path) const {
    // An empty path gives the root without a trailing backslash, which lets listing() add its own
    // "\*".
    return wide_from_board(path.empty() ? root_ : root_ + "\\" + path);
  }

  // Makes one level only, so parents have to be made first. A failed ASSERT here returns from the
  // helper, not from the test that called it.
  void make_directory(const std::string& path) {
    ASSERT_TRUE(CreateDirectoryW(wide(path).c_str(), nullptr)) << path;
  }

  // CREATE_ALWAYS empties a file that is already there, so a test may call this again for the same
  // path. Share mode 0 makes the call fail while another handle has the file open for reading or
  // writing.
  void make_file(const std::string& path, const std::string& contents,
                 DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written,
              nullptr);
    // The handle is closed before the next assertion, which returns on failure: left open with
    // share mode 0, it would block later opens of the file. A failed write shows up as a count
    // that differs from the size.
    CloseHandle(file);
    ASSERT_EQ(written, contents.size()) << path;
    // The attributes are set last and by a call of their own, so they are exactly the ones asked
    // for. FILE_ATTRIBUTE_NORMAL also clears the archive bit that Windows gives a newly written
    // file.
    ASSERT_TRUE(SetFileAttributesW(wide(path).c_str(), attributes)) << path;
  }

  // The bytes of the file at `path`, exactly as named; nothing when it cannot be
  // read.
  std::optional<std::string> bytes_of(const std::string& path) const {
    // Sharing only reads makes the open fail while any handle has write access to the file, so an
    // output or append on it must be finished first. A reader that shares reads does not get in
    // the way.
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string contents;
    char buffer[4096];
    DWORD count = 0;
    // At the end of the file ReadFile succeeds with a count of 0, so the loop has to look at the
    // count as well as at the result.
    while (ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0)
      contents.append(buffer, count);
    CloseHandle(file);
    return contents;
  }

  // The names in the root directory, in byte order.
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAW entry{};
    HANDLE found = FindFirstFileW((wide("") + L"\\*").c_str(), &entry);
    if (found == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileW has already filled in the first entry, so it is handled before FindNextFileW
    // is asked for another.
    do {
      std::string name = board_from_wide(entry.cFileName);
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(found, &entry));
    FindClose(found);
    // The order of FindNextFileW depends on the file system. Sorting by bytes puts capitals before
    // small letters, so expected lists read like "Art", "locked.txt", "today.txt".
    std::sort(names.begin(), names.end());
    return names;
  }

  // The whole file at `path` as the file system reads it; the error's message
  // when it cannot be opened or read.
  std::string read_whole(std::string_view path) {
    // The file system object is a temporary that is gone at the end of this statement, so the
    // opened file must be able to work without it.
    auto file = Win32FileSystem(root_).open_input(path);
    // Failures come back as text, so a caller's comparison with the expected contents fails and
    // prints the reason.
    if (!file.ok()) return "open failed: " + file.error().message;
    std::string contents;
    // Seven bytes make all but the shortest files take several reads: the 20 bytes of "board name
    // above 127" come as at most 7 at a time, and a count of 0 ends the loop.
    std::string buffer(7, '\0');
    while (true) {
      auto count = (*file)->read(buffer);
      if (!count.ok()) return "read failed: " + count.error().message;
      if (*count == 0) return contents;
      contents.append(buffer, 0, *count);
    }
  }

  // Replaces `path` with `contents` by the file system's own means.
  Status replace(Win32FileSystem& files, std::string_view path,
                 const std::string& contents) {
    // On a failed write or commit the output goes out of scope uncommitted, which discards the
    // temporary file and leaves the old one in place.
    auto output = files.open_output(path);
    if (!output.ok()) return output.error();
    Status written = (*output)->write(contents);
    if (!written.ok()) return written;
    return (*output)->commit();
  }

  // Must stay declared before root_: members are initialised in the order of declaration, and
  // root_ is computed from this directory's path.
  const TemporaryDirectory directory_{"zorva-fs-"};
  // In code page 437, absolute, with its drive letter.
  const std::string root_ = board_from_wide(directory_.path().wstring());
};

TEST_F(Win32FileSystemTest, FindsFilesWhateverTheirCaseAndSlashes) {
  make_directory("BBS");
  make_directory("BBS\\Node1");
  make_file("BBS\\Node1\\DOOR.SYS", "door");
  // Byte 0x82 is e with an acute accent in code page 437, U+00E9 in the wide name checked at the
  // end. The escape ends at the dot; a hex digit straight after it would be read as part of the
  // number.
  make_file("caf\x82.cfg", "board name above 127");
  // Not static: the paths under the root are this test's own.
  const struct {
    std::string path;
    std::string contents;
  } cases[] = {
      {"BBS\\Node1\\DOOR.SYS", "door"},
      {"bbs/node1/door.sys", "door"},
      {"Bbs\\NODE1/Door.Sys", "door"},
      {root_ + "\\BBS\\Node1\\DOOR.SYS", "door"},
      {root_ + "/bbs/node1/door.sys", "door"},
      {"caf\x82.cfg", "board name above 127"},
      {"CAF\x82.CFG", "board name above 127"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_whole(c.path), c.contents) << c.path;
  // "bbs" and "node1" exist and take the spelling of their directory entries. "missing" does not,
  // so it and what follows stay as written, and the mix of slashes is kept too.
  EXPECT_EQ(Win32FileSystem(root_).resolve("bbs\\node1/missing\\x.sys"),
            "BBS\\Node1/missing\\x.sys");
  // The name is the one Windows shows.
  EXPECT_NE(GetFileAttributesW((wide("") + L"\\caf\u00e9.cfg").c_str()),
            INVALID_FILE_ATTRIBUTES);
}

TEST_F(Win32FileSystemTest, FailuresTellWhatIsMissing) {
  make_directory("sub");
  make_file("file.dat", "x");
  Win32FileSystem files(root_);
  static const struct {
    const char* path;
    ErrorCode code;
    const char* message;  // nothing: the system's reason
  } cases[] = {
      {"missing.dat", ErrorCode::kNotFound, nullptr},
      {"nodir\\file.dat", ErrorCode::kPathNotFound, nullptr},
      {"sub", ErrorCode::kAccessDenied, "not a regular file"},
      {"NUL", ErrorCode::kAccessDenied, "not a regular file"},
      {"", ErrorCode::kBadName, "empty file name"},
  };
  for (const auto& c : cases) {
    auto file = files.open_input(c.path);
    ASSERT_FALSE(file.ok()) << c.path;
    EXPECT_EQ(file.error().code, c.code) << c.path << ": " << file.error().message;
    // The text is compared only where it does not come from the system. For the other cases the
    // code alone is checked here, and one system message is compared below with what win32_error
    // gives.
    if (c.message != nullptr) {
      EXPECT_EQ(file.error().message, c.message);
    }
  }
  EXPECT_EQ(files.open_input("missing.dat").error().message,
            win32_error(ERROR_FILE_NOT_FOUND).message);
}

TEST_F(Win32FileSystemTest, AReplacementKeepsTheOldFilesAttributes) {
  make_file("TODAY.TXT", "old", FILE_ATTRIBUTE_HIDDEN);
  Win32FileSystem files(root_);
  ASSERT_TRUE(replace(files, "today.txt", "new bytes\r\n").ok());
  EXPECT_EQ(bytes_of("TODAY.TXT"), "new bytes\r\n");
  EXPECT_TRUE(GetFileAttributesW(wide("TODAY.TXT").c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(Win32FileSystemTest, ReplacementFollowsSymbolicLinks) {
  make_directory("data");
  make_file("data\\real.txt", "old");
  // The link's target is relative to the directory the link is in. Making links may need a
  // privilege or developer mode, so a refusal skips the test instead of failing it.
  if (!CreateSymbolicLinkW(wide("today.txt").c_str(), L"data\\real.txt",
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    GTEST_SKIP() << "no symbolic links here: error " << GetLastError();
  }
  // Wine 8 makes links that do not lead to their file.
  if (GetFileAttributesW(wide("today.txt").c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "the symbolic link leads nowhere here";
  Win32FileSystem files(root_);
  ASSERT_TRUE(replace(files, "today.txt", "new").ok());
  EXPECT_EQ(bytes_of("data\\real.txt"), "new");
  // GetFileAttributesW reports on the link itself, not on its target, so this bit shows that the
  // link was not overwritten by a plain file.
  EXPECT_TRUE(GetFileAttributesW(wide("today.txt").c_str()) &
              FILE_ATTRIBUTE_REPARSE_POINT);
  // CreateFileW follows the link here, since it is not asked to open the reparse point.
  EXPECT_EQ(bytes_of("today.txt"), "new");
}

TEST_F(Win32FileSystemTest, RenameMovesTheFileALinkLeadsToAndKeepsTheLink) {
  make_directory("data");
  make_file("data\\today.dat", "calls");
  if (!CreateSymbolicLinkW(wide("lastcall.dat").c_str(), L"data\\today.dat",
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    GTEST_SKIP() << "no symbolic links here: error " << GetLastError();
  }
  // Wine 8 makes links that do not lead to their file.
  if (GetFileAttributesW(wide("lastcall.dat").c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "the symbolic link leads nowhere here";
  Win32FileSystem files(root_);
  // The file is taken from data\today.dat and put in the root as yestcall.dat. The link stays
  // behind and afterwards leads to nothing, which the last two checks confirm.
  ASSERT_TRUE(files.rename("lastcall.dat", "yestcall.dat").ok());
  EXPECT_EQ(bytes_of("yestcall.dat"), "calls");
  EXPECT_TRUE(GetFileAttributesW(wide("lastcall.dat").c_str()) &
              FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(GetFileAttributesW(wide("data\\today.dat").c_str()),
            INVALID_FILE_ATTRIBUTES);
}

TEST_F(Win32FileSystemTest, ReadOnlyAttributeIsNoWriteBits) {
  make_file("yestcall.dat", "kept", FILE_ATTRIBUTE_READONLY);
  make_file("lastcall.dat", "today");
  make_directory("sub");
  Win32FileSystem files(root_);
  // Whole errors are compared, code and text, so the refusal must read the same as one from
  // Windows itself.
  const Error denied = win32_error(ERROR_ACCESS_DENIED);
  EXPECT_EQ(files.open_output("yestcall.dat").error(), denied);
  EXPECT_EQ(files.open_append("YESTCALL.DAT").error(), denied);
  // The target's attribute decides, although the source may be written. The source must still be
  // there afterwards, which the check of "today" shows.
  EXPECT_EQ(files.rename("lastcall.dat", "yestcall.dat").error(), denied);
  EXPECT_EQ(files.open_output("sub").error(),
            (Error{ErrorCode::kAccessDenied, "not a regular file"}));
  EXPECT_EQ(files.open_output("nodir\\x.dat").error().code, ErrorCode::kPathNotFound);
  EXPECT_EQ(bytes_of("yestcall.dat"), "kept");
  EXPECT_EQ(bytes_of("lastcall.dat"), "today");
  // No ".zorva-new" entry may appear: a refused open_output leaves nothing in the directory.
  EXPECT_EQ(listing(),
            (std::vector<std::string>{"lastcall.dat", "sub", "yestcall.dat"}));
}

// The board showing a bulletin on another node may hold it open without letting
// it be replaced: the replacement waits for it, briefly, and otherwise fails whole.
TEST_F(Win32FileSystemTest, ReplacementWaitsForAReaderThatDoesNotShare) {
  make_file("TODAY.TXT", "old");
  // This handle shares reading but not deletion, so the file can be neither replaced nor moved
  // aside until it is closed. bytes_of can still read it meanwhile.
  HANDLE reader = CreateFileW(wide("TODAY.TXT").c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);

  Win32FileSystem impatient(root_, 0ms);
  Status refused = replace(impatient, "TODAY.TXT", "new");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, ErrorCode::kAccessDenied) << refused.error().message;
  EXPECT_EQ(bytes_of("TODAY.TXT"), "old");
  // After the refusal the new bytes are thrown away together with their temporary file; the old
  // file is all that remains.
  EXPECT_EQ(listing(), std::vector<std::string>{"TODAY.TXT"});

  // The thread gets a copy of the handle and is the one place that closes it; the main thread does
  // not use it again.
  std::thread board([reader] {
    std::this_thread::sleep_for(30ms);
    CloseHandle(reader);
  });
  // The limit of 10 s is far above the 30 ms the reader holds on, so a slow machine does not turn
  // the wait into a failure.
  Win32FileSystem patient(root_, 10s);
  Status replaced = replace(patient, "TODAY.TXT", "new");
  // Joined before the results are checked: leaving the test with the thread still joinable would
  // end the program.
  board.join();
  EXPECT_TRUE(replaced.ok()) << replaced.error().message;
  EXPECT_EQ(bytes_of("TODAY.TXT"), "new");
}

// A run replaces "date.dat" at the rollover while its reader is still open.
TEST_F(Win32FileSystemTest, AFileBeingReadCanBeReplaced) {
  make_file("date.dat", "07-14-1995\r\n");
  // With no waiting time, the replacement can succeed only because the open reader shares
  // deletion, not because the reader went away.
  Win32FileSystem files(root_, 0ms);
  auto reader = files.open_input("date.dat");
  ASSERT_TRUE(reader.ok()) << reader.error().message;
  Status replaced = replace(files, "date.dat", "07-15-1995\r\n");
  EXPECT_TRUE(replaced.ok()) << replaced.error().message;
  EXPECT_EQ(bytes_of("date.dat"), "07-15-1995\r\n");
  // 64 bytes hold the 12 bytes of the old date, so a single read is enough to see them all.
  std::string buffer(64, '\0');
  auto count = (*reader)->read(buffer);
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(buffer.substr(0, *count), "07-14-1995\r\n");
}

// A day's log may run to tens of megabytes: it is read where it lies, a block at a
// time, and a run may replace it (the rewrite of "lastcall.dat", the rollover's
// rename) while its reader goes on with the old bytes. A change made near the end
// after the first block was read shows through: the file was not taken whole.
TEST_F(Win32FileSystemTest, ALargeFileIsReadWhereItLiesWhileItIsReplaced) {
  std::string old_bytes(4 << 20, '\0');
  // The letters repeat every 23 bytes, which divides none of the block sizes used. A block of
  // 65536 bytes out of place would begin with 'j' instead of 'a' (65536 mod 23 is 9), so repeated
  // or skipped blocks show up.
  for (std::size_t i = 0; i < old_bytes.size(); ++i)
    old_bytes[i] = static_cast<char>('a' + i % 23);
  static const struct {
    const char* how;
    bool by_rename;
  } cases[] = {{"replaced", false}, {"renamed over", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    make_file("lastcall.dat", old_bytes);
    Win32FileSystem files(root_, 0ms);
    auto reader = files.open_input("LASTCALL.DAT");
    ASSERT_TRUE(reader.ok()) << reader.error().message;
    std::string read(64 * 1024, '\0');
    auto first = (*reader)->read(read);
    ASSERT_TRUE(first.ok());
    // The read may return less than was asked, so the string is cut to the count and the later
    // loop appends from there.
    read.resize(*first);

    // Opening for writing works only if the reader shares writes. The writer in turn has to share
    // reads, because the reader's handle is already open.
    HANDLE writer = CreateFileW(wide("lastcall.dat").c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE) << GetLastError();
    const std::string tail = "changed at the end";
    LARGE_INTEGER at{};
    // The tail is 18 bytes, so it goes to offset 4194304 - 18 = 4194286, far beyond the first
    // block. A reader that had taken the whole file at the start would still return the old
    // letters there.
    at.QuadPart = static_cast<LONGLONG>(old_bytes.size() - tail.size());
    DWORD written = 0;
    ASSERT_TRUE(SetFilePointerEx(writer, at, nullptr, FILE_BEGIN));
    ASSERT_TRUE(WriteFile(writer, tail.data(), static_cast<DWORD>(tail.size()),
                          &written, nullptr));
    CloseHandle(writer);
    std::string expected = old_bytes;
    expected.replace(expected.size() - tail.size(), tail.size(), tail);

    Status replaced;
    if (c.by_rename) {
      make_file("today.new", "new");
      replaced = files.rename("today.new", "lastcall.dat");
    } else {
      replaced = replace(files, "lastcall.dat", "new");
    }
    ASSERT_TRUE(replaced.ok()) << replaced.error().message;
    EXPECT_EQ(bytes_of("lastcall.dat"), "new");

    // A block size other than the first one, so the position has to be carried on correctly
    // between reads of different lengths.
    std::string block(100 * 1000, '\0');
    while (true) {
      auto count = (*reader)->read(block);
      ASSERT_TRUE(count.ok()) << count.error().message;
      if (*count == 0) break;
      read.append(block, 0, *count);
    }
    // EXPECT_TRUE on the comparison keeps a failure from printing two strings of 4 MB; the sizes
    // are given instead.
    EXPECT_TRUE(read == expected)
        << "read " << read.size() << " bytes of " << expected.size();
    // The reader is closed before the listing is checked, because the name of a deleted file can
    // remain in the directory until its last handle is closed.
    reader->reset();
    EXPECT_EQ(listing(), std::vector<std::string>{"lastcall.dat"});
  }
}

// A run killed between setting the old file aside and putting the new one in its
// place leaves it aside: the next run puts it back, unless a new one stands there.
TEST_F(Win32FileSystemTest, PutsBackAnOldFileThatAKilledRunSetAside) {
  // With no target, the old date is moved back to its name. With a target, the newer date stays
  // and the file set aside is removed. Either way a single entry is left.
  static const struct {
    std::optional<std::string> target;
    std::string expected;
  } cases[] = {{std::nullopt, "07-14-1995\r\n"}, {"07-15-1995\r\n", "07-15-1995\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    make_file("DATE.DAT.zorva-old", "07-14-1995\r\n");
    if (c.target) make_file("DATE.DAT", *c.target);
    Win32FileSystem files(root_);
    EXPECT_TRUE(files.remove_leftover("DATE.DAT").ok());
    EXPECT_EQ(listing(), std::vector<std::string>{"DATE.DAT"});
    EXPECT_EQ(bytes_of("DATE.DAT"), c.expected);
    // Cleared away so that the next round starts with an empty directory.
    DeleteFileW(wide("DATE.DAT").c_str());
  }
}

// The number that tells the file at `path` apart from every other on its volume;
// nothing when it cannot be opened.
std::optional<std::uint64_t> file_index(const std::wstring& path) {
  // Asking only for attributes and sharing everything lets this open succeed beside other handles.
  // FILE_FLAG_BACKUP_SEMANTICS is what permits opening a directory.
  HANDLE file =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!known) return std::nullopt;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined. A
  // high half of 1 and a low half of 5 give 4294967301.
  return (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
}

TEST_F(Win32FileSystemTest, AddNameMakesAHardLinkThatWindowsTakesForTheSameFile) {
  make_file("LASTCALL.DAT", "calls");
  make_directory("History");
  Win32FileSystem files(root_);
  Result<NewName> added = files.add_name("lastcall.dat", "history\\19950714.dat");
  ASSERT_TRUE(added.ok()) << added.error().message;
  EXPECT_EQ(*added, NewName::kLinked);
  const std::optional<std::uint64_t> index = file_index(wide("LASTCALL.DAT"));
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(file_index(wide("History\\19950714.dat")), index);
  // The file system's own identity of the two is what Windows says.
  EXPECT_EQ(files.locate("history\\19950714.dat")->itself->index, *index);
}

// CreateHardLinkW as this program calls it, zorva's code among it: through the
// slot of the program's import table, which `LinkRefusal` fills with a function
// that refuses every link, as a file system without links, or a link to another
// volume, refuses it.
class LinkRefusal {
 public:
  explicit LinkRefusal(DWORD code) {
    refused_code = code;
    slot_ = import_slot("CreateHardLinkW");
    if (slot_ != nullptr) swap(reinterpret_cast<ULONG_PTR>(&refuse));
  }
  ~LinkRefusal() {
    if (slot_ != nullptr) swap(old_);
  }
  LinkRefusal(const LinkRefusal&) = delete;
  LinkRefusal& operator=(const LinkRefusal&) = delete;

  // Whether the program's calls are refused.
  bool in_force() const { return slot_ != nullptr; }

 private:
  static BOOL WINAPI refuse(LPCWSTR, LPCWSTR, LPSECURITY_ATTRIBUTES) {
    SetLastError(refused_code);
    return FALSE;
  }

  // The slot of the program's import table through which it calls `name`.
  static ULONG_PTR* import_slot(const char* name) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return nullptr;
    for (auto* library =
             reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name != 0; ++library) {
      const DWORD named = library->OriginalFirstThunk != 0 ? library->OriginalFirstThunk
                                                           : library->FirstThunk;
      auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + named);
      auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
      for (; names->u1.AddressOfData != 0; ++names, ++slots) {
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
        const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(
            base + names->u1.AddressOfData);
        if (std::string_view(reinterpret_cast<const char*>(by_name->Name)) == name)
          return reinterpret_cast<ULONG_PTR*>(&slots->u1.Function);
      }
    }
    return nullptr;
  }

  void swap(ULONG_PTR function) {
    DWORD protection = 0;
    if (!VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &protection)) {
      slot_ = nullptr;
      return;
    }
    const ULONG_PTR before = *slot_;
    *slot_ = function;
    if (old_ == 0) old_ = before;
    VirtualProtect(slot_, sizeof *slot_, protection, &protection);
  }

  static inline DWORD refused_code = 0;
  ULONG_PTR* slot_ = nullptr;
  ULONG_PTR old_ = 0;
};

TEST_F(Win32FileSystemTest, WhereNoLinkCanBeMadeTheNewNameIsACopy) {
  const std::string calls = std::string(300000, 'x') + "end";
  for (DWORD code : {ERROR_NOT_SAME_DEVICE, ERROR_INVALID_FUNCTION, ERROR_NOT_SUPPORTED,
                     ERROR_TOO_MANY_LINKS}) {
    SCOPED_TRACE(code);
    const std::string day = "history" + std::to_string(code);
    make_directory(day);
    make_file("lastcall.dat", calls, FILE_ATTRIBUTE_ARCHIVE);
    Win32FileSystem files(root_);
    Result<NewName> added = [&] {
      LinkRefusal refusal(code);
      EXPECT_TRUE(refusal.in_force()) << "no CreateHardLinkW in the import table";
      return files.add_name("lastcall.dat", day + "\\19950714.dat");
    }();
    ASSERT_TRUE(added.ok()) << added.error().message;
    EXPECT_EQ(*added, NewName::kCopied);
    EXPECT_EQ(bytes_of(day + "\\19950714.dat"), calls);
    // A file of its own, which a later append to the log leaves as it is.
    EXPECT_NE(file_index(wide(day + "\\19950714.dat")),
              file_index(wide("LASTCALL.DAT")));
    std::vector<std::string> names;
    ASSERT_TRUE(
        files
            .list_directory(
                day, [&names](std::string_view name) { names.emplace_back(name); })
            .ok());
    EXPECT_EQ(names, std::vector<std::string>{"19950714.dat"});
    // Once links are made again, the next name is a link.
    EXPECT_EQ(*files.add_name("lastcall.dat", day + "\\19950715.dat"),
              NewName::kLinked);
  }
}

TEST_F(Win32FileSystemTest, TheLocksFileStaysForTheNextRun) {
  auto taken = Win32FileSystem(root_).lock_directory(0ms);
  ASSERT_TRUE(taken.ok()) << taken.error().message;
  taken->reset();
  EXPECT_EQ(listing(), std::vector<std::string>{"zorva.lck"});
  EXPECT_EQ(bytes_of("zorva.lck"), "");
  auto lock = Win32FileSystem(root_ + "\\nodir").lock_directory(1s);
  ASSERT_FALSE(lock.ok());
  EXPECT_EQ(lock.error().code, ErrorCode::kPathNotFound);
}

TEST_F(Win32FileSystemTest, WhatAWriteWouldMeetIsToldWithoutWriting) {
  make_directory("Art");
  make_file("today.txt", "old");
  make_file("locked.txt", "kept", FILE_ATTRIBUTE_READONLY);
  Win32FileSystem files(root_);
  EXPECT_TRUE(files.check_output("TODAY.TXT").ok());
  // The file does not exist, but its directory does, which is enough for a new file to be created.
  EXPECT_TRUE(files.check_output("art\\BULLETIN.TXT").ok());
  EXPECT_EQ(files.check_output("locked.txt").error().code, ErrorCode::kAccessDenied);
  EXPECT_EQ(files.check_output("art").error(), not_regular());
  EXPECT_EQ(files.check_output("nodir\\TODAY.TXT").error().code,
            ErrorCode::kPathNotFound);
  EXPECT_TRUE(files.check_directory(".").ok());
  EXPECT_EQ(files.check_directory("today.txt").error(), not_directory());
  EXPECT_EQ(files.check_directory("nodir").error().code, ErrorCode::kPathNotFound);
  // Full paths: "." and ".." taken away, a relative path from the root.
  EXPECT_EQ(files.full_path("Art\\.\\today.txt"), root_ + "\\Art\\today.txt");
  // "new" does not exist and is still cancelled by the ".." after it. "art" takes the spelling of
  // its directory entry, while the missing "X.TXT" stays as written.
  EXPECT_EQ(files.full_path("art\\new\\..\\X.TXT"), root_ + "\\Art\\X.TXT");
  EXPECT_EQ(files.full_path("."), root_);
  // The same three entries as at the start: none of the checks created a file or left a temporary
  // one.
  EXPECT_EQ(listing(), (std::vector<std::string>{"Art", "locked.txt", "today.txt"}));
  SetFileAttributesW(wide("locked.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace zorva

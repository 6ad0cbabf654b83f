/*
 * Carries out the os functions with Win32 calls. Names and texts are UTF-8 outside and UTF-16 at
 * the system's side, converted on the way in and out. File functions put the handle into a scoped
 * owner at once, so every return closes it, and the error code is read while that owner still
 * lives, before closing can change it. Deleting takes the most steps: it opens the name itself,
 * checks through the handle what was opened, and deletes through the same handle.
 */
#include <windows.h>

#include <bit>

#include "core/os.h"
#include "core/text.h"

namespace korvel::os {
namespace {

// Owns a file handle for the length of one call.
struct FileHandle {
  // CreateFileW reports failure with this value and not with null, so ok() and the destructor test
  // for it.
  HANDLE h = INVALID_HANDLE_VALUE;
  explicit FileHandle(HANDLE handle) : h(handle) {}
  // A copy would close the same handle a second time, perhaps after the system gave its value to
  // another object.
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

// Sharing delete access as well lets others rename or remove the file while it is open here.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Accepts only paired surrogates: D83D DE00 passes, while D83D alone, or DE00 without a high half
// before it, fails.
bool valid_utf16(std::u16string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] >= 0xD800 && s[i] <= 0xDBFF) {
      if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
      // Steps over the low half, which the next round would otherwise take for a stray one.
      ++i;
    } else if (s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

// wchar_t has 16 bits on Windows, so the same units are viewed without a copy; the string must
// outlive the view.
std::u16string_view view(const std::wstring& w) {
  return {reinterpret_cast<const char16_t*>(w.data()), w.size()};
}

bool write_handle(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    // WriteFile takes a 32-bit length, so longer data goes out in pieces of at most 1 GiB: 2.5 GiB
    // takes three writes.
    const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    if (!WriteFile(h, bytes.data(), chunk, &written, nullptr)) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// The full path the system gives an open handle, links on the way resolved, without its "\\?\" prefix.
std::optional<std::wstring> final_path(HANDLE h) {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
    if (n == 0) return std::nullopt;
    // On success n leaves out the closing NUL and is below the buffer size; when the buffer is too
    // small, n is the size needed, and the loop asks again with more room.
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    buf.resize(n + 1);
  }
  if (buf.starts_with(L"\\\\?\\")) buf.erase(0, 4);
  return buf;
}

// Whether the open file is the one by that name in that folder, and not one a link there led to.
bool handle_has_name(HANDLE file, const std::filesystem::path& path) {
  // A bare file name has no parent path and lies in the current folder.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(L".");
  // The backup flag is what lets CreateFileW open a folder at all.
  FileHandle dir(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!dir.ok()) return false;
  // The folder's path is resolved too, so a link higher up the path changes both sides alike and
  // only a link at the last name makes them differ.
  const std::optional<std::wstring> in = final_path(dir.h);
  const std::optional<std::wstring> got = final_path(file);
  if (!in || !got) return false;
  std::wstring expected = *in;
  // A drive root already ends in a backslash, other folders do not.
  if (!expected.ends_with(L'\\')) expected += L'\\';
  expected += path.filename().wstring();
  // Compared without regard to case, since the caller may spell the name differently from the
  // disk.
  return CompareStringOrdinal(expected.c_str(), -1, got->c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

std::optional<std::string> env_var(const char* name) {
  const std::wstring wname(name, name + std::char_traits<char>::length(name));
  // With no buffer the call returns the size needed, the closing NUL included; 0 means the
  // variable is not set.
  const DWORD need = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (need == 0) return std::nullopt;
  std::wstring value(need, L'\0');
  const DWORD got = GetEnvironmentVariableW(wname.c_str(), value.data(), need);
  // got leaves out the NUL, so it is below need unless the value grew between the two calls. An
  // empty value gives 0 and counts as nothing.
  if (got == 0 || got >= need) return std::nullopt;
  value.resize(got);
  // Checked before narrowing, so a broken value is reported as absent and not passed on altered.
  if (!valid_utf16(view(value))) return std::nullopt;
  return narrow(view(value));
}

void set_env_var(const char* name, std::string_view value) {
  const std::wstring wname(name, name + std::char_traits<char>::length(name));
  if (value.empty()) {
    // A null value removes the variable.
    SetEnvironmentVariableW(wname.c_str(), nullptr);
    return;
  }
  const std::u16string w = wide(value);
  SetEnvironmentVariableW(wname.c_str(), reinterpret_cast<const wchar_t*>(w.c_str()));
}

std::filesystem::path temp_dir() {
  wchar_t buf[MAX_PATH + 2];
  const DWORD n = GetTempPathW(MAX_PATH + 2, buf);
  // A result above the buffer size is the length needed, with no path written, so the fixed folder
  // stands in for it as it does for a failure.
  if (n == 0 || n > MAX_PATH + 1) return std::filesystem::path(L"C:\\Windows\\Temp");
  // Unrepresentable characters become U+FFFD, as the text form of the path would show them.
  return std::filesystem::path(wide(narrow({reinterpret_cast<const char16_t*>(buf), n})).c_str());
}

std::int64_t system_time_filetime() {
  FILETIME ft{};
  GetSystemTimePreciseAsFileTime(&ft);
  // The high half is widened before the shift; shifting it as 32 bits would lose it.
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

FileRead read_file(const std::filesystem::path& path) {
  FileHandle f(CreateFileW(path.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.ok()) {
    const DWORD e = GetLastError();
    // A missing folder on the way counts as a missing file; a sharing or access error does not.
    return {e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? ReadStatus::Missing : ReadStatus::Failed, {}};
  }
  FileRead r{ReadStatus::Ok, {}};
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    // What was read so far is dropped with r, so Failed never comes with part of a file.
    if (!ReadFile(f.h, buf, sizeof buf, &n, nullptr)) return {ReadStatus::Failed, {}};
    if (n == 0) break;
    r.bytes.append(buf, n);
  }
  return r;
}

bool write_file(const std::filesystem::path& path, std::string_view bytes) {
  // Others may read during the write, but a second writer is kept out.
  FileHandle f(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return f.ok() && write_handle(f.h, bytes);
}

CreateResult create_file_flushed(const std::filesystem::path& path, std::string_view bytes) {
  // CREATE_NEW never opens what is there; the reparse-point flag keeps even a dangling link
  // from being followed to a file of its choosing.
  FileHandle f(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!f.ok()) {
    const DWORD e = GetLastError();
    const bool taken = e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS;
    return {taken ? CreateStatus::NameTaken : CreateStatus::NotCreated, e};
  }
  // GetLastError is read while building the result, before f closes the handle. The file is left
  // in place with whatever part was written.
  if (!write_handle(f.h, bytes) || !FlushFileBuffers(f.h)) return {CreateStatus::Failed, GetLastError()};
  return {};
}

// Checks in a fixed order, folder, link, then own name, and marks the file for deletion only when
// none of them stops it.
RemoveStatus remove_file(const std::filesystem::path& path) {
  // Opened without following a link and deleted through this handle, so the name that was
  // checked is the one that goes.
  FileHandle f(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!f.ok()) {
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? RemoveStatus::Removed : RemoveStatus::Failed;
  }
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(f.h, FileAttributeTagInfo, &tag, sizeof tag)) return RemoveStatus::Failed;
  // The backup flag lets folders open too, so they have to be turned away here.
  if (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) return RemoveStatus::Failed;
  // Windows opened a link itself (a reparse point). Wine shows a Unix link as the file it names
  // and deletes that one: the handle's own path then differs from the name asked for.
  if (!(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && !handle_has_name(f.h, path)) return RemoveStatus::Link;
  // Only marks the file; it goes once its handles are closed, and f closes this one on return.
  FILE_DISPOSITION_INFO gone{TRUE};
  return SetFileInformationByHandle(f.h, FileDispositionInfo, &gone, sizeof gone) ? RemoveStatus::Removed
                                                                                   : RemoveStatus::Failed;
}

bool append_file(const std::filesystem::path& path, std::string_view bytes) {
  // FILE_APPEND_DATA alone makes every write land at the current end of the file.
  FileHandle f(CreateFileW(path.c_str(), FILE_APPEND_DATA, SHARE_ALL, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.ok()) return false;
  DWORD written = 0;
  // A single WriteFile instead of the loop in write_handle, because between two pieces another
  // thread's line could land. A short write counts as failure.
  return WriteFile(f.h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
}

bool truncate_file(const std::filesystem::path& path) {
  // Shares writing, unlike write_file, so the file can be emptied while others hold it open for
  // appending, if they share it as well.
  FileHandle f(CreateFileW(path.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return f.ok();
}

std::uint32_t rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
  const DWORD e = GetLastError();
  // 0 means success to the caller, so a failure without a code gets a general one.
  return e == 0 ? ERROR_GEN_FAILURE : e;
}

bool rename_path(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Without flags the move fails when the target exists, and a file is not copied to another
  // volume.
  return MoveFileExW(from.c_str(), to.c_str(), 0) != 0;
}

std::optional<std::uint64_t> file_size(const std::filesystem::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
  // Joins the halves: high 1 and low 0 make 4294967296 bytes.
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool exists(const std::filesystem::path& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool is_folder(const std::filesystem::path& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool create_dirs(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // ec is ignored, because only whether the folder is there afterwards counts.
  return is_folder(path);
}

std::uint32_t last_error() { return GetLastError(); }

ProcessLock::ProcessLock(const wchar_t* name, std::chrono::milliseconds bound) {
  // Opens the mutex if another process already made it. FALSE asks for no ownership at creation,
  // so the wait below is the one way to get it.
  handle_ = CreateMutexW(nullptr, FALSE, name);
  if (handle_ == nullptr) return;
  const DWORD r = WaitForSingleObject(handle_, static_cast<DWORD>(bound.count()));
  // WAIT_ABANDONED also gives ownership: the earlier holder ended without releasing. After a
  // timeout held_ stays false, but the handle is still kept for closing.
  held_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

ProcessLock::~ProcessLock() {
  if (handle_ == nullptr) return;
  // A mutex can be released only by the thread that took it, so the object must be destroyed on
  // the thread that made it.
  if (held_) ReleaseMutex(handle_);
  CloseHandle(handle_);
}

std::string error_text(std::uint32_t code) {
  wchar_t* buf = nullptr;
  // With the allocate flag the system stores a pointer to its own buffer in buf, hence the cast of
  // its address. Inserts are ignored because no arguments are passed for placeholders such as %1.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string text;
  if (n != 0 && buf != nullptr) {
    // System messages end in a line break, which is trimmed; an unknown code leaves the text
    // empty.
    text = std::string(trim_ws(narrow({reinterpret_cast<const char16_t*>(buf), n})));
  }
  if (buf != nullptr) LocalFree(buf);
  return text;
}

unsigned usable_cores() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    // One bit stands for each processor: a mask of 0b1011 gives 3.
    return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
  }
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

void name_this_thread(std::string_view name) {
  // Looked up: older Windows 10 builds lack it.
  using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  // kernel32 is already loaded in the process, and this call adds no reference, so nothing is
  // freed.
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const auto set = kernel ? reinterpret_cast<SetThreadDescriptionFn>(
                                reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")))
                          : nullptr;
  if (set == nullptr) return;
  const std::u16string w = wide(name);
  set(GetCurrentThread(), reinterpret_cast<PCWSTR>(w.c_str()));
}

}  // namespace korvel::os

// The few system services the portable core needs: environment, clock and files. Each has a
// Windows implementation (os_win.cpp) and a POSIX one (os_posix.cpp); paths are
// std::filesystem paths, so Windows sees them as UTF-16.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::os {

// An environment variable as UTF-8; nothing when it is unset or not valid Unicode.
std::optional<std::string> env_var(const char* name);

// Sets an environment variable of this process; an empty value removes it. For tests and for
// the child processes the program starts.
void set_env_var(const char* name, std::string_view value);

// The system's temporary folder.
std::filesystem::path temp_dir();

// 1970-01-01 in FILETIME units (hundred nanoseconds since 1601-01-01 UTC).
constexpr std::int64_t FILETIME_UNIX_EPOCH = 116444736000000000;

// The precise system time in hundred-nanosecond units since 1601-01-01 UTC (a FILETIME).
std::int64_t system_time_filetime();

enum class ReadStatus : std::uint8_t {
  Ok,       // bytes holds the whole file
  Missing,  // the file does not exist
  Failed,   // it exists but could not be opened or read
};

struct FileRead {
  ReadStatus status = ReadStatus::Missing;
  std::string bytes;  // the file's contents when status is Ok
};

// Reads a whole file, sharing it fully with other readers and with a writer's rename.
FileRead read_file(const std::filesystem::path& path);

// Creates or truncates the file and writes the bytes; false when any step failed.
bool write_file(const std::filesystem::path& path, std::string_view bytes);

// How create_file_flushed ended.
enum class CreateStatus : std::uint8_t {
  Written,     // the file is new, holds the bytes and they are on the disk
  NameTaken,   // something already has the name (a file, a folder, a link, a dangling one too)
  NotCreated,  // the file could not be made for another reason
  Failed,      // it was made, but a write or the flush failed: it may hold part of the bytes
};

struct CreateResult {
  CreateStatus status = CreateStatus::Written;
  std::uint32_t error = 0;  // the system's error code when it did not end Written
};

// Creates the file new (CREATE_NEW; O_EXCL with O_NOFOLLOW) and writes the bytes, which are on
// the disk before it returns (FlushFileBuffers, fsync), so a rename after it never leaves an
// empty file behind a power cut. Fails when anything already has the name, a link included, so
// the bytes never go through a link someone else put there.
CreateResult create_file_flushed(const std::filesystem::path& path, std::string_view bytes);

enum class RemoveStatus : std::uint8_t {
  Removed,  // the name is gone: it was deleted, or there was nothing by that name
  Link,     // a link that this system deletes only through to what it names: left in place
  Failed,   // it is still there (a folder, a file held open without delete sharing, ...)
};

// Deletes a file, or a link itself, never what a link names: on Windows the name is opened
// without following a link, and a file that the system reached through one anyway (Wine shows
// a Unix link as the file it names, and deletes that) is left. A file that is already gone
// counts as deleted, also when its folder is gone (or is a file), on both systems.
RemoveStatus remove_file(const std::filesystem::path& path);

// Appends the bytes with one write in append mode, creating the file when missing, so lines
// from several threads never interleave.
bool append_file(const std::filesystem::path& path, std::string_view bytes);

// Empties the file, creating it when missing.
bool truncate_file(const std::filesystem::path& path);

// Renames a file over another, replacing it. Returns 0 or the system error code.
std::uint32_t rename_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames a file or folder to a name that does not exist yet; false when it failed.
bool rename_path(const std::filesystem::path& from, const std::filesystem::path& to);

// The file's size, nothing when it cannot be read.
std::optional<std::uint64_t> file_size(const std::filesystem::path& path);

// True when the path's attributes can be read (the file or folder exists).
bool exists(const std::filesystem::path& path);

// True when the path names a folder (not a file).
bool is_folder(const std::filesystem::path& path);

// Creates the folder and any missing parents; false when it does not exist afterwards.
bool create_dirs(const std::filesystem::path& path);

// A lock named across the processes of this user session (a named mutex on Windows), held for
// the object's life once taken; a process that ended while holding it gives it up. Natively,
// where only the tests run, one process owns its data folder and the lock is always held.
class ProcessLock {
 public:
  ProcessLock(const wchar_t* name, std::chrono::milliseconds bound);
  ~ProcessLock();
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;

  // Taken within the bound.
  bool held() const { return held_; }

 private:
  void* handle_ = nullptr;
  bool held_ = false;
};

// The error code of the calling thread's last failed file call (GetLastError, errno).
std::uint32_t last_error();

// The system's text for an error code, in plain words.
std::string error_text(std::uint32_t code);

// The processors this process may run on (its affinity mask), at least 1: a process held to
// some cores by the system or the user has fewer than the machine.
unsigned usable_cores();

// Names the calling thread for debuggers and crash dumps; nothing happens where the system
// cannot (a Windows without SetThreadDescription; names longer than 15 bytes natively are cut).
void name_this_thread(std::string_view name);

}  // namespace korvel::os

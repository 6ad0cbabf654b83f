/*
 * Carries out the os functions with POSIX calls and turns errno values into statuses and codes.
 * The file writers open with their own flags and share one write loop, which finishes short writes
 * and retries interrupted ones; whoever opens a descriptor closes it before returning. An error
 * code has to be read right after the call that failed, since a later call on the same thread may
 * overwrite errno.
 */
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>
#include <thread>

#include "core/os.h"
#include "core/text.h"

namespace korvel::os {

std::optional<std::string> env_var(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || !utf8_valid(v)) return std::nullopt;
  // Copied, because a later setenv or unsetenv may change or free the text getenv points to.
  return std::string(v);
}

void set_env_var(const char* name, std::string_view value) {
  if (value.empty()) {
    ::unsetenv(name);
  } else {
    ::setenv(name, std::string(value).c_str(), 1);
  }
}

std::filesystem::path temp_dir() {
  std::error_code ec;
  auto p = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path("/tmp") : p;
}

std::int64_t system_time_filetime() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  // One second and 250 nanoseconds after 1970 give 10000000 + 2 units on top of the epoch; the
  // remainder below 100 nanoseconds is dropped.
  return static_cast<std::int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 + FILETIME_UNIX_EPOCH;
}

FileRead read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {errno == ENOENT ? ReadStatus::Missing : ReadStatus::Failed, {}};
  FileRead r{ReadStatus::Ok, {}};
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      // A signal arrived before any byte was read: the same read is simply tried again.
      if (errno == EINTR) continue;
      // Replaces the whole result, so bytes read before the failure are not handed out as a file.
      r = {ReadStatus::Failed, {}};
      break;
    }
    r.bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return r;
}

namespace {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take fewer bytes than asked, so the next round goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The callers' flags decide what happens to old contents: O_TRUNC drops them, O_APPEND keeps them
// and writes at the end.
bool write_with_flags(const std::filesystem::path& path, std::string_view bytes, int flags) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
  if (fd < 0) return false;
  const bool ok = write_all(fd, bytes);
  // close stands first so the descriptor is released even after a failed write; its own result
  // counts because some file systems report a write error only there.
  return ::close(fd) == 0 && ok;
}

}  // namespace

bool write_file(const std::filesystem::path& path, std::string_view bytes) {
  return write_with_flags(path, bytes, O_TRUNC);
}

CreateResult create_file_flushed(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_EXCL | O_NOFOLLOW, 0644);
  if (fd < 0) {
    const auto e = static_cast<std::uint32_t>(errno);
    // With O_CREAT and O_EXCL, EEXIST also covers a link whose target is missing.
    return {e == EEXIST ? CreateStatus::NameTaken : CreateStatus::NotCreated, e};
  }
  std::uint32_t error = 0;
  // A failed write skips fsync, so errno still belongs to the step that failed.
  if (!write_all(fd, bytes) || ::fsync(fd) != 0) error = static_cast<std::uint32_t>(errno);
  // An earlier error is kept, as it tells more than what close reports after it.
  if (::close(fd) != 0 && error == 0) error = static_cast<std::uint32_t>(errno);
  return {error == 0 ? CreateStatus::Written : CreateStatus::Failed, error};
}

RemoveStatus remove_file(const std::filesystem::path& path) {
  // unlink never follows a link: it deletes the link.
  if (::unlink(path.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) return RemoveStatus::Removed;
  // Reached by a folder, which unlink refuses, and by missing permissions.
  return RemoveStatus::Failed;
}

bool append_file(const std::filesystem::path& path, std::string_view bytes) {
  return write_with_flags(path, bytes, O_APPEND);
}

bool truncate_file(const std::filesystem::path& path) { return write_with_flags(path, {}, O_TRUNC); }

std::uint32_t rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : static_cast<std::uint32_t>(errno);
}

bool rename_path(const std::filesystem::path& from, const std::filesystem::path& to) {
  // rename would replace an existing file without a word, so a taken name is refused first.
  if (os::exists(to)) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

std::optional<std::uint64_t> file_size(const std::filesystem::path& path) {
  struct stat st{};
  // Folders, devices and pipes have no size of use here and give nothing.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool exists(const std::filesystem::path& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

bool is_folder(const std::filesystem::path& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool create_dirs(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // The outcome is judged by what is there now, so a folder that already existed or that another
  // thread just made counts as success.
  return std::filesystem::is_directory(path, ec);
}

std::uint32_t last_error() { return static_cast<std::uint32_t>(errno); }

// Name and bound are ignored and handle_ stays null, so there is nothing to release.
ProcessLock::ProcessLock(const wchar_t*, std::chrono::milliseconds) : held_(true) {}

ProcessLock::~ProcessLock() = default;

std::string error_text(std::uint32_t code) {
  return std::generic_category().message(static_cast<int>(code));
}

unsigned usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The calling thread's mask: the frame's thread has the process's unless someone narrowed it.
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
  // Used when the mask cannot be read; hardware_concurrency may return 0 when it does not know.
  const unsigned all = std::thread::hardware_concurrency();
  return all > 0 ? all : 1;
}

void name_this_thread(std::string_view name) {
  // The system takes at most 15 bytes and a NUL.
  const std::string cut(name.substr(0, 15));
  pthread_setname_np(pthread_self(), cut.c_str());
}

}  // namespace korvel::os

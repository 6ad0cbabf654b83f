/*
 * Carries wallpaper changes to the desktop through the system's COM object, and runs the queued
 * ones on a thread of their own. Names queued by choose are taken one at a time by
 * wallpaper_thread and passed to set_wallpaper, which enters a COM apartment and builds a new
 * SystemWallpaper for each change. change_wallpaper then calls back into that object, where open
 * must succeed first because the other members use the pointer unchecked. One mutex guards the
 * waiting names and the stop flag.
 */
#include "shell/wallpaper_win.h"

#include <objbase.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include <fmt/format.h>

#include "core/handles_win.h"
#include "core/os.h"
#include "core/text_win.h"
#include "shell/desktop_wallpaper_abi_win.h"
#include "shell/wallpaper.h"

namespace korvel {
namespace {

using wall_abi::DesktopWallpaper;

// The system's message for a code and the code in upper-case hex, or the code alone.
std::string hresult_text(HRESULT hr) {
  const std::string message = os::error_text(static_cast<std::uint32_t>(hr));
  // The unsigned cast keeps a failing, negative HRESULT at eight digits, so E_FAIL prints as
  // 0x80004005.
  const std::string code = fmt::format("0x{:08X}", static_cast<std::uint32_t>(hr));
  return message.empty() ? code : fmt::format("{} ({})", message, code);
}

// A string the object allocated, as UTF-8.
std::string text_of(const UniqueCoTaskString& s) {
  return s == nullptr ? std::string() : narrow(std::u16string_view(reinterpret_cast<const char16_t*>(s.get())));
}

struct ReleaseWallpaper {
  void operator()(DesktopWallpaper* w) const { w->vtbl->release(w); }
};

// The object, made by open and released with this record.
class SystemWallpaper final : public WallpaperApi {
 public:
  std::optional<std::string> open() override {
    void* raw = nullptr;
    const HRESULT hr = CoCreateInstance(wall_abi::DESKTOP_WALLPAPER_CLSID, nullptr, CLSCTX_ALL,
                                        wall_abi::DESKTOP_WALLPAPER_IID, &raw);
    // Success with a null object is reported as E_POINTER, so object_ is set whenever open returns
    // no error.
    if (FAILED(hr) || raw == nullptr) return hresult_text(FAILED(hr) ? hr : E_POINTER);
    object_.reset(static_cast<DesktopWallpaper*>(raw));
    return std::nullopt;
  }

  Result<std::uint32_t> monitor_count() override {
    UINT n = 0;
    const HRESULT hr = w()->vtbl->get_monitor_device_path_count(w(), &n);
    if (FAILED(hr)) return WallpaperError{hresult_text(hr)};
    return static_cast<std::uint32_t>(n);
  }

  Result<std::string> monitor_path(std::uint32_t i) override {
    LPWSTR s = nullptr;
    const HRESULT hr = w()->vtbl->get_monitor_device_path_at(w(), i, &s);
    const UniqueCoTaskString held(s);  // whatever it allocated, also when it failed
    if (FAILED(hr)) return WallpaperError{hresult_text(hr)};
    return text_of(held);
  }

  bool attached(const std::string& monitor) override {
    RECT r{};
    // Only the call's success matters; the rectangle is discarded.
    return SUCCEEDED(w()->vtbl->get_monitor_rect(w(), to_wide(monitor).c_str(), &r));
  }

  Result<std::string> get_wallpaper(const std::string& monitor) override {
    LPWSTR s = nullptr;
    const HRESULT hr = w()->vtbl->get_wallpaper(w(), to_wide(monitor).c_str(), &s);
    const UniqueCoTaskString held(s);  // whatever it allocated, also when it failed
    if (FAILED(hr)) return WallpaperError{hresult_text(hr)};
    return text_of(held);
  }

  std::optional<std::string> set_wallpaper(const std::string& monitor, const std::string& path) override {
    const HRESULT hr = w()->vtbl->set_wallpaper(w(), to_wide(monitor).c_str(), to_wide(path).c_str());
    if (FAILED(hr)) return hresult_text(hr);
    return std::nullopt;
  }

  Result<std::int32_t> get_position() override {
    int position = 0;
    const HRESULT hr = w()->vtbl->get_position(w(), &position);
    if (FAILED(hr)) return WallpaperError{hresult_text(hr)};
    return static_cast<std::int32_t>(position);
  }

  std::optional<std::string> set_position(std::int32_t position) override {
    const HRESULT hr = w()->vtbl->set_position(w(), position);
    if (FAILED(hr)) return hresult_text(hr);
    return std::nullopt;
  }

 private:
  DesktopWallpaper* w() const { return object_.get(); }

  std::unique_ptr<DesktopWallpaper, ReleaseWallpaper> object_;
};

}  // namespace

void set_wallpaper(std::string_view name) {
  const ComApartment apartment(COINIT_MULTITHREADED);
  SystemWallpaper api;  // released before the apartment ends
  change_wallpaper(name, api, wallpaper_files());
}

// An empty value passes through unchanged and so restores the user's own wallpaper too.
void wallpaper_mode(std::string_view value) { set_wallpaper(value == "mine" ? std::string_view() : value); }

void WallpaperQueue::choose(std::string_view name) {
  {
    const std::lock_guard lock(mutex_);
    // The queue stores its own copy, since the thread reads the name after the caller's view may
    // have ended.
    names_.emplace_back(name);
  }
  wake_.notify_one();
}

void wallpaper_thread(WallpaperQueue& q, const StopToken& stop) {
  if (!stop.on_stop([&q] {
        {
          // Setting the flag under the mutex keeps it from slipping between the waiter's check and
          // its sleep, which would lose the wake-up.
          const std::lock_guard lock(q.mutex_);
          q.stop_ = true;
        }
        q.wake_.notify_one();
      })) {
    return;
  }
  for (;;) {
    std::string name;
    {
      std::unique_lock lock(q.mutex_);
      q.wake_.wait(lock, [&q] { return q.stop_ || !q.names_.empty(); });
      // The stop is tested before the queue, so choices still waiting at that point are dropped.
      if (q.stop_) return;
      name = std::move(q.names_.front());
      q.names_.pop_front();
    }
    // Runs with the mutex released, so choose never waits for a wallpaper change to finish.
    set_wallpaper(name);
  }
}

}  // namespace korvel

// The desktop wallpaper through the system's wallpaper object, and the thread that the
// settings window hands its choices to.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

#include "core/workers.h"
#include "ui/ui_services.h"

namespace korvel {

// The whole change on the calling thread (COM in the multithreaded apartment for its length);
// an empty name puts the user's own wallpaper back. Logs its outcome.
void set_wallpaper(std::string_view name);

// --wallpaper=: the change on this thread; "mine" is the user's own wallpaper.
void wallpaper_mode(std::string_view value);

// The choices waiting for the wallpaper thread, made one after another in the order given; the
// run owns it, and it outlives the thread.
class WallpaperQueue final : public WallpaperChoices {
 public:
  // Hands a choice to the thread and returns at once.
  void choose(std::string_view name) override;

 private:
  friend void wallpaper_thread(WallpaperQueue& queue, const StopToken& stop);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> names_;
  bool stop_ = false;
};

// The body of the wallpaper thread: waits for the queue's choices without a timer until the stop.
void wallpaper_thread(WallpaperQueue& queue, const StopToken& stop);

}  // namespace korvel

// The desktop wallpaper through the system's wallpaper object, and the thread that the
// settings window hands its choices to.
#pragma once

#include <string_view>

#include "core/workers.h"

namespace korvel {

// The whole change on the calling thread (COM in the multithreaded apartment for its length);
// an empty name puts the user's own wallpaper back. Logs its outcome.
void set_wallpaper(std::string_view name);

// --wallpaper=: the change on this thread; "mine" is the user's own wallpaper.
void wallpaper_mode(std::string_view value);

// Hands a choice to the wallpaper thread and returns at once; choices are made one after
// another, in the order given.
void start_wallpaper(std::string_view name);

// The body of the wallpaper thread: waits for choices without a timer until the stop.
void wallpaper_thread(const StopToken& stop);

}  // namespace korvel

// What the user sees of the self-update, as the user-interface thread takes it from the run's
// UpdateHub: a copy of the published status, the queue of notices shown one by one as tray
// balloons, and the texts with their placeholders filled.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "update/update_hub.h"
#include "update/update_status.h"

namespace korvel {

// The copy of the update status the windows show. A staged version stays Ready when a check
// after it found no answer: the user can still install what is already checked and in place.
UpdateShared update_status_snapshot(const UpdateHub& hub);

// The rule of update_status_snapshot over plain values.
UpdateShared shown_status(UpdateShared status, const std::optional<std::string>& staged, bool install_failed);

void push_notice(UpdateHub& hub, std::string text, std::string details, std::optional<std::string> link);

// The notice at the front of the queue, taken out.
std::optional<Notice> take_notice(UpdateHub& hub);

// "{v}" of an update text filled with the version, then "{cur}" with the running version.
std::string fill_update_text(std::string_view text, std::string_view version);

// The news item's title and body for the language code, else its English ones, else two empty
// texts.
std::pair<std::string, std::string> news_text_for(const NewsItem& item, std::string_view code);

// Forgets the news item the user has just seen, so that the menu no longer offers it.
void forget_news(UpdateHub& hub, std::string_view id);

// The check the settings window's button asks for: Checking is shown before the worker wakes,
// so a check that ends at once is never overwritten with Checking.
void start_update_check(UpdateHub& hub);

// The balloon's texts in UTF-16: the title cut to 63 units, the body to 255 units or a single
// blank when empty; a cut never splits a surrogate pair.
struct BalloonText {
  std::u16string title;
  std::u16string body;
};
constexpr std::size_t BALLOON_TITLE_UNITS = 63;
constexpr std::size_t BALLOON_BODY_UNITS = 255;
BalloonText balloon_text(const Notice& notice);

}  // namespace korvel

/*
 * Turns the shared update record into what the windows, the menu and the balloons show, and posts
 * the user's check request to the worker. Notices join the back of one queue and leave from its
 * front, then are cut to balloon size. Each value is read under its own lock, so a status snapshot
 * combines three separate readings that may be moments apart.
 */
#include "update/update_notices.h"

#include "core/text.h"
#include "core/version.h"

namespace korvel {

namespace {

bool is_high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }

// The UTF-16 of a text without its terminating unit, at most `units` long and never ending in
// the first half of a pair.
std::u16string cut_units(std::string_view text, std::size_t units) {
  std::u16string w = wide(text);
  // The terminating unit goes before the length is measured, so a text of exactly the limit is
  // kept whole.
  w.pop_back();
  if (w.size() <= units) return w;
  std::size_t n = units;
  // With a limit of 63, a pair that begins at the last kept unit, w[62], is dropped whole and 62
  // units remain. The test for n > 0 keeps a limit of zero from reading before the start.
  if (n > 0 && is_high_surrogate(w[n - 1])) --n;
  w.resize(n);
  return w;
}

}  // namespace

UpdateShared shown_status(UpdateShared status, const std::optional<std::string>& staged, bool install_failed) {
  // Only Failed gives way to the staged version; Checking and every other state pass through
  // unchanged. Once an install has failed in this run, the failure is shown as it is.
  if (staged && !install_failed && status.state == UpdateState::Failed) {
    status.state = UpdateState::Ready;
    status.version = *staged;
  }
  return status;
}

UpdateShared update_status_snapshot(const UpdateHub& hub) {
  return shown_status(hub.update_status.copy(), hub.staged_update.copy(), hub.install_failed.load());
}

void push_notice(UpdateHub& hub, std::string text, std::string details, std::optional<std::string> link) {
  hub.notices.with([&](std::deque<Notice>& q) { q.push_back({std::move(text), std::move(details), std::move(link)}); });
}

std::optional<Notice> take_notice(UpdateHub& hub) {
  // The test for empty and the removal share one lock, so two callers can never receive the same
  // notice.
  return hub.notices.with([](std::deque<Notice>& q) -> std::optional<Notice> {
    if (q.empty()) return std::nullopt;
    Notice n = std::move(q.front());
    q.pop_front();
    return n;
  });
}

std::string fill_update_text(std::string_view text, std::string_view version) {
  return fill_placeholder(fill_placeholder(text, "v", version), "cur", PROGRAM_VERSION);
}

std::pair<std::string, std::string> news_text_for(const NewsItem& item, std::string_view code) {
  auto found = item.text.find(std::string(code));
  if (found == item.text.end()) found = item.text.find("en");
  if (found == item.text.end()) return {};
  return {found->second.title, found->second.body};
}

void forget_news(UpdateHub& hub, std::string_view id) {
  hub.update_status.change([&](UpdateShared& s) {
    // The id is compared under the lock because the worker may have published another item since
    // the user opened this one; that newer item stays.
    if (s.news && s.news->id == id) s.news.reset();
  });
}

void start_update_check(UpdateHub& hub) {
  hub.update_status.change([](UpdateShared& s) {
    s.state = UpdateState::Checking;
    s.version.clear();
  });
  hub.check_request.post();
}

BalloonText balloon_text(const Notice& notice) {
  BalloonText t;
  t.title = cut_units(notice.text, BALLOON_TITLE_UNITS);
  // The Windows shell shows no balloon for an empty body, so a notice without details gets a
  // blank.
  t.body = notice.details.empty() ? std::u16string(u" ") : cut_units(notice.details, BALLOON_BODY_UNITS);
  return t;
}

}  // namespace korvel

/*
 * Compares its timers with frame.now and never reads a clock itself. After the time gate, a single
 * status snapshot feeds the update notice, the news notice and the install decision. The two
 * notice helpers note in the settings what was told and push to the hub's queue, from which the
 * step then takes at most one notice for a balloon. An install request goes out last, and it needs
 * the Ready state, a staged update, no failed install and a reason.
 */
#include "ui/update_step.h"

#include <fmt/format.h>

#include "core/i18n.h"
#include "core/log.h"
#include "core/os.h"
#include "core/settings.h"
#include "core/version.h"
#include "update/install.h"
#include "update/update_paths.h"
#include "update/update_start.h"

namespace korvel {
namespace {

// The exchange lets one call through for each time the guard is set, so the later steps of a
// settled run return at once.
void clear_guard(UpdateHub& hub, UpdateStepSystem& system) {
  if (!hub.rollback_guard.exchange(false)) return;
  clear_update_pending();
  // .old is never the only copy left: without the program file it is kept for the next start.
  if (const auto program = system.program(); program && os::exists(*program)) {
    // With the error code a failed removal throws nothing, and it is not tried again while the
    // guard stays false.
    std::error_code ec;
    std::filesystem::remove(with_suffix(*program, ".old"), ec);
  }
  log_line(fmt::format("update: {} ran fine", PROGRAM_VERSION));
}

// Both states share one stored version: a version told as Available is not told again when it
// becomes Ready.
void queue_update_notice(UpdateHub& hub, const UpdateShared& s) {
  if (s.state != UpdateState::Ready && s.state != UpdateState::Available) return;
  if (settings_get("update_told").value_or(std::string()) == s.version) return;
  settings_set("update_told", s.version);
  if (s.state == UpdateState::Ready) {
    push_notice(hub, fill_update_text(tr("upd.ready.title"), s.version), std::string(tr("upd.ready.body")), std::nullopt);
    return;
  }
  std::optional<std::string> link;
  if (s.release) link = !s.release->page.empty() ? s.release->page : s.release->url;
  push_notice(hub, fill_update_text(tr("upd.available.title"), s.version), fill_update_text(tr("upd.available.win"), s.version),
              std::move(link));
}

void queue_news_notice(UpdateHub& hub, const UpdateShared& s) {
  if (!s.news || settings_get("news_told").value_or(std::string()) == s.news->id) return;
  settings_set("news_told", s.news->id);
  auto [title, body] = news_text_for(*s.news, lang_code(ui_language()));
  log_line(fmt::format("news: show {}", s.news->id));
  push_notice(hub, std::move(title), std::move(body), s.news->link);
}

// The menu flag is consumed only once a staged update exists and no install has failed; until then
// the request stays set for a later step. It also wins over a long absence.
std::optional<std::string_view> install_reason(UpdateHub& hub, bool away_long) {
  if (!hub.staged_update.copy() || hub.install_failed.load()) return std::nullopt;
  if (hub.restart_to_update.exchange(false)) return "menu";
  if (away_long) return "away";
  return std::nullopt;
}

}  // namespace

WinUpdateState new_update_state(UpdateClock::time_point now) {
  return {now, now - std::chrono::seconds(5), std::nullopt, now};
}

bool update_step(UpdateHub& hub, WinUpdateState& state, const UpdateFrame& frame, UpdateStepSystem& system) {
  // Frames between two steps change nothing, so an absence that begins and ends between them goes
  // unnoticed.
  if (frame.now - state.last_run < UPDATE_STEP_EVERY) return false;
  state.last_run = frame.now;
  if (!frame.away) {
    state.away_since.reset();
  } else if (!state.away_since) {
    // Set at the first away step and then kept; one step with the user present starts the count
    // again, even after 590 of the 600 seconds.
    state.away_since = frame.now;
  }
  // The time is tested first, so no write is tried during the wait. Other results than NotWritten
  // set no wait.
  if (frame.now >= state.record_again_at && record_failed_update(hub) == FailureRecord::NotWritten) {
    state.record_again_at = frame.now + RECORD_AGAIN_AFTER;
  }
  const bool settled = frame.now - state.created >= SETTLED_AFTER;
  const bool away_long = state.away_since && frame.now - *state.away_since >= AWAY_INSTALL_AFTER;

  if (settled) clear_guard(hub, system);
  const UpdateShared s = update_status_snapshot(hub);
  queue_update_notice(hub, s);
  if (settled) queue_news_notice(hub, s);
  // While the user can't see a balloon the notice is not taken, so it stays queued.
  if (!frame.away && !frame.full_screen) {
    if (auto notice = take_notice(hub)) system.show_balloon(hub, *notice);
  }
  if (s.state != UpdateState::Ready) return false;
  const auto reason = install_reason(hub, away_long);
  if (!reason) return false;
  hub.install_request.replace(std::string(*reason));
  return true;
}

}  // namespace korvel

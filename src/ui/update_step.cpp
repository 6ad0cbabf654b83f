#include "ui/update_step.h"

#include <fmt/format.h>

#include "core/i18n.h"
#include "core/log.h"
#include "core/os.h"
#include "core/settings.h"
#include "core/version.h"
#include "ui/settings_commands.h"
#include "update/install.h"
#include "update/update_paths.h"
#include "update/update_start.h"

namespace korvel {
namespace {

void clear_guard(const UpdateStepEnv& env) {
  if (!ROLLBACK_GUARD.exchange(false)) return;
  clear_update_pending();
  // .old is never the only copy left: without the program file it is kept for the next start.
  if (const auto program = env.program ? env.program() : std::nullopt; program && os::exists(*program)) {
    std::error_code ec;
    std::filesystem::remove(with_suffix(*program, ".old"), ec);
  }
  log_line(fmt::format("update: {} ran fine", PROGRAM_VERSION));
}

void queue_update_notice(const UpdateShared& s) {
  if (s.state != UpdateState::Ready && s.state != UpdateState::Available) return;
  if (settings_get("update_told").value_or(std::string()) == s.version) return;
  settings_set("update_told", s.version);
  if (s.state == UpdateState::Ready) {
    push_notice(fill_update_text(tr("upd.ready.title"), s.version), std::string(tr("upd.ready.body")), std::nullopt);
    return;
  }
  std::optional<std::string> link;
  if (s.release) link = !s.release->page.empty() ? s.release->page : s.release->url;
  push_notice(fill_update_text(tr("upd.available.title"), s.version), fill_update_text(tr("upd.available.win"), s.version),
              std::move(link));
}

void queue_news_notice(const UpdateShared& s) {
  if (!s.news || settings_get("news_told").value_or(std::string()) == s.news->id) return;
  settings_set("news_told", s.news->id);
  auto [title, body] = news_text_for(*s.news, lang_code(ui_language()));
  log_line(fmt::format("news: show {}", s.news->id));
  push_notice(std::move(title), std::move(body), s.news->link);
}

std::optional<std::string_view> install_reason(bool away_long) {
  if (!STAGED_UPDATE.copy() || INSTALL_FAILED.load()) return std::nullopt;
  if (RESTART_TO_UPDATE.exchange(false)) return "menu";
  if (away_long) return "away";
  return std::nullopt;
}

}  // namespace

WinUpdateState new_update_state(UpdateClock::time_point now) {
  return {now, now - std::chrono::seconds(5), std::nullopt, now};
}

bool update_step(WinUpdateState& state, const UpdateFrame& frame, const UpdateStepEnv& env) {
  if (frame.now - state.last_run < UPDATE_STEP_EVERY) return false;
  state.last_run = frame.now;
  if (!frame.away) {
    state.away_since.reset();
  } else if (!state.away_since) {
    state.away_since = frame.now;
  }
  if (frame.now >= state.record_again_at && record_failed_update() == FailureRecord::NotWritten) {
    state.record_again_at = frame.now + RECORD_AGAIN_AFTER;
  }
  const bool settled = frame.now - state.created >= SETTLED_AFTER;
  const bool away_long = state.away_since && frame.now - *state.away_since >= AWAY_INSTALL_AFTER;

  if (settled) clear_guard(env);
  const UpdateShared s = update_status_snapshot();
  queue_update_notice(s);
  if (settled) queue_news_notice(s);
  if (!frame.away && !frame.full_screen) {
    if (auto notice = take_notice(); notice && env.show_balloon) env.show_balloon(*notice);
  }
  if (s.state != UpdateState::Ready) return false;
  const auto reason = install_reason(away_long);
  if (!reason) return false;
  INSTALL_REQUEST.replace(std::string(*reason));
  return true;
}

}  // namespace korvel

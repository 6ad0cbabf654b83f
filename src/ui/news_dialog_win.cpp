/*
 * Shows the pending news item in a modal dialog and then retires it. show_news_dialog works on a
 * snapshot of the update status and picks the texts for the UI language, while ask runs the dialog
 * and reports the button. The link is opened first if it was chosen, then the id is recorded in
 * the settings and dropped from the hub.
 */
#include "ui/news_dialog_win.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "core/i18n.h"
#include "core/log.h"
#include "core/text_win.h"
#include "ui/news_seen.h"
#include "ui/task_dialog_win.h"
#include "ui/tray_menu_win.h"
#include "update/update_notices.h"

namespace korvel {
namespace {

// The button the user ended the dialog with; the message box of a system without task dialogs
// counts as Close.
int ask(HWND tray, const std::string& title, const std::string& body, bool with_link) {
  // These strings must live until the dialog returns, since the buttons and config hold only
  // pointers to their text.
  const std::u16string w_title = wide(title);
  const std::u16string w_body = wide(body);
  const std::u16string open = wide(tr("news.open"));
  const std::u16string close = wide(tr("news.close"));
  if (const TaskDialogFn task_dialog = task_dialog_function()) {
    std::vector<TASKDIALOG_BUTTON> buttons;
    if (with_link) buttons.push_back({NEWS_OPEN_BUTTON, wchars(open)});
    buttons.push_back({NEWS_CLOSE_BUTTON, wchars(close)});
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = tray;
    // Lets Escape and the title bar's close button end the dialog; pressed is then IDCANCEL, which
    // show_news_dialog handles like Close.
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
    config.pszWindowTitle = L"Korvel";
    config.pszMainInstruction = wchars(w_title);
    config.pszContent = wchars(w_body);
    config.cButtons = static_cast<UINT>(buttons.size());
    config.pButtons = buttons.data();
    config.nDefaultButton = NEWS_CLOSE_BUTTON;
    int pressed = 0;
    if (SUCCEEDED(task_dialog(&config, &pressed, nullptr, nullptr))) return pressed;
  }
  MessageBoxW(tray, wchars(w_body), wchars(w_title), MB_OK);
  return NEWS_CLOSE_BUTTON;
}

}  // namespace

void show_news_dialog(HWND tray, UpdateHub& update) {
  const UpdateShared status = update_status_snapshot(update);
  if (!status.news) return;
  const NewsItem& item = *status.news;
  const auto [title, body] = news_text_for(item, lang_code(ui_language()));
  // Frames go on inside the dialog's modal loop.
  SetTimer(tray, NEWS_TIMER, NEWS_TIMER_MS, nullptr);
  const int pressed = ask(tray, title, body, item.link.has_value());
  KillTimer(tray, NEWS_TIMER);
  if (pressed == NEWS_OPEN_BUTTON && item.link) open_url(*item.link);
  // Seen whatever the answer: it was shown.
  mark_news_seen(item.id);
  // The item belongs to the local snapshot, so its id can still be logged after the hub has
  // forgotten it.
  forget_news(update, item.id);
  log_line(fmt::format("news: seen {}", item.id));
}

}  // namespace korvel

// The commands of the settings window's Snow and General pages. plan_settings_command is the
// pure part: from the control's id, notification and state it gives the action, the settings
// lines to write and the line to log. carry_out_settings_command does it on the flags, the
// weather and update hubs, the shared state and settings.txt, with the system's part (the language question, the
// wallpaper thread, start with Windows, focus and closing) behind SettingsEffects, which the
// window implements and the tests fake.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/i18n.h"
#include "tree/tree.h"
#include "ui/settings_view.h"

namespace korvel {

class TrayPoster;
struct UiFlags;
struct UpdateHub;

// The user agreed to restart for a new language; the shutdown starts the program again.
extern std::atomic<bool> LANGUAGE_RESTART;

// Notification codes a command acts on.
constexpr std::uint16_t NOTIFY_BN_CLICKED = 0;
constexpr std::uint16_t NOTIFY_CBN_SELCHANGE = 1;
constexpr std::uint16_t NOTIFY_CBN_SELENDOK = 9;
constexpr std::uint16_t NOTIFY_EN_CHANGE = 0x300;
constexpr std::uint16_t NOTIFY_EN_KILLFOCUS = 0x200;
constexpr std::uint16_t NOTIFY_CBN_KILLFOCUS = 4;
constexpr std::uint16_t NOTIFY_CBN_CLOSEUP = 8;

// What the window read from the control that sent the command.
struct CommandRead {
  std::uint16_t id = 0;
  std::uint16_t code = 0;
  bool checked = false;         // BM_GETCHECK is BST_CHECKED
  std::int32_t selection = 0;   // CB_GETCURSEL, a negative answer read as 0
  bool city_focused = false;    // the keyboard focus is on the city box
  bool city_typed = false;      // the city box holds another text than the stored city
  // The list has the focus and is closed: the arrow keys step through it, and the step is not
  // a choice yet (it counts when the focus leaves the list or Enter is pressed).
  bool list_stepping = false;
  // A control's focus went to another window (this one was deactivated) and comes back to it
  // on activation: the control was not left.
  bool focus_outside = false;
};

// Whether a list's choice is taken when it closes or the focus leaves it (or Enter is pressed),
// rather than at each step of the arrow keys through the closed list: the lists whose choice
// asks a question, starts work or changes what the window shows (the language, the wallpaper,
// the weather's place, the tree's place). A waiting list closed or left on the choice already
// made chooses nothing.
bool list_choice_waits(std::uint16_t id);

enum class CommandAction : std::uint8_t {
  Ignored,       // no rule matches: nothing happens, no refresh
  Snowing,
  Amount,        // value: the amount 0 to 3
  Auto,
  SnowKind,      // value: the kind 0 to 4
  Place,         // value: 1 for the typed city
  Typing,        // the city box changed while it has the focus: only the refresh
  FindCity,
  Fullscreen,    // value: 1 to keep snowing
  Maximized,
  Clear,
  Language,      // value: the list item
  Wallpaper,     // value: the list item 0 to 7
  Autostart,     // value: the wanted state
  Renderer,
  Reports,       // value: 1 on
  Updates,       // value: 1 on
  UpdateButton,
  Refresh,       // Enter outside the city box
  Close,         // Esc: the window goes, nothing else
  Tree,          // a control of the tree page, carried out by the tree page's rules
};

struct CommandPlan {
  CommandAction action = CommandAction::Ignored;
  std::int32_t value = 0;
  std::vector<std::pair<std::string, std::string>> writes;  // settings lines, in one update
  std::string log;                                           // logged once the command is done
};

CommandPlan plan_settings_command(const CommandRead& read);

// The system's part of the commands: the open window's (settings_window_win.cpp), or a test's
// that records what it was asked.
class SettingsEffects {
 public:
  // The language question, with frames kept running; true to restart now.
  virtual bool ask_restart() = 0;
  // Starts the wallpaper change for a built-in name (empty: the user's own) and returns.
  virtual void start_wallpaper(std::string_view name) = 0;
  virtual void set_autostart(bool on) = 0;
  virtual bool autostart_enabled() = 0;
  // The city box's text.
  virtual std::string city_text() = 0;
  virtual void focus_city() = 0;
  virtual void close_window() = 0;
  // The Windows UI language as a language identifier (the choice "system" maps it).
  virtual std::uint16_t system_langid() = 0;
  // The run's update status, and asking its update worker for a check now.
  virtual UpdateLine update_status(const UpdateHub& hub) = 0;
  virtual void request_update_check(UpdateHub& hub) = 0;

 protected:
  ~SettingsEffects() = default;
};

// ---- The Tree page: it edits the tree being edited, the last of the order list ----

// That tree with the change of one Tree page control; nothing when the control or its
// notification changes nothing (the custom size, the edit button, another notification). A
// look list's selection past its last value counts as the last.
std::optional<TreeSpec> tree_page_edit(const TreeSpec& edited, const CommandRead& read);

// "settings: tree on={} h={:.2f} place={} {style} {needles} {lights} {ornaments} {garland}
// {topper} pattern={}"
std::string tree_page_line(const TreeSpec& spec);

// A Tree page command on the shared configuration: under TREES, saved through the
// configuration's writer and handed to the frame step without a grow-in, then logged; the
// edit button asks for the tree edit menu through `tray`. True when the window should be
// refreshed.
bool carry_out_tree_command(const CommandRead& read, TrayPoster& tray);

// Carries the plan out; true when the window should be refreshed afterwards.
bool carry_out_settings_command(const CommandPlan& plan, const CommandRead& read, UiFlags& flags, WeatherHub& weather,
                                UpdateHub& update, SettingsChoices& choices, SettingsEffects& effects, TrayPoster& tray);

// Takes the city box's text as the city and starts its search when it is not resolved.
void find_city(WeatherHub& weather, std::string_view box_text);

// The language a choice gives: the chosen one, or the Windows language's.
Lang language_of_choice(std::optional<Lang> choice, std::uint16_t system_langid);

}  // namespace korvel

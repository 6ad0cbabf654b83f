#include "ui/task_dialog_win.h"

namespace korvel {

TaskDialogFn task_dialog_function() {
  // Loaded once and kept: the process uses it for every later question too.
  static const HMODULE comctl = LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (comctl == nullptr) return nullptr;
  return reinterpret_cast<TaskDialogFn>(reinterpret_cast<void*>(GetProcAddress(comctl, "TaskDialogIndirect")));
}

}  // namespace korvel

// The task dialog function, looked up at run time: comctl32 gives it only in version 6.
#pragma once

#include <windows.h>
#include <commctrl.h>

namespace korvel {

using TaskDialogFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// TaskDialogIndirect from the system's comctl32, or null when it has none.
TaskDialogFn task_dialog_function();

}  // namespace korvel

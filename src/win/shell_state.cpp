/*
 * Defines both atomics with their starting values: edit mode off, no window.
 */
#include "win/shell_state.h"

namespace korvel {

std::atomic<bool> TREE_EDIT_MODE{false};
std::atomic<std::uintptr_t> HOOK_TARGET{0};

}  // namespace korvel

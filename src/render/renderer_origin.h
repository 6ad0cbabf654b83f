// Where the overlay's renderer came from: the byte the shell keeps as its renderer state and
// the log and the tray menu read.
#pragma once

#include <cstdint>

namespace korvel {

enum class RendererOrigin : std::uint8_t {
  Gpu = 0,                 // the graphics card draws
  CpuByChoice = 1,         // the GPU was not asked for
  CpuAfterGpuFailure = 2,  // the GPU set-up or a later GPU call failed
};

}  // namespace korvel

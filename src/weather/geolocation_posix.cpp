#include "weather/weather.h"

namespace korvel {

// The native build serves the tests only; they hand the cycle a fake position source.
PositionResult locate_computer(LocationCache&) {
  PositionResult r;
  r.text = "no Windows location service in this build";
  return r;
}

}  // namespace korvel

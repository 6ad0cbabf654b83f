// The welcome intro's sound, synthesised: a slow rising chime of bell tones over a soft wind of
// filtered noise, 5.5 s of 16-bit stereo at 44100 Hz, ending in silence. tools/intro_wav.cpp
// writes it to assets/intro.wav, which korvel.exe carries as a resource; a test checks that the
// committed file is what this makes now.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace korvel::tools {

constexpr std::uint32_t INTRO_RATE = 44100;
constexpr std::uint16_t INTRO_CHANNELS = 2;
constexpr std::uint16_t INTRO_BITS = 16;
constexpr std::uint32_t INTRO_FRAMES = 242550;  // 5.5 s

inline void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xff));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put_u16(out, static_cast<std::uint16_t>(v & 0xffff));
  put_u16(out, static_cast<std::uint16_t>(v >> 16));
}

inline void put_tag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// The samples, left and right interleaved, in -1..1.
inline std::vector<double> intro_samples() {
  constexpr double RATE = INTRO_RATE;
  std::vector<double> mix(static_cast<std::size_t>(INTRO_FRAMES) * 2, 0.0);

  // The chime: a D major pentatonic rising in sixths of a second, each note a bell (the
  // fundamental and three inharmonic partials, the upper ones dying faster), panned in turn.
  struct Note {
    double at;     // seconds
    double freq;   // Hz
    double gain;
    double pan;    // -1 left .. 1 right
  };
  const Note notes[] = {
      {0.10, 587.33, 0.55, -0.35}, {0.45, 739.99, 0.50, 0.30},  {0.80, 880.00, 0.50, -0.20},
      {1.15, 1174.66, 0.45, 0.40}, {1.70, 987.77, 0.40, -0.40}, {2.20, 1318.51, 0.38, 0.25},
      {2.90, 1174.66, 0.42, 0.00}, {3.10, 1760.00, 0.22, 0.45}, {3.30, 880.00, 0.30, -0.45},
  };
  const double partials[][3] = {{1.0, 1.0, 1.6}, {2.76, 0.35, 3.2}, {5.40, 0.16, 5.5}, {8.93, 0.07, 8.0}};
  for (const Note& n : notes) {
    const std::size_t first = static_cast<std::size_t>(n.at * RATE);
    const double left = std::sqrt(0.5 * (1.0 - n.pan));
    const double right = std::sqrt(0.5 * (1.0 + n.pan));
    for (std::size_t i = first; i < INTRO_FRAMES; ++i) {
      const double t = static_cast<double>(i - first) / RATE;
      const double attack = std::min(1.0, t / 0.004);  // no click at the strike
      double v = 0.0;
      for (const auto& p : partials) {
        v += p[1] * std::exp(-p[2] * t) * std::sin(2.0 * std::numbers::pi * n.freq * p[0] * t);
      }
      v *= n.gain * attack;
      mix[2 * i] += v * left;
      mix[2 * i + 1] += v * right;
    }
  }

  // The wind: white noise from a fixed xorshift through two one-pole low-passes, rising and
  // falling once, a little different in each ear.
  std::uint64_t state = 0x6b6f7276656c3231ull;
  double lp[2][2] = {};
  for (std::size_t i = 0; i < INTRO_FRAMES; ++i) {
    const double t = static_cast<double>(i) / RATE;
    const double swell = std::sin(std::numbers::pi * std::min(1.0, t / 5.2));
    for (int c = 0; c < 2; ++c) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      const double white = static_cast<double>(state >> 11) / 9007199254740992.0 * 2.0 - 1.0;
      lp[c][0] += 0.03 * (white - lp[c][0]);
      lp[c][1] += 0.03 * (lp[c][0] - lp[c][1]);
      mix[2 * i + c] += lp[c][1] * 0.9 * swell * swell;
    }
  }

  // Peak at 0.5 (about -6 dBFS); the last half second fades to silence.
  double peak = 0.0;
  for (double v : mix) peak = std::max(peak, std::abs(v));
  const double scale = peak > 0.0 ? 0.5 / peak : 0.0;
  for (std::size_t i = 0; i < INTRO_FRAMES; ++i) {
    const double t = static_cast<double>(i) / RATE;
    const double tail = std::clamp((5.5 - t) / 0.5, 0.0, 1.0);
    const double fade_in = std::min(1.0, t / 0.02);
    for (int c = 0; c < 2; ++c) mix[2 * i + c] *= scale * tail * fade_in;
  }
  return mix;
}

// The whole RIFF WAVE file.
inline std::vector<std::uint8_t> intro_wav() {
  const std::uint32_t block = INTRO_CHANNELS * INTRO_BITS / 8;
  const std::uint32_t data_bytes = INTRO_FRAMES * block;
  std::vector<std::uint8_t> out;
  out.reserve(44 + data_bytes);
  put_tag(out, "RIFF");
  put_u32(out, 36 + data_bytes);
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put_u32(out, 16);
  put_u16(out, 1);  // PCM
  put_u16(out, INTRO_CHANNELS);
  put_u32(out, INTRO_RATE);
  put_u32(out, INTRO_RATE * block);
  put_u16(out, static_cast<std::uint16_t>(block));
  put_u16(out, INTRO_BITS);
  put_tag(out, "data");
  put_u32(out, data_bytes);
  for (double v : intro_samples()) {
    const long s = std::lround(std::clamp(v, -1.0, 1.0) * 32767.0);
    put_u16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(s)));
  }
  return out;
}

}  // namespace korvel::tools

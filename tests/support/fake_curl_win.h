// The answers of the stand-in curl.exe (tests/system32/curl.cpp) for one Windows test: a
// folder of its own, named to curl through KORVEL_FAKE_CURL_DIR for as long as it lives, so
// every program the test starts (korvel.exe too) inherits it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::test {

class FakeCurl {
 public:
  FakeCurl();
  ~FakeCurl();
  FakeCurl(const FakeCurl&) = delete;
  FakeCurl& operator=(const FakeCurl&) = delete;

  // The answer to every address whose last path part is `name` ("complete", "geocode").
  void answer(std::string_view name, const std::string& body, int status = 200, int delay_ms = 0);

  // An answer without a length that runs on for `bytes`: curl writes the body again and again,
  // as an older curl does whatever --max-filesize says, until it is ended.
  void answer_endless(std::string_view name, const std::string& body, std::uint64_t bytes);

  // No answer ever comes to an address whose last path part is `name`, and curl never gives up:
  // it runs until it is ended.
  void hang(std::string_view name);

  // The arguments of each run so far, in order.
  std::vector<std::vector<std::string>> calls() const;

  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

}  // namespace korvel::test

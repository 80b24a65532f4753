#pragma once
// A stand-in for the downloader where a site's own answer is needed: a script
// that answers by the link it is given with recorded info JSON, "ERROR:"
// lines or a download (progress lines, then source.mp4 and poster.jpg copied
// from beside it). Every call, also of a copy of it, appends its arguments to `calls.txt`
// in its folder.
//
// Links it knows, by what they contain: "playlist", "live", "signin",
// "unsupported", "offline" (a host it cannot resolve), "broken" (an answer that is no JSON), "nofile" (a download
// that leaves nothing), "slow" (a download that takes a minute), "twofiles"
// (picture then sound, counters restarting); anything else is one video of
// 61.8 s titled "A talk: part 1/2" whose page is the link itself.

#include <filesystem>
#include <string>
#include <vector>

namespace quesk::testing {

struct FakeDownloader {
  std::filesystem::path program;

  // Writes the script into the folder; `video` is copied as the download.
  static FakeDownloader install(const std::filesystem::path& folder, const std::filesystem::path& video);
  // The argument lists of the calls so far, oldest first.
  std::vector<std::vector<std::string>> calls() const;
  // Makes `--version` fail from now on.
  void break_version() const;
};

}  // namespace quesk::testing

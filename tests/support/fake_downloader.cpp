/*
 * Installs a bash script that plays the downloader and reads back the log of its calls. The script
 * adds its arguments to calls.txt, then acts as a download if it was given --progress-template and
 * as a probe otherwise. Installer, script and the two methods share state only through files in
 * one folder, found from the program's path.
 */
#include "fake_downloader.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace quesk::testing {

namespace {

// Arguments are logged one to a line, each call ended by a line "--end--".
constexpr const char* script = R"SCRIPT(#!/bin/bash
here="@FOLDER@"
for a in "$@"; do printf '%s\n' "$a"; done >> "$here/calls.txt"
echo -- --end-- >> "$here/calls.txt"
link="${@: -1}"
mode=probe
for a in "$@"; do
  case "$a" in
    --progress-template) mode=download ;;
    --update) echo "Updated yt-dlp"; exit 0 ;;
    --version) [ -e "$here/version-broken" ] && exit 1; echo 2023.03.04; exit 0 ;;
  esac
done
case "$link" in
  *signin*) echo "WARNING: [youtube] checking" >&2
            echo "ERROR: [youtube] abc: Sign in to confirm your age. This video may be inappropriate" >&2; exit 1 ;;
  *unsupported*) echo "ERROR: Unsupported URL: $link" >&2; exit 1 ;;
  *offline*) echo "ERROR: [generic] Unable to download webpage: <urlopen error [Errno -2] Name or service not known> (caused by URLError(gaierror(-2, 'Name or service not known')))" >&2; exit 1 ;;
esac
if [ "$mode" = probe ]; then
  case "$link" in
    *playlist*) echo '{"_type":"playlist","entries":[{"id":"a"}],"title":"Mix"}' ;;
    *live*) echo '{"title":"Live now","is_live":true,"duration":null}' ;;
    *broken*) echo 'Traceback (most recent call last):' ;;
    *) printf '{"title":"A talk: part 1/2","duration":61.8,"extractor_key":"Youtube","webpage_url":"%s",' "$link"
       printf '"categories":["Education"],"tags":["lecture"," "],"filesize_approx":4096,"fps":25,'
       printf '"chapters":[{"start_time":0,"end_time":30,"title":"Start"},{"start_time":30,"end_time":61.8,"title":"End"}]}\n' ;;
  esac
  exit 0
fi
template=""
previous=""
for a in "$@"; do
  if [ "$previous" = "-o" ] && [ -z "$template" ]; then template="$a"; fi
  previous="$a"
done
folder="$(dirname "${template//%%/%}")"
mkdir -p "$folder"
echo "[generic] Extracting URL: $link"
case "$link" in
  *slow*) for i in $(seq 1 600); do echo "quesk-progress $((i * 1024)) NA 614400"; sleep 0.1; done ;;
  *twofiles*) echo "quesk-progress 500 1000 NA"; echo "quesk-progress 1000 1000 NA"
              echo "quesk-progress 0 NA 3000"; echo "quesk-progress 1500 NA 3000"; echo "quesk-progress 3000 3000 NA" ;;
  *) echo "quesk-progress 1024 NA 4096.0"; echo "quesk-progress 4096 4096 NA" ;;
esac
case "$link" in
  *nofile*) touch "$folder/source.mp4.part" ;;
  *) cp "$here/video.mp4" "$folder/source.mp4"; printf 'poster' > "$folder/poster.jpg" ;;
esac
exit 0
)SCRIPT";

}  // namespace

FakeDownloader FakeDownloader::install(const std::filesystem::path& folder, const std::filesystem::path& video) {
  std::filesystem::create_directories(folder);
  const auto program = folder / "yt-dlp";
  // The folder is written in, so that a copy made elsewhere logs to the same file.
  std::string text = script;
  text.replace(text.find("@FOLDER@"), 8, folder.string());
  // The unnamed stream closes at the end of this statement, so the text is fully written before
  // the script can be run; Linux also refuses to execute a file that is still open for writing.
  std::ofstream(program, std::ios::binary | std::ios::trunc) << text;
  ::chmod(program.c_str(), 0755);
  std::filesystem::copy_file(video, folder / "video.mp4", std::filesystem::copy_options::overwrite_existing);
  return {program};
}

std::vector<std::vector<std::string>> FakeDownloader::calls() const {
  std::ifstream in(program.parent_path() / "calls.txt");
  // Starts with one open list, and each end mark opens the next, so the last list is always
  // unfinished and is dropped at the end. Two logged calls make three lists and return two; a
  // missing log makes one and returns none.
  std::vector<std::vector<std::string>> calls(1);
  for (std::string line; std::getline(in, line);) {
    // Bash's echo prints its leading "--" as well, so the mark in the log is this whole text.
    if (line == "-- --end--") {
      calls.emplace_back();
    } else {
      calls.back().push_back(line);
    }
  }
  calls.pop_back();
  return calls;
}

// The script tests only that this file exists. install does not remove it, so installing again
// into the same folder leaves the version broken.
void FakeDownloader::break_version() const { std::ofstream(program.parent_path() / "version-broken") << ""; }

}  // namespace quesk::testing

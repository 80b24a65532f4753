/*
 * Derives a clip's stem and job folder from its document's path, reads that document, and compares
 * its digest with the one recorded beside the video.
 */
#include "clip/spec_files.h"

#include "core/files.h"
#include "runtime/failure.h"

namespace quesk::clip {

namespace {
constexpr std::string_view spec_ending = ".spec.json";
}

SpecFiles SpecFiles::of(const std::filesystem::path& spec) {
  const std::string& text = spec.native();
  // Tested first, because the path is quoted in the next refusal.
  if (!json::is_valid_utf8(text))
    runtime::fail("The clip's document is named with characters that are not valid text, so it cannot be opened.");
  const std::string name = spec.filename().string();
  // A name that is nothing but the ending is refused as well, since its stem would be empty.
  if (!name.ends_with(spec_ending) || name.size() == spec_ending.size())
    runtime::fail("The file " + runtime::in_quotes(text) +
                  " is not a clip's document: its name must end in .spec.json.");
  // Made absolute before its parents are taken, so that a bare file name has them too:
  // /job/clips/a.spec.json gives the job /job and the stem a.
  const auto absolute = std::filesystem::absolute(spec);
  return {absolute, absolute.parent_path().parent_path(), name.substr(0, name.size() - spec_ending.size())};
}

json::Value read_spec(const std::filesystem::path& spec) {
  auto bytes = core::read_file(spec);
  if (!bytes) runtime::fail("The clip's document could not be read: " + bytes.error());
  auto value = json::parse_value(*bytes);
  if (!value || !value->is_object()) runtime::fail("The clip's document is damaged, so it cannot be changed.");
  return std::move(*value);
}

bool needs_render(const SpecFiles& files, const json::Value& spec) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(files.video(), error)) return true;
  auto bytes = core::read_file(files.rendered());
  if (!bytes) return true;
  auto rendered = json::parse_value(*bytes);
  if (!rendered || !rendered->is_object() || !rendered->contains("spec_digest")) return true;
  const auto digest = spec.find("render_digest");
  // A document without a digest of its own counts as not rendered, as do a missing video and an
  // unreadable record above.
  return digest == spec.end() || *digest != (*rendered)["spec_digest"];
}

}  // namespace quesk::clip

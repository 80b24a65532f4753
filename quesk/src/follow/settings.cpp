/*
 * Reads the tracker's settings from a JSON document in the models folder and hands out those for
 * one kind of subject. A missing file, a wrong schema or another tracker name ends the run, while
 * a value left out keeps its struct's default. The lookup itself doesn't fail: it tries the kind,
 * then "object", then the built-in defaults.
 */
#include "follow/settings.h"

#include "core/files.h"
#include "core/json.h"
#include "runtime/failure.h"

namespace quesk::follow {

namespace {

constexpr const char* missing_text =
    "The subject tracker is missing from this installation. Reinstall QueskCut to follow subjects.";

}  // namespace

KindSettings TrackerSettings::for_kind(std::string_view kind) const {
  if (const auto found = kinds.find(kind); found != kinds.end()) return found->second;
  if (const auto object = kinds.find("object"); object != kinds.end()) return object->second;
  return {};
}

TrackerSettings TrackerSettings::read(const std::filesystem::path& models_dir) {
  if (models_dir.empty()) runtime::fail(missing_text);
  auto bytes = core::read_file(models_dir / "subject-tracker.onnx");
  if (!bytes) runtime::fail(missing_text);
  auto value = json::parse_value(*bytes);
  if (!value || !value->is_object() || value->value("schema", 0) != 1 || value->value("tracker", "") != "csrt")
    runtime::fail("The subject tracker in the models folder is damaged. Reinstall QueskCut to follow subjects.");
  TrackerSettings settings;
  // The default already in settings is passed as the fallback, so the numbers live in the header
  // alone.
  settings.unsure_below = value->value("unsure_below", settings.unsure_below);
  settings.lost_below = value->value("lost_below", settings.lost_below);
  if (const auto kinds = value->find("kinds"); kinds != value->end() && kinds->is_object())
    for (const auto& [name, kind] : kinds->items()) {
      // A kind that is no object is skipped, and for_kind then treats it as unknown.
      if (!kind.is_object()) continue;
      KindSettings read;
      read.psr_threshold = kind.value("psr_threshold", read.psr_threshold);
      read.use_segmentation = kind.value("use_segmentation", read.use_segmentation);
      read.template_size = kind.value("template_size", read.template_size);
      settings.kinds.emplace(name, read);
    }
  return settings;
}

}  // namespace quesk::follow

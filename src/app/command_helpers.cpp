#include "app/command_helpers.h"

#include <algorithm>

#include "core/unicode.h"

namespace quesk::app {

namespace fs = std::filesystem;

namespace {

// The last component; a trailing separator does not end the path.
std::string last_component(const fs::path& path) {
  fs::path name = path.filename();
  if (name.empty() && path.has_relative_path()) name = path.parent_path().filename();
  return name.string();
}

// After the last full stop of the last component. A name whose only full stop
// comes first (".srt") has none, and neither has "..".
std::optional<std::string> extension_of(const std::string& component) {
  if (component == "..") return std::nullopt;
  const auto dot = component.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return component.substr(dot + 1);
}

std::string ascii_lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

bool is_valid_text(std::string_view bytes) { return core::valid_text(bytes) == bytes; }

}  // namespace

bool is_subtitle_file(const fs::path& path) {
  const auto extension = extension_of(last_component(path));
  if (!extension || !is_valid_text(*extension)) return false;
  const std::string lower = ascii_lowercase(*extension);
  return lower == "srt" || lower == "vtt";
}

std::optional<SubtitleFileName> subtitle_file_name(const fs::path& path) {
  std::string name = last_component(path);
  if (!is_valid_text(name) || !is_subtitle_file(path)) return std::nullopt;
  std::string extension = ascii_lowercase(*extension_of(name));
  return SubtitleFileName{std::move(name), std::move(extension)};
}

std::vector<std::string> collect_key_members(const std::vector<json::Value>& values) {
  std::vector<std::string> keys;
  keys.reserve(values.size());
  for (const auto& value : values) {
    const json::Value* key = value.is_object() && value.contains("key") ? &value["key"] : nullptr;
    keys.push_back(key && key->is_string() ? key->get<std::string>() : std::string());
  }
  return keys;
}

}  // namespace quesk::app

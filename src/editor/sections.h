#pragma once
// The sections of the editable clip document, each built from the engine's
// spec document. Pure: none fails, none writes; the frame and media sections
// only ask the file system whether a file exists.

#include <cstdint>
#include <optional>
#include <vector>

#include "editor/document_values.h"
#include "records/project.h"

namespace quesk::editor {

Value sequence_section(const Value& spec, std::uint64_t index, const Value& segment);
// One crop point per element of an array; empty for anything else.
std::vector<Value> copy_crop_points(const Value* boxes);
// The first engine shot made for this source range, layout and boxes.
const Value* find_layout_shot(const Value& shots, const Value& source_range, const std::string& layout,
                              const std::vector<Value>& points);

Value overlay_section(std::uint64_t position, const Value& entry);
Value audio_section(const Value& spec, const std::vector<records::ProjectMedia>& media);
Value crop_and_layout_section(const Value* reframe);
Value frame_section(const Value& spec, const std::vector<records::ProjectMedia>& media);
Value caption_section(const Value& spec, double span_start);
// Null without a `targets` array.
Value follow_section(const Value* follow);
// None for an item that is not text.
std::optional<Value> media_entry(const records::Project& project, const Value& item);

}  // namespace quesk::editor

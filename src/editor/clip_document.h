#pragma once
// The editable clip document the clip editor opens: assembled from the
// project record, the engine's spec document of the clip and the job's
// audio.json, in the camelCase names the editor reads, every object's
// members in byte order of their names. It reads a few facts from disk (the
// job's media.json, the rendered record, the clip file's time, whether the
// recording and its proxy are there) and never fails.

#include <cstdint>
#include <string>
#include <vector>

#include "core/json.h"
#include "records/project.h"

namespace quesk::editor {

json::Value build_clip_document(const records::Project& project, std::uint64_t rank, const json::Value& spec,
                                const json::Value* audio);

// Every file path the spec names: recording media, overlay files, sound
// layers, the filler and the music, in that order, repeats kept.
std::vector<std::string> clip_document_file_paths(const json::Value& spec);

}  // namespace quesk::editor

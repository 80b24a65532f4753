#pragma once
// The command line of a project's `pipeline` run and the chapters file it can
// point to.

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "records/project.h"

namespace quesk::engine {

// The arguments of the project's `pipeline` run, in order. The run appends
// the vocabulary and thread options after them.
std::vector<std::string> build_pipeline_args(const records::Project& project);

// Writes the project's chapters to `source-chapters.json` in its work folder;
// does nothing for a project without chapters. The error is
// "could not write {path}: {system error}".
Status write_source_chapters(const records::Project& project);

// A file name stem of the title's ASCII letters and digits, at most 64 of them;
// "unnamed" when there are none.
std::string safe_file_stem(std::string_view title);

}  // namespace quesk::engine

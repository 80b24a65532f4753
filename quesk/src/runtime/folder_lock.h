#pragma once
// One engine writes into an output folder at a time.

#include <filesystem>

namespace quesk::runtime {

// Holds `folder` for this process until it ends. Throws Failure naming the
// run that holds it when another engine does.
void hold_output_folder(const std::filesystem::path& folder);

}  // namespace quesk::runtime

#pragma once
// A brand kit's files outside the store: the files a user chooses for a kit,
// checked before the store copies them, and the copies of a kit's files that
// runs and clips read, prepared under the `brand` folder.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/json_record.h"
#include "core/result.h"
#include "engine/run.h"
#include "library/store.h"

namespace quesk::templates {

// One kit file to prepare: `logo` or `music`, the kit's uuid of its stored
// copy, and the name to give the prepared copy.
struct BrandFile {
  std::string collection;
  std::string uuid;
  std::string name;

  static const auto& record() {
    static const auto r =
        json::record<BrandFile>("BrandFile",  //
                                json::field("collection", &BrandFile::collection),
                                json::field("uuid", &BrandFile::uuid), json::field("name", &BrandFile::name));
    return r;
  }
};

// A name for a file copied out of a brand kit: no separators, no leading
// dots, trimmed; "file" when nothing usable is left.
std::string brand_kit_file_name(std::string_view text);

// Copies the kit's files into `brand/<kit>/<uuid>/<name>`, reusing a copy in
// place, and answers {logo?, music?} with their paths.
Result<json::Value> prepare_brand_kit(const library::DocumentStore& store, const std::filesystem::path& brand,
                                      std::uint64_t kit, std::span<const BrandFile> files);

// Refuses a watermark that is not a picture, or a music bed that is not
// sound, with the sentence that says what to choose instead.
Status check_watermark(const engine::EngineSetup& engine, const std::string& file);
Status check_music_bed(const engine::EngineSetup& engine, const std::string& file);

}  // namespace quesk::templates

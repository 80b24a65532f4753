#pragma once
// The four model files the engine reads from the models folder: where each is
// downloaded from, its SHA-256 digest, and whether the installed set is intact.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/json_record.h"
#include "core/result.h"

namespace quesk::models {

struct ModelFile {
  std::string name;    // the file's name inside the models folder
  std::string url;     // where it is downloaded from
  std::string sha256;  // of exactly the bytes served at `url`, 64 lower-case hexadecimal digits

  friend bool operator==(const ModelFile&, const ModelFile&) = default;

  static const auto& record() {
    static const auto r =
        json::record<ModelFile>("ModelFile",  //
                                json::field("name", &ModelFile::name), json::field("url", &ModelFile::url),
                                json::field("sha256", &ModelFile::sha256));
    return r;
  }
};

// In installation and verification order; the engine looks the models up by these names.
using ModelTable = std::array<ModelFile, 4>;

extern const ModelTable MODEL_FILES;

// A replacement table: a JSON array of four ModelFile objects with the names
// of MODEL_FILES in the same order, so that tests and mirrors serve other bytes.
Result<ModelTable> load_model_table(const std::filesystem::path& path);

// The table of this run, read once: MODEL_FILES, or the file named by
// QUESK_MODEL_TABLE, or why that file cannot stand in for it.
const Result<ModelTable>& model_table();

// Hashes the whole file and compares the digest with `expected_digest` as it
// is written, so only 64 lower-case hexadecimal digits can ever match.
Status verify_model_checksum(const std::filesystem::path& path, std::string_view expected_digest);

// Whether every model of the table is in `models_dir` and intact; else the
// sentence of the first one that is not. A file that passed before, in this
// process, with the same size and last-write time is not read again.
Status verify_installed_models(const std::filesystem::path& models_dir, const ModelTable& table);
// The same over the table of this run.
Status verify_installed_models(const std::filesystem::path& models_dir);

}  // namespace quesk::models

#pragma once
// The four model files the engine reads from the models folder: where each is
// downloaded from, its SHA-256 digest, and whether the installed set is intact.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/http_client.h"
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

// The sentence for a downloaded or installed model whose bytes are not the published ones.
inline std::string checksum_failed_text(const std::filesystem::path& file) {
  return "Model checksum verification failed for " + file.filename().string() + ". Resume setup to repair it.";
}

// Hashes the whole file and compares the digest with `expected_digest` as it
// is written, so only 64 lower-case hexadecimal digits can ever match.
Status verify_model_checksum(const std::filesystem::path& path, std::string_view expected_digest);

// Whether every model of the table is in `models_dir` and intact; else the
// sentence of the first one that is not. A file that passed before, in this
// process, with the same size and last-write time is not read again.
Status verify_installed_models(const std::filesystem::path& models_dir, const ModelTable& table);
// The same over the table of this run.
Status verify_installed_models(const std::filesystem::path& models_dir);
// Notes that the file at `path`, as it is now, has just passed its digest, so
// that verify_installed_models does not read it again.
void remember_verified_model(const std::filesystem::path& path);

// How far the download of one model has come: after every piece written.
struct DownloadProgress {
  std::uint64_t bytes = 0;             // in the partial file
  std::string model;                   // the model's name
  std::optional<std::uint64_t> total;  // the resume offset plus the announced length, if announced

  static const auto& record() {
    using D = DownloadProgress;
    static const auto r = json::record<D>("DownloadProgress",  //
                                          json::field("bytes", &D::bytes), json::field("model", &D::model),
                                          json::field("total", &D::total));
    return r;
  }
};

struct InstallOptions {
  // A server that sends nothing for this long fails the download; the partial file stays.
  std::chrono::milliseconds stall_limit{60'000};
  // The bytes the user may still fill on the volume of a folder; none when unknown.
  std::function<std::optional<std::uint64_t>(const std::filesystem::path& folder)> free_space{};
};

// The free bytes the user may fill on the volume that holds `folder` (statvfs f_bavail).
std::optional<std::uint64_t> available_space(const std::filesystem::path& folder);

// Brings one model into `models_dir`: a file that verifies is left alone;
// else it is downloaded into "<stem>.partial", resuming from what that file
// holds, verified, and moved onto its name. A damaged model is only ever
// replaced by a verified one.
Status install_model(core::http::Client& client, const std::filesystem::path& models_dir, const ModelFile& model,
                     const std::function<void(const DownloadProgress&)>& on_progress, const InstallOptions& options);

// "ggml-large-v3.partial" for "ggml-large-v3.bin".
std::filesystem::path partial_file_of(const std::filesystem::path& models_dir, const ModelFile& model);

}  // namespace quesk::models

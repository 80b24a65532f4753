// Prints what installing the models costs, each figure beside a baseline
// measured in the same run on the same file from the same local server:
//
// Download: install_models over a generated model (1 GiB unless a size in MiB
// is given), and the HTTP client alone into an unsynced file, each beside
// `curl -o` of the same file; install_models also beside `curl -o` followed by
// `sync` of the file, the floor of a download that must reach the disk.
// Hash: the model check's SHA-256 of the file, beside `sha256sum` and beside
// hashing the same bytes from memory, the floor of a check that reads the file.
// Events: how many `offline:download` events the download sent.

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/crypto.h"
#include "core/files.h"
#include "core/process.h"
#include "engine_support.h"
#include "http_server.h"
#include "models/models.h"
#include "offline_setup/setup.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using namespace quesk;

constexpr double mib = 1024.0 * 1024.0;

std::shared_ptr<const std::string> generated(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint64_t state = 88172645463325252ULL;
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    std::memcpy(bytes.data() + i, &state, 8);
  }
  return std::make_shared<const std::string>(std::move(bytes));
}

std::string sha256_of(std::string_view bytes) {
  core::Sha256 digest;
  digest.update(bytes);
  return core::lower_hex(digest.finish());
}

double seconds_of(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void run(const std::vector<std::string>& argv) {
  core::SpawnOptions options;
  options.program = argv[0];
  options.arguments.assign(argv.begin() + 1, argv.end());
  const auto done = core::run_to_end(options);
  if (!done || done->exit_code != 0) throw std::runtime_error(argv[0] + " failed");
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t size_mib = argc > 1 ? std::stoul(argv[1]) : 1024;
  const auto root = engine_test::temp_folder("bench-setup");
  fs::create_directories(root / "models");

  const std::vector<std::shared_ptr<const std::string>> files = {generated(size_mib * 1024 * 1024), generated(4096),
                                                                 generated(4096), generated(4096)};
  test::HttpServer server(
      [&](const test::RecordedRequest& r) { return test::serve_bytes(r, files.at(std::stoul(r.path().substr(1)))); });
  const std::vector<std::string> names = {"ggml-large-v3.bin", "face-detector.onnx", "subject-detector.onnx",
                                          "word-aligner.onnx"};
  std::vector<std::string> digests(files.size());
  const double memory_hash_s = seconds_of([&] { digests[0] = sha256_of(*files[0]); });
  json::Value table = json::Value::array();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) digests[i] = sha256_of(*files[i]);
    table.push_back({{"name", names[i]}, {"url", server.url("/" + std::to_string(i))}, {"sha256", digests[i]}});
  }
  if (!core::write_file_atomically(root / "models.json", json::write_value(table))) return 1;
  ::setenv("QUESK_MODEL_TABLE", (root / "models.json").c_str(), 1);

  jobs::WakeChannel wake;
  jobs::JobQueue queue(wake);
  std::atomic<std::uint64_t> events = 0;
  jobs::JobPaths paths;
  paths.engine.program = QUESK_ENGINE_PATH;
  paths.engine.tools.ffmpeg = "/usr/bin/ffmpeg";
  paths.engine.tools.ffprobe = "/usr/bin/ffprobe";
  paths.engine.tools.models_dir = root / "models";
  jobs::JobContext jobs{paths, queue, jobs::WorkGate::create(), [&](std::string_view, std::string_view) {
                          ++events;
                          return Status{};
                        }};
  offline_setup::SetupContext setup{.jobs = jobs};

  Status installed;
  const double install_s = seconds_of([&] { installed = offline_setup::install_models(setup); });
  if (!installed) {
    std::fprintf(stderr, "install_models failed: %s\n", installed.error().c_str());
    return 1;
  }
  const auto model = root / "models" / names[0];
  // The client alone, into a file that is never synced, as curl writes it.
  const double client_s = seconds_of([&] {
    auto client = core::http::Client::create();
    core::OutputFile file;
    if (core::OutputFile::open(root / "client.bin", false, file)) throw std::runtime_error("open");
    core::http::Receiver receiver{{}, [&](std::string_view piece) { return !file.write(piece); }};
    if (!client || !client->send({.url = server.url("/0")}, &receiver)) throw std::runtime_error("client");
  });
  const double curl_s = seconds_of([&] { run({"curl", "-s", "-o", (root / "curl.bin").string(), server.url("/0")}); });
  // The same transfer made durable, as the installation's file must be.
  const double curl_synced_s = seconds_of([&] {
    run({"curl", "-s", "-o", (root / "curl-synced.bin").string(), server.url("/0")});
    run({"sync", "--data", (root / "curl-synced.bin").string()});
  });
  const double hash_s = seconds_of([&] { (void)models::verify_model_checksum(model, digests[0]); });
  const double sha256sum_s = seconds_of([&] { run({"sha256sum", model.string()}); });

  const double size = static_cast<double>(files[0]->size()) / mib;
  std::printf("model of %.0f MiB from a local server\n", size);
  std::printf(
      "  download  install_models %8.1f MiB/s (%.2f s, with its hashing and the doctor run)   curl -o %8.1f MiB/s "
      "(%.2f s)   ratio %.2f\n",
      size / install_s, install_s, size / curl_s, curl_s, curl_s / install_s);
  std::printf(
      "  download  install_models %8.1f MiB/s (%.2f s, the same run)   curl -o + sync %8.1f MiB/s (%.2f s)   ratio "
      "%.2f\n",
      size / install_s, install_s, size / curl_synced_s, curl_synced_s, curl_synced_s / install_s);
  std::printf("  download  HTTP client    %8.1f MiB/s (%.2f s, unsynced)   curl -o %8.1f MiB/s (%.2f s)   ratio %.2f\n",
              size / client_s, client_s, size / curl_s, curl_s, curl_s / client_s);
  std::printf("  hash      model check    %8.1f MiB/s (%.2f s)   sha256sum %8.1f MiB/s (%.2f s)   ratio %.2f\n",
              size / hash_s, hash_s, size / sha256sum_s, sha256sum_s, sha256sum_s / hash_s);
  std::printf(
      "  hash      model check    %8.1f MiB/s (%.2f s)   the same bytes from memory %8.1f MiB/s (%.2f s)   ratio "
      "%.2f\n",
      size / hash_s, hash_s, size / memory_hash_s, memory_hash_s, memory_hash_s / hash_s);
  std::printf("  events    %llu offline:download events (%.1f MiB each on average)\n",
              static_cast<unsigned long long>(events.load()), events ? size / static_cast<double>(events) : 0.0);
  fs::remove_all(root);
  return 0;
}

// Prints what the storage costs as the library grows, one section per store.
// Each figure stands beside a baseline measured in the same run on the same files.
//
// Library scan: list_project_folders over synthetic projects in a temporary
// folder, beside plainly reading the same project.json files without parsing.
// Document store: reads of one template through the route as commands make
// them (a connection each), beside the same reads on one open connection.
// Brand kits: a save with a 40 MiB music bed, and the preparation of that
// file for a run (first from the store, then already in place), beside a
// plain copy of the same file.
// Media library: pages of 10,000 entries as the listing command asks for them
// (the first page, a page sorted by name, a search), beside a plain read of
// every entry's body.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/uuid.h"
#include "library/database.h"
#include "library/store.h"
#include "records/project.h"
#include "repository/library_scan.h"
#include "support.h"
#include "templates/brand_files.h"

namespace {

namespace fs = std::filesystem;
using quesk::bench::best_ms;
using quesk::bench::synthetic_project;
using quesk::records::Project;

// A section measures one store inside its own scratch folder.
struct Section {
  const char* name;
  std::function<void(const fs::path& scratch)> run;
};

void library_scan(const fs::path& scratch) {
  std::printf("%-14s %8s %12s %12s %14s\n", "library scan", "projects", "MB on disk", "read only", "scan");
  std::size_t planted = 0;
  std::uintmax_t bytes = 0;
  const fs::path projects = scratch / "library";
  for (const std::size_t count : {std::size_t{1'000}, std::size_t{10'000}}) {
    for (; planted < count; ++planted) {
      const Project project = synthetic_project(planted);
      const fs::path folder = projects / project.id.to_string();
      fs::create_directories(folder);
      const auto text = quesk::records::write_project_record_pretty(project).value();
      bytes += text.size();
      std::ofstream(folder / "project.json", std::ios::binary) << text;
    }
    const double read_only = best_ms(3, [&] {
      for (const auto& entry : fs::directory_iterator(projects))
        if (!quesk::core::read_file(entry.path() / "project.json")) std::abort();
    });
    std::size_t listed = 0;
    const double scan = best_ms(3, [&] { listed = quesk::repository::list_project_folders(projects)->size(); });
    if (listed != count) std::abort();
    std::printf("%-14s %8zu %12.1f %9.1f ms %11.1f ms\n", "", count, static_cast<double>(bytes) / 1e6, read_only, scan);
  }
}

void document_reads(const fs::path& scratch) {
  constexpr int reads = 10'000;
  const auto store = quesk::library::open_document_store(scratch / "local");
  if (!store) std::abort();
  const double by_route = best_ms(1, [&] {
    for (int i = 0; i < reads; ++i)
      if (!quesk::library::repository_read(*store, "templates/bold-social")) std::abort();
  });
  auto db = quesk::library::open_database(store->folder());
  if (!db) std::abort();
  const double one_connection = best_ms(1, [&] {
    for (int i = 0; i < reads; ++i)
      if (!quesk::library::get_document(*db, quesk::library::Collection::templates, "bold-social")) std::abort();
  });
  std::printf("%-14s %8s %18s %18s\n", "document store", "reads", "by route", "one connection");
  std::printf("%-14s %8d %15.1f ms %15.1f ms\n", "", reads, by_route, one_connection);
}

void brand_kits(const fs::path& scratch) {
  const fs::path music = scratch / "bed.mp3";
  {
    std::string bytes(40 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    std::ofstream(music, std::ios::binary) << bytes;
  }
  const auto store = quesk::library::open_document_store(scratch / "local");
  if (!store) std::abort();
  const double plain_copy =
      best_ms(3, [&] { fs::copy_file(music, scratch / "copy.mp3", fs::copy_options::overwrite_existing); });
  quesk::json::Value kit;
  const std::vector<quesk::library::LocalFile> files = {{"music", music}};
  const double save = best_ms(3, [&] {
    auto saved = quesk::library::repository_write(*store, "brand-kits", {{"name", "Bench"}}, files);
    if (!saved) std::abort();
    kit = std::move(*saved);
  });
  const std::vector<quesk::templates::BrandFile> wanted = {{"music", kit["music_uuid"].get<std::string>(), "bed.mp3"}};
  const auto prepare = [&] {
    if (!quesk::templates::prepare_brand_kit(*store, scratch / "brand", kit["id"].get<std::uint64_t>(), wanted))
      std::abort();
  };
  const double first = best_ms(1, prepare);
  const double again = best_ms(3, prepare);
  std::printf("%-14s %10s %14s %14s %14s %14s\n", "brand kits", "music bed", "plain copy", "save", "prepare", "again");
  std::printf("%-14s %7.1f MB %11.1f ms %11.1f ms %11.1f ms %11.3f ms\n", "", 40 * 1.048576, plain_copy, save, first,
              again);
}

// The body an import writes, for entry `index`.
std::string library_entry(std::size_t index) {
  const std::string id = quesk::core::Uuid::generate_v4().to_string();
  const std::string name = "clip " + std::to_string(index) + (index % 3 == 0 ? ".wav" : ".mp4");
  quesk::json::Value body = {{"added_at_ms", 1'700'000'000'000 + index},
                             {"durationMs", 20'000 + index},
                             {"favorited", index % 7 == 0},
                             {"frame_rate", 25.0},
                             {"height", nullptr},
                             {"id", id},
                             {"kind", index % 3 == 0 ? "audio" : "video"},
                             {"local_path", "/home/me/Videos/" + name},
                             {"name", name},
                             {"sizeBytes", 4'000'000 + index},
                             {"state", "ready"},
                             {"width", nullptr}};
  return quesk::json::write_value(body);
}

void media_listing(const fs::path& scratch) {
  constexpr std::size_t entries = 10'000;
  const auto store = quesk::library::open_document_store(scratch / "local");
  if (!store) std::abort();
  auto db = quesk::library::open_database(store->folder());
  if (!db) std::abort();
  {
    auto transaction = quesk::library::Transaction::begin(*db);
    if (!transaction) std::abort();
    for (std::size_t i = 0; i < entries; ++i) {
      const std::string body = library_entry(i);
      const std::string slug = quesk::json::parse_value(body).value()["id"].get<std::string>();
      if (!db->run("INSERT INTO documents(collection,slug,body) VALUES ('media',?1,?2)", {slug, body})) std::abort();
    }
    if (!transaction->commit()) std::abort();
  }
  const double plain = best_ms(3, [&] {
    auto rows = db->prepare("SELECT body FROM documents WHERE collection='media' ORDER BY id");
    if (!rows || rows->all_texts(0)->size() != entries) std::abort();
  });
  const auto page = [&](std::vector<quesk::library::QueryPair> query) {
    return best_ms(3, [&] {
      auto answer = quesk::library::repository_read(*store, "media", query);
      if (!answer || (*answer)["assets"].empty()) std::abort();
    });
  };
  const double first = page({{"purpose", "timeline"}});
  const double by_name = page({{"purpose", "timeline"}, {"sort", "name"}});
  const double search = page({{"purpose", "timeline"}, {"q", "CLIP 12"}});
  std::printf("%-14s %8s %14s %14s %14s %14s\n", "media library", "entries", "plain SELECT", "first page", "sort=name",
              "search");
  std::printf("%-14s %8zu %11.1f ms %11.1f ms %11.1f ms %11.1f ms\n", "", entries, plain, first, by_name, search);
}

const std::vector<Section> sections = {
    {"library scan", library_scan},
    {"document store", document_reads},
    {"brand kits", brand_kits},
    {"media library", media_listing},
};

}  // namespace

int main() {
  auto pattern = (fs::temp_directory_path() / "quesk-bench-store-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path scratch = pattern;
  for (const auto& section : sections) {
    const fs::path folder = scratch / section.name;
    fs::create_directories(folder);
    section.run(folder);
    fs::remove_all(folder);
    std::printf("\n");
  }
  fs::remove_all(scratch);
  return 0;
}

/*
 * Gathers what the machine offers into one report: models, engine, processor, encoders, graphics,
 * memory and disk. build_readiness_report drives it; small helpers fetch text from /proc, /sys,
 * the PCI id list and ffmpeg, and the exported readers turn such text into values without touching
 * the system. A text that cannot be read arrives empty, and the readers answer that with an empty
 * list, an empty brand or a zero count, so one missing source does not end the report.
 */
#include "offline_setup/readiness.h"

#include <sys/statvfs.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>

#include "core/files.h"
#include "core/log.h"
#include "core/process.h"
#include "core/unicode.h"
#include "models/models.h"
#include "offline_updates/updates.h"

namespace quesk::offline_setup {

namespace fs = std::filesystem;

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_space(line[i])) ++i;
    const auto start = i;
    while (i < line.size() && !is_space(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// "\040" and the other octal escapes the kernel writes into mount points.
std::string decode_octal_escapes(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The backslash needs three octal digits after it, or it is copied as it stands. For \040 the
    // sum is 0*64 + 4*8 + 0 = 32, a space.
    if (text[i] == '\\' && i + 3 < text.size() &&
        std::all_of(text.begin() + i + 1, text.begin() + i + 4, [](char c) { return c >= '0' && c <= '7'; })) {
      out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
      // With the loop's own step this passes all four characters, so a decoded backslash is not
      // read again as the start of an escape.
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Normalising makes /data/./models and /data/models give the same parts, and dropping empty parts
// makes a trailing slash irrelevant. The root is a part of its own: "/" gives one part and "/data"
// two.
std::vector<std::string> components(const fs::path& path) {
  std::vector<std::string> parts;
  for (const auto& part : path.lexically_normal()) {
    if (!part.empty()) parts.push_back(part.string());
  }
  return parts;
}

// A failed read and an empty file give the same empty text; callers cannot tell them apart.
std::string read_text(const fs::path& path) {
  std::string text;
  return core::read_whole(path, text) ? std::string() : text;
}

// Standard output of `ffmpeg -hide_banner <flag>`, or nothing when it fails.
std::string run_ffmpeg_probe(const fs::path& ffmpeg, const char* flag) {
  core::SpawnOptions probe;
  probe.program = ffmpeg;
  probe.arguments = {"-hide_banner", flag};
  const auto run = core::run_to_end(probe);
  if (!run || run->exit_code != 0) return {};
  return core::valid_text(run->output);
}

std::optional<std::uint64_t> volume_free_bytes(const fs::path& models_dir) {
  // The folder is made absolute because volume_of compares from the root on. statvfs then asks the
  // mount point and not the folder, which need not exist yet.
  const auto chosen = volume_of(mount_points(read_text("/proc/self/mountinfo")), fs::absolute(models_dir));
  if (!chosen) return std::nullopt;
  struct statvfs volume {};
  if (::statvfs(chosen->c_str(), &volume) != 0) return std::nullopt;
  return std::uint64_t{volume.f_bfree} * volume.f_frsize;
}

std::vector<std::string> graphics_adapters() {
  std::string pci_ids;
  for (const char* file : {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"}) {
    // The first list with any text wins; with neither, adapter_name falls back to the bare ids.
    if (pci_ids = read_text(file); !pci_ids.empty()) break;
  }
  std::vector<fs::path> cards;
  std::error_code error;
  // With the error code, a directory that cannot be opened gives an empty loop and no exception.
  for (const auto& entry : fs::directory_iterator("/sys/class/drm", error)) {
    // card0, card1, ...; card0-DP-1 and the like are its connectors.
    if (std::regex_match(entry.path().filename().string(), std::regex("card[0-9]+"))) cards.push_back(entry.path());
  }
  // Directory order is unspecified, so sorting keeps the report stable. Paths compare as text:
  // card10 comes before card2.
  std::sort(cards.begin(), cards.end());
  std::vector<std::string> adapters;
  for (const auto& card : cards) {
    const auto vendor = trim(read_text(card / "device/vendor"));
    const auto device = trim(read_text(card / "device/device"));
    if (vendor.empty() || device.empty()) continue;
    const auto name = adapter_name(pci_ids, vendor.substr(vendor.starts_with("0x") ? 2 : 0),
                                   device.substr(device.starts_with("0x") ? 2 : 0));
    std::optional<std::uint64_t> vram;
    if (const auto text = trim(read_text(card / "device/mem_info_vram_total")); !text.empty()) {
      vram = std::strtoull(std::string(text).c_str(), nullptr, 10);
    }
    adapters.push_back(adapter_line(name, vram));
  }
  return adapters;
}

}  // namespace

ProcessorInfo read_cpuinfo(std::string_view cpuinfo) {
  ProcessorInfo info;
  bool brand_found = false;
  for (const auto line : core::split_lines(cpuinfo)) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const auto key = trim(line.substr(0, colon));
    if (key == "processor") ++info.logical;
    // The flag, and not an empty brand, marks the first name as taken, so a blank first value is
    // kept.
    if (key == "model name" && !brand_found) {
      info.brand = trim(line.substr(colon + 1));
      brand_found = true;
    }
  }
  return info;
}

std::vector<std::string> mount_points(std::string_view mountinfo) {
  std::vector<std::string> mounts;
  for (const auto line : core::split_lines(mountinfo)) {
    const auto words = words_of(line);
    // id, parent id, major:minor, root, mount point, ...
    if (words.size() >= 5) mounts.push_back(decode_octal_escapes(words[4]));
  }
  return mounts;
}

std::optional<std::string> volume_of(const std::vector<std::string>& mounts, const fs::path& folder) {
  const auto folder_parts = components(folder);
  std::optional<std::string> chosen;
  std::size_t chosen_depth = 0;
  for (const auto& mount : mounts) {
    const auto parts = components(mount);
    // The size test comes first because std::equal reads as many folder parts as the mount has.
    // Whole parts keep /data from holding /database.
    if (parts.size() > folder_parts.size() || !std::equal(parts.begin(), parts.end(), folder_parts.begin())) continue;
    // For /data/models, "/" (depth 1) gives way to "/data" (depth 2). At equal depth >= takes the
    // later entry.
    if (!chosen || parts.size() >= chosen_depth) {
      chosen = mount;
      chosen_depth = parts.size();
    }
  }
  return chosen;
}

std::vector<std::string> video_encoder_names(std::string_view encoders_text) {
  std::vector<std::string> names;
  for (const auto line : core::split_lines(encoders_text)) {
    const auto words = words_of(line);
    // An encoder line such as "V....D libx264 ..." passes. The legend line "V..... = Video" has
    // flags of the same shape and falls to the "=" test; audio encoders fall to the first letter.
    if (words.size() < 2 || words[0].size() != 6 || !words[0].starts_with('V') || words[1] == "=") continue;
    names.emplace_back(words[1]);
  }
  return names;
}

std::vector<std::string> acceleration_methods(std::string_view hwaccels_text) {
  std::vector<std::string> methods;
  const auto lines = core::split_lines(hwaccels_text);
  // The first line is ffmpeg's heading, so reading starts at the second; empty text yields no
  // methods.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (const auto method = trim(lines[i]); !method.empty()) methods.emplace_back(method);
  }
  return methods;
}

std::string adapter_name(std::string_view pci_ids, std::string_view vendor, std::string_view device) {
  const auto vendor_id = core::lowercase(vendor);
  const auto device_id = core::lowercase(device);
  std::string vendor_name;
  for (const auto line : core::split_lines(pci_ids)) {
    if (line.empty() || line.starts_with('#')) continue;
    if (line.front() != '\t') {
      // A vendor line ends the devices of the one before.
      if (!vendor_name.empty()) break;
      // The two spaces after the id make sure the whole id matched, and trim takes them off the
      // name.
      if (line.starts_with(vendor_id + "  ")) vendor_name = trim(line.substr(vendor_id.size()));
      continue;
    }
    // Device lines carry one tab, subsystem lines two; the latter also begin with ids and must not
    // be taken for devices.
    if (!vendor_name.empty() && !line.starts_with("\t\t") && line.substr(1).starts_with(device_id + "  ")) {
      return vendor_name + " " + std::string(trim(line.substr(1 + device_id.size())));
    }
  }
  return "PCI " + vendor_id + ":" + device_id;
}

std::string adapter_line(const std::string& name, std::optional<std::uint64_t> vram_bytes) {
  if (!vram_bytes || *vram_bytes == 0) return name;
  // Halves go to the even neighbour.
  const auto megabytes = std::nearbyint(static_cast<double>(*vram_bytes) / 1'048'576.0);
  // Even the largest 64-bit byte count comes to 14 digits of megabytes, so the text fits.
  // 12884901888 bytes give " (12288 MB reported VRAM)".
  char text[64];
  std::snprintf(text, sizeof text, " (%.0f MB reported VRAM)", megabytes);
  return name + text;
}

ReadinessReport build_readiness_report(const engine::EngineSetup& engine) {
  const auto& tools = engine.tools;
  ReadinessReport report;
  const auto processors = read_cpuinfo(read_text("/proc/cpuinfo"));
  report.free_disk_bytes = volume_free_bytes(tools.models_dir);
  report.ready = static_cast<bool>(models::verify_installed_models(tools.models_dir));
  for (const auto& model : models::MODEL_FILES) report.models.push_back(model.name);
  // The engine is asked only after verification passes. If it then fails, ready stays true and
  // doctor_failure holds the reason; if verification failed, model_use and doctor_failure both
  // stay empty.
  if (report.ready) {
    // Verified bytes may still not load, or be a model this build cannot run.
    if (auto use = engine::run_engine_model_use(engine)) {
      report.model_use = std::move(*use);
    } else {
      core::log_warn("quesk_desktop::offline_setup", "the engine could not say which models it uses",
                     {{"error", use.error()}});
      report.doctor_failure = use.error();
    }
  }
  report.logical_cpus = processors.logical;
  report.cpu = processors.brand;
  report.encoders = video_encoder_names(run_ffmpeg_probe(tools.ffmpeg, "-encoders"));
  report.acceleration = acceleration_methods(run_ffmpeg_probe(tools.ffmpeg, "-hwaccels"));
  report.graphics = graphics_adapters();
  struct sysinfo memory {};
  // totalram counts units of mem_unit bytes. On failure the field keeps its zero.
  if (::sysinfo(&memory) == 0) report.memory_bytes = std::uint64_t{memory.totalram} * memory.mem_unit;
  report.platform = offline_updates::platform_name;
  report.architecture = offline_updates::architecture_name;
  return report;
}

}  // namespace quesk::offline_setup

#pragma once
// What this machine offers for the work: the readiness report of the setup
// screen and the machine card, and the pure readers it is built from.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_record.h"
#include "engine/doctor.h"
#include "engine/environment.h"
#include "engine/run.h"

namespace quesk::offline_setup {

struct ReadinessReport {
  bool ready = false;  // all four models verified
  std::vector<std::string> models;
  // Once verified: what each model the engine knows does here, from its doctor run.
  std::vector<engine::ModelUse> model_use;
  std::optional<std::string> doctor_failure;  // why the engine could not say
  std::uint64_t logical_cpus = 0;
  std::string cpu;
  std::optional<std::uint64_t> free_disk_bytes;  // of the volume holding the models folder
  std::vector<std::string> encoders;
  std::vector<std::string> acceleration;
  std::vector<std::string> graphics;
  std::uint64_t memory_bytes = 0;
  std::string platform;
  std::string architecture;

  static const auto& record() {
    using R = ReadinessReport;
    static const auto r =
        json::record<R>("ReadinessReport",  //
                        json::field("ready", &R::ready), json::field("models", &R::models),
                        json::field("model_use", &R::model_use), json::field("doctor_failure", &R::doctor_failure),
                        json::field("logical_cpus", &R::logical_cpus), json::field("cpu", &R::cpu),
                        json::field("free_disk_bytes", &R::free_disk_bytes), json::field("encoders", &R::encoders),
                        json::field("acceleration", &R::acceleration), json::field("graphics", &R::graphics),
                        json::field("memory_bytes", &R::memory_bytes), json::field("platform", &R::platform),
                        json::field("architecture", &R::architecture));
    return r;
  }
};

ReadinessReport build_readiness_report(const engine::EngineSetup& engine);

// ---- readers, each over the text a file or a tool gives ----

struct ProcessorInfo {
  std::uint64_t logical = 0;
  std::string brand;  // the first "model name"; empty when none
};
ProcessorInfo read_cpuinfo(std::string_view cpuinfo);

// The mount points of /proc/self/mountinfo, in order, escapes decoded.
std::vector<std::string> mount_points(std::string_view mountinfo);
// The mount point that holds `folder`: compared by whole components, the
// deepest wins, and of the same one listed twice the later. None when none holds it.
std::optional<std::string> volume_of(const std::vector<std::string>& mounts, const std::filesystem::path& folder);

std::vector<std::string> video_encoder_names(std::string_view encoders_text);
std::vector<std::string> acceleration_methods(std::string_view hwaccels_text);

// "NVIDIA Corporation GA102 [GeForce RTX 3090]" from pci.ids, else "PCI 10de:2204".
std::string adapter_name(std::string_view pci_ids, std::string_view vendor, std::string_view device);
// The name, then " (n MB reported VRAM)" when the adapter reports memory.
std::string adapter_line(const std::string& name, std::optional<std::uint64_t> vram_bytes);

}  // namespace quesk::offline_setup

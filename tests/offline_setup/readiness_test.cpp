/*
 * Gives fixed text to the readers behind the readiness report, which pick out processors, mounts,
 * ffmpeg abilities and graphics adapters, so their results do not depend on the machine. The last
 * test builds whole reports on the running machine, first with an ffmpeg that fails and then with
 * the installed one, and checks values such as memory only for being present.
 */
#include "offline_setup/readiness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/files.h"
#include "engine_support.h"

namespace quesk::offline_setup {
namespace {

TEST(ReadinessReadersTest, ReadsTheProcessorsAndTheFirstBrand) {
  // The processor lines are counted, giving 2, while the brand comes from the first "model name"
  // line and later ones are ignored.
  const auto info = read_cpuinfo(
      "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n\n"
      "processor\t: 1\nmodel name\t: Another brand\n");
  EXPECT_EQ(info.logical, 2U);
  EXPECT_EQ(info.brand, "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
  EXPECT_EQ(read_cpuinfo("").logical, 0U);
  // Processor text without a "model name" line still counts its processors and leaves the brand
  // empty.
  EXPECT_EQ(read_cpuinfo("processor : 0\nFeatures : fp asimd\n").brand, "") << "no brand named";
}

TEST(ReadinessReadersTest, ChoosesTheDeepestMountHoldingTheModelsFolder) {
  // The mount point is the fifth field. A space in it is written as the octal escape \040 and has
  // to be decoded before comparing with real paths. The repeated /home is kept, in the order
  // listed.
  const auto mounts = mount_points(
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "40 22 8:2 / /home rw shared:2 - ext4 /dev/sda2 rw\n"
      "41 40 8:3 / /home/me/My\\040Data rw shared:3 - ext4 /dev/sda3 rw\n"
      "42 22 8:4 / /home rw shared:4 - ext4 /dev/sda4 rw\n");
  ASSERT_EQ(mounts, (std::vector<std::string>{"/", "/home", "/home/me/My Data", "/home"}));

  struct Case {
    std::string folder;
    std::optional<std::string> volume;
  };
  const std::vector<Case> cases = {
      {"/home/me/My Data/app/models", "/home/me/My Data"},  // nested mounts: the deeper one
      {"/home/me/.local/share/app/models", "/home"},        // listed twice: either entry names it
      {"/home/me/My Database/models", "/home"},             // components, not text
      {"/opt/models", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(volume_of(mounts, c.folder), c.volume) << c.folder;
  // Without a root entry no mount holds the folder, and the result is empty instead of a guess.
  EXPECT_EQ(volume_of({"/home", "/srv"}, "/opt/models"), std::nullopt);
}

TEST(ReadinessReadersTest, KeepsOnlyTheVideoEncodersAndTheAccelerationNames) {
  // The flags must start with V, which drops audio and subtitles. The legend line starts with V
  // too and must not yield a name, nor may the last line, whose flag word is too short. One line
  // ends in a carriage return, which must not disturb the reading.
  const std::string encoders =
      "Encoders:\n"
      " V..... = Video\n"
      " A..... = Audio\n"
      " ------\n"
      " V....D libx264              libx264 H.264 / AVC (codec h264)\r\n"
      " A....D aac                  AAC (Advanced Audio Coding)\n"
      " S..... srt                  SubRip subtitle\n"
      " V....D h264_vaapi           H.264/AVC (VAAPI) (codec h264)\n"
      " VF          short first word\n";
  EXPECT_EQ(video_encoder_names(encoders), (std::vector<std::string>{"libx264", "h264_vaapi"}));
  // The heading and the blank line are dropped, and the spaces around cuda are trimmed.
  EXPECT_EQ(acceleration_methods("Hardware acceleration methods:\nvdpau\n\n  cuda  \n"),
            (std::vector<std::string>{"vdpau", "cuda"}));
  EXPECT_TRUE(acceleration_methods("Hardware acceleration methods:\n").empty());
}

TEST(ReadinessReadersTest, NamesGraphicsAdaptersWithTheMemoryTheyReport) {
  // Vendors start at the margin, devices follow after one tab and subsystems after two. A device
  // is looked up only under its own vendor.
  const std::string pci_ids =
      "# comment\n"
      "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
      "\t73bf  Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]\n"
      "\t\t1002 0e3a  Radeon RX 6900 XT\n"
      "10de  NVIDIA Corporation\n"
      "\t2204  GA102 [GeForce RTX 3090]\n";
  // The ids match whatever their case: "73BF" finds the entry 73bf. The subsystem line below it
  // adds nothing to the name.
  EXPECT_EQ(adapter_name(pci_ids, "1002", "73BF"),
            "Advanced Micro Devices, Inc. [AMD/ATI] Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]");
  EXPECT_EQ(adapter_name(pci_ids, "10de", "2204"), "NVIDIA Corporation GA102 [GeForce RTX 3090]");
  EXPECT_EQ(adapter_name(pci_ids, "10de", "73bf"), "PCI 10de:73bf") << "a device of another vendor";
  // With no list to search, the two ids themselves serve as the name.
  EXPECT_EQ(adapter_name("", "8086", "46a6"), "PCI 8086:46a6");

  // Bytes are divided by 1048576 and rounded, so one byte short of 4096 MB still shows as 4096.
  EXPECT_EQ(adapter_line("GPU", 4'294'967'295), "GPU (4096 MB reported VRAM)");
  EXPECT_EQ(adapter_line("GPU", 17'179'869'184), "GPU (16384 MB reported VRAM)");
  EXPECT_EQ(adapter_line("GPU", 1'572'864), "GPU (2 MB reported VRAM)") << "1.5 goes to the even 2";
  EXPECT_EQ(adapter_line("GPU", 2'621'440), "GPU (2 MB reported VRAM)") << "2.5 goes to the even 2";
  // A size of 0 and a missing one are treated alike: no memory is mentioned.
  EXPECT_EQ(adapter_line("GPU", 0), "GPU");
  EXPECT_EQ(adapter_line("GPU", std::nullopt), "GPU");
}

TEST(ReadinessReportTest, ReportsTheMachineAndAnFfmpegThatFailsAsEmptyLists) {
  const auto root = engine_test::temp_folder("readiness");
  std::filesystem::create_directories(root / "models");
  const auto failing = root / "ffmpeg";
  // The script prints a valid encoder line before it exits with 1. An empty list therefore shows
  // that output is ignored when the program fails, not that there was none.
  ASSERT_TRUE(core::write_file_atomically(failing, "#!/bin/sh\necho ' V....D libx264 x'\nexit 1\n"));
  // Without the right to execute, the script would not start at all, and its exit status would go
  // untested.
  std::filesystem::permissions(failing, std::filesystem::perms::owner_all);

  engine::ToolPaths tools;
  tools.models_dir = root / "models";
  tools.ffmpeg = failing;
  const auto failed = build_readiness_report({.program = {}, .tools = tools});
  // The models folder is empty, so the report is not ready, yet it lists the four names.
  EXPECT_FALSE(failed.ready);
  EXPECT_EQ(failed.models, (std::vector<std::string>{"ggml-large-v3.bin", "face-detector.onnx", "subject-detector.onnx",
                                                     "word-aligner.onnx"}));
  EXPECT_TRUE(failed.encoders.empty());
  EXPECT_TRUE(failed.acceleration.empty());
  // These depend on the machine running the test, so only their presence can be checked.
  EXPECT_GT(failed.logical_cpus, 0U);
  EXPECT_GT(failed.memory_bytes, 0U);
  EXPECT_TRUE(failed.free_disk_bytes.has_value());
  EXPECT_EQ(failed.platform, "linux");

  tools.ffmpeg = "/usr/bin/ffmpeg";
  const auto real = build_readiness_report({.program = {}, .tools = tools});
  // Needs an ffmpeg at this path that was built with libx264.
  EXPECT_NE(std::find(real.encoders.begin(), real.encoders.end(), "libx264"), real.encoders.end());
}

}  // namespace
}  // namespace quesk::offline_setup

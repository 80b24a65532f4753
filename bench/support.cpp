/*
 * Does the chores the benchmarks have in common: it reads the machine's load, starts background
 * programs, runs ffmpeg and invents project records. Both spawn_quietly and run_ffmpeg end the
 * whole process with exit code 1 when they fail, so a caller handles no error from them. The
 * invented records exist in memory until a caller saves them, and the media paths in them name
 * files that nothing here creates.
 */
#include "support.h"

#include <fcntl.h>
#include <spawn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/process.h"
#include "core/uuid.h"

extern char** environ;

namespace quesk::bench {

std::string load_average_text() {
  // The zeros stand if getloadavg cannot supply the figures, so the text is well formed either
  // way.
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  char text[64];
  std::snprintf(text, sizeof text, "%.2f, %.2f, %.2f", load[0], load[1], load[2]);
  return text;
}

pid_t spawn_quietly(const std::vector<std::string>& argv, const std::filesystem::path& log, bool own_group) {
  std::vector<char*> args;
  // The pointers borrow the strings in argv, which must stay unchanged until the spawn call below
  // has returned.
  for (const auto& argument : argv) args.push_back(const_cast<char*>(argument.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (own_group) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means the child's own pid becomes its group id, so a signal to the negative pid
    // reaches the child and what it started in that group.
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  pid_t pid = 0;
  // posix_spawnp returns the error number instead of setting errno, and looks the program up in
  // PATH.
  const int failed = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) {
    std::fprintf(stderr, "could not start %s\n", argv[0].c_str());
    std::exit(1);
  }
  // The child is still running and nobody has waited for it; that falls to the caller.
  return pid;
}

void run_ffmpeg(std::vector<std::string> args) {
  // These go before the caller's arguments: -nostdin keeps ffmpeg off the terminal's input and -y
  // lets it overwrite an earlier output.
  args.insert(args.begin(), {"-hide_banner", "-nostdin", "-loglevel", "error", "-y"});
  const auto run = core::run_to_end({"ffmpeg", std::move(args)});
  if (!run || run->exit_code != 0) {
    std::fprintf(stderr, "ffmpeg failed: %s\n", run ? run->error_output.c_str() : run.error().c_str());
    std::exit(1);
  }
}

// A finished project of a typical size: eight clips with titles and covers.
records::Project synthetic_project(std::size_t index) {
  records::Project project;
  project.id = core::Uuid::generate_v4();
  project.name = "Recorded talk number " + std::to_string(index);
  project.source_path = "/home/user/Videos/talk-" + std::to_string(index) + ".mp4";
  project.source_filename = "talk-" + std::to_string(index) + ".mp4";
  project.options.preset = "podcast";
  project.options.caption_style = "spotlight";
  project.options.pace = "natural";
  // Spreads creation times so that they do not follow the index: project 1 lies 7,919 s after the
  // base, project 13 only 2,947 s, since 102,947 wraps at 100,000.
  project.created_at_ms = 1'700'000'000'000 + (index * 7919) % 100'000 * 1000;
  project.job.engine_job_id = core::Uuid::generate_v4();
  project.job.state = records::JobState::completed;
  project.job.working_directory = "/home/user/.local/share/jobs/" + project.job.engine_job_id.to_string();
  project.job.processing_ms = 95'000;
  project.job.source_duration_ms = 600'000;
  for (std::uint64_t rank = 1; rank <= 8; ++rank) {
    records::Clip clip;
    clip.rank = rank;
    clip.start_ms = rank * 60'000;
    clip.end_ms = clip.start_ms + 28'750;
    // Scores fall with rank, from 0.85 for the first clip to 0.5 for the eighth.
    clip.score = 0.9 - static_cast<double>(rank) / 20;
    clip.excerpt = "So the thing nobody tells you about editing is that the cut matters more than the shot.";
    clip.layout = "active_speaker";
    clip.path = project.job.working_directory / ("clip-" + std::to_string(rank) + ".mp4");
    clip.cover_path = project.job.working_directory / ("clip-" + std::to_string(rank) + ".jpg");
    clip.title = "The cut matters, part " + std::to_string(rank);
    project.clips.push_back(std::move(clip));
  }
  return project;
}

}  // namespace quesk::bench

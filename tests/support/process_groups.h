#pragma once
// Whether any live process is left in a process group, read from /proc.

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quesk::testing {

inline bool group_alive(pid_t group) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid pgrp ...: the name may hold spaces, so read after its last ')'.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long parent = 0, process_group = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld %ld", &state, &parent, &process_group) != 3) continue;
    if (process_group == group && state != 'Z') return true;
  }
  return false;
}

// The process groups of the live processes whose command line holds `text`.
inline std::vector<pid_t> groups_naming(const std::string& text) {
  std::vector<pid_t> groups;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
    const std::string line((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    if (line.find(text) == std::string::npos) continue;
    const pid_t group = ::getpgid(static_cast<pid_t>(std::atol(entry.path().filename().c_str())));
    if (group > 0) groups.push_back(group);
  }
  return groups;
}

}  // namespace quesk::testing

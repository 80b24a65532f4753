// Writes the page's contract (TypeScript) from the program's declarations.
//   quesk-contract <file>          writes the file when it is not current
//   quesk-contract --check <file>  exit status 1 when it is not current
#include <cstdio>
#include <string>
#include <string_view>

#include "app/commands.h"
#include "app/page_contract.h"
#include "core/files.h"

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::string_view(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: quesk-contract [--check] <contract.gen.ts>\n");
    return 2;
  }
  const std::filesystem::path file = argv[argc - 1];
  const std::string contract =
      quesk::app::page_contract(quesk::app::command_surface(nullptr), quesk::app::page_events());
  const auto current = quesk::core::read_file(file);
  if (current && *current == contract) return 0;
  if (check) {
    std::fprintf(stderr, "%s is not current: build the program to write it again.\n", file.c_str());
    return 1;
  }
  if (auto written = quesk::core::write_file_atomically(file, contract); !written) {
    std::fprintf(stderr, "%s could not be written: %s\n", file.c_str(), written.error().c_str());
    return 1;
  }
  std::printf("wrote %s\n", file.c_str());
  return 0;
}

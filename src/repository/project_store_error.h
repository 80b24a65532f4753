#pragma once
// The error of the project store, the library scan and the recovery points.

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "core/paths.h"
#include "core/result.h"
#include "core/uuid.h"

namespace quesk::repository {

struct ProjectStoreError {
  enum class Kind { Io, Corrupt, NotFound };

  Kind kind = Kind::NotFound;
  std::filesystem::path path;               // Io and Corrupt: the file or folder acted on
  std::string action;                       // Io: what could not be done, e.g. "write the record"
  std::error_code io_source;                // Io
  std::string reader_source;                // Corrupt: the JSON reader's or writer's message
  std::optional<core::Uuid> other_project;  // Corrupt: the record read holds this project instead
  core::Uuid id;                            // NotFound

  static ProjectStoreError io(std::string action, std::filesystem::path path, std::error_code source);
  static ProjectStoreError corrupt(std::filesystem::path path, std::string source);
  // A record that reads but holds another project: a copy of that project's folder.
  static ProjectStoreError copy_of(std::filesystem::path path, const core::Uuid& other);
  static ProjectStoreError not_found(const core::Uuid& id);

  // The sentence a command answers when this error ends it.
  std::string display() const;
  Error to_error() const { return Error{display()}; }
};

// A value or a ProjectStoreError.
template <class T>
using ProjectStoreResult = Outcome<T, ProjectStoreError>;

}  // namespace quesk::repository

/*
 * Builds the project store's failures and words them for display. Each factory sets the kind and
 * the fields that go with it, and display picks its sentence by kind, so a new kind needs a
 * factory and a case there.
 */
#include "repository/project_store_error.h"

#include "core/paths.h"

namespace quesk::repository {

ProjectStoreError ProjectStoreError::io(std::string action, std::filesystem::path path, std::error_code source) {
  ProjectStoreError error;
  error.kind = Kind::Io;
  error.action = std::move(action);
  error.path = std::move(path);
  error.io_source = source;
  return error;
}

ProjectStoreError ProjectStoreError::corrupt(std::filesystem::path path, std::string source) {
  ProjectStoreError error;
  error.kind = Kind::Corrupt;
  error.path = std::move(path);
  error.reader_source = std::move(source);
  return error;
}

// To display this is an ordinary Corrupt failure; other_project is what lets a caller tell a
// readable copy of another project from a damaged record.
ProjectStoreError ProjectStoreError::copy_of(std::filesystem::path path, const core::Uuid& other) {
  auto error = corrupt(std::move(path), "it holds the project " + other.to_string());
  error.other_project = other;
  return error;
}

ProjectStoreError ProjectStoreError::not_found(const core::Uuid& id) {
  ProjectStoreError error;
  error.kind = Kind::NotFound;
  error.id = id;
  return error;
}

std::string ProjectStoreError::display() const {
  switch (kind) {
    case Kind::Io:
      return "could not " + action + " " + core::display_path(path) + ": " + core::display_os_error(io_source);
    case Kind::Corrupt:
      return "the record at " + core::display_path(path) + " could not be read: " + reader_source;
    case Kind::NotFound:
      return "no project with the id " + id.to_string();
  }
  // Reached only if `kind` holds none of the values above.
  return {};
}

}  // namespace quesk::repository

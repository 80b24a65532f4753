/*
 * Ties the Project field table to the shared JSON code: one reader, a pretty writer and an
 * appending compact writer.
 */
#include "records/project.h"

namespace quesk::records {

Result<Project> read_project_record(std::string_view bytes) { return json::read_from_bytes<Project>(bytes); }

Result<std::string> write_project_record_pretty(const Project& project) { return json::write_pretty(project); }

Status serialize_project(const Project& project, std::string& out) { return json::write_compact(project, out); }

}  // namespace quesk::records

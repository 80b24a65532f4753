#include "following/commands.h"

#include "records/payloads.h"

namespace quesk::following {

namespace {

using namespace command;
using enum ArgKind;
using enum RunMode;

const std::vector<Command<NoContext>> table = {
    {"track_subject", async, {project_id, clip_rank, record_arg<records::TrackingAsk>("ask")}},
    {"cancel_tracking", sync, {project_id, clip_rank}},
    {"subjects_at", sync, {project_id, {"sourceMs", integer}}},
    {"subject_track", sync, {project_id, {"key", text}}},
};

}  // namespace

std::span<const command::Command<command::NoContext>> commands() { return table; }

}  // namespace quesk::following

#include "following/commands.h"

#include "records/payloads.h"

namespace quesk::following {

namespace {

using namespace command;
using enum ArgKind;
using enum RunMode;

const ArgSpec id{"id", uuid};
const ArgSpec rank{"rank", integer};

const std::vector<Command<NoContext>> table = {
    {"track_subject", async, {id, rank, record_arg<records::TrackingAsk>("ask")}},
    {"cancel_tracking", sync, {id, rank}},
    {"subjects_at", sync, {id, {"sourceMs", integer}}},
    {"subject_track", sync, {id, {"key", text}}},
};

}  // namespace

std::span<const command::Command<command::NoContext>> commands() { return table; }

}  // namespace quesk::following

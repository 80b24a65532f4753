// `probe`: what a file holds and why a run could not use it.

#include <array>

#include "commands/commands.h"
#include "core/json_record.h"
#include "records/probe.h"
#include "runtime/answer.h"
#include "runtime/validation.h"

namespace quesk::commands {

using namespace runtime;

namespace {

records::MediaInfo media_info(const MediaFacts& facts) {
  records::MediaInfo info;
  info.duration = facts.duration_ms;
  if (facts.has_video) {
    const auto rate = [](const FrameRate& r) { return records::FrameRate{r.numerator, r.denominator}; };
    info.video = records::VideoStream{rate(facts.nominal_frame_rate), rate(facts.average_frame_rate)};
  }
  return info;
}

}  // namespace

int probe(std::span<const std::string> args) {
  constexpr std::array<std::string_view, 1> positionals{"the path of the file to examine"};
  const auto parsed = parse_with_format_option("probe", args, positionals);
  const auto facts = probe_media(Environment::from_process(), parsed.positional(0));

  // The rejections are written here only: the program reads them, never writes them.
  std::string out;
  json::Writer w(out, json::Style::compact);
  w.begin_object();
  w.key("media");
  json::Codec<records::MediaInfo>::write(w, media_info(facts));
  w.key("validation");
  w.begin_object();
  w.key("rejections");
  w.begin_array();
  for (const auto& refusal : refusals_of(facts)) {
    json::Value rejection = refusal.details;
    rejection["reason"] = refusal.reason;
    w.element();
    w.value(rejection);
  }
  w.end_array();
  w.end_object();
  w.end_object();
  print_json_text(std::move(out));
  return 0;
}

}  // namespace quesk::commands

/*
 * Lists the seven page events of the jobs code in a compile-time array; an event added to the
 * header is declared only once listed here.
 */
#include "jobs/events.h"

namespace quesk::jobs {

namespace {

constexpr command::EventDeclaration declared[] = {
    command::page_event(queue_changed),     command::page_event(job_finished), command::page_event(job_progress),
    command::page_event(job_preview),       command::page_event(job_silent),   command::page_event(job_download),
    command::page_event(safe_mode_changed),
};

}  // namespace

std::span<const command::EventDeclaration> events() { return declared; }

}  // namespace quesk::jobs

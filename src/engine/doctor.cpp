#include "engine/doctor.h"

namespace quesk::engine {

Result<DoctorReport> run_engine_doctor(const EngineSetup& setup) {
  return EngineRun(setup, {"doctor", "--format", "json"}).read_answer<DoctorReport>();
}

}  // namespace quesk::engine

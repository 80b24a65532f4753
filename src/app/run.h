#pragma once

namespace quesk::app {

// The program's whole life: logging, start-up, the server, until a stop signal.
int run(int argc, char** argv);

}  // namespace quesk::app

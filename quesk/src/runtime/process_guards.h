#pragma once
// The engine's children go down with it: on a stop signal, and, with
// `exit_with_parent`, when the program that started the engine goes away.

namespace quesk::runtime {

void install_process_guards(bool exit_with_parent);

}  // namespace quesk::runtime

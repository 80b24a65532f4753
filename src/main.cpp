#include "app/run.h"
#include "core/http_client.h"

int main(int argc, char** argv) {
  // Before any thread starts.
  quesk::core::http::global_init();
  return quesk::app::run(argc, argv);
}

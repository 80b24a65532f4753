#include "app/run.h"

int main(int argc, char** argv) { return quesk::app::run(argc, argv); }

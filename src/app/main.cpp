#include "app/startup.h"

int main(int argc, char** argv) { return tarvik::app::run(argc, argv); }

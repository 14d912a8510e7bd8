#include "app/start_up.h"

int main(int argc, char** argv) { return zelvora::run_zelvora(argc, argv); }

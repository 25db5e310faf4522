#include "main/app.h"

int main(int argc, char** argv) { return runSnipsite(argc, argv); }

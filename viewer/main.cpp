// main.cpp -- the program's entry: the whole viewer on the SDL backends
#include "viewer/viewer.h"

int main() { return viewer_run(); }

// The program's entry: everything happens in run_converter.
#include "front_end/run_converter.h"

int main() { return cabinet2mbox::run_converter(); }

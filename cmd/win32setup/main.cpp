/*
 * Hands the process arguments, as UTF-8, to runMain and returns its status.
 */
#include "entry.h"
#include "platform.h"

int main(int argc, char** argv) { return runMain(osArgs(argc, argv)); }

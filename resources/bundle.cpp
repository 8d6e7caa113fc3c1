/*
 * The body is empty because only the reference to it matters.
 */
#include "bundle.h"

void linkBundle() {}

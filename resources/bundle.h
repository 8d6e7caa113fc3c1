#pragma once

// The resource bundle as a shared library, for the tests, benchmarks and tools: a page edit
// rebuilds the library and relinks none of them. Its resources register as the library loads;
// a program calls linkBundle() once, so that the linker keeps the library it would otherwise
// drop for want of a symbol used.
void linkBundle();

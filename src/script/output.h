// Where the script's standard output goes (the process's standard output; tests redirect it).
#pragma once
#include <cstdio>

namespace ormex {

std::FILE *ScriptOut();
// null: back to stdout.
void SetScriptOut(std::FILE *stream);

} // namespace ormex

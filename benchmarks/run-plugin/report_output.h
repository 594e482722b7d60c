// The program's texts on its standard output and error.
#pragma once

#include <string>

namespace vexa::benchmark {

// `text` is UTF-8 with "\n" line ends. A console gets it as Unicode; a file
// or pipe gets the bytes unchanged, for the Unix tools that read them under Wine.
void writeToStandardOutput(const std::string& text);
void writeToStandardError(const std::string& text);

}  // namespace vexa::benchmark

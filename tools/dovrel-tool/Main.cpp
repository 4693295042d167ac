// dovrel-tool: the issue toolkit (see Cli.h for the commands).

#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "Cli.h"

int main(int argc, char** argv) {
  // A closed pipe (| head) is a failed write, reported as "cannot write"
  // with exit 1, not a silent death by SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    words.emplace_back(argv[i]);
  }
  try {
    const int code = dovrel::tool::RunTool(words, {std::cout, std::cerr});
    return dovrel::tool::FinishOutput(code, std::cout, stdout, std::cerr);
  } catch (const std::bad_alloc&) {
    std::cerr << dovrel::tool::kToolName << ": out of memory\n";
  } catch (const std::exception& error) {
    std::cerr << dovrel::tool::kToolName << ": " << error.what() << "\n";
  }
  return dovrel::tool::kExitProblems;
}

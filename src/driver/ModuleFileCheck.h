#pragma once
// A shared object looked at before dlopen maps it: a file cut short (a
// broken copy, a full disk during an install) maps pages past its end, and
// the first touch of one is a SIGBUS that no message precedes. So every
// segment of the module must lie inside its file, and so must those of each
// library it needs, found the way the dynamic loader finds them (it is asked,
// in its listing mode, which runs no library's code).

#include <string>

namespace dovrel::driver {

// Empty when the ELF file open on fd has a program header table and every
// segment it loads inside its size; otherwise why not, in a few words.
std::string ElfSegmentsProblem(int fd);

// Empty when `module` is a regular file that passes ElfSegmentsProblem;
// otherwise one line naming it and saying what is wrong.
std::string ModuleFileProblem(const std::string& module);

// The same for every library the module needs that is not loaded yet.
std::string ModuleLibrariesProblem(const std::string& module);

}  // namespace dovrel::driver

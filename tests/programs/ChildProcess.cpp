/*
 * Forks a child, gives it a small environment built from scratch, and executes the program with
 * its output and error streams tied to two pipes. The parent then loops over both pipes, and each
 * round first checks the clock and the collected output to decide on an interrupt or a kill. Once
 * both pipes end or the bound is reached, it reaps the child and turns its status into an exit
 * code.
 */
#include "programs/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace dovrel::testing {

namespace {

// Makes a single read, called after poll reports the pipe ready, so the loop soon returns to its
// time checks. End of file or an error clears the flag.
void Drain(int fd, std::string& into, bool& open) {
  std::array<char, 4096> buffer{};
  const ssize_t got = ::read(fd, buffer.data(), buffer.size());
  if (got > 0) {
    into.append(buffer.data(), static_cast<size_t>(got));
  } else {
    open = false;
  }
}

// NAME=VALUE, as execve takes it.
std::string Assignment(std::string_view name, std::string_view value) {
  std::string entry(name);
  entry += '=';
  entry += value;
  return entry;
}

}  // namespace

ChildResult RunChild(const std::string& program, const ChildOptions& options) {
  std::array<int, 2> outPipe{};
  std::array<int, 2> errPipe{};
  if (::pipe(outPipe.data()) != 0 || ::pipe(errPipe.data()) != 0) {
    return {};
  }
  std::vector<std::string> environment;
  // Nothing else is inherited, so a DOVREL_HOST set in the caller's shell cannot change a run.
  for (const char* kept : {"PATH", "HOME", "DISPLAY", "XDG_RUNTIME_DIR"}) {
    if (const char* value = std::getenv(kept)) {
      environment.push_back(Assignment(kept, value));
    }
  }
  for (const auto& [name, value] : options.environment) {
    environment.push_back(Assignment(name, value));
  }

  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, 0);
    // This comes before execve, so a relative program path is resolved in the new folder.
    if (!options.folder.empty() && ::chdir(options.folder.c_str()) != 0) {
      ::_exit(127);
    }
    std::vector<char*> argv;
    argv.reserve(options.arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : options.arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    // execve finds the end of the list by this null, one of the two extra places reserved.
    argv.push_back(nullptr);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (std::string& entry : environment) {
      envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);

  ChildResult result;
  const auto start = std::chrono::steady_clock::now();
  bool outOpen = true;
  bool errOpen = true;
  bool interrupted = false;
  while (outOpen || errOpen) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    // Searches all the output so far, so a text split between two reads is still found.
    const bool outputSeen =
        options.interruptOnOutput && result.out.find(*options.interruptOnOutput) != std::string::npos;
    if (!interrupted && ((options.interruptAfterMs && elapsed >= *options.interruptAfterMs) || outputSeen)) {
      ::kill(child, SIGINT);
      interrupted = true;
    }
    if (elapsed >= options.boundMs) {
      ::kill(child, SIGKILL);
      break;
    }
    std::array<pollfd, 2> fds{{{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}}};
    ::poll(fds.data(), fds.size(), 50);
    // A hang-up also needs a read: it takes what is left, then gets the 0 that clears the flag.
    if (outOpen && (fds[0].revents & (POLLIN | POLLHUP)) != 0) {
      Drain(outPipe[0], result.out, outOpen);
    }
    if (errOpen && (fds[1].revents & (POLLIN | POLLHUP)) != 0) {
      Drain(errPipe[0], result.err, errOpen);
    }
  }
  ::close(outPipe[0]);
  ::close(errPipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal has no exit status and gives -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace dovrel::testing

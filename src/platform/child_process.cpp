/*
 * Starts a program with `posix_spawnp`, with standard input from /dev/null and standard output and
 * error on pipes, then reads both pipes to end of file and waits for the child. The child's
 * environment is the parent's, with the caller's NAME=value entries replacing or added. The pipes
 * are close-on-exec, so only the ends duplicated onto 1 and 2 reach the child.
 */
#include "platform/child_process.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zuno {

namespace {

// Both ends of a pipe, closed when they go out of scope.
struct Pipe {
  int fd[2] = {-1, -1};
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
  void Close(int end) {
    if (fd[end] >= 0) ::close(fd[end]);
    fd[end] = -1;
  }
};

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    std::string_view name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // An inherited entry is dropped when any extra entry starts with its "NAME=". For example, an
    // extra "LANG=C" replaces the inherited LANG.
    for (const auto& x : extra) replaced |= x.starts_with(std::string(name) + "=");
    if (!replaced) env.emplace_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  // The null terminator ends argv and envp for `posix_spawnp`. The pointers stay valid only while
  // `strings` is not resized.
  out.push_back(nullptr);
  return out;
}

// Reads both pipes until the child closes them, without letting either fill up.
void Drain(int out_fd, int err_fd, std::string& out, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open = 2;
  char buf[8192];
  while (open > 0) {
    // A timeout of -1 waits without limit. EINTR is retried, and any other poll error ends
    // draining with what was read so far.
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      // POLLHUP and POLLERR are read as well, so that end of file is seen and the descriptor
      // retired. poll skips negative descriptors.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        fds[i].fd = -1;
        --open;
      } else {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      }
    }
  }
}

}  // namespace

Result<CommandResult> RunCommand(const std::vector<std::string>& argv,
                                 const CommandOptions& options) {
  if (argv.empty()) return Fail("no program to run");
  Pipe out, err;
  if (::pipe2(out.fd, O_CLOEXEC) != 0 || ::pipe2(err.fd, O_CLOEXEC) != 0) {
    return Fail(std::string("pipe: ") + std::strerror(errno));
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
  // With `merge_output`, descriptors 1 and 2 both go to the same pipe, so `err` stays empty.
  posix_spawn_file_actions_adddup2(&actions, options.merge_output ? out.fd[1] : err.fd[1], 2);

  // These are copies because `Pointers` needs mutable string data.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = MergedEnvironment(options.env);
  std::vector<char*> arg_ptrs = Pointers(args), env_ptrs = Pointers(env);
  pid_t pid;
  int rc = ::posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, arg_ptrs.data(),
                          env_ptrs.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return Fail("exec " + argv[0] + ": " + std::strerror(rc));

  // The parent closes its write ends. Without this, the reads would never see end of file, since
  // the parent itself would still hold the pipes open.
  out.Close(1);
  err.Close(1);
  CommandResult result;
  Drain(out.fd[0], err.fd[0], result.out, result.err);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Fail(std::string("wait: ") + std::strerror(errno));
  }
  // For example, a child killed by signal 9 gives 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace zuno

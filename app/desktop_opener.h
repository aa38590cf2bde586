// Opens a file with the desktop's default application through the desktop's opener
// program ("xdg-open" on Linux), and tells how the opener ended, which the toolkit's own
// way of opening files does not.
//
// The opener runs as a child process with the program's environment (the key's pass
// phrase is gone from it by then), default signal handling and only the three standard
// descriptors. Poll never waits. An opener still running when the next one starts, or
// when the object goes, is left to run and never killed: after a few seconds it is most
// likely the application itself, which some desktops' openers run in the foreground.
// Openers that have ended by then are reaped.
//
// Threads: one thread at a time uses an object. Ownership: the object owns
// its child processes' ids. The operating system's calls live in desktop_opener_posix.cpp.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class DesktopOpener {
 public:
  enum class Status {
    Running,  // the opener has not ended yet
    Opened,   // it ended with exit status 0
    Failed,   // another exit status, a signal, or it could not be started
  };

  // `program`: the opener, looked up on PATH unless it holds a "/".
  explicit DesktopOpener(std::string program = "xdg-open");
  ~DesktopOpener();

  DesktopOpener(const DesktopOpener&) = delete;
  DesktopOpener& operator=(const DesktopOpener&) = delete;

  // Starts `program file`. A program that cannot be started is Failed at once.
  void Start(const std::filesystem::path& file);
  // How the opener last started stands (Failed before any start).
  Status Poll();

 private:
  void ReapEnded();

  std::string program_;
  int child_ = -1;  // the running opener's process id, -1 when none runs
  Status status_ = Status::Failed;
  std::vector<int> leftRunning_;  // earlier openers that were still running
};

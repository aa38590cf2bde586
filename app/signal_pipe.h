// Termination signals turned into bytes of a pipe (the self-pipe way), for a front end's
// own loop to watch: the window's event loop, the command line's wait. While the object
// lives, each of its signals only writes its number into the pipe, whatever thread the
// system delivers it on; the pipe's read end becomes readable, and Drain() says how many
// have come. A signal the program was started to ignore (nohup, a shell's background job)
// stays ignored. With `defaultAfterFirst`, a signal has its default action again after its
// first delivery, so a second one ends at once a program that could not end by itself.
//
// Threads: create, drain and destroy the object on one thread, one object at a time. The
// handler touches nothing but the pipe. Ownership: the object owns the pipe and puts the
// earlier handlers back when it goes. Errors: the constructor throws std::runtime_error
// when the pipe cannot be made. The operating system's calls live in
// signal_pipe_posix.cpp; a port replaces that file.
#pragma once

#include <memory>
#include <vector>

class SignalPipe {
 public:
  SignalPipe(std::vector<int> handled, bool defaultAfterFirst);
  ~SignalPipe();

  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  // Readable (never blocking) once a signal has come and until it is drained.
  int ReadEnd() const { return readEnd_; }
  // The number of signals that have come since the last call.
  int Drain();

 private:
  struct Saved;

  int readEnd_ = -1;
  int writeEnd_ = -1;
  std::unique_ptr<Saved> saved_;
};

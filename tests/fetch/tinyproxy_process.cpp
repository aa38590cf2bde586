/*
 * Writes a configuration, spawns tinyproxy on it and probes the port with throwaway connections
 * until one is accepted. The constructor either ends with a listening child or throws. Stop
 * signals the child and reaps it, and pid_ is -1 while there is none.
 */
#include "tests/fetch/tinyproxy_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/loopback_address.h"

extern char** environ;

namespace {

bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const sockaddr_in address = LoopbackAddress(port);
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

}  // namespace

// A bind to port 0 makes the kernel choose a free port, which getsockname then reads back in
// network byte order.
int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("no socket");
  sockaddr_in address = LoopbackAddress(0);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    throw std::runtime_error("no free port");
  }
  close(fd);
  return ntohs(address.sin_port);
}

TinyproxyProcess::TinyproxyProcess() {
  port_ = FreeLoopbackPort();
  const auto config = folder_.path() / "tinyproxy.conf";
  std::ofstream(config) << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 30\n"
                        << "LogFile \"" << (folder_.path() / "tinyproxy.log").string() << "\"\n"
                        << "LogLevel Info\nMaxClients 20\nAllow 127.0.0.1\n";
  // argv needs writable char pointers, hence named strings. With "-d" the spawned process itself
  // stays the proxy, so pid_ is the one to signal.
  std::string program = "/usr/bin/tinyproxy", foreground = "-d", flag = "-c",
              configPath = config.string();
  char* argv[] = {program.data(), foreground.data(), flag.data(), configPath.data(), nullptr};
  if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
    pid_ = -1;
    throw std::runtime_error("tinyproxy cannot be started");
  }
  // 100 pauses of 50 ms make up the 5 s.
  for (int i = 0; i < 100 && !Accepts(port_); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!Accepts(port_)) {
    // The destructor does not run when a constructor throws, so the child is ended here.
    Stop();
    throw std::runtime_error("tinyproxy does not listen");
  }
}

TinyproxyProcess::~TinyproxyProcess() { Stop(); }

void TinyproxyProcess::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // Waiting leaves no zombie, and the child is gone before folder_ is removed.
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
}

std::string TinyproxyProcess::Log() const {
  std::ifstream in(folder_.path() / "tinyproxy.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

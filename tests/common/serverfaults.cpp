/*
 * Relays loopback TCP connections to a Unix socket on one thread. Start binds, then starts Serve,
 * which polls a wake pipe, the listener and both ends of every relayed pair. Stop writes one byte
 * to the pipe and joins the thread. Serve then closes every socket it holds, so a later Start
 * opens a fresh listener on the same port.
 */
#include "tests/common/serverfaults.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <map>
#include <vector>

namespace testsupport {

void TServerPort::Start() {
  FListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(FListener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // On the first Start FPort is 0, so the kernel picks a port, and getsockname reads it back. A
  // later Start binds that same number again, and SO_REUSEADDR allows this while old connections
  // linger.
  addr.sin_port = htons(quint16(FPort));
  socklen_t len = sizeof addr;
  if (bind(FListener, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(FListener, 16) != 0 ||
      getsockname(FListener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    ADD_FAILURE() << "no port to listen on";
  FPort = ntohs(addr.sin_port);
  if (pipe(FWake) != 0) ADD_FAILURE() << "no pipe";
  FThread = std::thread([this] { Serve(); });
}

void TServerPort::Stop() {
  // Stop on a port that is already stopped returns at once, so Stop followed by the destructor is
  // harmless.
  if (!FThread.joinable()) return;
  const char stop = 's';
  if (write(FWake[1], &stop, 1) != 1) ADD_FAILURE() << "cannot stop the port";
  FThread.join();
  close(FWake[0]);
  close(FWake[1]);
}

int TServerPort::ConnectTarget() const {
  const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray path = FTarget.toUtf8();
  qstrncpy(addr.sun_path, path.constData(), sizeof addr.sun_path);
  if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(s);
    return -1;
  }
  return s;
}
void TServerPort::Serve() {
  using TClock = std::chrono::steady_clock;
  // A client mapped to -1 is deaf: it has no target.
  std::map<int, int> peer;  // each end of a connection -> the other end
  std::vector<std::pair<int, TClock::time_point>> held;  // connections passed on later
  auto join = [&](int client) {
    const int server = FTarget.isEmpty() ? -1 : ConnectTarget();
    // Deaf: the client waits for an answer that never comes.
    peer[client] = server;
    if (server >= 0) peer[server] = client;
  };
  for (;;) {
    std::vector<pollfd> fds{{FWake[0], POLLIN, 0}, {FListener, POLLIN, 0}};
    for (const auto& [fd, other] : peer) fds.push_back({fd, POLLIN, 0});
    int wait = -1;
    for (const auto& [fd, when] : held)
      wait = std::max(0, int(std::chrono::duration_cast<std::chrono::milliseconds>(when - TClock::now()).count()) + 1);
    // An interrupted poll simply goes round again.
    if (poll(fds.data(), nfds_t(fds.size()), wait) < 0) continue;
    if (fds[0].revents) break;
    for (auto it = held.begin(); it != held.end();) {
      if (it->second > TClock::now()) {
        ++it;
        continue;
      }
      join(it->first);
      it = held.erase(it);
    }
    if (fds[1].revents) {
      const int client = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        ++FAccepted;
        // The hold is read at accept time, so changing it later leaves connections already held on
        // their old due time.
        if (FHoldMs > 0) held.emplace_back(client, TClock::now() + std::chrono::milliseconds(FHoldMs.load()));
        else join(client);
      }
    }
    for (size_t i = 2; i < fds.size(); ++i) {
      // An end closed earlier in this pass, as the partner of another end, is gone from peer and
      // is skipped even though poll flagged it.
      if (!fds[i].revents || !peer.count(fds[i].fd)) continue;
      const int from = fds[i].fd, to = peer[from];
      char buffer[16384];
      const ssize_t got = read(from, buffer, sizeof buffer);
      if (got > 0 && to >= 0 && WriteAll(to, buffer, size_t(got))) continue;
      // A deaf client's bytes are read and dropped. End of file, a read error or a failed write
      // closes both ends.
      if (got > 0 && to < 0) continue;
      close(from);
      peer.erase(from);
      if (to >= 0) {
        close(to);
        peer.erase(to);
      }
    }
  }
  for (const auto& [fd, other] : peer) close(fd);
  for (const auto& [fd, when] : held) close(fd);
  close(FListener);
}
// Short writes are resumed where they stopped. Any error or zero-byte write gives false, and Serve
// then closes the pair.
bool TServerPort::WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t put = write(fd, data, n);
    if (put <= 0) return false;
    data += put;
    n -= size_t(put);
  }
  return true;
}

}  // namespace testsupport

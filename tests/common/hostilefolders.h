#pragma once
// Another user of a shared folder at work: a thread that swaps a folder for
// a symbolic link to a folder elsewhere and back, or keeps putting a link to
// a file of his at a file's name, again and again until it is stopped.

#include <QString>
#include <atomic>
#include <thread>
#include <sys/types.h>

namespace testsupport {

class TLinkSwapper {
 public:
  enum class TKind {
    Folder,  // Path is a real folder; it becomes a link to Target and a folder again
    Name,    // whatever holds Path is replaced by a link to Target
  };
  TLinkSwapper(TKind Kind, const QString& Path, const QString& Target);
  // Stops, leaving a folder as a real folder again.
  ~TLinkSwapper();
  TLinkSwapper(const TLinkSwapper&) = delete;
  TLinkSwapper& operator=(const TLinkSwapper&) = delete;

  void Stop();
  int Rounds() const { return FRounds; }

 private:
  std::atomic<bool> FStop{false};
  std::atomic<int> FRounds{0};
  std::thread FThread;
};

// The other user of the tests, who plants files and swaps names.
constexpr uid_t kOtherUser = 65534;

// Leaves a symbolic link to Target at Path, once what is there is renamed
// to Aside when given, in a process of its own running as kOtherUser (as
// the test's own user when it is not root): what that user may do in a
// folder he can write, no more. False when he could not.
bool PutLinkAsOtherUser(const QString& Path, const QString& Target, const QString& Aside = {});

}  // namespace testsupport

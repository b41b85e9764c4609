#include "tests/common/hostilefolders.h"

#include <unistd.h>

#include <QFile>
#include <cstdio>

namespace testsupport {

TLinkSwapper::TLinkSwapper(TKind Kind, const QString& Path, const QString& Target) {
  const QByteArray path = QFile::encodeName(Path), target = QFile::encodeName(Target);
  const QByteArray aside = path + ".real";
  FThread = std::thread([this, Kind, path, target, aside] {
    while (!FStop) {
      if (Kind == TKind::Folder) {
        if (::rename(path.constData(), aside.constData()) != 0) continue;
        ::symlink(target.constData(), path.constData());
        std::this_thread::yield();
        ::unlink(path.constData());
        ::rename(aside.constData(), path.constData());
      } else {
        ::unlink(path.constData());
        ::symlink(target.constData(), path.constData());
      }
      ++FRounds;
      std::this_thread::yield();
    }
  });
}

TLinkSwapper::~TLinkSwapper() { Stop(); }

void TLinkSwapper::Stop() {
  FStop = true;
  if (FThread.joinable()) FThread.join();
}

}  // namespace testsupport

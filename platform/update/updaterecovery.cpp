// The recovery of a web update cut off (the program killed, the machine
// stopped): at the next update or the next start of the program, the
// update's record (updaterecord.h) is read and the update finished or
// undone from it alone.

#include "platform/update/webupdate.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <functional>
#include <memory>

#include "platform/core/exceptions.h"
#include "platform/core/safefiles.h"
#include "platform/core/systemerrors.h"
#include "platform/update/updatelist.h"
#include "platform/update/updaterecord.h"

using namespace updaterecord;

namespace {

// A name the update itself made beside a file: hidden, plain, not the file's.
bool IsSideName(const QString& Side, const QString& Name) {
  return Side.startsWith(u'.') && Side != Name && IsSafeFileName(Side);
}

// A folder the update's downloads may have been in: only its name is
// checked here; what is there is looked at when it is removed.
bool IsDownloadFolderName(const QString& Folder) {
  return QDir::isAbsolutePath(Folder) && QDir::cleanPath(Folder) == Folder &&
         QFileInfo(Folder).fileName().startsWith(QLatin1String("tavrimeko-update-"));
}

// Removes the downloads' folder of an update, through handles only: never
// through a link at its name, and only a folder of this user's with the
// regular files of his in it (what the update made there).
void RemoveDownloadFolder(const QString& Folder) {
  const QFileInfo info(Folder);
  const int parent = ::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return;
  const QByteArray name = QFile::encodeName(info.fileName());
  const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st{};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) {
    const int list = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DIR* dir = list >= 0 ? ::fdopendir(list) : nullptr) {
      while (const dirent* e = ::readdir(dir)) {
        struct stat entry{};
        if (::fstatat(fd, e->d_name, &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(entry.st_mode) &&
            entry.st_uid == ::geteuid())
          ::unlinkat(fd, e->d_name, 0);
      }
      ::closedir(dir);
    } else if (list >= 0) {
      ::close(list);
    }
    ::unlinkat(parent, name.constData(), AT_REMOVEDIR);  // an empty folder only, never a link
  }
  if (fd >= 0) ::close(fd);
  ::close(parent);
}

// Whether every place the record names lies in the trusted roots.
bool RecordInside(const TRecord& Record, const QStringList& Roots) {
  auto trusted = [&Roots](const QString& root, const QString& folder) {
    return Roots.contains(root) && IsInsideFolder(folder, root) && QDir::cleanPath(folder) == folder;
  };
  for (const auto& [root, folder] : Record.Made)
    if (!trusted(root, folder)) return false;
  for (const TRecordFile& f : Record.Files)
    if (!trusted(f.Root, f.Folder) || !IsSafeFileName(f.Name) || !IsSideName(f.New, f.Name) || !IsSideName(f.Old, f.Name))
      return false;
  return Record.Private.isEmpty() || IsDownloadFolderName(Record.Private);
}

QStringList CleanRoots(const QStringList& Roots) {
  QStringList clean;
  for (const QString& r : Roots)
    if (!r.isEmpty()) clean.append(QDir::cleanPath(QDir::fromNativeSeparators(r)));
  return clean;
}

// What lies at a name of a folder: nothing, a regular file, or something else.
enum class THeld { Nothing, File, Other };
THeld HeldAt(const TFolderInside& Folder, const QString& Name) {
  struct stat st{};
  if (::fstatat(Folder.Handle(), QFile::encodeName(Name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? THeld::Nothing : THeld::Other;
  return S_ISREG(st.st_mode) ? THeld::File : THeld::Other;
}

// Whether Name in Folder is a regular file of that size and SHA-256.
bool Holds(const TFolderInside& Folder, const QString& Name, qint64 Size, const QByteArray& Sha256) {
  qint64 size = 0;
  QByteArray sha;
  return FileDigest(Folder, Name, size, sha, Size) && sha == Sha256;
}

// Whether Name in Folder holds the update's new content (the size and
// SHA-256 the list gave it): the only proof that a file at a name is the
// update's own.
bool HoldsNewFile(const TFolderInside& Folder, const QString& Name, const TRecordFile& F) {
  return Holds(Folder, Name, F.Size, F.Sha256);
}

// Whether Name in Folder holds the very file that was at F's place when the
// update began: the only one the recovery may move aside, or remove, as
// the old file.
bool HoldsOldFile(const TFolderInside& Folder, const QString& Name, const TRecordFile& F) {
  return F.HadOld && Holds(Folder, Name, F.OldSize, F.OldSha256);
}

}  // namespace

QStringList TWebUpdate::RecoverUpdate(const QString& RecordFolder, const QStringList& TrustedRoots, TRecovery* Outcome) {
  TRecovery outcome = TRecovery::None;
  if (!Outcome) Outcome = &outcome;
  *Outcome = TRecovery::None;
  if (RecordFolder.isEmpty()) return {};
  const QString recordFolder = QDir::cleanPath(RecordFolder);
  std::unique_ptr<TFolderInside> dir;
  try {
    dir = std::make_unique<TFolderInside>(recordFolder, recordFolder);
  } catch (const EInOutError&) {
    return {};
  }
  struct stat st{};
  if (::fstatat(dir->Handle(), QFile::encodeName(kRecordName).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
      errno == ENOENT)
    return {};
  // A record that is not acted on stays, and the update with it: the user
  // is told why, and what to do.
  const QString recordPath = QDir::toNativeSeparators(dir->FilePath(kRecordName));
  const QString lockPath = QDir::toNativeSeparators(dir->FilePath(kRecordLockName));
  const QString left = QStringLiteral("Μια ενημέρωση της εφαρμογής έμεινε ημιτελής: ");
  const QString check = QStringLiteral("Κάποια αρχεία της εφαρμογής ή των δεδομένων μπορεί να λείπουν ή να μην έχουν "
                                       "τη σωστή μορφή. Ελέγξτε τα αρχεία, επαναφέρετε ό,τι χρειάζεται από αντίγραφο "
                                       "ασφαλείας ή κάντε ξανά την ενημέρωση, και μετά διαγράψτε το αρχείο %1.")
                            .arg(recordPath);
  auto leftUnfinished = [Outcome](const QString& Why, const QString& ToDo) {
    *Outcome = TRecovery::Unfinished;
    return QStringList{Why + u' ' + ToDo};
  };
  // A record whose lock another holds is a running update's: left to it.
  struct TLockHeld {
    int Handle;
    ~TLockHeld() {
      if (Handle >= 0) ::close(Handle);
    }
  } lock{LockRecord(*dir)};
  if (lock.Handle < 0) {
    if (errno == EWOULDBLOCK) {
      *Outcome = TRecovery::Running;
      return {QStringLiteral("Μια ενημέρωση της εφαρμογής γίνεται αυτή τη στιγμή από άλλο αντίγραφο της εφαρμογής, που "
                             "κρατά το κλείδωμα της καταγραφής της (%1). Περιμένετε να τελειώσει πριν κάνετε νέα "
                             "ενημέρωση· αν εκείνο το αντίγραφο κλείσει πριν τελειώσει, η επόμενη εκκίνηση της "
                             "εφαρμογής θα την ολοκληρώσει ή θα την αναιρέσει.")
                  .arg(lockPath)};
    }
    if (errno == ELOOP)
      return leftUnfinished(left + QStringLiteral("στη θέση του κλειδώματος της καταγραφής της (%1) υπάρχει σύνδεσμος ή "
                                                  "ειδικό αρχείο, και η καταγραφή δεν εφαρμόστηκε.")
                                       .arg(lockPath),
                            QStringLiteral("Διαγράψτε το %1 και ξεκινήστε ξανά την εφαρμογή, για να ολοκληρωθεί ή να "
                                           "αναιρεθεί η ενημέρωση.")
                                .arg(lockPath));
    return leftUnfinished(
        left + QStringLiteral("το κλείδωμα της καταγραφής της (%1) δεν ανοίγει (%2).").arg(lockPath, SystemErrorText(errno)),
        check);
  }
  TRecord record;
  switch (ReadRecord(*dir, record)) {
    case TRecordRead::None:
      return {};  // ended meanwhile
    case TRecordRead::NotAFile:
      return leftUnfinished(
          left + QStringLiteral("στη θέση της καταγραφής της (%1) υπάρχει σύνδεσμος ή ειδικό αρχείο.").arg(recordPath), check);
    case TRecordRead::NotOwn:
      return leftUnfinished(left + QStringLiteral("η καταγραφή της (%1) ανήκει σε άλλο χρήστη ή μπορούν να τη γράψουν και "
                                                  "άλλοι χρήστες, και δεν εφαρμόστηκε.")
                                       .arg(recordPath),
                            QStringLiteral("Αν την ενημέρωση την έκανε άλλος χρήστης, ξεκινήστε την εφαρμογή ως εκείνος ο "
                                           "χρήστης, για να ολοκληρωθεί ή να αναιρεθεί. ") +
                                check);
    case TRecordRead::Damaged:
      return leftUnfinished(
          left + QStringLiteral("η καταγραφή της (%1) είναι κατεστραμμένη ή ελλιπής, και δεν εφαρμόστηκε.").arg(recordPath),
          check);
    case TRecordRead::Read:
      break;
  }
  if (!RecordInside(record, CleanRoots(TrustedRoots)))
    return leftUnfinished(left + QStringLiteral("η καταγραφή της (%1) αναφέρει φακέλους έξω από τους φακέλους της "
                                                "εφαρμογής, και δεν εφαρμόστηκε.")
                                     .arg(recordPath),
                          check);
  // Each file's folder, reached again from its root through real folders.
  // A folder that is not there holds nothing to undo before anything was
  // moved; once files were moved, it holds what is to be put right.
  const bool moved = record.State == u"move" || record.State == u"undo";
  auto inFolder = [moved](const TRecordFile& f, const std::function<bool(const TFolderInside&)>& act) {
    struct stat st{};
    if (::lstat(QFile::encodeName(f.Folder).constData(), &st) != 0 && errno == ENOENT) return !moved;
    try {
      const TFolderInside folder(f.Root, f.Folder);
      const bool ok = act(folder);
      folder.Sync();
      return ok;
    } catch (const EInOutError&) {
      return false;
    }
  };
  auto target = [](const TRecordFile& f) { return QDir::toNativeSeparators(f.Folder + u'/' + f.Name); };
  QStringList said, failed, done, lost, kept;
  // A file of the update's (Side: its name now) goes beside F's place under
  // a name that says what it is: that name, or nothing when none was had.
  auto putBeside = [](const TFolderInside& folder, const TRecordFile& f, const QString& side, bool isNew) {
    const QStringList suffixes = isNew ? QStringList{QStringLiteral(".ενημέρωση"), QStringLiteral(".update")}
                                       : QStringList{QStringLiteral(".προηγούμενο"), QStringLiteral(".before-update")};
    for (const QString& suffix : suffixes) {
      for (int n = 1; n < 100; ++n) {
        const QString name = f.Name + suffix + (n > 1 ? u'-' + QString::number(n) : QString());
        if (folder.Rename(side, name, true)) return QDir::toNativeSeparators(folder.FilePath(name));
        if (errno != EEXIST) break;  // a name this file system does not take: the other one
      }
    }
    return QString();
  };
  // What stands at a file's place where the recovery would put the update's
  // new file or the old one back, and is neither nothing nor the update's
  // new file (nor, before it was moved aside, the old one), came there after
  // the cut (from the user, or a new copy of the program): it stays, and the
  // file the recovery would have put there is left beside it.
  auto keepBeside = [&](const TFolderInside& folder, const TRecordFile& f, const QString& side, bool isNew) {
    const QString beside = putBeside(folder, f, side, isNew);
    if (beside.isEmpty()) return false;
    kept.append(QStringLiteral("Στη θέση του αρχείου %1 βρέθηκε άλλο αρχείο ή φάκελος, που δεν είναι της ενημέρωσης, "
                               "και κρατήθηκε· %2 φυλάχθηκε δίπλα του ως %3. Ελέγξτε ποιο από τα δύο χρειάζεστε και "
                               "διαγράψτε ή μετονομάστε το άλλο.")
                    .arg(target(f),
                         isNew ? QStringLiteral("το νέο αρχείο της ενημέρωσης") : QStringLiteral("το προηγούμενο αρχείο"),
                         beside));
    return true;
  };
  // Once every new file was whole beside its place, the update is finished,
  // when each is still there beside it or in place (its content shows which).
  bool finish = record.State == u"move";
  for (const TRecordFile& f : record.Files) {
    if (!finish) break;
    bool reached = false;
    finish = inFolder(f, [&f, &reached](const TFolderInside& folder) {
      reached = true;
      return HoldsNewFile(folder, f.New, f) || HoldsNewFile(folder, f.Name, f);
    });
    if (!finish && reached) lost.append(target(f));
  }
  if (finish) {
    // The files whose place holds another's are left beside it only once
    // every other is in place: until then the record still finds them.
    QList<TRecordFile> taken;
    for (const TRecordFile& f : record.Files) {
      bool placeTaken = false;
      const bool ok = inFolder(f, [&f, &placeTaken](const TFolderInside& folder) {
        if (!HoldsNewFile(folder, f.New, f)) {
          // In place already; a side file left that is not whole goes.
          if (HeldAt(folder, f.New) == THeld::File) folder.Remove(f.New);
          return true;
        }
        if (HoldsNewFile(folder, f.Name, f)) return folder.Remove(f.New);
        const THeld held = HeldAt(folder, f.Name);
        // The old file, not moved aside yet, goes aside as the update would
        // have moved it: only the file that was there when the update began.
        // Anything else came after (at the place of a file the update adds,
        // or of one already moved aside, or in place of the old one).
        if (held == THeld::File && HeldAt(folder, f.Old) == THeld::Nothing && HoldsOldFile(folder, f.Name, f)) {
          if (!folder.Rename(f.Name, f.Old, true)) return false;
        } else if (held != THeld::Nothing) {
          placeTaken = true;
          return true;
        }
        if (folder.Rename(f.New, f.Name, true)) return true;
        placeTaken = errno == EEXIST;
        return placeTaken;
      });
      if (!ok) failed.append(target(f));
      else if (placeTaken) taken.append(f);
      else done.append(target(f));
    }
    if (failed.isEmpty()) {
      for (const TRecordFile& f : taken)
        if (!inFolder(f, [&](const TFolderInside& folder) { return keepBeside(folder, f, f.New, true); }))
          failed.append(target(f));
    }
    // The old files go; one moved aside that is not the file the update
    // found there (changed meanwhile) is kept, under a name that says so.
    if (failed.isEmpty()) {
      for (const TRecordFile& f : record.Files) {
        const bool ok = inFolder(f, [&](const TFolderInside& folder) {
          if (HeldAt(folder, f.Old) != THeld::File) return true;
          if (HoldsOldFile(folder, f.Old, f)) {
            folder.Remove(f.Old);
            return true;
          }
          const QString beside = putBeside(folder, f, f.Old, false);
          if (beside.isEmpty()) return false;
          kept.append(QStringLiteral("Το αρχείο που είχε μετακινηθεί από τη θέση του αρχείου %1 για την ενημέρωση δεν "
                                     "είναι αυτό που βρήκε εκεί η ενημέρωση όταν ξεκίνησε, και δεν διαγράφηκε· "
                                     "φυλάχθηκε ως %2. Ελέγξτε αν το χρειάζεστε και διαγράψτε το ή μετονομάστε το.")
                          .arg(target(f), beside));
          return true;
        });
        if (!ok) failed.append(target(f));
      }
    }
    if (failed.isEmpty()) {
      said.append(done.isEmpty() ? QStringLiteral("Η ενημέρωση που είχε διακοπεί ολοκληρώθηκε, χωρίς να πάρει κανένα "
                                                  "αρχείο της τη θέση του.")
                                 : QStringLiteral("Η ενημέρωση που είχε διακοπεί ολοκληρώθηκε: εγκαταστάθηκαν τα αρχεία %1.")
                                       .arg(done.join(QStringLiteral(", "))));
    }
  } else {
    // Nothing was moved yet, or a new file is missing: every old file back.
    bool changed = false;
    for (const TRecordFile& f : record.Files) {
      const bool ok = inFolder(f, [&](const TFolderInside& folder) {
        if (HeldAt(folder, f.Old) == THeld::File) {
          changed = true;
          // Over nothing, or over the update's own new file only.
          const THeld held = HeldAt(folder, f.Name);
          if (held == THeld::File && HoldsNewFile(folder, f.Name, f)) return folder.Rename(f.Old, f.Name);
          if (held == THeld::Nothing && folder.Rename(f.Old, f.Name, true)) return true;
          if (held == THeld::Nothing && errno != EEXIST) return false;
          return keepBeside(folder, f, f.Old, false);
        }
        if (HeldAt(folder, f.New) == THeld::File) return folder.Remove(f.New);
        // Placed with no old file before it: the new file goes, and only it
        // (an old file put back meanwhile, by hand or by an earlier try, stays).
        if (moved && HoldsNewFile(folder, f.Name, f)) {
          changed = true;
          return folder.Remove(f.Name);
        }
        return true;
      });
      if (!ok) failed.append(target(f));
    }
    // The temporary new files of those put back.
    for (const TRecordFile& f : record.Files)
      inFolder(f, [&f](const TFolderInside& folder) {
        if (HeldAt(folder, f.New) == THeld::File) folder.Remove(f.New);
        return true;
      });
    if (failed.isEmpty()) {
      RemoveMadeFolders(record.Made);
      const QString but = kept.isEmpty() ? QString() : QStringLiteral(", εκτός από όσα αναφέρονται παρακάτω");
      if (!lost.isEmpty())
        said.append(QStringLiteral("Η ενημέρωση που είχε διακοπεί δεν εγκαταστάθηκε, γιατί χάθηκαν τα νέα αρχεία που "
                                   "περίμεναν δίπλα στη θέση τους: %1. Τα αρχεία επανήλθαν στην προηγούμενη μορφή "
                                   "τους%2· κάντε ξανά την ενημέρωση.")
                        .arg(lost.join(QStringLiteral(", ")), but));
      else
        said.append(changed || moved ? QStringLiteral("Η ενημέρωση που είχε διακοπεί αναιρέθηκε: τα αρχεία επανήλθαν "
                                                      "στην προηγούμενη μορφή τους%1.")
                                           .arg(but)
                                     : QStringLiteral("Η ενημέρωση που είχε διακοπεί δεν είχε αλλάξει κανένα αρχείο· τα "
                                                      "προσωρινά αρχεία της διαγράφηκαν."));
    }
  }
  said += kept;
  if (!failed.isEmpty()) {
    // The record stays, for the next try; once old files were put back, it
    // names only those still to go back, as a failed update leaves it.
    *Outcome = TRecovery::Unfinished;
    if (moved && !finish) {
      TRecord rest = record;
      rest.State = QStringLiteral("undo");
      rest.Files.clear();
      for (const TRecordFile& f : record.Files)
        if (failed.contains(target(f))) rest.Files.append(f);
      try {
        PutRecord(*dir, rest);
      } catch (const EInOutError&) {
      }
    }
    said.append(QStringLiteral("Η ενημέρωση που είχε διακοπεί δεν ολοκληρώθηκε ούτε αναιρέθηκε για τα αρχεία: %1. "
                               "Θα γίνει νέα προσπάθεια στην επόμενη εκκίνηση της εφαρμογής ή της ενημέρωσης.")
                    .arg(failed.join(QStringLiteral(", "))));
    return said;
  }
  if (!record.Private.isEmpty()) RemoveDownloadFolder(record.Private);
  dir->Remove(kRecordName);
  dir->Remove(kRecordLockName);
  dir->Sync();
  *Outcome = kept.isEmpty() ? TRecovery::Done : TRecovery::KeptBeside;
  return said;
}

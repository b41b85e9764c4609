/*
 * Reads, checks and signs the update list text. ReadUpdateList finds the last "[Signature]" line
 * and verifies the Ed25519 signature over the raw bytes before it. Only then does it decode those
 * bytes as UTF-8, check the [Update] header (Format, Sequence) and turn every later section into a
 * TUpdateEntry. SignUpdateList, UpdateListSequence and SetUpdateListSequence scan the unsigned
 * bytes line by line instead of parsing sections, so comments and layout survive. The signing tool
 * calls SetUpdateListSequence, then SignUpdateList, then reads the result back. IsSafeFileName and
 * SplitTargetDir are the shared checks of names and target folders.
 */
#include "platform/update/updatelist.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace {

const QString kSignatureSection = QStringLiteral("signature");

// One bracketed section with its pairs in file order. Value and Has use the first pair with a key,
// so a repeated key is ignored. Value gives an empty string for a missing key, so callers use Has
// to tell missing from empty.
struct TSection {
  QString Name;
  QList<std::pair<QString, QString>> Values;  // keys in lower case

  QString Value(const QString& key) const {
    for (const auto& [k, v] : Values)
      if (k == key) return v;
    return {};
  }
  bool Has(const QString& key) const {
    for (const auto& kv : Values)
      if (kv.first == key) return true;
    return false;
  }
};

bool IsComment(const QString& line) { return line.startsWith(u';') || line.startsWith(u'#'); }

// "[name]" -> name; empty for a line that opens no section.
QString SectionName(const QString& line) {
  // At least three characters, so "[]" opens nothing; "[ File1 ]" gives "File1".
  if (line.size() < 3 || !line.startsWith(u'[') || !line.endsWith(u']')) return {};
  return line.mid(1, line.size() - 2).trimmed();
}

// Where the signature section begins: the start of its last "[Signature]" line; -1 without one.
qsizetype SignatureOffset(const QByteArray& data) {
  // The last match wins: an earlier "[Signature]" line stays inside the signed body, and the
  // signature section is whatever follows the final one.
  qsizetype found = -1;
  qsizetype start = 0;
  while (start < data.size()) {
    qsizetype end = data.indexOf('\n', start);
    if (end < 0) end = data.size();
    // Each line is read as Latin-1, which maps every byte, so any data can be scanned before its
    // UTF-8 is checked.
    const QString line = QString::fromLatin1(data.mid(start, end - start)).trimmed();
    if (SectionName(line).compare(kSignatureSection, Qt::CaseInsensitive) == 0) found = start;
    // end + 1 skips the '\n'; when no newline remains, end equals the size and the loop ends.
    start = end + 1;
  }
  return found;
}

[[noreturn]] void Refuse(const QString& reason) { throw EWebUpdateError(reason); }

// A sequence number: decimal digits, above 0; 0 for anything else.
qint64 SequenceOf(const QString& text) {
  // At most 18 digits keeps toLongLong inside qint64, whose maximum has 19 digits. "0" and "000"
  // match but give 0, and "+5" or " 5" give 0, which callers take as no sequence.
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
  return digits.match(text).hasMatch() ? text.toLongLong() : 0;
}

bool IsUpdateSection(const QString& line) { return SectionName(line).compare(u"Update", Qt::CaseInsensitive) == 0; }

bool IsKeyLine(const QString& line, const char* key) {
  // eq > 0 refuses a line that starts with '='; the key is compared without case or surrounding
  // spaces, so "SEQUENCE =5" matches "sequence".
  const qsizetype eq = line.indexOf(u'=');
  return eq > 0 && !IsComment(line) && line.left(eq).trimmed().compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
}

[[noreturn]] void RefuseEntry(const TSection& s, const QString& reason) {
  Refuse(QStringLiteral("Το στοιχείο [%1] του αρχείου ενημερώσεων δεν είναι αποδεκτό: %2").arg(s.Name, reason));
}

// Each non-empty, non-comment line must either open a section or be a key=value line inside one. A
// key line before the first section, a line without '=' or starting with it, or a second section
// of the same name (case ignored) raises. Keys are lower-cased; the value is everything after the
// first '=', so "url=a=b" gives "a=b".
QList<TSection> ParseSections(const QString& text) {
  QList<TSection> sections;
  for (QString line : text.split(u'\n')) {
    line = line.trimmed();
    if (line.isEmpty() || IsComment(line)) continue;
    const QString name = SectionName(line);
    if (!name.isEmpty()) {
      for (const TSection& s : sections)
        if (s.Name.compare(name, Qt::CaseInsensitive) == 0)
          Refuse(QStringLiteral("Το αρχείο ενημερώσεων έχει δύο φορές το στοιχείο [%1]").arg(name));
      sections.append({name, {}});
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0 || sections.isEmpty())
      Refuse(QStringLiteral("Το αρχείο ενημερώσεων έχει μη αναγνωρίσιμη γραμμή: %1").arg(line.left(80)));
    sections.last().Values.append({line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed()});
  }
  return sections;
}

TUpdateEntry ReadEntry(const TSection& s, const QUrl& listUrl) {
  // All five keys are checked before any is read, so the error names the first missing one in this
  // order.
  for (const char* key : {"descr", "url", "targetdir", "size", "sha256"})
    if (!s.Has(QLatin1String(key))) RefuseEntry(s, QStringLiteral("λείπει το κλειδί \"%1\"").arg(QLatin1String(key)));
  TUpdateEntry e;
  e.Section = s.Name;
  e.Descr = s.Value(QStringLiteral("descr"));
  if (e.Descr.isEmpty()) RefuseEntry(s, QStringLiteral("η περιγραφή είναι κενή"));

  const QString url = s.Value(QStringLiteral("url"));
  const QUrl parsed(url, QUrl::StrictMode);
  e.Url = listUrl.resolved(parsed);
  if (!parsed.isValid() || !e.Url.isValid() || e.Url.scheme() != u"https" || e.Url.host().isEmpty())
    RefuseEntry(s, QStringLiteral("η διεύθυνση %1 δεν είναι διεύθυνση https").arg(url));
  // The last part of the path as written, so that an escaped separator stays inside the name.
  e.FileName = QUrl::fromPercentEncoding(e.Url.path(QUrl::FullyEncoded).section(u'/', -1).toLatin1());
  // A url ending in "/" gives an empty name and one ending in "%2E%2E" decodes to "..", so
  // IsSafeFileName refuses both.
  if (!IsSafeFileName(e.FileName))
    RefuseEntry(s, QStringLiteral("το όνομα αρχείου \"%1\" δεν είναι αποδεκτό").arg(e.FileName));

  e.TargetDir = s.Value(QStringLiteral("targetdir"));
  try {
    // Called only for its checks; its message is rewrapped with the section name.
    SplitTargetDir(e.TargetDir);
  } catch (const EWebUpdateError& err) {
    RefuseEntry(s, err.Message());
  }

  bool ok = false;
  // toLongLong fails on anything but an integer, so "12k" or an empty value is refused; a size of
  // 0 passes.
  e.Size = s.Value(QStringLiteral("size")).toLongLong(&ok);
  if (!ok || e.Size < 0) RefuseEntry(s, QStringLiteral("το μέγεθος \"%1\" δεν είναι αποδεκτό").arg(s.Value("size")));
  static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
  const QString sha = s.Value(QStringLiteral("sha256"));
  if (!hex.match(sha).hasMatch()) RefuseEntry(s, QStringLiteral("το SHA-256 δεν είναι 64 δεκαεξαδικά ψηφία"));
  // The regex allows exactly 64 hex digits of either case, which give 32 raw bytes.
  e.Sha256 = QByteArray::fromHex(sha.toLatin1());

  const QString install = s.Value(QStringLiteral("install"));
  // An absent or empty install means a plain file; "setup" in any case marks a setup package, and
  // any other value is refused.
  if (!install.isEmpty() && install.compare(u"setup", Qt::CaseInsensitive) != 0)
    RefuseEntry(s, QStringLiteral("άγνωστος τρόπος εγκατάστασης \"%1\"").arg(install));
  e.Setup = !install.isEmpty();
  return e;
}

}  // namespace

bool IsSafeFileName(const QString& Name) {
  // The 255 limit counts UTF-16 units, not bytes; both slashes, ':', characters below 0x20 and DEL
  // make the name fail.
  if (Name.isEmpty() || Name.size() > 255 || Name == u"." || Name == u"..") return false;
  for (QChar c : Name)
    if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
  return true;
}

TTargetDir SplitTargetDir(const QString& TargetDir) {
  // The prefix must be a whole braced identifier such as "{DB}"; it is not expanded here.
  static const QRegularExpression prefix(QStringLiteral("^\\{[A-Za-z][A-Za-z0-9_]*\\}$"));
  // Backslashes become slashes first, so "{TEMP}\SETUP\" and "{TEMP}/SETUP" split the same, and
  // only one trailing separator is dropped. "{TEMP}//X" leaves an empty part that IsSafeFileName
  // refuses, and an empty TargetDir gives an empty prefix that fails the regex.
  QStringList parts = QString(TargetDir).replace(u'\\', u'/').split(u'/');
  if (parts.size() > 1 && parts.last().isEmpty()) parts.removeLast();  // a trailing separator
  TTargetDir dir;
  dir.Prefix = parts.takeFirst();
  if (!prefix.match(dir.Prefix).hasMatch())
    throw EWebUpdateError(
        QStringLiteral("ο φάκελος \"%1\" δεν αρχίζει με ένα από τα προθέματα φακέλων").arg(TargetDir));
  for (const QString& part : parts)
    if (!IsSafeFileName(part))
      throw EWebUpdateError(QStringLiteral("ο φάκελος \"%1\" βγαίνει έξω από το φάκελο του προθέματος").arg(TargetDir));
  dir.SubFolders = parts;
  return dir;
}

QList<TUpdateEntry> ReadUpdateList(const QByteArray& Data, const QUrl& ListUrl, const QByteArray& PublicKey,
                                   qint64* Sequence) {
  // The size is checked before any scan of the data.
  if (Data.size() > kMaxUpdateListSize) Refuse(QStringLiteral("Το αρχείο ενημερώσεων είναι πολύ μεγάλο"));
  const qsizetype sigAt = SignatureOffset(Data);
  if (sigAt < 0) Refuse(QStringLiteral("Το αρχείο ενημερώσεων δεν είναι υπογεγραμμένο"));
  // The body runs up to the start of the "[Signature]" line, blank separator included, which is
  // exactly what SignUpdateList signed.
  const QByteArray body = Data.left(sigAt);

  const QList<TSection> sigSections = ParseSections(QString::fromLatin1(Data.mid(sigAt)));
  // Only the [Signature] section may follow the signature line. A missing ed25519 key gives an
  // empty signature, which VerifyEd25519 refuses by its size.
  if (sigSections.size() != 1)
    Refuse(QStringLiteral("Το αρχείο ενημερώσεων έχει στοιχεία μετά την υπογραφή του"));
  const QByteArray signature = QByteArray::fromBase64(sigSections[0].Value(QStringLiteral("ed25519")).toLatin1());
  if (!VerifyEd25519(PublicKey, body, signature))
    Refuse(QStringLiteral("Η υπογραφή του αρχείου ενημερώσεων δεν είναι έγκυρη"));

  QStringDecoder utf8(QStringDecoder::Utf8);
  // The body is decoded and its entries read only after the signature holds.
  const QString text = utf8.decode(body);
  if (utf8.hasError()) Refuse(QStringLiteral("Το αρχείο ενημερώσεων δεν είναι κείμενο UTF-8"));

  const QList<TSection> sections = ParseSections(text);
  if (sections.isEmpty() || sections[0].Name.compare(u"Update", Qt::CaseInsensitive) != 0)
    Refuse(QStringLiteral("Το αρχείο ενημερώσεων δεν αρχίζει με το στοιχείο [Update]"));
  // toInt gives 0 for a missing or non-numeric Format, which never equals kUpdateListFormat.
  const int format = sections[0].Value(QStringLiteral("format")).toInt();
  if (format != kUpdateListFormat)
    Refuse(QStringLiteral("Το αρχείο ενημερώσεων έχει άγνωστη μορφή (%1)").arg(sections[0].Value("format")));
  // The number under the signature that tells a newer list from an older one.
  const qint64 sequence = SequenceOf(sections[0].Value(QStringLiteral("sequence")));
  if (sequence <= 0) Refuse(QStringLiteral("Το αρχείο ενημερώσεων δεν έχει έγκυρο αύξοντα αριθμό (Sequence)"));
  // *Sequence is written before any entry is read, so it may already be set when a later entry
  // raises.
  if (Sequence) *Sequence = sequence;

  QList<TUpdateEntry> entries;
  // Entries come from every section after [Update], in file order.
  for (qsizetype i = 1; i < sections.size(); ++i) entries.append(ReadEntry(sections[i], ListUrl));
  return entries;
}

QByteArray SignUpdateList(const QByteArray& Data, const QByteArray& PrivateKeyPem) {
  const qsizetype sigAt = SignatureOffset(Data);
  // Any old signature is dropped. The body then gets a final newline and a blank line: "A=1"
  // becomes "A=1\n\n", while a CRLF body ending in "\r\n\r\n" is left as it is. An empty body gets
  // neither.
  QByteArray body = sigAt < 0 ? Data : Data.left(sigAt);
  // Text already followed by a separator line keeps it; otherwise one is added.
  if (!body.isEmpty() && !body.endsWith('\n')) body += '\n';
  if (!body.isEmpty() && !body.endsWith("\n\n") && !body.endsWith("\r\n\r\n")) body += '\n';
  // The signature covers the body with its blank line, which is exactly what ReadUpdateList later
  // cuts off at the "[Signature]" line.
  return body + "[Signature]\ned25519=" + SignEd25519(PrivateKeyPem, body).toBase64() + '\n';
}

qint64 UpdateListSequence(const QByteArray& Data) {
  const qsizetype sigAt = SignatureOffset(Data);
  // Decoded without the UTF-8 check of ReadUpdateList, since this only looks for one value.
  const QStringList lines = QString::fromUtf8(sigAt < 0 ? Data : Data.left(sigAt)).split(u'\n');
  bool inUpdate = false;
  for (const QString& raw : lines) {
    const QString line = raw.trimmed();
    // Every section header resets inUpdate, so only a "sequence" key under an [Update] header
    // counts, and the first one found is returned through SequenceOf.
    if (!SectionName(line).isEmpty()) inUpdate = IsUpdateSection(line);
    else if (inUpdate && IsKeyLine(line, "sequence")) return SequenceOf(line.mid(line.indexOf(u'=') + 1).trimmed());
  }
  return 0;
}

QByteArray SetUpdateListSequence(const QByteArray& Data, qint64 Sequence) {
  const qsizetype sigAt = SignatureOffset(Data);
  QStringList lines = QString::fromUtf8(sigAt < 0 ? Data : Data.left(sigAt)).split(u'\n');
  int header = -1, lastKey = -1;
  for (int i = 0; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    if (!SectionName(line).isEmpty()) {
      // Only the first [Update] section is edited; the scan stops at the next header after it.
      if (header >= 0) break;
      if (IsUpdateSection(line)) header = lastKey = i;
      continue;
    }
    if (header < 0) continue;
    // Every Sequence line in the section is removed; i-- keeps the index on the line that shifted
    // into place.
    if (IsKeyLine(line, "sequence")) lines.removeAt(i--);
    else if (!line.isEmpty() && !IsComment(line)) lastKey = i;
  }
  if (header < 0) return sigAt < 0 ? Data : Data.left(sigAt);
  // Splitting a CRLF text on '\n' leaves '\r' at the end of each line, so the new line copies the
  // header's ending to match.
  const QString eol = lines[header].endsWith(u'\r') ? QStringLiteral("\r") : QString();
  // The line goes after the last key line, so trailing comments and blank lines stay below it;
  // with no keys it follows the header. The result carries no signature and must be signed again.
  lines.insert(lastKey + 1, QStringLiteral("Sequence=%1").arg(Sequence) + eol);
  return lines.join(u'\n').toUtf8();
}

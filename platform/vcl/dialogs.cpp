#include "platform/vcl/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include "platform/vcl/forms.h"

const TMsgDlgBtn MsgDlgBtnKinds[11] = {
    TMsgDlgBtn::mbYes,   TMsgDlgBtn::mbNo,    TMsgDlgBtn::mbOK,    TMsgDlgBtn::mbCancel,
    TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbRetry, TMsgDlgBtn::mbIgnore, TMsgDlgBtn::mbAll,
    TMsgDlgBtn::mbNoToAll, TMsgDlgBtn::mbYesToAll, TMsgDlgBtn::mbHelp};

namespace {

constexpr TModalResult kResults[11] = {mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry,
                                       mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone};

int KindIndex(TMsgDlgBtn kind) {
  for (int i = 0; i < 11; ++i)
    if (MsgDlgBtnKinds[i] == kind) return i;
  return -1;
}

QString Caption(TMsgDlgBtn kind) {
  switch (kind) {
    case TMsgDlgBtn::mbYes: return QStringLiteral("&Ναι");
    case TMsgDlgBtn::mbNo: return QStringLiteral("Ό&χι");
    case TMsgDlgBtn::mbOK: return QStringLiteral("OK");
    case TMsgDlgBtn::mbCancel: return QStringLiteral("Άκυρο");
    case TMsgDlgBtn::mbAbort: return QStringLiteral("&Διακοπή");
    case TMsgDlgBtn::mbRetry: return QStringLiteral("&Επανάληψη");
    case TMsgDlgBtn::mbIgnore: return QStringLiteral("&Αγνόηση");
    case TMsgDlgBtn::mbAll: return QStringLiteral("Ό&λα");
    case TMsgDlgBtn::mbNoToAll: return QStringLiteral("Ό&χι σε όλα");
    case TMsgDlgBtn::mbYesToAll: return QStringLiteral("Ναι σε ό&λα");
    case TMsgDlgBtn::mbHelp: return QStringLiteral("&Βοήθεια");
  }
  return QString();
}

QString Title(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning: return QStringLiteral("Προειδοποίηση");
    case TMsgDlgType::mtError: return QStringLiteral("Σφάλμα");
    case TMsgDlgType::mtInformation: return QStringLiteral("Πληροφορία");
    case TMsgDlgType::mtConfirmation: return QStringLiteral("Επιβεβαίωση");
    case TMsgDlgType::mtCustom: break;
  }
  return QApplication::applicationDisplayName();
}

QStyle::StandardPixmap Icon(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning: return QStyle::SP_MessageBoxWarning;
    case TMsgDlgType::mtError: return QStyle::SP_MessageBoxCritical;
    case TMsgDlgType::mtInformation: return QStyle::SP_MessageBoxInformation;
    case TMsgDlgType::mtConfirmation: return QStyle::SP_MessageBoxQuestion;
    case TMsgDlgType::mtCustom: break;
  }
  return QStyle::SP_CustomBase;
}

// The window a message box belongs to: the active one, unless it is closed
// or to be freed once control is back in the event loop, which would take
// the box along while the user reads it.
QWidget* MessageOwner() {
  QWidget* active = QApplication::activeWindow();
  if (!active || !active->isVisible()) return nullptr;
  if (const auto* form = qobject_cast<const TForm*>(active); form && form->Released()) return nullptr;
  return active;
}

}  // namespace

QString BreakablePaths(const QString& text) {
  // A path: a separator, then more of them, up to the next blank.
  static const QRegularExpression path(QStringLiteral("(?:[A-Za-z]:)?[/\\\\]\\S*[/\\\\]\\S*"));
  QString out;
  qsizetype from = 0;
  for (auto it = path.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += text.mid(from, m.capturedStart() - from);
    const QString p = m.captured();
    // A zero-width space after each separator but the leading one, which
    // a word joiner keeps with the first folder's name: the line breaks
    // between folders, never inside a name.
    bool leading = true;
    for (qsizetype i = 0; i < p.size(); ++i) {
      out += p[i];
      if ((p[i] != u'/' && p[i] != u'\\') || i + 1 == p.size()) continue;
      out += QChar(leading ? 0x2060 : 0x200B);
      leading = false;
    }
    from = m.capturedEnd();
  }
  return out + text.mid(from);
}

TModalResult ModalResultOf(TMsgDlgBtn kind) {
  const int i = KindIndex(kind);
  return i < 0 ? mrNone : kResults[i];
}

TMessageForm::TMessageForm(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, QWidget* parent)
    : QDialog(parent ? parent : MessageOwner()), FMessage(msg) {
  setWindowTitle(Title(type));
  setModal(true);
  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  if (Icon(type) != QStyle::SP_CustomBase) {
    auto* icon = new QLabel(this);
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(Icon(type), nullptr, this).pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
  }
  auto* text = new QLabel(BreakablePaths(msg), this);
  text->setObjectName(QStringLiteral("Message"));
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  top->addWidget(text, 1);
  outer->addLayout(top);
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (TMsgDlgBtn kind : MsgDlgBtnKinds) {
    if (!buttons.testFlag(kind)) continue;
    auto* b = new TButton(this, Caption(kind), ModalResultOf(kind));
    if (kind == TMsgDlgBtn::mbHelp) connect(b, &QPushButton::clicked, this, [this] { InvokeHelp(FHelpContext); });
    FButtons << b;
    row->addWidget(b);
  }
  row->addStretch();
  outer->addLayout(row);
  // Never narrower than its title bar's text, within the screen.
  const QScreen* screen = this->screen();
  setMinimumWidth(std::min(TitleWidth(windowTitle()), screen ? screen->availableGeometry().width() : 1024));
}

void TMessageForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    for (TButton* b : FButtons)
      if (b->Cancel()) {
        b->click();
        return;
      }
    return;  // no Cancel button: Esc does nothing
  }
  if (e->key() == Qt::Key_F1 && FHelpContext != 0) {
    InvokeHelp(FHelpContext);
    return;
  }
  QDialog::keyPressEvent(e);
}

void TMessageForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (FActiveControl) FActiveControl->setFocus(Qt::OtherFocusReason);
}

TModalResult TMessageForm::ShowModal() {
  const int result = exec();
  return result == QDialog::Rejected ? mrCancel : result;
}

std::unique_ptr<TMessageForm> CreateMessageDialog(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons) {
  auto form = std::make_unique<TMessageForm>(msg, type, buttons);
  const auto has = [&](TMsgDlgBtn k) { return buttons.testFlag(k); };
  const TModalResult defaultResult = has(TMsgDlgBtn::mbOK)    ? mrOk
                                     : has(TMsgDlgBtn::mbYes) ? mrYes
                                     : form->Buttons().isEmpty() ? mrNone
                                                                 : form->Buttons().first()->ModalResult();
  const TModalResult cancelResult = has(TMsgDlgBtn::mbCancel) ? mrCancel
                                    : has(TMsgDlgBtn::mbNo)   ? mrNo
                                    : has(TMsgDlgBtn::mbOK)   ? mrOk
                                                              : -1;
  for (TButton* b : form->Buttons()) {
    if (b->ModalResult() == defaultResult && defaultResult != mrNone) {
      b->SetDefault(true);
      form->SetActiveControl(b);
    }
    if (b->ModalResult() == cancelResult) b->SetCancel(true);
  }
  return form;
}

QStringList QtNameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    // The file dialog matches names without regard to case: patterns that
    // differ only in case are one pattern.
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
      if (!patterns.contains(p.trimmed(), Qt::CaseInsensitive)) patterns << p.trimmed();
    // Qt reads the patterns from the last parentheses of a filter.
    if (description.endsWith(QLatin1Char(')')) &&
        description.mid(description.lastIndexOf(QLatin1Char('(')) + 1).chopped(1).trimmed().compare(
            patterns.join(QLatin1Char(' ')), Qt::CaseInsensitive) == 0)
      out << description;
    else
      out << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return out;
}

namespace {
// The type column of the file dialog: the system's file types would come in
// the desktop's English, so folders and files are named here.
class TFileTypes : public QFileIconProvider {
 public:
  QString type(const QFileInfo& info) const override {
    if (info.isDir()) return QStringLiteral("Φάκελος");
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("Αρχείο") : QStringLiteral("Αρχείο ") + suffix.toUpper();
  }
};
// The size and date columns: Qt writes them in the system's locale, English
// on most machines; here they read as the program writes sizes and dates.
class TFileColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || (index.column() != 1 && index.column() != 3))
      return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    if (index.column() == 3) return files->lastModified(source).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    if (files->isDir(source)) return QString();
    return QStringLiteral("%1 KB").arg((files->size(source) + 1023) / 1024);
  }
};
}  // namespace

void PrepareFileDialog(QFileDialog& Dialog) {
  static TFileTypes types;
  Dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  Dialog.setIconProvider(&types);
  Dialog.setProxyModel(new TFileColumns(&Dialog));
  // The Greek texts of the columns are longer than Qt's sizes allow for.
  // The name takes the room the others leave, so the date is never cut.
  if (auto* tree = Dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c) tree->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  }
}

bool PromptForFileName(QString& FileName, const QString& Filter, const QString& DefaultExt, const QString& Title,
                       const QString& InitialDir, bool SaveDialog) {
  QFileDialog dlg(QApplication::activeWindow(), Title);
  PrepareFileDialog(dlg);
  dlg.setAcceptMode(SaveDialog ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(SaveDialog ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dlg.setNameFilters(QtNameFilters(Filter));
  QString ext = DefaultExt;
  if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
  dlg.setDefaultSuffix(ext);
  if (!InitialDir.isEmpty()) dlg.setDirectory(InitialDir);
  if (!FileName.isEmpty()) dlg.selectFile(FileName);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  FileName = dlg.selectedFiles().first();
  return true;
}

std::function<void(int)>& HelpHandler() {
  static std::function<void(int)> handler;
  return handler;
}

void InvokeHelp(int context) {
  if (HelpHandler()) HelpHandler()(context);
}

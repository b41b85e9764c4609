/*
 * Builds the two-page question asked before a conversion. Each page holds a read-only memo: the
 * shared lines of kNotCompatible come first, then that page's own lines, with the page's buttons
 * below. ExecuteFileCheck picks the page and returns the dialog's modal result.
 */
#include "shell/frmfilecheck.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "base/kernel/ui/kerneldialogs.h"
#include "platform/vcl/application.h"
#include "shell/shellwidgets.h"

namespace {

// These lines open both pages.
const char16_t* const kNotCompatible[] = {u"Τα αρχεία σας δεν είναι συμβατά με την παρούσα ",
                                          u"έκδοση της εφαρμογής και απαιτείται μετατροπή",
                                          u"τους για να είναι διαθέσιμα."};

QPlainTextEdit* Memo(QWidget* page, const QStringList& more) {
  auto* memo = new QPlainTextEdit(page);
  memo->setReadOnly(true);
  // The memo takes no focus and has no wrapping or scroll bars. Its text is fixed and is meant to
  // be read in the fixed-size dialog.
  memo->setFocusPolicy(Qt::NoFocus);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QStringList lines;
  for (const char16_t* l : kNotCompatible) lines << QString::fromUtf16(l);
  memo->setPlainText((lines + more).join(u'\n'));
  return memo;
}

// Returns the memo through the reference. The buttons are made without a parent, and this function
// places them on the page.
QWidget* Page(QStackedWidget* book, QPlainTextEdit*& memo, const QStringList& lines, const QList<TButton*>& buttons) {
  auto* page = new QWidget(book);
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(6, 6, 6, 6);
  memo = Memo(page, lines);
  v->addWidget(memo, 1);
  for (TButton* b : buttons) b->setParent(page);
  v->addLayout(ButtonRow(buttons));
  book->addWidget(page);
  return page;
}

}  // namespace

TFrmFileCheck::TFrmFileCheck(QObject* Owner) : TForm(Owner) {
  SetupDialog(this, "FrmFileCheck", QStringLiteral("Tavrimeko32"));
  // The dialog has a fixed size.
  setFixedSize(302 + 60, 142 + 40);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  nbkFCheck = new QStackedWidget(this);
  nbkFCheck->setObjectName(QStringLiteral("nbkFCheck"));
  layout->addWidget(nbkFCheck);

  // Made without a parent; Page places it on its page.
  btnClose0 = new TButton(nullptr, QStringLiteral("Κλείσιμο"), mrCancel);
  btnClose0->SetDefault(true);
  btnClose0->SetCancel(true);
  Page(nbkFCheck, Memo1,
       {QStringLiteral("Μόνο χρήστες με δικαιώματα Supervisor έχουν την "),
        QStringLiteral("δυνατότητα μετατροπής των αρχείων σε νέα έκδοση."),
        QStringLiteral("Η λειτουργία της εφαρμογής θα σταματήσει τώρα.")},
       {btnClose0});

  btnContinue = new TButton(nullptr, QStringLiteral("Συνέχεια"), mrOk);
  btnClose1 = new TButton(nullptr, QStringLiteral("Κλείσιμο"), mrCancel);
  // On page 1 only "Κλείσιμο" cancels, so Escape stops; "Συνέχεια" closes with mrOk.
  btnClose1->SetCancel(true);
  Page(nbkFCheck, Memo2,
       {QStringLiteral("Μπορείτε να διακόψετε τώρα την εργασία της "),
        QStringLiteral("μετατροπής των αρχείων γιά να πάρετε back up"), QStringLiteral("ή να συνεχίσετε με την μετατροπή.")},
       {btnContinue, btnClose1});
  // "Κλείσιμο" is the default button of each page; switching pages makes it so.
  connect(nbkFCheck, &QStackedWidget::currentChanged, this, [this](int page) {
    // Page 0 is already current when it is added, so showing page 0 does not fire this handler;
    // there, btnClose0 stays default from its own SetDefault.
    btnClose0->SetDefault(page == 0);
    btnClose1->SetDefault(page == 1);
    (page == 0 ? btnClose0 : btnClose1)->setFocus();
  });
}

int ExecuteFileCheck(int Page) {
  SetWaitCursor(true);
  // TFormPtr owns the dialog for the length of the call.
  TFormPtr<TFrmFileCheck> dialog(CreateForm<TFrmFileCheck>(static_cast<TApplication*>(Application)));
  // Any page other than 1 shows page 0, the page that can only stop.
  dialog->nbkFCheck->setCurrentIndex(Page == 1 ? 1 : 0);
  return dialog->ShowModal();
}

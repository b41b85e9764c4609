/*
 * Builds the fixed-size in-use notice: an information icon beside a wrapped message, then three
 * buttons whose modal results (mrOk, mrYes, mrCancel) are the answer. ShowRODrawing runs it
 * modally, owned by the designer, and returns that result.
 */
#include "drawing/ui/frmrodrawing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "drawing/ui/dialogbuttons.h"

TFrmRODrawing::TFrmRODrawing(QObject* Owner) : TEnhanceForm(Owner) {
  setObjectName(QStringLiteral("FrmRODrawing"));
  SetCaption(QStringLiteral("Πληροφορίες"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // The designer owns the notice, so it is centred over it.
  SetPosition(TPosition::poOwnerFormCenter);
  auto* layout = new QVBoxLayout(this);
  auto* message = new QHBoxLayout;
  auto* icon = new QLabel(this);
  // The style's information icon at 32 pixels, top-aligned so it stays beside the first line of
  // the wrapped text.
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  icon->setAlignment(Qt::AlignTop);
  auto* text = new QLabel(QStringLiteral("Το επιλεγμένο σχέδιο έχει χρησιμοποιηθεί σε επιμετρήσεις. Εχετε "
                                         "περιορισμένες δυνατότητες μεταβολής των στοιχείων του."),
                          this);
  text->setObjectName(QStringLiteral("Label1"));
  text->setWordWrap(true);
  text->setMinimumWidth(340);
  message->addWidget(icon);
  message->addWidget(text, 1);
  layout->addLayout(message);
  layout->addSpacing(8);
  btnOK = new TButton(this, QStringLiteral("OK"), mrOk);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->SetDefault(true);
  // mrYes is the save-as answer; callers tell it apart from OK by this value alone.
  btnSaveAs = new TButton(this, QStringLiteral("Αποθήκευση ως..."), mrYes);
  btnSaveAs->setObjectName(QStringLiteral("btnSaveAs"));
  btnCancel = new TButton(this, QStringLiteral("Ακυρο"), mrCancel);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->SetCancel(true);
  AddButtonRow(layout, {btnOK, btnSaveAs, btnCancel});
  // Fixed at the laid-out size; the label's minimum width of 340 sets how the message wraps.
  setFixedSize(sizeHint());
}

TModalResult ShowRODrawing(QObject* Designer) {
  TFormPtr<TFrmRODrawing> form(CreateForm<TFrmRODrawing>(Designer));
  return form->ShowModal();
}

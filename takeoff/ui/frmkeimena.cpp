/*
 * A modal window for browsing and editing a work's texts: a grid of text codes next to a memo
 * holding the current text, above a status bar showing the caret's column and line. The texts
 * module is made for PreId. It is made read only if ReadOnly is set, then opened and ranged to
 * that work before the data source is bound. Toolbar actions toggle word wrap, choose the memo's
 * font, and print the memo's text one block per line.
 */
#include "takeoff/ui/frmkeimena.h"

#include <QFontDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextBlock>

#include "takeoff/dmkeimena.h"

namespace {

QFont CourierNew() {
  QFont font(QStringLiteral("Courier New"));
  // If Courier New is missing, the style hint lets another monospace font stand in.
  font.setStyleHint(QFont::Monospace);
  return font;
}

}  // namespace

TFrmKeimena::TFrmKeimena(QObject* Owner, int PreId, bool ReadOnly)
    : TFrmBasic(Owner), FPreId(PreId), FReadOnly(ReadOnly) {
  setObjectName(QStringLiteral("FrmKeimena"));
  SetCaption(QStringLiteral("Κείμενα έργων"));
  SetHelpContext(1410);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  SetPosition(TPosition::poDefault);
  resize(640, 440);

  dsData = new TEnhDataSource(this);
  DBNavigator1 = AddNavigator(QStringLiteral("DBNavigator1"), dsData);
  tlbStd->AddSeparator(8);
  actWW = new TAction(aclFormActions, QStringLiteral("actWW"));
  actWW->SetCaption(QStringLiteral("Αναδίπλωση"));
  actWW->SetHint(QStringLiteral("Αναδίπλωση κειμένου (word wrap)"));
  actWW->SetImageIndex(24);
  actWW->setCheckable(true);
  actWW->SetChecked(true);
  actWW->OnExecute = [this](QObject* Sender) { actWWExecute(Sender); };
  actFonts = new TAction(aclFormActions, QStringLiteral("actFonts"));
  actFonts->SetCaption(QStringLiteral("Γραμματοσειρά"));
  actFonts->SetHint(QStringLiteral("Γραμματοσειρά κειμένου"));
  actFonts->SetImageIndex(25);
  actFonts->OnExecute = [this](QObject* Sender) { actFontsExecute(Sender); };
  actPrint = new TAction(aclFormActions, QStringLiteral("actPrint"));
  actPrint->SetCaption(QStringLiteral("Εκτύπωση"));
  actPrint->SetHint(QStringLiteral("Εκτύπωση"));
  actPrint->SetImageIndex(21);
  actPrint->OnExecute = [this](QObject* Sender) { actPrintExecute(Sender); };
  for (TAction* a : {actWW, actFonts, actPrint}) tlbStd->AddButton(a);

  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Splitter1 = new QSplitter(Qt::Horizontal, ClientArea());
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setChildrenCollapsible(false);
  dgrText = new TEnhDBGrid(Splitter1);
  dgrText->setObjectName(QStringLiteral("dgrText"));
  dgrText->SetDataSource(dsData);
  dgrText->Columns().Add()->SetFieldName(QStringLiteral("KeimCode"));
  dmeText = new TEnhDBMemo(this);
  dmeText->setParent(Splitter1);
  dmeText->setObjectName(QStringLiteral("dmeText"));
  dmeText->SetDataSource(dsData);
  dmeText->SetDataField(QStringLiteral("KeimText"));
  dmeText->setToolTip(QStringLiteral("Κείμενο"));
  dmeText->setFont(CourierNew());
  dmeText->SetWordWrap(true);
  dmeText->OnLineChanged = [this](QObject* Sender, int Line) { dmeTextLineChanged(Sender, Line); };
  dmeText->OnColumnChanged = [this](QObject* Sender, int Column) { dmeTextColumnChanged(Sender, Column); };
  Splitter1->addWidget(dgrText);
  Splitter1->addWidget(dmeText);
  Splitter1->setStretchFactor(1, 1);
  // The two starting widths add up to the window's 640.
  Splitter1->setSizes({165, 475});
  // The status bar's first panel follows the grid's width plus 5.
  connect(Splitter1, &QSplitter::splitterMoved, this, [this] { Splitter1Moved(Splitter1); });
  layout->addWidget(Splitter1, 1);
  sbInfo = new TStatusBar(ClientArea());
  sbInfo->setObjectName(QStringLiteral("sbInfo"));
  // Panel 1 is the one with the caret's position.
  sbInfo->SetPanels({170, 50});
  layout->addWidget(sbInfo);

  FDm = CreateComponent<TDmKeimena>(this, PreId);
  // Read only is set before the table opens.
  if (ReadOnly) FDm->FData->SetReadOnly(true);
  FDm->FData->Open();
  // Only the texts of this work show.
  FDm->FData->SetRange({PreId}, {PreId});
  dsData->SetDataSet(FDm->FData);
}

void TFrmKeimena::ShowCaretPos() {
  // Shows the last column and line the memo reported.
  sbInfo->SetPanelText(1, QStringLiteral("Στήλη: %1  Γραμμή: %2").arg(FColumn).arg(FLine));
}

void TFrmKeimena::dmeTextLineChanged(QObject*, int Line) {
  // The status bar is redrawn only when the value actually changes.
  if (Line == FLine) return;
  FLine = Line;
  ShowCaretPos();
}

void TFrmKeimena::dmeTextColumnChanged(QObject*, int Column) {
  if (Column == FColumn) return;
  FColumn = Column;
  ShowCaretPos();
}

void TFrmKeimena::Splitter1Moved(QObject*) { sbInfo->SetPanelWidth(0, dgrText->width() + 5); }

void TFrmKeimena::actWWExecute(QObject*) {
  // Toggled from the memo's own state, and the check mark follows it.
  const bool wrap = !dmeText->WordWrap();
  dmeText->SetWordWrap(wrap);
  actWW->SetChecked(wrap);
}

void TFrmKeimena::actFontsExecute(QObject*) {
  bool ok = false;
  // A cancelled dialog keeps the current font.
  const QFont font = QFontDialog::getFont(&ok, dmeText->font(), this);
  if (ok) dmeText->setFont(font);
}

void TFrmKeimena::actPrintExecute(QObject*) {
  // An empty text prints nothing, and no dialog is shown.
  if (dmeText->document()->isEmpty()) return;
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  PrintLines(printer);
}

void TFrmKeimena::PrintLines(QPrinter& Printer) {
  QPainter painter;
  // If the printer cannot be started, nothing prints. End ends the painter on every way out.
  if (!painter.begin(&Printer)) return;
  struct End {
    QPainter& p;
    ~End() { p.end(); }
  } end{painter};
  QFont font = dmeText->font();
  // The memo's font family is kept, but the print size is always 10 points.
  font.setPointSize(10);
  painter.setFont(font);
  // Metrics are taken for the printer's resolution, not the screen's.
  const QFontMetrics fm(painter.font(), &Printer);
  const QRect page = painter.viewport();
  const QString indent(8, QLatin1Char(' '));
  // y is the baseline, so the first line's top sits at the top of the viewport.
  int y = fm.ascent();
  for (QTextBlock block = dmeText->document()->begin(); block.isValid(); block = block.next()) {
    // A new page starts when a line's descent would pass the viewport's height. Each text block
    // prints as one line after an 8-space indent.
    if (y + fm.descent() > page.height()) {
      Printer.newPage();
      y = fm.ascent();
    }
    painter.drawText(0, y, indent + block.text());
    y += fm.lineSpacing();
  }
}

void ShowTextsWindow(int PreId, bool ReadOnly) {
  // The form pointer owns the window for the length of the modal run.
  TFormPtr<TFrmKeimena> form(CreateForm<TFrmKeimena>(static_cast<TApplication*>(Application), PreId, ReadOnly));
  form->ShowModal();
}

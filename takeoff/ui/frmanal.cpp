/*
 * Implements the sheet's bar-row editor: a grid over TDmAnal's rows, a toolbar of row and print
 * actions, and a scrolling column of TFraVariable panels for the current row's drawing segments.
 * Row events drive the panels. BeforeScroll and BeforePost store edited panel values into the row,
 * while AfterScroll reloads the row's drawing into a hidden surface and rebuilds the panels and
 * cdsVariables from the row's stream. FLoadedDrawing and FLoadedDocument let rows with the same
 * drawing keep their panels, and FPanelsRow and FPanelsChanged decide whether values are written
 * back. The editor also follows a drawing picker window and tells the grid how much of its bottom
 * the picker covers.
 */
#include "takeoff/ui/frmanal.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/controls/umsgrid.h"
#include "base/data/fieldutils.h"
#include "base/data/uglo.h"
#include "base/kernel/messages.h"
#include "base/kernel/ui/kerneldialogs.h"
#include "drawing/drawingsurfacecontroller.h"
#include "drawing/udrawing.h"
#include "platform/core/format.h"
#include "platform/vcl/dbctrls.h"
#include "platform/vcl/menus.h"
#include "takeoff/analclipboard.h"
#include "takeoff/dmanal.h"
#include "takeoff/dmqusu.h"
#include "takeoff/rowvariables.h"
#include "takeoff/ui/fravariable.h"
#include "takeoff/ui/frmcalcresult.h"
#include "takeoff/ui/frmselecttypedet.h"
#include "takeoff/ui/frmuservalues.h"

namespace {

// Bits of the row's UserValues field that DrawColumnCell tests to paint TotalLength or TotalWeight
// red.
constexpr int kUserTotalLength = 1;
constexpr int kUserTotalWeight = 2;

// The rows' orders of cmbIndexes, by item.
const char* const kOrderIndexes[] = {"", "IId", "IDrawing", "IType", "IThickness"};

// Shows the hourglass for a scope; the normal cursor on every way out.
class TWaitScope {
 public:
  TWaitScope() { SetWaitCursor(true); }
  ~TWaitScope() { SetWaitCursor(false); }
  TWaitScope(const TWaitScope&) = delete;
  TWaitScope& operator=(const TWaitScope&) = delete;
};

// The panel holding a widget, or null.
TFraVariable* FrameOf(QWidget* w) {
  // Walks up the parent chain, so a focused edit inside a panel's group box still finds its panel.
  for (; w; w = w->parentWidget())
    if (auto* f = qobject_cast<TFraVariable*>(w)) return f;
  return nullptr;
}

bool IsInside(QWidget* w, QWidget* ancestor) {
  for (; w; w = w->parentWidget())
    if (w == ancestor) return true;
  return false;
}

}  // namespace

// A function-local static, created on first use and shared by every editor. Its hooks may be
// empty; UpdateActions checks this for the two table prints, and the labels action checks it when
// run.
TAnalPrintHooks& AnalPrintHooks() {
  static TAnalPrintHooks hooks;
  return hooks;
}

namespace {
// Declared ahead because the constructor calls it before its definition below.
void FitColumns(TDBGrid* Grid);
}  // namespace

// FQsId is read once from the sheet's current record; the rows module and SetOrder's range use it
// for the whole life of the editor.
TFrmAnal::TFrmAnal(QObject* Owner, TDataSet* Sheet)
    : TFrmBasic(Owner), FSheet(Sheet), FQsId(Sheet->FieldByName(QStringLiteral("QsId"))->AsInteger()) {
  setObjectName(QStringLiteral("FrmAnal"));
  SetCaption(QStringLiteral("Πίνακας οπλισμού"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  resize(797, 488);
  SetHelpContext(1040);
  SetKeyPreview(true);
  FDm = CreateComponent<TDmAnal>(this, FQsId);
  // A drawing change goes through Perform like a window message, which rebuilds the panels and
  // marks them changed while the row is being edited.
  FDm->OnRowDrawingChanged = [this] { Perform(WM_ROWDRAWINGCHANGED, 0, 0); };
  FDm->OnRowDeleted = [this] { repaint(); };

  cdsVariables = new TEnhClientDataset(this);
  cdsVariables->setObjectName(QStringLiteral("cdsVariables"));
  dsVariables = new TDataSource(this);
  dsVariables->setObjectName(QStringLiteral("dsVariables"));
  dsVariables->SetDataSet(cdsVariables);
  dsFDrQuSuAna = new TEnhDataSource(this);
  dsFDrQuSuAna->setObjectName(QStringLiteral("dsFDrQuSuAna"));

  BuildActions();
  BuildToolBar();
  BuildGrid();
  OnKeyDown = [this](QObject*, int& Key, TShiftState) { FormKeyDown(Key); };
  OnKeyPress = [this](QObject*, QChar& Key) { FormKeyPress(Key); };
  OnShow = [this](QObject*) { ShowRowPicker(false); };

  // Initialisation.
  {
    // The blocker keeps this first choice from calling SetOrder; item 1 stands for the "IId"
    // order.
    const QSignalBlocker block(cmbIndexes);
    cmbIndexes->setCurrentIndex(1);
  }
  DrawingSurface = new TDrawingSurface(this);
  DrawingSurface->setObjectName(QStringLiteral("DrawingSurface"));
  DrawingSurface->SetReadOnly(true);
  DrawingSurface->resize(std::max(1280, ScreenWidth()), std::max(800, ScreenHeight()));
  FController = std::make_unique<TSimpleDrawingSurfaceController>(DrawingSurface);
  WireListeners();
  // The rows are attached only once the surface, controller and listeners exist, because the data
  // source's events call RebuildRow, which uses all of them.
  dsFDrQuSuAna->SetDataSet(FDm->fDrQuSuAna);
  FitColumns(dgrAnal);
  FDm->fDrQuSuAna->First();  // its AfterScroll builds the first row's panels
  if (ScreenWidth() > 800 && width() < 1000) resize(1000, height());
  SetCaption(Format(LoadStr(65177), {Sheet->FieldByName(QStringLiteral("Descr"))->AsString()}));
  SetActiveControl(dgrAnal);  // the keys start in the rows
}

TFrmAnal::~TFrmAnal() = default;

// Runs only before destruction has begun.
void TFrmAnal::BeforeDestruction() {
  if (Destroying()) return;
  // The window stops following its rows before the rows module goes.
  dsFDrQuSuAna->SetDataSet(nullptr);
  FDm->OnRowDrawingChanged = nullptr;
  FDm->OnRowDeleted = nullptr;
  // Closing the variables dataset here stops its fields, whose handlers point into the panels,
  // before the base destruction proceeds.
  cdsVariables->Close();
  TFrmBasic::BeforeDestruction();
}

void TFrmAnal::DoCreate() {
  move(20, 420);
  TFrmBasic::DoCreate();
}

// A stored placement that lies on a screen wins; otherwise the window is placed from its designed
// Left and Top on the primary screen.
void TFrmAnal::LoadPlacement() {
  if (StoredPlacementOnScreen()) {
    TFrmBasic::LoadPlacement();
    return;
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  // The frame from its designed top down, as far as the screen goes; on a
  // low screen it starts higher, so that it keeps more than half of it.
  const QRect area = screen->availableGeometry();
  const QMargins m = WindowFrameMargins(this);
  QRect frame = WindowFrame(this);
  // Top is capped at 45% of the available height: with 768 pixels available the frame starts at
  // most 345 pixels down, whatever Top() holds.
  frame.moveTopLeft(QPoint(area.left() + Left(), area.top() + std::min(Top(), area.height() * 45 / 100)));
  frame.setBottom(std::min(frame.bottom(), area.bottom()));
  // Clipping at the screen's bottom may shrink the frame below the window's minimum; this restores
  // the minimum height plus the frame's top and bottom margins.
  frame.setHeight(std::max(frame.height(), minimumHeight() + m.top() + m.bottom()));
  SetWindowFrame(this, frame);
}

// Placement is stored per user, in a section such as "FanalUser7"; without Globals the section is
// "FanalUser0".
void TFrmAnal::GetIniSection(QString& Section) {
  Section = Format(QStringLiteral("FanalUser%d"), {Globals ? Globals->UserId() : 0});
}

std::unique_ptr<TIniFile> TFrmAnal::OpenPlacementIni() {
  if (!Globals) return nullptr;
  return std::make_unique<TIniFile>(Globals->ProgramIniFileName());
}

// ---- building ----

void TFrmAnal::BuildActions() {
  // Each action is owned by aclFormActions and named after its member; an empty hint falls back to
  // the caption.
  auto action = [this](const char* name, const QString& caption, const QString& hint, int image,
                       std::function<void()> run) {
    auto* a = new TAction(aclFormActions, QLatin1String(name));
    a->SetCaption(caption);
    a->SetHint(hint.isEmpty() ? caption : hint);
    a->SetImageIndex(image);
    a->OnExecute = [run](QObject*) { run(); };
    return a;
  };
  actRecalc = action("actRecalc", QStringLiteral("Επαναϋπολογισμός"), QString(), 10, [this] { actRecalcExecute(); });
  actImage = action("actImage", QStringLiteral("Εμφάνιση σχεδίου"), QString(), 15, [this] { actImageExecute(); });
  actCut = action("actCut", QStringLiteral("Αποκοπή"), QString(), 5, [this] { actCutExecute(); });
  actCut->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_X));
  actCopy = action("actCopy", QStringLiteral("Αντιγραφή"), QString(), 12, [this] { actCopyExecute(); });
  actCopy->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_C));
  actPaste = action("actPaste", QStringLiteral("Επικόλληση"), QString(), 4, [this] { actPasteExecute(); });
  actPaste->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_V));
  actDelete = action("actDelete", QStringLiteral("Διαγραφή επιλεγμένων εγγραφών"), QString(), 6,
                     [this] { actDeleteExecute(); });
  actUserValues = action("actUserValues", QStringLiteral("Τιμές χρήστη"), QString(), 9,
                         [this] { actUserValuesExecute(); });
  // The print hooks get the sheet, a report number (1 here, 0 for the detailed print) and the
  // rows' current index name.
  actPrintSynopt = action("actPrintSynopt", QStringLiteral("Συνοπτική ανά Τύπο"), QString(), -1, [this] {
    AnalPrintHooks().ShowPrintParams(this, FSheet, 1, FDm->fDrQuSuAna->IndexName());
  });
  actPrintAnal = action("actPrintAnal", QStringLiteral("Αναλυτική ανά διάμετρο"), QString(), -1, [this] {
    AnalPrintHooks().ShowPrintParams(this, FSheet, 0, FDm->fDrQuSuAna->IndexName());
  });
  ActPrintLabels = action("ActPrintLabels", QStringLiteral("Εκτύπωση Labels"), QString(), -1, [this] {
    if (AnalPrintHooks().ShowLabelsPrintParams)
      AnalPrintHooks().ShowLabelsPrintParams(this, FSheet, FDm->fDrQuSuAna->IndexName());
  });
  // One update sets every action's state at idle time; the labels' action has none.
  actRecalc->OnUpdate = [this](QObject*) { UpdateActions(); };
  // The window's shortcuts: the grid's cell editor keeps Ctrl+C/V/X for its text.
  for (TAction* a : {actCut, actCopy, actPaste}) a->setShortcutContext(Qt::WindowShortcut);
}

void TFrmAnal::BuildToolBar() {
  DBNavigator1 = AddNavigator(QStringLiteral("DBNavigator1"), dsFDrQuSuAna);
  tlbStd->AddSeparator(8);
  cmbIndexes = new QComboBox(tlbStd);
  cmbIndexes->setObjectName(QStringLiteral("cmbIndexes"));
  cmbIndexes->setToolTip(QStringLiteral("Ταξινόμηση"));
  cmbIndexes->addItems({QStringLiteral("Σειρά εισαγωγής"), QStringLiteral("Αύξουσα αρίθμηση"),
                        QStringLiteral("Σχέδιο"), QStringLiteral("Τύπος"), QStringLiteral("Πάχος")});
  // Each change of item calls SetOrder, which returns early when the chosen order is already in
  // use.
  connect(cmbIndexes, &QComboBox::currentIndexChanged, this, Guard([this](int item) { SetOrder(item); }));
  // Taken by the mouse: Tab goes round the rows and their panels, and a key
  // meant for the rows never changes their order; once an order is chosen
  // the keys are back in the rows.
  cmbIndexes->setFocusPolicy(Qt::ClickFocus);
  connect(cmbIndexes, &QComboBox::activated, this, [this] { dgrAnal->setFocus(Qt::OtherFocusReason); });
  tlbStd->addWidget(cmbIndexes);
  tlbStd->AddSeparator(8);
  for (TAction* a : {actCut, actCopy, actPaste, actDelete}) tlbStd->AddButton(a);
  tlbStd->AddSeparator(8);
  for (TAction* a : {actUserValues, actImage, actRecalc}) tlbStd->AddButton(a);
  tlbStd->AddSeparator(8);
  pumPrint = new TPopupMenu(this, QStringLiteral("pumPrint"));
  // The menu names the tables in full; the actions keep their short captions for the toolbar.
  for (auto [caption, action] : {std::pair{QStringLiteral("Εκτύπωση αναλυτικού πίνακα οπλισμού"), actPrintAnal},
                                 std::pair{QStringLiteral("Εκτύπωση συνοπτικού πίνακα οπλισμού"), actPrintSynopt}}) {
    auto* item = new TMenuItem(pumPrint, caption);
    item->SetAction(action);
    pumPrint->Add(item);
  }
  // Labels1 is the labels action itself, added to the menu but hidden.
  Labels1 = ActPrintLabels;
  pumPrint->Add(Labels1);
  Labels1->setVisible(false);
  tlbtnPrint = new QToolButton(tlbStd);
  tlbtnPrint->setObjectName(QStringLiteral("tlbtnPrint"));
  tlbtnPrint->setToolTip(QStringLiteral("Εκτυπώσεις"));
  // Icon 21 is taken only when the action list has images.
  if (aclFormActions->Images()) tlbtnPrint->setIcon(aclFormActions->Images()->Icon(21));
  tlbtnPrint->setMenu(pumPrint);
  tlbtnPrint->setPopupMode(QToolButton::InstantPopup);
  tlbtnPrint->setFocusPolicy(Qt::NoFocus);  // as the toolbar's other buttons
  tlbStd->addWidget(tlbtnPrint);
}

namespace {

// A column's width is where it starts: it grows to show its title's lines
// (drawn 3 pixels inside a raised edge) and its widest value, in the cell
// (2 pixels inside it) and in the grid's editor (2 pixels inside, a pixel
// for the caret, and beside the button of a column that has one).
void FitColumn(TColumn* Column, const QString& Widest) {
  int need = 0;
  const QFontMetrics title(Column->Title().Font());
  // A title's lines are split at '~', and each line counts its width plus 6 pixels, 3 on each
  // side.
  for (const QString& line : Column->Title().Caption().split(u'~'))
    need = std::max(need, title.horizontalAdvance(line) + 6);
  // WidthFor gives the width the widest value needs in the cell and in the editor.
  need = std::max(need, Column->WidthFor(Widest));
  // Columns only grow: a width set in BuildGrid that is already wide enough stays.
  if (need > Column->Width()) Column->SetWidth(need);
}

// Every column fitted to its title (the field's label, once the grid has its
// fields) and to the widest value it is made for: row numbers of four
// digits, lengths in the thousands, totals in the ten thousands.
void FitColumns(TDBGrid* Grid) {
  for (int i = 0; i < Grid->Columns().Count(); ++i) {
    TColumn* column = Grid->Columns().Items(i);
    const QString field = column->FieldName();
    QString widest;
    // A field that is not listed keeps an empty widest value, so only its title sizes it.
    if (field == QLatin1String("Id") || field == QLatin1String("DrawingId") || field == QLatin1String("Count"))
      widest = QStringLiteral("9999");
    else if (field == QLatin1String("Thickness"))
      widest = QStringLiteral("99");
    else if (field == QLatin1String("Identicals"))
      widest = QStringLiteral("999");
    else if (field == QLatin1String("Length") || field.startsWith(QLatin1String("calcVar")))
      widest = QStringLiteral("9.999,99");
    else if (field == QLatin1String("TotalLength") || field == QLatin1String("TotalWeight"))
      widest = QStringLiteral("99.999,99");
    FitColumn(column, widest);
  }
}

}  // namespace

void TFrmAnal::BuildGrid() {
  auto* layout = new QHBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  dgrAnal = new TDBMSGrid(ClientArea());
  dgrAnal->setObjectName(QStringLiteral("dgrAnal"));
  dgrAnal->SetDataSource(dsFDrQuSuAna);
  // AnalId is the grid's base field; ChosenRows uses its text as the current row's key when
  // nothing is selected.
  dgrAnal->SetBaseField(QStringLiteral("AnalId"));
  dgrAnal->SetTitleLines(2);
  dgrAnal->SetFixedCols(1);
  pumAnal = new TPopupMenu(this, QStringLiteral("pumAnal"));
  for (TAction* a : {actCut, actCopy, actPaste, actDelete}) pumAnal->Add(a);
  dgrAnal->SetPopupMenu(pumAnal);
  // Per column: field, starting width, colour, ellipsis button and read-only flag.
  const struct {
    const char16_t* Field;
    int Width;
    TColor Color;
    bool Ellipsis;
    bool ReadOnly;
  } columns[] = {
      {u"Id", 24, clWindow, false, false},
      {u"DrawingId", 47, clWindow, true, false},
      {u"Description", 122, clWindow, false, false},
      {u"luTypeAbbreviation", 68, clGray, false, false},
      {u"Thickness", 38, clWindow, true, false},
      {u"calcTypeDetTitle", 55, clGray, true, false},
      {u"Length", 40, clYellow, false, true},
      {u"FormulaCount", 103, clWindow, false, false},
      {u"Count", 40, clWindow, false, false},
      {u"Identicals", 49, clWindow, false, false},
      {u"TotalLength", 52, clSilver, true, true},
      {u"TotalWeight", 55, clSilver, true, true},
  };
  for (const auto& c : columns) {
    TColumn* column = dgrAnal->Columns().Add();
    column->SetFieldName(QString::fromUtf16(c.Field));
    column->SetWidth(c.Width);
    column->SetColor(c.Color);
    column->SetReadOnly(c.ReadOnly);
    // Only DrawingId's title is replaced; the other columns keep the titles the grid gives them.
    if (column->FieldName() == QLatin1String("DrawingId")) column->Title().SetCaption(QStringLiteral("Σχέδιο"));
    // The ellipsis columns are the ones dgrAnalEditButtonClick handles: drawing, thickness, type
    // detail and the two totals.
    if (c.Ellipsis) column->SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
  }
  // Six columns calcVar1 to calcVar6 follow; FitColumns sizes them as lengths.
  for (int i = 1; i <= 6; ++i) {
    TColumn* column = dgrAnal->Columns().Add();
    column->SetFieldName(QStringLiteral("calcVar%1").arg(i));
    column->SetWidth(36);
    column->SetColor(clInfoBk);
  }
  // The count formulas show whole, as far as the grid goes.
  dgrAnal->WidenToValues(dgrAnal->ColumnByFieldName(QStringLiteral("FormulaCount")), false);
  dgrAnal->OnEditButtonClick = [this](QObject*) { dgrAnalEditButtonClick(); };
  dgrAnal->OnDrawColumnCell = [this](QObject*, TGridCanvas& Canvas, const QRect& Rect, int DataCol, TColumn* Column,
                                     TGridDrawState) { DrawColumnCell(Canvas, Rect, DataCol, Column); };
  dgrAnal->OnKeyPress = [this](QObject*, QChar& Key) {
    TField* field = dgrAnal->SelectedField();
    // In the count formula column both ',' and '.' type '.', so a formula always gets a point
    // whichever decimal key is pressed.
    if (field && field == FDm->fDrQuSuAnaFormulaCount && (Key == u',' || Key == u'.')) Key = u'.';
  };
  layout->addWidget(dgrAnal, 1);

  sbVariables = new QScrollArea(ClientArea());
  sbVariables->setObjectName(QStringLiteral("sbVariables"));
  sbVariables->setFrameShape(QFrame::NoFrame);
  sbVariables->setWidgetResizable(true);
  sbVariables->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sbVariables->setFixedWidth(250);
  sbVariables->setFocusPolicy(Qt::NoFocus);  // the keys go to its panels' edits, which it scrolls into sight
  QPalette silver = sbVariables->palette();
  silver.setColor(QPalette::Window, ColorToQColor(clSilver));
  sbVariables->setPalette(silver);
  sbVariables->setAutoFillBackground(true);
  // The scroll area's content holds the panels above a final stretch; BuildVariableFrames inserts
  // each panel before that stretch, so the panels stay packed at the top.
  FFramesHost = new QWidget;
  FFramesHost->setObjectName(QStringLiteral("sbVariablesContent"));
  FFramesHost->setPalette(silver);
  FFramesHost->setAutoFillBackground(true);
  auto* frames = new QVBoxLayout(FFramesHost);
  frames->setContentsMargins(0, 0, 0, 0);
  frames->setSpacing(0);
  frames->addStretch(1);
  sbVariables->setWidget(FFramesHost);
  layout->addWidget(sbVariables);
}

void TFrmAnal::WireListeners() {
  TEnhDataSource* ds = dsFDrQuSuAna;
  // The values of the row being left are stored before the scroll, while that row is still
  // current, as StoreVariables requires.
  ds->BeforeScroll = [this](TDataSet*) { StoreVariables(); };
  // The rows of a sheet whose lock another user took meanwhile, or that
  // another user changed while the connection was lost, are not written.
  ds->BeforePost = [this](TDataSet*) {
    // The lock check runs before StoreVariables, so a refused post writes nothing into the row.
    TDmQuSU::CheckSheetLock(FSheet, FDm->fDrQuSuAna);
    StoreVariables();
  };
  ds->BeforeDelete = [this](TDataSet*) { TDmQuSU::CheckSheetLock(FSheet, FDm->fDrQuSuAna); };
  // Every scroll reloads the drawing only when it differs and rebuilds the panels from the new
  // row's stream.
  ds->AfterScroll = [this](TDataSet*) { RebuildRow(); };
  // The picker comes up for the new row; the keys stay with the row's thickness.
  ds->AfterInsert = [this](TDataSet*) {
    SetWaitCursor(true);
    ShowRowPicker(false);
  };
  ds->AfterPost = [this](TDataSet*) { FChanged = true; };
  ds->AfterDelete = [this](TDataSet*) { FChanged = true; };
  // After a cancel the panels are rebuilt from the row as it is stored.
  ds->AfterCancel = [this](TDataSet*) {
    cdsVariables->Close();
    RebuildRow();
  };
  ds->OnDataChange = [this](TDataSource*, TField* Field) {
    // A null Field means the whole record changed; in that case, or when DrawingId changes, the
    // picker is synced to the row's drawing.
    if (!Field || Field == FDm->fDrQuSuAnaDrawingId) SyncDrawingPicker();
  };
}

// ---- the row's drawing and panels ----

void TFrmAnal::RebuildRow() {
  // The drawing comes first, because the panels are built from the surface's objects.
  LoadRowDrawing();
  BuildVariableFrames();
}

void TFrmAnal::LoadRowDrawing() {
  std::unique_ptr<TWaitScope> wait;
  if (Modal()) wait = std::make_unique<TWaitScope>();
  TDataSet* rows = FDm ? FDm->fDrQuSuAna : nullptr;
  int drawing = 0;
  QString document;
  // An inactive or empty table, or a row without a drawing, gives drawing 0 and an empty document,
  // which clears the surface.
  if (rows && rows->Active() && !rows->IsEmpty() && !FDm->fDrQuSuAnaDrawingId->IsNull()) {
    drawing = FDm->fDrQuSuAnaDrawingId->AsInteger();
    // A drawing id with no lookup record leaves the document empty: the surface is cleared, but
    // the id is still recorded as loaded.
    if (FDm->luDrawing->FindKey({drawing})) document = FDm->luDrawing->FieldByName(QStringLiteral("Data"))->AsString();
  }
  // Rows of the drawing already loaded keep the surface and their panels.
  if (drawing == FLoadedDrawing && document == FLoadedDocument) return;
  FreeFrames();
  DrawingSurface->ClearDrawing();
  // The record is reset before loading, so if LoadFromStream raises, the next call sees a mismatch
  // and loads again rather than trusting a half-loaded surface.
  FLoadedDrawing = -1;
  FLoadedDocument.clear();
  if (!document.isEmpty()) FController->LoadFromStream(document);
  FLoadedDrawing = drawing;
  FLoadedDocument = document;
}

void TFrmAnal::FreeFrames() {
  // Freed once control is back in the event loop: a rebuild may be asked
  // for from inside a handler of one of these panels' fields.
  for (TFraVariable* f : std::as_const(FFrames)) {
    // Detached first, so the hidden panel's edits stop reading cdsVariables, which is about to be
    // rebuilt.
    f->Detach();
    f->hide();
    FFramesHost->layout()->removeWidget(f);
    f->deleteLater();
  }
  FFrames.clear();
}

void TFrmAnal::BuildVariableFrames() {
  if (!FDm) return;
  cdsVariables->Close();
  // AfterEdit is off while the dataset is rebuilt and set again only after a complete build, so an
  // exception part way leaves it off.
  cdsVariables->AfterEdit = nullptr;
  // The row these panels belong to; StoreVariables writes back only while this row is current.
  FPanelsRow = CurrentRowKey();
  FPanelsChanged = false;
  // Panels are built only when FreeFrames emptied the list, that is when LoadRowDrawing loaded
  // another drawing; otherwise the existing panels get fresh values.
  if (FFrames.isEmpty()) {
    auto* layout = static_cast<QVBoxLayout*>(FFramesHost->layout());
    int ordinal = 0;
    for (TCustomDrawingObject* object : DrawingSurface->DrawingObjects()) {
      TFraVariable* frame = nullptr;
      try {
        // Each panel is keyed by its object's child index, the number in its field names.
        frame = new TFraVariable(FFramesHost, FDm->fDrQuSuAna, cdsVariables, DrawingSurface->IndexOfChild(object),
                                 object);
      } catch (const EAbort&) {
        break;  // a segment without a panel ends the row's panels
      }
      ++ordinal;
      // The names run FraVariable1, FraVariable2 and so on, in drawing order.
      frame->setObjectName(frame->objectName() + QString::number(ordinal));
      QPalette p = frame->palette();
      // A required segment gets a fixed colour and an optional one the window colour; FormKeyDown
      // skips optional panels by the same flag.
      p.setColor(QPalette::Window, frame->Optional() ? ColorToQColor(clWindow) : QColor(0x32, 0xCD, 0x32));
      frame->setPalette(p);
      frame->setAutoFillBackground(true);
      layout->insertWidget(layout->count() - 1, frame);
      FFrames.append(frame);
    }
  }
  // No panels (no drawing, or a first segment without a panel class) leaves cdsVariables closed.
  if (FFrames.isEmpty()) return;
  LoadVariables();
  SetupVariableFields();
  for (TFraVariable* f : std::as_const(FFrames)) f->ShowValues();
  cdsVariables->AfterEdit = [this](TDataSet* d) {
    FPanelsChanged = true;
    FDm->VariablesAfterEdit(d);
  };
}

// 0 when there is no current row or its AnalId is null.
int TFrmAnal::CurrentRowKey() const {
  const TDataSet* rows = FDm ? FDm->fDrQuSuAna : nullptr;
  if (!rows || !rows->Active() || rows->IsEmpty() || FDm->fDrQuSuAnaAnalId->IsNull()) return 0;
  return FDm->fDrQuSuAnaAnalId->AsInteger();
}

void TFrmAnal::LoadVariables() {
  QList<TSegmentInfo> segments;
  for (const TFraVariable* f : std::as_const(FFrames))
    segments.append({f->Number(), f->Object()->LabelName(), f->ClassName()});
  try {
    // The row's stored Variables text fills in the values; the drawing's formula is used unless
    // the stream has one.
    PrepareRowVariables(cdsVariables, segments, DrawingSurface->Formula(), FDm->fDrQuSuAnaVariables->AsString());
  } catch (...) {
    // A stream that cannot be read is shown as an error and left as stored.
    if (cdsVariables->State() != dsInactive) cdsVariables->Close();
    throw;
  }
  // Edits then change the one record directly, without a log.
  cdsVariables->SetLogChanges(false);
}

void TFrmAnal::SetupVariableFields() {
  for (TFraVariable* f : std::as_const(FFrames)) {
    // Only an angle line's width and height get the check that both are not set.
    const bool angle = f->ClassName() == QLatin1String("TAngleLineDraw");
    for (int v = 1; v <= 3; ++v) {
      TField* field = cdsVariables->FieldByName(SegmentValueFieldName(f->Number(), v));
      // Numeric value fields show two decimals.
      if (auto* numeric = dynamic_cast<TNumericField*>(field)) SetNumericFieldFormat(numeric, 2, false, true);
      field->SetDisplayLabel(f->ValueLabel(v));  // a refused value is named as the panel names it
      // Each build sets the handlers again, on the fields of the dataset just prepared.
      field->OnChange = [f](TField* Sender) { f->FieldChange(Sender); };
      if (angle && v < 3) field->OnValidate = [f](TField* Sender) { f->ValidateWidthHeight(Sender); };
    }
  }
}

void TFrmAnal::StoreVariables() {
  // A scroll may run while the rows are read anew (another order, a
  // refresh) and another row is current than the one the panels show.
  if (!cdsVariables->Active() || !FPanelsChanged || CurrentRowKey() != FPanelsRow) return;
  // The module receives the panels' dataset along with the drawing's current formula.
  FDm->StoreVariables(cdsVariables, DrawingSurface->Formula());
  // Cleared only after the module returns, so a failed store is tried again at the next scroll or
  // post.
  FPanelsChanged = false;
}

intptr_t TFrmAnal::Perform(unsigned Msg, intptr_t WParam, intptr_t LParam) {
  if (Msg == WM_ROWDRAWINGCHANGED) {
    RebuildRow();
    // The row's values were emptied with its drawing: the new drawing's
    // panels are its values now, to be stored with it.
    const TDataSetState state = FDm->fDrQuSuAna->State();
    // Outside edit or insert there is no record to store into, so the flag stays false.
    FPanelsChanged = state == dsEdit || state == dsInsert;
    return 0;
  }
  return TFrmBasic::Perform(Msg, WParam, LParam);
}

// ---- the grid ----

void TFrmAnal::DrawColumnCell(TGridCanvas& Canvas, const QRect& Rect, int DataCol, TColumn* Column) {
  TField* field = Column->Field();
  // Every column other than the two totals is left as the grid draws it.
  if (field != FDm->fDrQuSuAnaTotalLength && field != FDm->fDrQuSuAnaTotalWeight) return;
  const int bits = FDm->fDrQuSuAnaUserValues->IsNull() ? 0 : FDm->fDrQuSuAnaUserValues->AsInteger();
  const int bit = field == FDm->fDrQuSuAnaTotalLength ? kUserTotalLength : kUserTotalWeight;
  // Example: UserValues 3 sets both bits, so both totals are red; 2 marks TotalWeight only.
  if (!(bits & bit)) return;
  Canvas.Brush = ColorToQColor(clRed);
  // The cell is drawn with the grid's default drawing over the red brush.
  dgrAnal->DefaultDrawColumnCell(Canvas, Rect, DataCol, Column, TGridDrawState());
}

void TFrmAnal::dgrAnalEditButtonClick() {
  TField* field = dgrAnal->SelectedField();
  TDataSet* rows = FDm->fDrQuSuAna;
  // The thickness and type-detail columns both open the thickness chooser for the row's type (0
  // when unset); a cancelled choice changes nothing.
  if (field == FDm->fDrQuSuAnaThickness || field == FDm->fDrQuSuAnacalcTypeDetTitle) {
    QVariant thickness = FDm->fDrQuSuAnaThickness->Value();
    const int type = FDm->fDrQuSuAnaType->IsNull() ? 0 : FDm->fDrQuSuAnaType->AsInteger();
    if (!ShowSelectThickness(this, type, thickness)) return;
    // Edit is entered only when needed, so a row being inserted stays in insert.
    if (rows->State() != dsEdit && rows->State() != dsInsert) rows->Edit();
    FDm->fDrQuSuAnaThickness->SetValue(thickness);
  } else if (field == FDm->fDrQuSuAnaDrawingId) {
    actImage->Execute();
  } else if (field == FDm->fDrQuSuAnaTotalLength || field == FDm->fDrQuSuAnaTotalWeight) {
    actUserValues->Execute();
  }
}

void TFrmAnal::SetOrder(int Item) {
  // An item outside the table, including -1 for no selection, is ignored.
  if (Item < 0 || Item >= int(std::size(kOrderIndexes))) return;
  TEnhTable* rows = FDm->fDrQuSuAna;
  const QString name = QLatin1String(kOrderIndexes[Item]);
  if (rows->IndexName() == name) return;
  // A pending edit is posted before reordering, which also runs BeforePost's lock check and store.
  rows->CheckBrowseMode();
  // The current row's AnalId is kept so the row can be found again in the new order; 0 means there
  // is none to look for.
  const int analId = rows->IsEmpty() ? 0 : FDm->fDrQuSuAnaAnalId->AsInteger();
  rows->DisableControls();
  try {
    rows->SetIndexName(name);
    // The range is set after the index change, so the rows stay limited to this sheet.
    rows->SetRange({FQsId}, {FQsId});
    if (analId) rows->Locate(QStringLiteral("AnalId"), analId);
  } catch (...) {
    // Controls are enabled again on both exits.
    rows->EnableControls();
    throw;
  }
  rows->EnableControls();
}

// ---- keys ----

void TFrmAnal::FormKeyDown(int& Key) {
  // Up and Down move between panels only while the focus is inside one.
  if (Key != Qt::Key_Up && Key != Qt::Key_Down) return;
  TFraVariable* frame = FrameOf(QApplication::focusWidget());
  const int i = frame ? int(FFrames.indexOf(frame)) : -1;
  if (i < 0) return;
  int target = -1;
  if (Key == Qt::Key_Down) {
    // Down goes to the next required panel. If every later panel is optional it goes to the last
    // one, and from the last panel it goes back to the grid. Up works the same way towards the
    // first panel. Example: panels required, optional, optional, with focus on the first: Down
    // lands on the third.
    for (int j = i + 1; j < FFrames.size() && target < 0; ++j)
      if (!FFrames[j]->Optional()) target = j;
    if (target < 0 && i + 1 < FFrames.size()) target = int(FFrames.size()) - 1;
  } else {
    for (int j = i - 1; j >= 0 && target < 0; --j)
      if (!FFrames[j]->Optional()) target = j;
    if (target < 0 && i > 0) target = 0;
  }
  // The target panel's length edit takes the focus.
  if (target >= 0) FFrames[target]->LengthEdit()->setFocus(Qt::OtherFocusReason);
  else dgrAnal->setFocus(Qt::OtherFocusReason);
  // Key 0 keeps the arrow from also acting in the focused widget.
  Key = 0;
}

void TFrmAnal::FormKeyPress(QChar& Key) {
  if (Key != u'\r' && Key != u'\n') return;
  // Inside the grid, Enter is left to the grid while a row is being edited; elsewhere, and in
  // browse mode, it moves the focus on as Tab does.
  if (IsInside(QApplication::focusWidget(), dgrAnal) && !RowsBrowsing()) return;
  focusNextChild();
  Key = QChar();
}

// ---- actions ----

bool TFrmAnal::RowsBrowsing() const { return FDm->fDrQuSuAna->State() == dsBrowse; }

bool TFrmAnal::RowsHaveData() const {
  // Row actions need an active, non-empty table in browse state, so none of them starts while a
  // row is being edited.
  return FDm->fDrQuSuAna->Active() && !FDm->fDrQuSuAna->IsEmpty() && RowsBrowsing();
}

void TFrmAnal::UpdateActions() {
  const bool rows = RowsHaveData();
  for (TAction* a : {actRecalc, actCut, actCopy, actDelete, actUserValues}) a->SetEnabled(rows);
  actPrintSynopt->SetEnabled(rows && bool(AnalPrintHooks().ShowPrintParams));
  actPrintAnal->SetEnabled(rows && bool(AnalPrintHooks().ShowPrintParams));
  // Paste needs browse state but no rows, so an empty sheet can be pasted into.
  actPaste->SetEnabled(RowsBrowsing() && FDm->Clipboard()->HasData());
  // The drawing action only needs the table to be open.
  actImage->SetEnabled(FDm->fDrQuSuAna->Active());
}

QStringList TFrmAnal::ChosenRows() {
  // Taken by reference: the current row's key is added to the grid's own selection, so the row
  // also shows as marked.
  QStringList& selected = dgrAnal->SelectedList();
  if (selected.isEmpty()) {
    QString key;
    dgrAnal->GetBaseFieldText(key);
    if (!key.isEmpty()) selected.append(key);
    dgrAnal->viewport()->update();
  }
  return selected;
}

void TFrmAnal::RemoveRows(bool Cut) {
  // The lock check comes before any question, so a locked sheet is refused without asking.
  TDmQuSU::CheckSheetLock(FSheet, FDm->fDrQuSuAna);
  const QStringList chosen = ChosenRows();
  if (chosen.isEmpty()) return;
  // One row gets a fixed question; several rows get a message formatted with their count.
  const QString question = chosen.size() == 1 ? (Cut ? LoadStr(65174) : SDeleteRecordQuestion)
                                               : Format(LoadStr(Cut ? 65175 : 65176), {int(chosen.size())});
  if (!ConfirmYesNo(question)) return;
  repaint();
  TWaitScope wait;
  try {
    if (Cut) FDm->Clipboard()->Cut(chosen);
    else FDm->Clipboard()->Delete(chosen);
  } catch (...) {
    // A failure still marks the sheet changed, clears the selection and rebuilds the panels before
    // the error goes on.
    FChanged = true;
    dgrAnal->SelectedList().clear();
    RebuildRow();
    throw;
  }
  FChanged = true;
  dgrAnal->SelectedList().clear();
  dgrAnal->viewport()->update();
  RebuildRow();
}

void TFrmAnal::actCutExecute() { RemoveRows(true); }

void TFrmAnal::actDeleteExecute() { RemoveRows(false); }

void TFrmAnal::actCopyExecute() {
  TWaitScope wait;
  FDm->Clipboard()->Copy(ChosenRows());
}

void TFrmAnal::actPasteExecute() {
  TDmQuSU::CheckSheetLock(FSheet, FDm->fDrQuSuAna);
  TWaitScope wait;
  QList<int> pasted;
  // Shared by both exits: the pasted rows' ids become the grid's selection.
  auto finish = [this, &pasted] {
    QStringList& selected = dgrAnal->SelectedList();
    selected.clear();
    for (int id : std::as_const(pasted)) selected.append(QString::number(id));
    dgrAnal->viewport()->update();
    RebuildRow();
  };
  try {
    FDm->Clipboard()->Paste(pasted);
  } catch (...) {
    // The rows pasted before a refused one stay, marked.
    if (!pasted.isEmpty()) FChanged = true;
    finish();
    throw;
  }
  if (!pasted.isEmpty()) FChanged = true;
  finish();
}

void TFrmAnal::actRecalcExecute() {
  TDmQuSU::CheckSheetLock(FSheet, FDm->fDrQuSuAna);
  QString totals;
  {
    TWaitScope wait;
    // The sheet is recalculated with its summary written into totals, and the rows are then read
    // again.
    TDmAnal::RecalcSheets(FQsId, totals);
    FDm->fDrQuSuAna->Refresh();
    // The panels show the values as the recalculation stored them.
    cdsVariables->Close();
    RebuildRow();
  }
  // The result is shown after the wait scope has ended, so the normal cursor is back.
  ShowCalcResult(this, totals);
}

void TFrmAnal::actUserValuesExecute() {
  TDataSet* rows = FDm->fDrQuSuAna;
  ShowUserValues(this, rows);
  // Whatever the dialog returns, the row is put in edit if needed and its totals are worked out
  // again.
  if (rows->State() != dsEdit && rows->State() != dsInsert) rows->Edit();
  FDm->UpdateTotals();
}

void TFrmAnal::actImageExecute() { ShowRowPicker(true); }

void TFrmAnal::ShowRowPicker(bool Activate) {
  const TField* drawing = FDm->fDrQuSuAnaDrawingId;
  // 0 for an empty table or a row without a drawing.
  ShowDrawingPicker(this, FDm->fDrQuSuAna->IsEmpty() || drawing->IsNull() ? 0 : drawing->AsInteger(), Activate);
}

// ---- the picker's host ----

TDataSource* TFrmAnal::PickerRowSource() const { return dsFDrQuSuAna; }

QRect TFrmAnal::PickerRowsArea() const {
  const QWidget* rows = dgrAnal->viewport();
  // The grid viewport's rectangle in this window's coordinates.
  return QRect(rows->mapTo(this, QPoint(0, 0)), rows->size());
}

void TFrmAnal::PickerMoved() { QueueFollowPicker(false); }

void TFrmAnal::QueueFollowPicker(bool Moved) {
  // Once the moves of the moment are over (the window manager's among them).
  FEditorMoved = FEditorMoved || Moved;
  if (FFollowQueued) return;
  FFollowQueued = true;
  // A zero-time single shot runs after the events now pending are handled, and FFollowQueued keeps
  // it to one pending call.
  QTimer::singleShot(0, this, Guard([this] {
                       FFollowQueued = false;
                       const bool moved = FEditorMoved;
                       FEditorMoved = false;
                       FollowPicker(moved);
                     }));
}

bool TFrmAnal::event(QEvent* e) {
  // The base class handles the event first; the picker is followed only when it is a child of this
  // window.
  const bool handled = TFrmBasic::event(e);
  switch (e->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
      if (TFrmSelectDrawing* picker = DrawingPicker(); picker && picker->parent() == this) QueueFollowPicker(true);
      break;
    default:
      break;
  }
  return handled;
}

void TFrmAnal::FollowPicker(bool EditorMoved) {
  TFrmSelectDrawing* picker = DrawingPicker();
  // Without a picker of this window, or while destroying, nothing counts as covered.
  if (!picker || picker->parent() != this || Destroying()) {
    dgrAnal->SetCoveredBottom(0);
    return;
  }
  // The editor placed anew under its picker (maximized, restored, moved):
  // the picker moves out of the way of its toolbar and titles. Where the
  // user puts the picker is left to the user.
  if (EditorMoved && picker->isVisible() && isVisible()) picker->KeepHostInSight();
  int covered = 0;
  if (picker->isVisible() && isVisible() && !(windowState() & Qt::WindowMinimized)) {
    const QWidget* viewport = dgrAnal->viewport();
    const QRect rows(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    const QRect over = rows & WindowFrame(picker);
    // What lies below the picker's top edge counts as covered, a sliver
    // left at the bottom included.
    if (!over.isEmpty() && over.width() > rows.width() / 3) covered = rows.bottom() + 1 - over.top();
  }
  dgrAnal->SetCoveredBottom(covered);
}

void TFrmAnal::PickerReturnFocus() {
  activateWindow();
  dgrAnal->setFocus(Qt::OtherFocusReason);
}

bool ShowAnalEditor(QObject* Owner, TDataSet* Sheet) {
  TFormPtr<TFrmAnal> form(CreateForm<TFrmAnal>(Owner, Sheet));
  // The result is the form's Changed state once the modal session has ended.
  form->ShowModal();
  return form->Changed();
}

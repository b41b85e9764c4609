/*
 * Builds the main window from the twelve rows of kTasks. BuildActions makes one action per task,
 * plus three checkable works-source actions. The outlook bar gets one item per task, and
 * BuildTaskList fills the list with two group headers and the tasks. Task actions and
 * double-clicked list items lead to ExecuteTask. ExecuteTask runs help, about, close and
 * maintenance itself and hands every other task to the opener registered in TaskOpeners;
 * UpdateTaskStates disables a task that has no opener. LayOut places the parts by hand on each
 * resize, and one event filter watches the list, its scroll bar, the outlook bar and the divider.
 */
#include "shell/frmmain.h"

#include <QActionGroup>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QStyledItemDelegate>

#include "base/controls/gx_outlook.h"
#include "base/controls/uelv.h"
#include "base/data/uglo.h"
#include "base/forms/ueform.h"
#include "base/kernel/messages.h"
#include "platform/vcl/application.h"
#include "shell/frmabout.h"
#include "shell/frmmaint.h"
#include "shell/frmmorewindows.h"
#include "shell/shellimages.h"

namespace {

// Task items stand two images further in than the group headers.
class TTaskIndent : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Headers hold -1 under UserRole+1, so only tasks, which hold 0 or more, are shifted right by
  // twice the icon width; with the list's 16×16 icons that is 32 pixels.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o = option;
    if (index.data(Qt::UserRole + 1).toInt() >= 0) o.rect.adjust(2 * o.decorationSize.width(), 0, 0, 0);
    QStyledItemDelegate::paint(painter, o, index);
  }
};

// LayOut uses these sizes: the toolbar's height across the top and the outlook bar's width on the
// left. kDividerWidth is the least width of the divider.
constexpr int kToolBarHeight = 52;
constexpr int kOutlookWidth = 124;
constexpr int kDividerWidth = 9;

// The divider's width: 9 pixels, wider where its arrow's font needs it.
int DividerWidth(const QLabel* divider) {
  const QFontMetrics fm(divider->font());
  // The width of the wider of the two arrows is used, so the divider keeps one width when it flips
  // between < and >.
  const int arrow = std::max(fm.boundingRect(QRect(), Qt::AlignCenter, QStringLiteral("<")).width(),
                             fm.boundingRect(QRect(), Qt::AlignCenter, QStringLiteral(">")).width());
  return std::max(kDividerWidth, arrow);
}
// Every task-list item stores its task number under this role, and each header stores -1.
constexpr int kItemTaskRole = Qt::UserRole + 1;

// One row of kTasks: the action's object name, the captions, the image indexes in the task-list
// and outlook image lists, and a message number for the list item's tool tip.
struct TTaskInfo {
  const char* Action;
  const char16_t* ListCaption;
  const char16_t* ActionCaption;  // when it is not the list caption
  int ListImage;
  int OutlookImage;
  int TipMessage;  // 0 none
};

// The twelve tasks in their order; tasks 0 to 4 are the main group.
const TTaskInfo kTasks[kTaskCount] = {
    {"actErga", u"Επιμετρήσεις", u"Εργα", 1, 0, 65218},
    {"actDesign", u"Σχήματα - Μορφές", u"Σχέδια", 2, 1, 65219},
    {"actHelp", u"Οδηγίες - Βοήθεια", nullptr, 3, 2, 65220},
    {"actAbout", u"Περί", nullptr, 4, 3, 65221},
    {"actClose", u"Κλείσιμο - έξοδος", nullptr, 5, 4, 65222},
    {"actLocalErga", u"Τοπικά έργα", nullptr, 63, 22, 0},
    {"actTypes", u"Τύποι - Πάχη", nullptr, 6, 5, 0},
    {"actDrawingGroup", u"Ομάδες σχημάτων", nullptr, 64, 23, 0},
    // The catalogue's tip of the users ("Χρήστες της εφαρμογής") goes to
    // the users' own task.
    {"actUsers", u"Χρήστες", nullptr, 7, 6, 65224},
    {"actMaint", u"Συντήρηση αρχείων", nullptr, 8, 7, 0},
    {"actWebUpdate", u"Ενημέρωση από το Internet", u"Ενημέρωση απο το Internet", 9, 8, 0},
    {"actPrintPreview", u"Προεπισκόπηση αποθηκευμένων εκτυπώσεων", nullptr, 10, 9, 0},
};
// Tasks below this index go under the first name in kGroups and the rest under the second; the
// outlook bar and the task list both split here.
constexpr int kMainGroupTasks = 5;
const char16_t* const kGroups[2] = {u"Κύριες εργασίες", u"Λοιπές εργασίες"};

}  // namespace

// Function-local statics, built on first use. An empty slot means the task has no opener.
std::array<TTaskOpener, kTaskCount>& TaskOpeners() {
  static std::array<TTaskOpener, kTaskCount> openers;
  return openers;
}

std::function<bool()>& WorksWindowExists() {
  // Until something replaces it, this answers false, which leaves the works-source actions
  // enabled.
  static std::function<bool()> exists = [] { return false; };
  return exists;
}

TFrmMain::TFrmMain(QObject* Owner) : TForm(Owner) {
  setObjectName(QStringLiteral("FrmMain"));
  SetCaption(QStringLiteral("Tavrimeko32"));
  setWindowIcon(ProgramIcon());
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  SetHelpContext(1100);
  resize(517, 564);
  setMinimumWidth(150);
  imgMain = NewTaskListImages(this);
  imglOBar = NewOutlookImages(this);
  ilstToolBar = NewToolBarImages(this);
  // The actions come first, because the toolbar and the outlook bar below attach to them.
  BuildActions();

  ToolBar1 = new TToolBar(this, 44);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setIconSize(QSize(38, 38));
  for (TAction* a : {actVelunor, actSorbelan, actLocal}) ToolBar1->AddButton(a);
  // widgetForAction gives the buttons the toolbar made for the three actions, so that they can be
  // sized and named.
  ToolButton6 = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(actVelunor));
  ToolButton10 = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(actSorbelan));
  ToolButton7 = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(actLocal));
  for (QToolButton* b : {ToolButton6, ToolButton10, ToolButton7}) b->setFixedSize(58, 44);
  ToolButton6->setObjectName(QStringLiteral("ToolButton6"));
  ToolButton10->setObjectName(QStringLiteral("ToolButton10"));
  ToolButton7->setObjectName(QStringLiteral("ToolButton7"));

  obMain = new TFEGXOutlookBar(this);
  obMain->setObjectName(QStringLiteral("obMain"));
  obMain->SetAllowEditing(false);
  obMain->SetWordWrap(true);
  obMain->SetImages(imglOBar);
  obMain->SetLoading(true);
  TGXOutlookItems* group = nullptr;
  for (int t = 0; t < kTaskCount; ++t) {
    // A group starts at task 0 and at kMainGroupTasks, so tasks 0 to 4 fall in the first group and
    // tasks 5 to 11 in the second.
    if (t == 0 || t == kMainGroupTasks) group = obMain->AddGroup(QString::fromUtf16(kGroups[t == 0 ? 0 : 1]));
    TGXOutlookItem* item = group->Add();
    item->SetAction(FTasks[size_t(t)]);
    // The works and the designer read on the bar as in the list, not as their actions.
    if (t < 2) item->SetCaption(QString::fromUtf16(kTasks[t].ListCaption));
    item->SetImageIndex(kTasks[t].OutlookImage);
  }
  obMain->Loaded();

  pnlDivider = new QLabel(QStringLiteral("<"), this);
  pnlDivider->setObjectName(QStringLiteral("pnlDivider"));
  pnlDivider->setAlignment(Qt::AlignCenter);
  QFont bold = pnlDivider->font();
  bold.setBold(true);
  pnlDivider->setFont(bold);
  pnlDivider->setCursor(Qt::PointingHandCursor);
  pnlDivider->setMouseTracking(true);
  // The divider is a plain label; the event filter turns its clicks into hiding or showing the
  // list and its hover into a raised frame.
  pnlDivider->installEventFilter(this);

  BuildTaskList();
  // This needs both the actions and the list items, so it runs after both are built.
  UpdateTaskStates();
  // Mouse tracking on these three lets the filter see the mouse leave the divider, so that the
  // divider can be flattened again.
  for (QWidget* w : std::initializer_list<QWidget*>{this, obMain, lvMain->viewport()}) {
    w->setMouseTracking(true);
    w->installEventFilter(this);
  }
  // Alt+W anywhere in the program: the window list.
  auto* windowList = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_W), this);
  // ApplicationShortcut makes Alt+W work in any window of the program, and the list opens for
  // whichever window is active.
  windowList->setContext(Qt::ApplicationShortcut);
  connect(windowList, &QShortcut::activated, this, Guard([] { ShowWindowListFor(QApplication::activeWindow()); }));
  // Places the parts for the starting size of 517×564; later sizes go through resizeEvent.
  LayOut();
}

TFrmMain::~TFrmMain() { FreeGlobals(); }

void TFrmMain::BuildActions() {
  aclOBar = new TActionList(this, imglOBar);
  aclOBar->setObjectName(QStringLiteral("aclOBar"));
  for (int t = 0; t < kTaskCount; ++t) {
    const TTaskInfo& info = kTasks[t];
    // The tag and the captured index both equal the task's row in kTasks. For task 0, the caption
    // comes from ActionCaption and the hint is the list caption "Επιμετρήσεις".
    auto* a = new TAction(aclOBar, QLatin1String(info.Action));
    const QString caption = QString::fromUtf16(info.ListCaption);
    a->SetCaption(info.ActionCaption ? QString::fromUtf16(info.ActionCaption) : caption);
    a->SetHint(caption);
    a->SetTag(t);
    a->OnExecute = [this, t](QObject*) { ExecuteTask(t); };
    FTasks[size_t(t)] = a;
  }
  // These named pointers alias FTasks in kTasks order, so they must follow that order.
  actErga = FTasks[0];
  actDesign = FTasks[1];
  actHelp = FTasks[2];
  actAbout = FTasks[3];
  actClose = FTasks[4];
  actLocalErga = FTasks[5];
  actTypes = FTasks[6];
  actDrawingGroup = FTasks[7];
  actUsers = FTasks[8];
  actMaint = FTasks[9];
  actWebUpdate = FTasks[10];
  actPrintPreview = FTasks[11];

  aclErga = new TActionList(this, ilstToolBar);
  aclErga->setObjectName(QStringLiteral("aclErga"));
  // In the exclusive group only one of the three source actions can be checked at a time.
  auto* group = new QActionGroup(aclErga);
  group->setExclusive(true);
  struct TSource {
    // Action is a reference to the member it fills, so the loop below sets the three members
    // themselves.
    TAction*& Action;
    const char* Name;
    int Image;
    const char16_t* Hint;
    void (TFrmMain::*Execute)(QObject*);
  };
  const TSource sources[] = {
      {actVelunor, "actVelunor", 0, u"Χρήση Εργων από Velunor|Επιλογή Εργων εφαρμογής Velunor προς επιμέτρηση",
       &TFrmMain::actVelunorExecute},
      {actSorbelan, "actSorbelan", 1, u"Χρήση Εργων από Sorbelan|Επιλογή Εργων εφαρμογής Sorbelan προς επιμέτρηση",
       &TFrmMain::actSorbelanExecute},
      {actLocal, "actLocal", 2, u"Χρήση Τοπικών Εργων|Επιλογή Τοπικών Εργων προς επιμέτρηση", &TFrmMain::actLocalExecute},
  };
  for (const TSource& s : sources) {
    s.Action = new TAction(aclErga, QLatin1String(s.Name));
    s.Action->setCheckable(true);
    s.Action->SetImageIndex(s.Image);
    s.Action->SetHint(QString::fromUtf16(s.Hint));
    // The hint holds "short|long" and the caption is the part before the bar; for the local source
    // that is "Χρήση Τοπικών Εργων".
    s.Action->SetCaption(s.Action->Hint().section(u'|', 0, 0));
    s.Action->OnExecute = [this, e = s.Execute](QObject* Sender) { (this->*e)(Sender); };
    // All three sources take their enabled state from aclErgaUpdate.
    s.Action->OnUpdate = [this](QObject* Sender) { aclErgaUpdate(Sender); };
    group->addAction(s.Action);
  }
}

void TFrmMain::BuildTaskList() {
  lvMain = new TEnhListView(this);
  lvMain->setObjectName(QStringLiteral("lvMain"));
  lvMain->setColumnCount(1);
  lvMain->setHeaderLabels({QStringLiteral("Κατάλογος εργασιών Tavrimeko32")});
  lvMain->setRootIsDecorated(false);
  lvMain->setIndentation(0);
  lvMain->setUniformRowHeights(true);
  lvMain->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvMain->setSelectionMode(QAbstractItemView::SingleSelection);
  lvMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvMain->setIconSize(QSize(16, 16));
  lvMain->setItemDelegate(new TTaskIndent(lvMain));
  lvMain->header()->setSectionsClickable(false);
  lvMain->header()->setSectionsMovable(false);
  lvMain->header()->setStretchLastSection(false);
  lvMain->OnTrack = [this](QObject* Sender, int Column, TSectionTrackState State, bool& Allow) {
    lvMainTrack(Sender, Column, State, Allow);
  };
  QFont font = lvMain->font();
  font.setPixelSize(13);
  lvMain->setFont(font);
  // The selection stays visible when the list loses the focus.
  QPalette pal = lvMain->palette();
  // The inactive colours are copied from the active ones.
  pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
  lvMain->setPalette(pal);
  auto header = [this](int g) {
    auto* item = new QTreeWidgetItem(lvMain, {QString::fromUtf16(kGroups[g])});
    item->setIcon(0, imgMain->Icon(0));
    // The -1 is how TaskOfItem, the delegate and lvMainSelectItem tell a header from a task.
    item->setData(0, kItemTaskRole, -1);
  };
  // The list runs header 0, tasks 0 to 4, header 1, tasks 5 to 11, so a row number is not a task
  // number; the task is read through kItemTaskRole.
  for (int t = 0; t < kTaskCount; ++t) {
    if (t == 0) header(0);
    if (t == kMainGroupTasks) header(1);
    const TTaskInfo& info = kTasks[t];
    auto* item = new QTreeWidgetItem(lvMain, {QString::fromUtf16(info.ListCaption)});
    item->setIcon(0, imgMain->Icon(info.ListImage));
    item->setData(0, kItemTaskRole, t);
    // Only tasks with a non-zero TipMessage get a tool tip; in kTasks these are tasks 0 to 4 and
    // task 8.
    if (info.TipMessage) item->setToolTip(0, LoadStr(info.TipMessage));
  }
  connect(lvMain, &QTreeWidget::itemSelectionChanged, this, Guard([this] { lvMainSelectItem(); }));
  connect(lvMain, &QTreeWidget::itemDoubleClicked, this, Guard([this] { lvMainDblClick(); }));
  // The column follows the vertical scroll bar as it comes and goes.
  connect(lvMain->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { FormResize(); });
  // The filter calls FormResize when the list or its scroll bar shows, hides or resizes.
  lvMain->verticalScrollBar()->installEventFilter(this);
  lvMain->installEventFilter(this);
}

int TFrmMain::TaskOfItem(const QTreeWidgetItem* Item) {
  // A null item counts as a header.
  return Item ? Item->data(0, kItemTaskRole).toInt() : -1;
}

TAction* TFrmMain::TaskAction(int Task) const {
  return Task >= 0 && Task < kTaskCount ? FTasks[size_t(Task)] : nullptr;
}

void TFrmMain::UpdateTaskStates() {
  // Help, about, close and maintenance are the main program's own.
  static const int kOwn[] = {2, 3, 4, 9};
  for (int t = 0; t < kTaskCount; ++t) {
    const bool own = std::find(std::begin(kOwn), std::end(kOwn), t) != std::end(kOwn);
    // A task is enabled when it is one of the four handled here or has an opener; task 6, for
    // example, stays disabled while TaskOpeners()[6] is empty.
    const bool enabled = own || TaskOpeners()[size_t(t)] != nullptr;
    FTasks[size_t(t)]->SetEnabled(enabled);
    // Rows do not match task numbers, so every top-level item is scanned, and only the item with
    // this task number changes.
    for (int i = 0; i < lvMain->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = lvMain->topLevelItem(i);
      if (TaskOfItem(item) != t) continue;
      item->setFlags(enabled ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
    }
  }
}

void TFrmMain::InitMainWindow() {
  if (Globals && Globals->MaintenanceMode) {
    ShowAppModalForm<TFrmMaint>();
    // The quit is queued, so it runs once control is back in the event loop, after the modal
    // maintenance window has closed.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    return;
  }
  move(0, 0);
  // Source 0 is the local works and 1 and 2 are the two sibling programs; without Globals the
  // local source is checked.
  const int source = Globals ? Globals->ProjectSource() : 0;
  actVelunor->setChecked(source == 1);
  actSorbelan->setChecked(source == 2);
  actLocal->setChecked(source == 0);
  // Sets the enabled states at once rather than waiting for the action list's next update.
  aclErgaUpdate(this);
}

void TFrmMain::ExecuteTask(int Task) {
  // The four tasks of the window itself are handled before the range check. Any other task runs
  // its opener when one is set; an empty opener or a number out of range does nothing.
  switch (Task) {
    case 2: actHelpExecute(this); return;
    case 3: actAboutExecute(this); return;
    case 4: actCloseExecute(this); return;
    case 9: actMaintExecute(this); return;
    default: break;
  }
  if (Task < 0 || Task >= kTaskCount) return;
  if (const TTaskOpener& open = TaskOpeners()[size_t(Task)]) open();
}

// The help opens at context 1000 whichever item is selected.
void TFrmMain::actHelpExecute(QObject*) { Application->HelpContext(1000); }

void TFrmMain::actAboutExecute(QObject*) { ShowAppModalForm<TFrmAbout>(); }

void TFrmMain::actCloseExecute(QObject*) { Close(); }

void TFrmMain::actMaintExecute(QObject*) {
  // The maintenance drops indexes, packs files and rewrites counters.
  if (!Globals || !Globals->IsSupervisor) throw Exception(LoadStr(65244));
  ShowAppModalForm<TFrmMaint>();
}

// ---- works sources ----

void TFrmMain::aclErgaUpdate(QObject*) {
  // The source can change only while no works window exists. Source 1 also needs bit 2 of
  // SourceFlags and source 2 needs bit 4. Flags of 6 enable all three sources, and the default of
  // 1 used without Globals enables only the local one.
  const bool free = !WorksWindowExists()();
  const quint8 flags = Globals ? Globals->SourceFlags() : 1;
  actVelunor->SetEnabled(free && (flags & 2));
  actSorbelan->SetEnabled(free && (flags & 4));
  actLocal->SetEnabled(free);
}

void TFrmMain::actVelunorExecute(QObject*) {
  if (Globals) Globals->SetProjectSource(1);
}

void TFrmMain::actSorbelanExecute(QObject*) {
  if (Globals) Globals->SetProjectSource(2);
}

void TFrmMain::actLocalExecute(QObject*) {
  if (Globals) Globals->SetProjectSource(0);
}

// ---- task list ----

void TFrmMain::FormShow() {
  // NoUpdate makes the first row, the first group header, current without selecting it.
  if (lvMain->selectedItems().isEmpty() && lvMain->topLevelItemCount() > 0)
    lvMain->setCurrentItem(lvMain->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
}

void TFrmMain::lvMainSelectItem() {
  // Only tasks stay selected: a header is unselected at once.
  for (QTreeWidgetItem* item : lvMain->selectedItems())
    if (TaskOfItem(item) < 0) item->setSelected(false);
}

void TFrmMain::lvMainDblClick() {
  const QList<QTreeWidgetItem*> selected = lvMain->selectedItems();
  if (selected.isEmpty()) return;
  const int task = TaskOfItem(selected.first());
  // A disabled task, one without an opener, is not run from the list.
  if (task >= 0 && (selected.first()->flags() & Qt::ItemIsEnabled)) ExecuteTask(task);
}

void TFrmMain::lvMainKeyPress(QChar Key) {
  // Only Enter, character 13, acts, and it acts as a double click on the selection.
  if (Key == QChar(13)) lvMainDblClick();
}

// The column is as wide as the list; the user cannot change it.
void TFrmMain::lvMainTrack(QObject*, int, TSectionTrackState, bool& AllowTrack) { AllowTrack = false; }

void TFrmMain::FormResize() {
  // Six pixels are kept back, plus the scroll bar's width while it is visible; a 380-pixel list
  // with a 17-pixel bar gets a 357-pixel column.
  int width = lvMain->width() - 6;
  if (lvMain->verticalScrollBar()->isVisible()) width -= lvMain->verticalScrollBar()->width();
  lvMain->header()->resizeSection(0, std::max(width, 0));
}

// ---- divider ----

void TFrmMain::pnlDividerMouseDown() { SetTaskListHidden(!FTaskListHidden); }

void TFrmMain::SetTaskListHidden(bool Value) {
  if (Value) {
    pnlDivider->setToolTip(LoadStr(65216));
    // The current width is kept so that showing the list again restores it.
    FShownClientWidth = width();
    // While hidden, the window is only as wide as the outlook bar and the divider: with the bar at
    // x 0, 124 wide, and a 9-pixel divider, the width is fixed at 133.
    const int narrow = obMain->x() + obMain->width() + DividerWidth(pnlDivider);
    setFixedWidth(narrow);
    pnlDivider->setText(QStringLiteral(">"));
  } else {
    // Both width limits are reset to undo the fixed width; this also leaves no minimum of 150.
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    pnlDivider->setToolTip(LoadStr(65217));
    resize(FShownClientWidth, height());
    pnlDivider->setText(QStringLiteral("<"));
  }
  FTaskListHidden = Value;
  // LayOut then gives the list what is left, which is 0 while it is hidden.
  LayOut();
}

// ---- layout and events ----

void TFrmMain::LayOut() {
  // The toolbar spans the full width; below it, the outlook bar, the divider and the list sit side
  // by side, and the list takes the rest, never a negative width.
  const int w = width(), h = height();
  ToolBar1->setGeometry(0, 0, w, kToolBarHeight);
  obMain->setGeometry(0, kToolBarHeight, kOutlookWidth, h - kToolBarHeight);
  const int divider = DividerWidth(pnlDivider);
  pnlDivider->setGeometry(kOutlookWidth, kToolBarHeight, divider, h - kToolBarHeight);
  lvMain->setGeometry(kOutlookWidth + divider, kToolBarHeight, std::max(0, w - kOutlookWidth - divider),
                      h - kToolBarHeight);
  FormResize();
}

void TFrmMain::resizeEvent(QResizeEvent* e) {
  TForm::resizeEvent(e);
  LayOut();
}

void TFrmMain::showEvent(QShowEvent* e) {
  TForm::showEvent(e);
  FormShow();
}

bool TFrmMain::eventFilter(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(Event);
      // Return and Enter on the list are consumed here and act as a double click.
      if (Watched == lvMain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        Guard([this] { lvMainKeyPress(QChar(13)); })();
        return true;
      }
      break;
    }
    case QEvent::MouseButtonPress:
      // A press anywhere on the divider toggles the list and is consumed.
      if (Watched == pnlDivider) {
        Guard([this] { pnlDividerMouseDown(); })();
        return true;
      }
      break;
    case QEvent::MouseMove:
    case QEvent::Enter:
      // A hover effect: the divider is raised while the mouse is over it.
      if (Watched == pnlDivider)
        pnlDivider->setFrameStyle(QFrame::Panel | QFrame::Raised);
      else if (Watched == this || Watched == obMain || Watched == lvMain->viewport())
        pnlDivider->setFrameStyle(QFrame::NoFrame);
      break;
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
      // Together with the rangeChanged connection, this keeps the column fitted as the list or its
      // scroll bar changes size or visibility.
      if (Watched == lvMain || Watched == lvMain->verticalScrollBar()) FormResize();
      break;
    default:
      break;
  }
  // Every event not consumed above still goes to the base filter.
  return TForm::eventFilter(Watched, Event);
}

void ShowWindowListFor(QWidget* Active) {
  auto* form = qobject_cast<TForm*>(Active);
  // The list opens modally over the active form only when that form is neither the list itself nor
  // modal and no modal widget is up.
  if (!form || qobject_cast<TFrmMoreWindows*>(form) || form->Modal() || QApplication::activeModalWidget()) return;
  ShowModalForm<TFrmMoreWindows>(form);
}

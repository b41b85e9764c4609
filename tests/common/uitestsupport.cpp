/*
 * Drives widgets in tests and checks that a window's texts fit where they are drawn. Key typing,
 * answering a message box and saving pictures come first; FitFaults then checks the window frame
 * and title against the screen, walks every visible child of the window, and hands each, by type,
 * to a Check function that works out the room its style gives the text and the size its font
 * needs. Each Check reports through CheckText, which also asks SeenPart whether parents or stacked
 * siblings hide the drawn text. ExpectWindowFits turns the collected fault strings into one test
 * expectation.
 */
#include "tests/common/uitestsupport.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPixmap>

namespace testsupport {

void TypeText(QWidget* widget, const QString& text) {
  for (QChar c : text) {
    // Each character goes as a press and a release with Key_unknown and the character as the
    // event's text, so a widget that reads the text inserts it whatever the key code.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

namespace {
// The counter shared by ModalWaitRound and StopModalWaits; each stop moves it up by one, so two
// reads differ exactly when a stop came between them.
int& Round() {
  static int round = 0;
  return round;
}
}  // namespace

int ModalWaitRound() { return Round(); }

void StopModalWaits() { ++Round(); }

void AnswerNextMessage(TModalResult result, QString* message) {
  // The handler clicks the first button whose modal result matches; when no button has it, the
  // dialog is rejected, so it still closes.
  WhenModalShows<TMessageForm>([result, message](TMessageForm* dlg) {
    if (message) *message = dlg->Message();
    for (TButton* b : dlg->Buttons())
      if (b->ModalResult() == result) {
        b->click();
        return;
      }
    dlg->reject();
  });
}

void SavePicture(QWidget* widget, const QString& name) {
  const QString dir = qEnvironmentVariable("TV_PNG_DIR");
  // Pictures are saved only when TV_PNG_DIR is set; otherwise nothing is written.
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  widget->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

void Look(QWidget* widget, const QString& name) {
  // Showing and then processing events lets layout run, so the grab shows the final geometry.
  widget->show();
  QApplication::processEvents();
  SavePicture(widget, name);
}

}  // namespace testsupport

// ---------------------------------------------------------------------------
// FitFaults

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>

#include "platform/vcl/dbgrids.h"
#include "platform/vcl/forms.h"

namespace testsupport {

namespace {

// The Tag bit that makes a field a grid's check cell.
constexpr qintptr kCheckFieldBit = 0x10000;

// E.g. an unnamed QLineEdit inside an unnamed frame inside a panel named Address gives
// "Address/QLineEdit"; when the walk reaches the window first, no prefix is added.
QString NameOf(const QWidget* w) {
  QString name = w->objectName();
  if (name.isEmpty()) name = QString::fromLatin1(w->metaObject()->className());
  const QWidget* p = w->parentWidget();
  while (p && !p->isWindow() && p->objectName().isEmpty()) p = p->parentWidget();
  if (p && !p->isWindow()) name = p->objectName() + QStringLiteral("/") + name;
  return name;
}

QString Plain(QString text) {
  // "&&" is an ampersand, a single "&" marks the accelerator.
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(u'&');
  // E.g. "Save && &Close" becomes "Save \x01 &Close", then "Save \x01 Close", then "Save & Close".
  text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  return text;
}

bool LooksLikeNumber(const QString& text) {
  // Matches texts such as "-1 234,50", "12:30" or "15%": an optional sign, a digit first, then
  // only digits, '.', ',', '/', ':' and blanks, and an optional trailing percent.
  static const QRegularExpression number(QStringLiteral("^\\s*[-+]?[0-9][0-9.,/: ]*%?\\s*$"));
  return number.match(text).hasMatch();
}

// Is `w` inside a scrolled view (its text may leave the view by scrolling)?
bool InScrolledView(const QWidget* w) {
  // The walk starts at the parent, and it counts only a widget that is a scroll area's viewport,
  // not the scroll area itself.
  for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()))
      if (area->viewport() == p) return true;
  return false;
}

// The part of `r` (in w's coordinates) a user sees: clipped by every parent
// up to the window, less the controls stacked above it.
QRegion SeenPart(const QWidget* w, const QRect& r, bool childrenCover) {
  const QWidget* window = w->window();
  // Everything is worked in window coordinates, so rectangles of widgets at any depth can be
  // subtracted and intersected in one space.
  QRegion seen(QRect(w->mapTo(window, r.topLeft()), r.size()));
  auto coverBy = [&](const QWidget* c) {
    if (!c->isVisible() || c->isWindow()) return;
    const QWidget* p = c->parentWidget();
    // A child's geometry is in its parent's coordinates, so it is mapped from that parent; hidden
    // children and separate windows cover nothing.
    seen -= QRect(p->mapTo(window, c->geometry().topLeft()), c->size());
  };
  // Only CheckGroupBox passes childrenCover, so controls placed over a box's caption count as
  // hiding it.
  if (childrenCover)
    for (QObject* o : w->children())
      if (o->isWidgetType()) coverBy(static_cast<QWidget*>(o));
  for (const QWidget* c = w; c != window && c->parentWidget(); c = c->parentWidget()) {
    const QWidget* p = c->parentWidget();
    auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
    // A scroll area's viewport is not clipped against, as content there may scroll into sight;
    // every other ancestor clips to its own rectangle.
    if (!(area && area->viewport() == p)) seen &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    const QObjectList siblings = p->children();
    // Only siblings after c in the child list are taken away, since later children are stacked
    // above earlier ones.
    for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(c)) + 1; i < siblings.size(); ++i)
      if (siblings[i]->isWidgetType()) coverBy(static_cast<QWidget*>(siblings[i]));
  }
  return seen;
}

// A text of `need` size drawn in `room` (w's coordinates) shows whole?
void CheckText(QStringList& faults, const QWidget* w, const QString& what, const QString& text, const QSize& need,
               const QRect& room, bool childrenCover = false) {
  // Blank text shows nothing, so it is never reported.
  if (text.trimmed().isEmpty()) return;
  QString fault;
  // A line of text may lack a pixel of its height: the font's height keeps
  // room above its highest accent.
  if (need.width() > room.width() || need.height() > room.height() + 1) {
    // E.g. need 80x17 in room 80x16 passes on the one-pixel allowance, while 81x16 in the same
    // room reports "needs 81x16, has 80x16".
    fault = QStringLiteral("%1 needs %2x%3, has %4x%5")
                .arg(what)
                .arg(need.width())
                .arg(need.height())
                .arg(room.width())
                .arg(room.height());
  } else {
    // Where the text is drawn inside its room: the whole room is the
    // conservative measure for covering only where the text fills it.
    QRect drawn(room.topLeft(), need.boundedTo(room.size()));
    // The drawn box is the needed size capped at the room and centred in it: need 40x14 in room
    // 0,0 100x20 gives 30,3 40x14.
    drawn.moveCenter(room.center());
    // The text is whole only when nothing of its drawn box was taken away; text inside a scrolled
    // view is let pass, since scrolling brings it back.
    if (!InScrolledView(w) && SeenPart(w, drawn, childrenCover) != QRegion(QRect(w->mapTo(w->window(), drawn.topLeft()), drawn.size())))
      fault = what + QStringLiteral(" is covered or out of its parent");
  }
  if (!fault.isEmpty()) faults << QStringLiteral("%1 \"%2\": %3").arg(NameOf(w), text, fault);
}

QSize TextSize(const QFontMetrics& fm, const QString& text, const QRect& room, int flags) {
  // The very tall room lets word wrap limit only the width, so the box's height is whatever the
  // text needs.
  return fm.boundingRect(QRect(room.topLeft(), QSize(room.width(), 100000)), flags, text).size();
}

void CheckLabel(QStringList& faults, const QLabel* l) {
  // A label showing a pixmap draws no text.
  if (l->text().isEmpty() || (l->pixmap().isNull() == false)) return;
  // The room is the contents rectangle less the margin on every side, then less the indent on each
  // aligned side.
  QRect cr = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
  int indent = l->indent();
  // A negative indent on a framed label stands for half the width of 'x', as QLabel paints it.
  if (indent < 0 && l->frameWidth() > 0) indent = l->fontMetrics().horizontalAdvance(u'x') / 2;
  if (indent > 0) {
    const Qt::Alignment a = l->alignment();
    if (a & Qt::AlignLeft) cr.setLeft(cr.left() + indent);
    if (a & Qt::AlignRight) cr.setRight(cr.right() - indent);
    if (a & Qt::AlignTop) cr.setTop(cr.top() + indent);
    if (a & Qt::AlignBottom) cr.setBottom(cr.bottom() - indent);
  }
  // Rich text is measured by laying it out in a QTextDocument with the label's font and no
  // document margin; its plain text goes into the message.
  const bool rich = l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
  if (rich) {
    QTextDocument doc;
    doc.setDefaultFont(l->font());
    doc.setDocumentMargin(0);
    doc.setHtml(l->text());
    // Only a wrapping label limits the document's width; otherwise the ideal width is that of its
    // unbroken lines.
    if (l->wordWrap()) doc.setTextWidth(cr.width());
    const QSize need(int(std::ceil(doc.idealWidth())), int(std::ceil(doc.size().height())));
    CheckText(faults, l, QStringLiteral("label"), doc.toPlainText(), need, cr);
    return;
  }
  int flags = int(l->alignment());
  if (l->wordWrap()) flags |= Qt::TextWordWrap;
  QString text = l->text();
  // With a buddy, '&' marks an accelerator, so the measured text drops it; without one QLabel
  // shows the ampersands as written.
  if (l->buddy()) {
    flags |= Qt::TextShowMnemonic;
    text = Plain(text);
  }
  CheckText(faults, l, QStringLiteral("label"), l->text(), TextSize(l->fontMetrics(), text, cr, flags), cr);
}

// A button's style option as it paints itself.
QStyleOptionButton ButtonOption(const QAbstractButton* b) {
  QStyleOptionButton opt;
  opt.initFrom(b);
  opt.text = b->text();
  opt.icon = b->icon();
  opt.iconSize = b->iconSize();
  return opt;
}

// The room the style gives a button's text (beside its icon), against the
// size its text needs.
void CheckButtonText(QStringList& faults, const QAbstractButton* b, const QString& kind, QRect room) {
  // The icon's width and 4 pixels of spacing come off the left of the text's room.
  if (!b->icon().isNull()) room.setLeft(room.left() + b->iconSize().width() + 4);
  const QString text = Plain(b->text());
  // Button texts are measured as one line: the width of the accelerator-free text and the font's
  // height.
  const QSize need(b->fontMetrics().horizontalAdvance(text), b->fontMetrics().height());
  CheckText(faults, b, kind, text, need, room);
}

void CheckPushButton(QStringList& faults, const QPushButton* b) {
  if (b->text().isEmpty()) return;
  QStyleOptionButton opt = ButtonOption(b);
  // The default and flat features change the frame the style reserves, so the content rectangle
  // matches what the button paints.
  if (b->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
  if (b->isFlat()) opt.features |= QStyleOptionButton::Flat;
  QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
  // A button with a menu loses its indicator's width at the right of the content rectangle.
  if (b->menu()) room.setRight(room.right() - b->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, b));
  CheckButtonText(faults, b, QStringLiteral("button"), room);
}

void CheckCheckOrRadio(QStringList& faults, const QAbstractButton* b, bool radio) {
  if (b->text().isEmpty()) return;
  const QStyleOptionButton opt = ButtonOption(b);
  const QRect room =
      b->style()->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &opt, b);
  CheckButtonText(faults, b, radio ? QStringLiteral("radio button") : QStringLiteral("check box"), room);
}

void CheckToolButton(QStringList& faults, const QToolButton* b) {
  // Icon-only tool buttons show no text and ones following the style are left out; the rest are
  // judged by their size hint, which holds text, icon and margins.
  if (b->text().isEmpty() || b->toolButtonStyle() == Qt::ToolButtonIconOnly) return;
  if (b->toolButtonStyle() == Qt::ToolButtonFollowStyle) return;
  const QSize hint = b->sizeHint();
  // Only the width is compared with the hint.
  if (hint.width() > b->width())
    faults << QStringLiteral("%1 \"%2\": tool button needs width %3, has %4")
                  .arg(NameOf(b), Plain(b->text()))
                  .arg(hint.width())
                  .arg(b->width());
}

void CheckGroupBox(QStringList& faults, const QGroupBox* g) {
  if (g->title().isEmpty()) return;
  QStyleOptionGroupBox opt;
  opt.initFrom(g);
  opt.text = g->title();
  opt.lineWidth = 1;
  opt.midLineWidth = 0;
  opt.textAlignment = g->alignment();
  // The option is filled with the frame, label and, when checkable, check box parts, so
  // subControlRect places the caption as it is painted.
  opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
  if (g->isFlat()) opt.features |= QStyleOptionFrame::Flat;
  const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
  // Blanks at the ends show nothing.
  const QString text = Plain(g->title()).trimmed();
  const QSize need(g->fontMetrics().horizontalAdvance(text), g->fontMetrics().height());
  // The style places the label at the text's size; what shows is what lies
  // inside the box.
  CheckText(faults, g, QStringLiteral("group caption"), text, need, label.intersected(g->rect()), true);
}

void CheckTabBar(QStringList& faults, const QTabBar* bar) {
  for (int i = 0; i < bar->count(); ++i) {
    if (!bar->isTabVisible(i)) continue;
    const QString text = Plain(bar->tabText(i));
    if (text.isEmpty()) continue;
    const QRect r = bar->tabRect(i);
    // The tab's horizontal spacing is split between both sides: a value of 24 takes 12 pixels off
    // each end of the tab's rectangle.
    const int hspace = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
    QRect room = r.adjusted(hspace / 2, 0, -hspace / 2, 0);
    if (!bar->tabIcon(i).isNull()) room.setLeft(room.left() + bar->iconSize().width() + 4);
    const QSize need(bar->fontMetrics().horizontalAdvance(text), bar->fontMetrics().height());
    // A tab reaching past either end of its bar is reported as such, without measuring its text.
    if (r.right() >= bar->width() || r.left() < 0)
      faults << QStringLiteral("%1 \"%2\": tab beyond its bar").arg(NameOf(bar), text);
    else
      CheckText(faults, bar, QStringLiteral("tab"), text, need, room);
  }
}

// A section that lies whole inside the view (one cut by the view's edge is
// scrolled, not cut).
bool SectionShown(const QHeaderView* h, int logical, int extent) {
  if (h->isSectionHidden(logical) || h->sectionSize(logical) <= 0) return false;
  const int pos = h->sectionViewportPosition(logical);
  // With an extent of 300, a section at 250 of size 50 ends at 300 and counts; one at 260 ends at
  // 310 and is left out.
  return pos >= 0 && pos + h->sectionSize(logical) <= extent;
}

void CheckDBGrid(QStringList& faults, const TDBGrid* grid) {
  QAbstractItemModel* model = grid->model();
  if (!model) return;
  // What the grid shows: its titles, frozen columns and scrolled cells, up
  // to its scroll bars. A cell cut by that edge is scrolled, not cut.
  const QRect view = grid->viewport()->geometry();
  // From the contents' top-left to the viewport's bottom-right, so the title row and frozen
  // columns above and left of the viewport count as shown.
  const QRect shown(grid->contentsRect().topLeft(), view.bottomRight());
  // Model column c is grid column c plus IndicatorOffset and model row r is grid row r plus
  // TitleOffset; a TitleOffset of 0 means there is no title row to check.
  const int io = grid->IndicatorOffset(), to = grid->TitleOffset();
  for (int c = 0; c < grid->Columns().Count(); ++c) {
    const TColumn* column = grid->Columns().Items(c);
    if (!column || !column->Visible()) continue;
    if (to > 0) {
      const QRect title = grid->CellRect(c + io, 0);
      if (!title.isEmpty() && shown.contains(title)) {
        // A '~' breaks a caption into lines: the widest line sets the width and the line count
        // times the font height sets the height, so "Sum~total" needs two lines.
        const QStringList lines = column->Title().Caption().split(u'~');
        const QFontMetrics fm(column->Title().Font());
        int w = 0;
        for (const QString& line : lines) w = std::max(w, fm.horizontalAdvance(line));
        // Grids with Ctl3D keep 3 pixels each side of a title's text, the others 2, and every
        // title keeps one pixel above and below.
        const int inset = grid->Ctl3D() ? 3 : 2;
        CheckText(faults, grid, QStringLiteral("column title"), lines.join(u' '),
                  QSize(w, fm.height() * int(lines.size())), title.adjusted(inset, 1, -inset, -1));
      }
    }
    const QFontMetrics fm(column->Font());
    // Texts too, unless the window fixed the column's width; check boxes
    // show no text.
    const TField* field = column->Field();
    // Boolean fields and fields whose Tag has the check bit draw a check box, so their cells are
    // skipped; the column's title was already checked above.
    if (field && (field->DataType() == ftBoolean || (field->Tag() & kCheckFieldBit))) continue;
    const bool texts = !column->FixedWidth();
    const int top = grid->TopRow();
    // Rows run from the top visible row over at most VisibleRowCount rows, and never past the
    // model's last row.
    for (int r = top; r < std::min(model->rowCount(), top + grid->VisibleRowCount()); ++r) {
      const QRect cell = grid->CellRect(c + io, r + to);
      // A cell that lies partly past the shown edge is taken as scrolled, not cut.
      if (cell.isEmpty() || !shown.contains(cell)) continue;
      const QString text = model->data(model->index(r, c), Qt::DisplayRole).toString();
      // In a column of fixed width only texts that look like numbers are measured.
      if (!texts && !LooksLikeNumber(text)) continue;
      CheckText(faults, grid, QStringLiteral("cell"), text, QSize(fm.horizontalAdvance(text), fm.height()),
                cell.adjusted(2, 0, -2, 0));
    }
  }
}

void CheckHeader(QStringList& faults, const QHeaderView* h) {
  QAbstractItemModel* model = h->model();
  // A hidden header shows nothing; sections are counted from the model in the header's own
  // orientation.
  if (!model || !h->isVisible()) return;
  const int count = h->orientation() == Qt::Horizontal ? model->columnCount() : model->rowCount();
  const int extent = h->orientation() == Qt::Horizontal ? h->viewport()->width() : h->viewport()->height();
  const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
  for (int i = 0; i < count; ++i) {
    if (!SectionShown(h, i, extent)) continue;
    const QString text = model->headerData(i, h->orientation(), Qt::DisplayRole).toString();
    if (text.isEmpty()) continue;
    QFont font = h->font();
    const QVariant f = model->headerData(i, h->orientation(), Qt::FontRole);
    // A font given by the header data for a section takes the place of the header's font.
    if (f.canConvert<QFont>()) font = f.value<QFont>();
    const QFontMetrics fm(font);
    const int pos = h->sectionViewportPosition(i);
    const QRect section = h->orientation() == Qt::Horizontal ? QRect(pos, 0, h->sectionSize(i), h->height())
                                                             : QRect(0, pos, h->width(), h->sectionSize(i));
    // The header margin comes off the left and right of each section, for vertical headers too.
    const QRect room = section.adjusted(margin, 0, -margin, 0);
    CheckText(faults, h, QStringLiteral("header section"), text,
              TextSize(fm, text, room, Qt::AlignLeft | Qt::AlignTop), room);
  }
}

void CheckTableCells(QStringList& faults, const QTableView* view) {
  QAbstractItemModel* model = view->model();
  if (!model) return;
  // Each cell loses the focus frame's margin plus one pixel on both sides.
  const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  for (int r = 0; r < model->rowCount(); ++r) {
    for (int c = 0; c < model->columnCount(); ++c) {
      // Every cell is visited, but only whole cells inside the viewport with number-like text are
      // measured.
      if (view->isColumnHidden(c) || view->isRowHidden(r)) continue;
      const QRect cell = view->visualRect(model->index(r, c));
      if (cell.left() < 0 || cell.top() < 0 || cell.right() >= view->viewport()->width() ||
          cell.bottom() >= view->viewport()->height())
        continue;
      const QString text = model->data(model->index(r, c), Qt::DisplayRole).toString();
      if (!LooksLikeNumber(text)) continue;
      QFont font = view->font();
      const QVariant f = model->data(model->index(r, c), Qt::FontRole);
      if (f.canConvert<QFont>()) font = f.value<QFont>();
      const QFontMetrics fm(font);
      // Checked against the viewport, since visualRect is in the viewport's coordinates.
      CheckText(faults, view->viewport(), QStringLiteral("cell"), text,
                QSize(fm.horizontalAdvance(text), fm.height()), cell.adjusted(margin, 0, -margin, 0));
    }
  }
}

// A grid's cell editor with a drop-down list (its button's arrow).
bool IsListEditor(const QLineEdit* e) {
  const auto* editor = qobject_cast<const TInplaceEdit*>(e);
  return editor && editor->Button() && editor->Button()->isVisible() && editor->Button()->arrowType() == Qt::DownArrow;
}

void CheckLineEdit(QStringList& faults, const QLineEdit* e) {
  const QString text = e->displayText();
  // Only normal echo mode is checked, and only for number-like text or the text of a grid's
  // pick-list editor.
  if (e->echoMode() != QLineEdit::Normal || !(LooksLikeNumber(text) || IsListEditor(e))) return;
  QStyleOptionFrame opt;
  opt.initFrom(e);
  opt.rect = e->contentsRect();
  // The option is filled as the edit paints itself, so SE_LineEditContents gives the same text
  // rectangle.
  opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
  opt.midLineWidth = 0;
  opt.state |= QStyle::State_Sunken;
  QRect room = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
  room = room.marginsRemoved(e->textMargins());
  // The edit keeps 2 pixels each side, and a pixel for the cursor after
  // the text.
  room.adjust(2, 0, -3, 0);
  const QSize need(e->fontMetrics().horizontalAdvance(text), e->fontMetrics().height());
  CheckText(faults, e, QStringLiteral("edit"), text, need, room);
}

void CheckComboBox(QStringList& faults, const QComboBox* c) {
  if (c->isEditable()) return;  // its line edit is checked
  const QString text = c->currentText();
  if (text.isEmpty()) return;
  QStyleOptionComboBox opt;
  opt.initFrom(c);
  opt.currentText = text;
  opt.editable = false;
  opt.frame = c->hasFrame();
  opt.subControls = QStyle::SC_All;
  QRect room = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
  // An item icon takes its width and 4 pixels of spacing from the field's left, and one pixel more
  // comes off each side.
  if (!c->itemIcon(c->currentIndex()).isNull()) room.setLeft(room.left() + c->iconSize().width() + 4);
  room.adjust(1, 0, -1, 0);
  const QSize need(c->fontMetrics().horizontalAdvance(text), c->fontMetrics().height());
  CheckText(faults, c, QStringLiteral("combo box"), text, need, room);
}

}  // namespace

QStringList FitFaults(QWidget* window, TFitCheck check) {
  QStringList faults;
  // Pending layout and show events run first, so every geometry measured below is final.
  QApplication::processEvents();
  const QScreen* screen = window->screen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    // The frame as a window manager puts it, title bar included (the
    // offscreen platform draws none).
    const QRect frame = WindowFrame(window);
    // The whole frame must lie in the screen's available area: a 1000x800 frame at 0,0 in a
    // 1366x768 area is reported, as its bottom passes 768.
    if (!area.contains(frame))
      faults << QStringLiteral("window %1 (%2,%3 %4x%5) lies beyond the screen (%6x%7)")
                    .arg(NameOf(window))
                    .arg(frame.x())
                    .arg(frame.y())
                    .arg(frame.width())
                    .arg(frame.height())
                    .arg(area.width())
                    .arg(area.height());
  }
  const int titleWidth = TitleWidth(window->windowTitle());
  // TitleMayBeCut leaves out only this title check; the screen check and the widget checks still
  // run.
  if (check != TFitCheck::TitleMayBeCut && titleWidth > WindowFrame(window).width())
    faults << QStringLiteral("window %1 \"%2\": title needs width %3, has %4")
                  .arg(NameOf(window), window->windowTitle())
                  .arg(titleWidth)
                  .arg(WindowFrame(window).width());
  const QList<QWidget*> all = window->findChildren<QWidget*>();
  for (QWidget* w : all) {
    // Widgets of dialogs or other windows parented here wait for their own window's check, and
    // hidden widgets show nothing.
    if (!w->isVisible() || w->window() != window) continue;
    // A grid is measured only through CheckDBGrid, by its columns, titles and cells.
    if (auto* grid = qobject_cast<TDBGrid*>(w)) {
      CheckDBGrid(faults, grid);
      continue;
    }
    if (auto* h = qobject_cast<QHeaderView*>(w)) {
      // Headers of a TDBGrid are left out, since CheckDBGrid measures its titles.
      if (!qobject_cast<TDBGrid*>(h->parentWidget())) CheckHeader(faults, h);
    } else if (auto* t = qobject_cast<QTableView*>(w)) {
      CheckTableCells(faults, t);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
      CheckLabel(faults, l);
    } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
      CheckCheckOrRadio(faults, r, true);
    } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
      CheckCheckOrRadio(faults, c, false);
    } else if (auto* b = qobject_cast<QPushButton*>(w)) {
      CheckPushButton(faults, b);
    } else if (auto* tb = qobject_cast<QToolButton*>(w)) {
      CheckToolButton(faults, tb);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      CheckGroupBox(faults, g);
    } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
      CheckTabBar(faults, bar);
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
      CheckLineEdit(faults, e);
    } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
      CheckComboBox(faults, cb);
    }
  }
  return faults;
}

}  // namespace testsupport

#include <gtest/gtest.h>

namespace testsupport {

void ExpectWindowFits(QWidget* window, const QString& name, TFitCheck check) {
  // Events are processed first, so the picture and the checks see the laid-out window.
  QApplication::processEvents();
  // With TV_SHELL_PICTURES set, a picture of each checked window is saved there, and a save that
  // fails fails the test.
  const QString folder = qEnvironmentVariable("TV_SHELL_PICTURES");
  if (!folder.isEmpty()) {
    QDir().mkpath(folder);
    EXPECT_TRUE(window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")))) << name.toStdString();
  }
  const QStringList faults = FitFaults(window, check);
  // All faults go into one failure message, one per line under the window's name.
  EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
}

}  // namespace testsupport

#pragma once
// The drawing picker ("Επιλογή Σχήματος-σχεδίου"): the drawings of the
// library as a grid of thumbnails with their numbers, optionally limited to
// one drawing group. Modal for the designer's Open (SelectDrawing: the
// chosen drawing's document) and for the drawing groups window
// (PickDrawing: the chosen number); modeless beside a sheet editor
// (ShowDrawingPicker), where it follows the editor's current row
// (SyncDrawingPicker) and writes the chosen number into that row.

#include <QAbstractScrollArea>
#include <QHash>
#include <QPixmap>
#include <functional>
#include <memory>

#include "base/controls/dbtransparentimage.h"
#include "base/forms/fbasic.h"
#include "drawing/drawingthumbnail.h"

class QLabel;
class QSpinBox;
class TDataSet;
class TDataSource;
class TDBLookupComboBox;
class TDBNavigator;
class TDmDrawing;
class TEnhDataSource;
class TField;
class TThumbnailLines;

// What the modeless picker needs of the sheet editor beside it.
class IDrawingPickerHost {
 public:
  virtual ~IDrawingPickerHost() = default;
  // The editor's rows (their DrawingId is read and written).
  virtual TDataSource* PickerRowSource() const = 0;
  // Gives the focus back to the editor after a choice.
  virtual void PickerReturnFocus() = 0;
  // The editor's rows area, in its own coordinates: what lies above it (the
  // toolbar, the title row) stays clear of the picker, which takes the
  // lower part of it when no band beside the editor is free.
  virtual QRect PickerRowsArea() const { return {}; }
  // The picker was shown, hidden, moved or resized.
  virtual void PickerMoved() {}
};

// The thumbnails of a dataset's records, Cols x Rows at a time, the current
// record's panel in lime; clicking a panel makes its record current. Each
// panel shows its record's picture through the one picture box of the grid,
// Image(), drawn as a copy once per panel.
class TDrawingTiles : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit TDrawingTiles(QWidget* parent = nullptr);
  ~TDrawingTiles() override;

  void SetDataSource(TDataSource* source);
  // The drawing's number, its stored picture and, when given, its document,
  // from which the thumbnail is painted with letters that read at any size.
  void SetFields(const QString& NumberField, const QString& ImageField, const QString& DocumentField = QString());
  int ColCount() const { return FCols; }
  void SetColCount(int value);
  int RowCount() const { return FRows; }
  void SetRowCount(int value);
  bool Stretch() const { return FStretch; }
  void SetStretch(bool value);
  // The first record shown (0-based index in the dataset's view).
  int TopIndex() const { return FTop; }
  // The rectangle of the panel of record `index` (empty when not shown).
  QRect PanelRect(int index) const;
  // The panel's picture box, and where it stands in the panel of `index`.
  TDBTransparentImage* Image() const;
  QRect ImageRect(int index) const;
  // Where the last painting put the pixels of the picture of `index`, and
  // the boxes of its letters.
  QRect PictureRect(int index) const;
  QList<QRect> LetterRects(int index) const;

  std::function<void(QObject* Sender)> OnDblClick;
  std::function<void(QObject* Sender, int& Key)> OnKeyDown;

  // The dataset moved or changed: the current record is brought into view.
  void DataChanged(bool Reread);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  class TLink;
  TDataSet* DataSet() const;
  int IndexAt(const QPoint& pos) const;
  struct TThumbnail {
    QPixmap Picture;
    QList<TThumbnailLabel> Labels;
    // The picture's line pixels, which the letters keep clear of.
    std::shared_ptr<const TThumbnailLines> Lines;
  };
  TThumbnail Thumbnail(int index);
  void UpdateScrollBar();
  std::unique_ptr<TLink> FLink;
  QString FNumberField;
  QString FImageField;
  QString FDocumentField;
  int FCols = 2;
  int FRows = 3;
  int FTop = 0;
  bool FStretch = false;
  QHash<int, TThumbnail> FThumbnails;  // by drawing number
  QHash<int, QRect> FShownAt;          // by index
  QHash<int, QList<QRect>> FLettersAt;  // by index
  class TPanelImage;
  TPanelImage* FImage;
};

class TFrmSelectDrawing : public TFrmBasic {
  Q_OBJECT
 public:
  // StartNumber -1: the drawing last chosen in the program; Stream (may be
  // null) receives the chosen drawing's document in a modal picker. An
  // Owner that is a sheet editor (IDrawingPickerHost) makes the modeless
  // picker beside it.
  TFrmSelectDrawing(QObject* Owner, int StartNumber, QString* Stream);
  ~TFrmSelectDrawing() override;

  TDmDrawing* DmDrawing() const { return FDm; }
  TDBNavigator* DBNavigator1;
  QLabel* Label1;
  QSpinBox* edtColCount;
  QLabel* Label2;
  QSpinBox* edtRowCount;
  TDBLookupComboBox* DBLookupComboBox1;
  TDrawingTiles* DBCtrlGrid1;
  TDBTransparentImage* DBImage1;  // the panels' picture box (DBCtrlGrid1->Image())
  TEnhDataSource* dsDrawing;
  TEnhDataSource* dsGroup;
  TAction* actSelect;
  TAction* actStayOnTop;
  TAction* actStretch;

  int ColCount() const { return FColCount; }
  void SetColCount(int value);
  int RowCount() const { return FRowCount; }
  void SetRowCount(int value);
  // The chosen drawing's number (the current record's).
  int CurrentNumber() const;
  // Moves to a drawing; false (no move) when it is not shown.
  bool GotoNumber(int Number);
  // Follows the host's current row, unless the picker is writing it.
  void SyncToHost();
  // Moves out of the way when it lies over the editor's toolbar or title
  // row (the editor was maximized, restored or moved under it).
  void KeepHostInSight();
  bool Writing() const { return FWriting; }

  void actSelectExecute();
  void actStayOnTopExecute();
  void actStretchExecute();
  void GridKeyDown(int& Key);

 protected:
  void GetIniSection(QString& Section) override;
  std::unique_ptr<TIniFile> OpenPlacementIni() override;
  void LoadPlacement() override;
  void SavePlacement() override;
  void DoClose(TCloseAction& Action) override;
  bool event(QEvent* e) override;

 private:
  void OpenData();
  int HostRowDrawing() const;
  // The editor's frame, what must stay clear above its rows area (its
  // toolbar and title row) and that area, on the screen: as they are, or as
  // they will be for an editor that the window manager has yet to maximize.
  bool HostAreas(QRect& Frame, QRect& Clear, QRect& Rows) const;
  // Without a stored placement on the screen, the modeless picker takes the
  // free band above or below its editor, else the lower part of the
  // editor's rows area.
  void PlaceBesideHost();
  int FColCount = 2;
  int FRowCount = 3;
  QString* FStream;
  int FStartNumber;
  TDmDrawing* FDm;
  IDrawingPickerHost* FHost;
  bool FWriting = false;
  bool FConstructing = true;
};

// The modal picker of the designer's Open, started on the drawing chosen
// last; on OK Stream holds the document and Number the drawing's number,
// which the next call starts on.
bool SelectDrawing(QObject* Owner, QString& Stream, int& Number);
// The modal picker positioned on Number; on OK Number is the chosen one.
bool PickDrawing(QObject* Owner, int& Number);
// The modeless picker beside a sheet editor (made once, owned by it),
// positioned on Number and shown (restored when minimized), once the
// editor itself is on the screen; without Activate it comes up in front of
// the editor without taking the focus from it.
void ShowDrawingPicker(QObject* Editor, int Number, bool Activate = true);
// The modeless picker, when it exists, follows the editor's current row.
void SyncDrawingPicker();
// The modeless picker, or null.
TFrmSelectDrawing* DrawingPicker();

#pragma once
// Edit controls: TNumEdit, a numeric edit that shows its value formatted
// while it is not being edited and checks it when it is left, and TDlgEdit,
// a one-line text box with a "..." button at its right end.

#include <QLineEdit>
#include <QToolButton>
#include <functional>

#include "platform/vcl/stdctrls.h"

enum class TEditFieldType { eftSmallInt, eftWord, eftInteger, eftDouble };

// The "..." glyph of the dialog edits' buttons (normal and disabled).
QIcon ThreeDotsGlyph();

class TNumEdit : public QLineEdit, public IValidatedEdit {
  Q_OBJECT
 public:
  explicit TNumEdit(QWidget* Owner = nullptr);

  TEditFieldType FieldType() const { return FFieldType; }
  void SetFieldType(TEditFieldType value);
  int Decimals() const { return FDecimals; }
  void SetDecimals(int value);
  bool Commas() const { return FCommas; }
  void SetCommas(bool value);
  bool IsRate() const { return FIsRate; }
  void SetIsRate(bool value);
  Qt::Alignment Alignment() const { return FAlignment; }
  void SetAlignment(Qt::Alignment value);

  double GetValue() const;
  void SetValue(double X);
  double Value() const { return GetValue(); }
  // The value truncated toward zero; message 65130 when an int cannot hold it.
  int GetAsInteger() const;
  void SetAsInteger(int N) { SetValue(N); }
  bool Editing() const { return FEditing; }
  double SavedValue() const { return FSavedValue; }

  // The format of the shown value ("0.00, %" style).
  QString DisplayMask() const;
  // Checks the text: the type's range, then OnValidate. On a failure the
  // value typed is replaced by the value at focus-in (unless OnValidate
  // refused it), the text is selected, the focus stays, and the error
  // propagates.
  void Validate();
  bool ValidateBeforeDefault() override;

  // (Sender, AValue): raise to refuse the value.
  std::function<void(QObject* Sender, double AValue)> OnValidate;
  // Changes typed by the user or made by SetValue; not the reformatting.
  std::function<void(QObject* Sender)> OnChange;

  static const QString RateSuffix;

 protected:
  virtual void DoValidate(double AValue);
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void ShowFormatted();
  QString StripDisplay(bool Apply);
  void SetTextQuietly(const QString& text);
  void CheckRange(qint64 Min, qint64 Max, qint64 N) const;
  // Message 65130 for N outside Min .. Max.
  [[noreturn]] static void RaiseOutOfRange(double N, double Min, double Max);
  void PasteChecked();
  void ApplyAlignment();

  TEditFieldType FFieldType = TEditFieldType::eftInteger;
  int FDecimals = 0;
  bool FCommas = false;
  bool FIsRate = false;
  Qt::Alignment FAlignment = Qt::AlignRight;
  bool FEditing = false;
  double FSavedValue = 0;
  int FUpdateCount = 0;
};

class TDlgEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TDlgEdit(QWidget* Owner = nullptr);
  QToolButton* Button() const { return FButton; }
  // Runs when the "..." button is clicked.
  std::function<void(QObject* Sender)> OnButtonClick;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QToolButton* FButton;
};

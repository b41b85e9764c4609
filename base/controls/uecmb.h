#pragma once
// TEnhColorComboBox: a drop-down list of colour boxes whose Color is the
// chosen colour, with an optional last entry that opens the colour dialog.

#include <QComboBox>
#include <functional>

#include "platform/classes/colors.h"

class TEnhColorComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TEnhColorComboBox(QWidget* parent = nullptr);

  // The colour table of entries 0 to 16; entry 17 (the custom entry) uses clWindow.
  static const TColor ColorTable[18];
  // The outline of an entry's box: black for light colours, else white when
  // selected, else the colour itself.
  static QColor OutlineColor(TColor tableColor, bool selected);

  TColor GetColor() const;
  void SetColor(TColor value);
  TColor Color() const { return GetColor(); }
  bool DefineCustomColor() const { return FDefineCustomColor; }
  void SetDefineCustomColor(bool value);
  TColor CustomColor() const { return FCustomColor; }

  // The user chose an entry (after the colour dialog for the custom entry).
  std::function<void(QObject* Sender)> OnChange;

  // Draws a colour box into an entry's rectangle.
  static void DrawColorBox(QPainter& p, const QRect& entry, TColor tableColor, bool selected, const QColor& fill);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void Rebuild();
  void EntryChosen(int index);
  bool FDefineCustomColor = false;
  TColor FCustomColor = clWindow;
};

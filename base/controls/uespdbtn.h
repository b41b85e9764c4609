#pragma once
// The system's speed button: a button that never takes the focus, whose
// picture comes from an image list (Images, ImageIndex) instead of its own
// Glyph, with a caption that can be switched off (ShowCaption). Bound to an
// action it follows the action's caption, hint, enabled and visible state,
// its Checked (Down) and its ImageIndex, each while it still shows the
// action's value.

#include <QAbstractButton>
#include <QPixmap>
#include <QPointer>

#include "platform/classes/imagelist.h"
#include "platform/vcl/actions.h"

enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// Where a button's image and caption go (see TEnhSpeedButton::CalcLayout).
struct TButtonLayoutResult {
  QPoint ImagePos;
  QRect TextRect;
};

class TEnhSpeedButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit TEnhSpeedButton(QWidget* parent = nullptr);
  ~TEnhSpeedButton() override;

  QString Caption() const { return text(); }
  void SetCaption(const QString& caption) { setText(caption); }
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int index);
  TImageList* Images() const { return FImages; }
  void SetImages(TImageList* images);
  bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool value);
  const QPixmap& Glyph() const { return FGlyph; }
  void SetGlyph(const QPixmap& glyph);
  bool Flat() const { return FFlat; }
  void SetFlat(bool value);
  bool Down() const { return isChecked(); }
  void SetDown(bool value);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout layout);
  int Margin() const { return FMargin; }
  void SetMargin(int value);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int value);
  // The mouse is over the button.
  bool MouseInControl() const { return FMouseIn; }

  TAction* Action() const { return FAction; }
  void SetAction(TAction* action);
  // Takes the action's properties (CheckDefaults: only where the button
  // still has its defaults).
  void ActionChange(TAction* Sender, bool CheckDefaults);

  // The image position and caption rectangle in client rectangle `client`
  // for an image of size `image` and a caption of size `text` (0 x 0 when
  // none is shown); Margin and Spacing -1 centre.
  static TButtonLayoutResult CalcLayout(const QRect& client, const QSize& image, const QSize& text,
                                        const QPoint& offset, TButtonLayout layout, int margin, int spacing);

  QSize sizeHint() const override { return {25, 25}; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void nextCheckState() override;

 private:
  void ActionChanged();
  int FImageIndex = -1;
  QPointer<TImageList> FImages;
  bool FShowCaption = true;
  QPixmap FGlyph;
  bool FFlat = false;
  int FGroupIndex = 0;
  TButtonLayout FLayout = TButtonLayout::blGlyphLeft;
  int FMargin = -1;
  int FSpacing = 4;
  bool FMouseIn = false;
  QPointer<TAction> FAction;
  // The action's values as last taken: a property follows the action while
  // the button still shows that value.
  QString FActionCaption, FActionHint;
  bool FActionEnabled = true, FActionVisible = true, FActionChecked = false;
  int FActionImageIndex = -1;
};

/*
 * Binds actions to their list, their images and their buttons. An action joins its list when made,
 * and the list forgets it once it is destroyed. Triggering runs Execute through Guard. The list's
 * image list supplies each icon by index, and UpdateActions runs each OnUpdate. TToolBar shows
 * actions as fixed icon-only buttons.
 */
#include "platform/vcl/actions.h"

#include <QToolButton>

#include "platform/vcl/application.h"

TAction::TAction(TActionList* list, const QString& name) : QAction(list), FActionList(list) {
  setObjectName(name);
  if (list) list->Adopt(this);
  connect(this, &QAction::triggered, this, Guard([this](bool) { Execute(); }));
}

void TAction::SetHint(const QString& hint) {
  FHint = hint;
  // Splits at the first bar: "Open|Open a file" gives tooltip "Open" and status text "Open a
  // file"; without a bar both get the whole hint.
  const int bar = hint.indexOf(QLatin1Char('|'));
  setToolTip(bar < 0 ? hint : hint.left(bar));
  setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

void TAction::SetImageIndex(int index) {
  FImageIndex = index;
  RefreshImage();
}

void TAction::RefreshImage() {
  TImageList* images = FActionList ? FActionList->Images() : nullptr;
  setIcon(images ? images->Icon(FImageIndex) : QIcon());
}

void TAction::SetChecked(bool value) {
  // QAction ignores setChecked on an uncheckable action, so checking makes it checkable first;
  // unchecking leaves the flag alone.
  if (value && !isCheckable()) setCheckable(true);
  setChecked(value);
}

bool TAction::Execute() {
  if (!OnExecute) return false;
  OnExecute(this);
  return true;
}

bool TAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

TActionList::TActionList(QObject* owner, TImageList* images) : QObject(owner), FImages(images) {
  Application->RegisterActionList(this);
}

TActionList::~TActionList() { Application->UnregisterActionList(this); }

void TActionList::SetImages(TImageList* images) {
  FImages = images;
  for (TAction* a : FActions) a->RefreshImage();
}

TAction* TActionList::Find(const QString& name) const {
  for (TAction* a : FActions)
    if (a->objectName().compare(name, Qt::CaseInsensitive) == 0) return a;
  return nullptr;
}

void TActionList::Adopt(TAction* action) {
  FActions << action;
  connect(action, &QObject::destroyed, this, [this, action] { FActions.removeAll(action); });
  if (parent() && parent()->isWidgetType()) static_cast<QWidget*>(parent())->addAction(action);
}

void TActionList::UpdateActions() {
  // Iterates a copy because an OnUpdate may free actions, whose destroyed signal removes them from
  // FActions; the contains check skips those.
  const QList<TAction*> actions = FActions;
  for (TAction* a : actions)
    if (FActions.contains(a)) a->Update();
}

TToolBar::TToolBar(QWidget* parent, int buttonHeight) : QToolBar(parent) {
  setMovable(false);
  setFloatable(false);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  setIconSize(QSize(16, 16));
  setMinimumHeight(buttonHeight + 8);
}

QWidget* TToolBar::AddButton(TAction* action) {
  addAction(action);
  QWidget* button = widgetForAction(action);
  // Drops the first three characters of the action name: "actSave" gives the button name
  // "tlbtnSave".
  if (button) button->setObjectName(QStringLiteral("tlbtn") + action->objectName().mid(3));
  return button;
}

void TToolBar::AddSeparator(int width) {
  auto* spacer = new QWidget(this);
  spacer->setFixedWidth(width);
  addWidget(spacer);
}

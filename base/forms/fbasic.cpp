/*
 * Builds the basic working window: a zero-margin vertical layout holds the standard toolbar on top
 * and a client area that fills the rest, and the Close action on the toolbar closes the window.
 * The window's placement is read, checked and written through OpenPlacementIni, which gives
 * nothing when GetIniSection leaves the section empty or there are no globals, so each of those
 * steps then does nothing. DoCreate restores the placement before the base creation runs, and
 * BeforeDestruction saves it, reporting any error instead of passing it on.
 */
#include "base/forms/fbasic.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "base/data/ddb.h"
#include "base/data/uglo.h"

TFrmBasic::TFrmBasic(QObject* Owner) : TEnhanceForm(Owner) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The button images come from DmDbMain when that module exists, otherwise the list has none; the
  // image index 0 set below refers to this list.
  TImageList* images = DmDbMain ? DmDbMain->imlButtons : nullptr;
  aclFormActions = new TActionList(this, images);
  aclFormActions->setObjectName(QStringLiteral("aclFormActions"));
  actClose = new TAction(aclFormActions, QStringLiteral("actClose"));
  actClose->SetCaption(QStringLiteral("Κλείσιμο"));
  actClose->SetHint(QStringLiteral("Κλείσιμο - έξοδος"));
  actClose->SetImageIndex(0);
  actClose->OnExecute = [this](QObject* Sender) { actCloseExecute(Sender); };
  tlbStd = new TToolBar(this, 23);
  tlbStd->setObjectName(QStringLiteral("tlbStd"));
  tlbStd->setFixedHeight(31);
  tlbStd->setContentsMargins(6, 0, 0, 0);
  tlbtnClose = tlbStd->AddButton(actClose);
  // Buttons and navigators added later, as AddNavigator does, land after this separator, apart
  // from the close button.
  tlbStd->AddSeparator(8);
  layout->addWidget(tlbStd);
  FClient = new QWidget(this);
  FClient->setObjectName(QStringLiteral("ClientArea"));
  // Stretch factor 1 gives all extra height to the client area, so the toolbar keeps its fixed 31
  // pixels.
  layout->addWidget(FClient, 1);
}

// An empty section means the base window stores no placement; a subclass overrides this to keep
// one.
void TFrmBasic::GetIniSection(QString& Section) { Section.clear(); }

std::unique_ptr<TIniFile> TFrmBasic::OpenPlacementIni() {
  QString section;
  GetIniSection(section);
  if (section.isEmpty() || !Globals) return nullptr;
  return std::make_unique<TIniFile>(Globals->UserIniFileName());
}

void TFrmBasic::LoadPlacement() {
  if (ShiftAndCtrlDown()) return;
  std::unique_ptr<TIniFile> ini = OpenPlacementIni();
  if (!ini) return;
  QString section;
  GetIniSection(section);
  const int state = ini->ReadInteger(section, QStringLiteral("WState"), 0);
  // WState 2 is maximized and 1 minimized; anything else is normal, and only a normal window goes
  // on to restore its position and size.
  SetWindowState(state == 2 ? TWindowState::wsMaximized
                            : state == 1 ? TWindowState::wsMinimized : TWindowState::wsNormal);
  if (WindowState() != TWindowState::wsNormal) return;
  int left = ini->ReadInteger(section, QStringLiteral("Left"), Left());
  // Only the upper side is clamped, so at least 100 pixels stay on screen: with a 1920-pixel
  // screen a stored Left of 1900 becomes 1820, while negative values are kept.
  if (left > ScreenWidth() - 100) left = ScreenWidth() - 100;
  int top = ini->ReadInteger(section, QStringLiteral("Top"), Top());
  if (top > ScreenHeight() - 100) top = ScreenHeight() - 100;
  move(left, top);
  // A Height of 0 means no size was ever stored, so the window keeps its designed size and Width
  // is then unused.
  const int w = std::max(ini->ReadInteger(section, QStringLiteral("Width"), 0), 100);
  const int h = ini->ReadInteger(section, QStringLiteral("Height"), 0);
  if (h != 0) {
    resize(w, h);
    SetPosition(TPosition::poDesigned);
  }
}

bool TFrmBasic::StoredPlacementOnScreen() {
  if (ShiftAndCtrlDown()) return false;
  std::unique_ptr<TIniFile> ini = OpenPlacementIni();
  if (!ini) return false;
  QString section;
  GetIniSection(section);
  // A maximized window counts as on screen whatever its stored rectangle is.
  if (ini->ReadInteger(section, QStringLiteral("WState"), 0) == 2) return true;
  const int h = ini->ReadInteger(section, QStringLiteral("Height"), 0);
  if (h == 0) return false;
  const QRect stored(ini->ReadInteger(section, QStringLiteral("Left"), Left()),
                     ini->ReadInteger(section, QStringLiteral("Top"), Top()),
                     std::max(ini->ReadInteger(section, QStringLiteral("Width"), 0), 100), h);
  const QScreen* screen = QGuiApplication::primaryScreen();
  // The stored rectangle must lie wholly inside the available area; without a primary screen the
  // answer is false.
  return screen && screen->availableGeometry().contains(stored);
}

void TFrmBasic::SavePlacement() {
  if (ShiftAndCtrlDown()) return;
  std::unique_ptr<TIniFile> ini = OpenPlacementIni();
  if (!ini) return;
  QString section;
  GetIniSection(section);
  // A minimized window is saved as 0, so a window never reopens minimized even though
  // LoadPlacement understands 1.
  const int state = WindowState() == TWindowState::wsMaximized ? 2 : 0;
  ini->WriteInteger(section, QStringLiteral("Left"), Left());
  ini->WriteInteger(section, QStringLiteral("Top"), Top());
  ini->WriteInteger(section, QStringLiteral("Width"), Width());
  ini->WriteInteger(section, QStringLiteral("Height"), Height());
  ini->WriteInteger(section, QStringLiteral("WState"), state);
}

void TFrmBasic::DoCreate() {
  // The placement is loaded first, so the base creation step runs with the window already in its
  // stored place.
  LoadPlacement();
  TEnhanceForm::DoCreate();
}

void TFrmBasic::BeforeDestruction() {
  // A second call during destruction returns at once, so the placement is saved only once.
  if (Destroying()) return;
  TEnhanceForm::BeforeDestruction();
  try {
    SavePlacement();
  } catch (const std::exception& e) {
    Application->HandleException(e);
  }
}

void TFrmBasic::actCloseExecute(QObject*) { Close(); }

TDBNavigator* TFrmBasic::AddNavigator(const QString& Name, TDataSource* Source, TNavButtonSet Buttons, bool Flat) {
  // The navigator is parented to the toolbar and appended after whatever it already holds.
  auto* navigator = new TDBNavigator(tlbStd);
  navigator->setObjectName(Name);
  navigator->SetVisibleButtons(Buttons);
  navigator->SetFlat(Flat);
  navigator->SetDataSource(Source);
  tlbStd->addWidget(navigator);
  return navigator;
}

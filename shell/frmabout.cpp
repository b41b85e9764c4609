/*
 * Builds the about box from top to bottom. The order is the banner, then the icon and name, a
 * sunken rule, a grid of the version and the memory figures, the link, and an OK button. The
 * memory figures are read once, when the dialog is built, and are not refreshed while it is shown.
 */
#include "shell/frmabout.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

#include "base/kernel/kernel.h"
#include "platform/core/numtext.h"
#include "shell/shellimages.h"
#include "shell/shellwidgets.h"

// The format "0," gives thousands separators and no decimals: 8388608 becomes "8,388,608 KB" where
// the separator is a comma.
QString MemoryText(double KB) { return FormatFloat(QStringLiteral("0,"), KB) + QStringLiteral(" KB"); }

QString MakerWebAddress() { return QStringLiteral("https://www.nordaxel.gr"); }

TFrmAbout::TFrmAbout(QObject* Owner) : TEnhanceForm(Owner) {
  SetupDialog(this, "FrmAbout", QStringLiteral("Περί Tavrimeko32"));
  setFixedSize(397, 314);
  auto* layout = new QVBoxLayout(this);
  // There is no side or top margin, so the banner reaches the edges; the 10 at the bottom lies
  // under the button row.
  layout->setContentsMargins(0, 0, 0, 10);

  Panel2 = new QLabel(this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  // The banner is drawn 397 wide, the dialog's fixed width, so it spans the whole top.
  Panel2->setPixmap(ProgramBanner(397, 69));
  layout->addWidget(Panel2);

  auto* head = new QHBoxLayout;
  head->setContentsMargins(16, 8, 16, 0);
  Image1 = new QLabel(this);
  Image1->setPixmap(ProgramIconPixmap(32));
  Label1 = new QLabel(QStringLiteral("Tavrimeko32"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  QFont title(QStringLiteral("Arial"));
  title.setPixelSize(24);
  title.setBold(true);
  Label1->setFont(title);
  head->addWidget(Image1);
  head->addSpacing(8);
  // With stretch 1, the name takes the width left over after the icon.
  head->addWidget(Label1, 1);
  layout->addLayout(head);

  auto* bevel = new QFrame(this);
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  layout->addWidget(bevel);

  auto* grid = new QGridLayout;
  grid->setContentsMargins(16, 4, 16, 4);
  grid->setHorizontalSpacing(12);
  Label11 = new QLabel(QStringLiteral("Version :"), this);
  Label4 = new QLabel(ProgramVersionText(), this);
  Label4->setObjectName(QStringLiteral("Label4"));
  QFont bold(QStringLiteral("Arial"));
  bold.setPixelSize(13);
  bold.setBold(true);
  Label4->setFont(bold);
  Label5 = new QLabel(QStringLiteral("Φυσική μνήμη διαθέσιμη στα Windows:"), this);
  // Both memory figures are taken at this moment only.
  lblAvailMemory = new QLabel(MemoryText(TSystemInfo::TotalMemoryKB()), this);
  lblAvailMemory->setObjectName(QStringLiteral("lblAvailMemory"));
  lblAvailMemory->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label6 = new QLabel(QStringLiteral("Φυσική μνήμη ελεύθερη στα Windows:"), this);
  lblFreeMemory = new QLabel(MemoryText(TSystemInfo::FreeMemoryKB()), this);
  lblFreeMemory->setObjectName(QStringLiteral("lblFreeMemory"));
  lblFreeMemory->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(Label11, 0, 0);
  grid->addWidget(Label4, 0, 1);
  grid->addWidget(Label5, 1, 0);
  grid->addWidget(lblAvailMemory, 1, 1);
  grid->addWidget(Label6, 2, 0);
  grid->addWidget(lblFreeMemory, 2, 1);
  layout->addLayout(grid);

  Label2 = new QLabel(this);
  Label2->setObjectName(QStringLiteral("Label2"));
  // The escaped address serves both as the link target and as the text shown.
  Label2->setText(QStringLiteral("<a href=\"%1\" style=\"color:#0000ff\">%1</a>").arg(MakerWebAddress().toHtmlEscaped()));
  Label2->setCursor(Qt::PointingHandCursor);
  Label2->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  // The link's target is not used; the click goes through Label2Click, which opens MakerWebAddress
  // again.
  connect(Label2, &QLabel::linkActivated, this, Guard([this] { Label2Click(); }));
  Label2->setAlignment(Qt::AlignCenter);
  // The stretch pushes the link and the button row to the bottom.
  layout->addStretch(1);
  layout->addWidget(Label2);

  BitBtn1 = new TButton(this, QStringLiteral("OK"), mrOk);
  BitBtn1->SetDefault(true);
  // The button is both default and cancel, so Enter and Escape both close with mrOk.
  BitBtn1->SetCancel(true);
  layout->addLayout(ButtonRow({BitBtn1}, true));
}

// Opens the address in the system's handler for links.
void TFrmAbout::Label2Click() { QDesktopServices::openUrl(QUrl(MakerWebAddress())); }

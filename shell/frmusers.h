#pragma once
// The users window: the users of the data folder in a grid, each user's
// security code set through the code dialog, and the logged-in user's name
// on the toolbar. One window at a time; it frees itself when closed.

#include <QLabel>

#include "base/forms/fbasic.h"

class TDBNavigator;
class TDmUsers;
class TEnhDBGrid;
class TEnhDataSource;

class TFrmUsers : public TFrmBasic {
  Q_OBJECT
 public:
  explicit TFrmUsers(QObject* Owner);
  ~TFrmUsers() override;

  TDBNavigator* dnavData;
  QLabel* slblUserInfo;
  TEnhDBGrid* EnhDBGrid1;
  TAction* actPassword;
  TEnhDataSource* dsUsers;
  TDmUsers* Users() const { return FDmUsers; }

  // Opens the users and shows the logged-in user.
  void OpenUsers();
  // The logged-in user's name (65183 when he is not in the file); the
  // current record stays where it was.
  void ShowCurrentUser();
  void actPasswordExecute(QObject* Sender);
  void actPasswordUpdate(QObject* Sender);

 protected:
  void GetIniSection(QString& Section) override;

 private:
  TDmUsers* FDmUsers;
};

// The one users window, made on first use and otherwise brought to the front.
TFrmUsers* ShowUsersWindow();
// The users window while it is open.
TFrmUsers* UsersWindow();

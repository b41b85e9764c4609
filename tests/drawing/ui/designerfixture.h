#pragma once
// Fixture of the designer's tests: a program on fresh folders, the
// designer made on it (freed with the test), and the errors that reach the
// application's handler collected instead of failing the test.

#include <QCoreApplication>
#include <QStringList>

#include "drawing/ui/frmdesigner.h"
#include "platform/vcl/application.h"
#include "tests/common/testsupport.h"
#include "tests/drawing/data/programtest.h"

namespace programtest {

class DesignerTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Application->OnException = [this](const std::exception& e) {
      const auto* ex = dynamic_cast<const Exception*>(&e);
      Errors << (ex ? ex->Message() : QString::fromUtf8(e.what()));
    };
  }
  void TearDown() override {
    Designer.reset();
    DrawingFormulaCheck() = nullptr;
    Application->OnException = testsupport::FailOnException;
    ProgramTest::TearDown();
  }
  TFrmDBDesigner* Open() {
    Designer.reset(CreateForm<TFrmDBDesigner>(nullptr));
    return Designer.get();
  }
  // The errors shown since the last call.
  QStringList TakeErrors() {
    QStringList e = Errors;
    Errors.clear();
    return e;
  }

  TFormPtr<TFrmDBDesigner> Designer;
  QStringList Errors;
};

}  // namespace programtest

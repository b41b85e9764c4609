#pragma once
// The exception family of the system. Every error the user sees is an
// Exception with a ready message; EAbort stops an action without one.

#include <QString>
#include <QVariantList>
#include <exception>

class Exception : public std::exception {
 public:
  explicit Exception(const QString& msg);
  // Message made by Format(fmt, args) with the process-wide format settings.
  Exception(const QString& fmt, const QVariantList& args);
  ~Exception() override;

  const QString& Message() const { return FMessage; }
  void SetMessage(const QString& msg);
  int HelpContext() const { return FHelpContext; }
  void SetHelpContext(int ctx) { FHelpContext = ctx; }
  const char* what() const noexcept override { return FUtf8.constData(); }

 private:
  QString FMessage;
  QByteArray FUtf8;
  int FHelpContext = 0;
};

#define TV_DECLARE_EXCEPTION(Name, Base) \
  class Name : public Base {             \
   public:                               \
    using Base::Base;                    \
  };

// The silent abort: the exception handler shows nothing for it.
TV_DECLARE_EXCEPTION(EAbort, Exception)
TV_DECLARE_EXCEPTION(EConvertError, Exception)
TV_DECLARE_EXCEPTION(EInOutError, Exception)
TV_DECLARE_EXCEPTION(EOutOfResources, Exception)
TV_DECLARE_EXCEPTION(EInvalidOperation, Exception)
TV_DECLARE_EXCEPTION(EInvalidArgument, Exception)

// Raises EAbort.
[[noreturn]] void Abort();

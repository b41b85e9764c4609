#include "platform/core/exceptions.h"

#include "platform/core/format.h"

Exception::Exception(const QString& msg, int helpContext)
    : FMessage(msg), FUtf8(msg.toUtf8()), FHelpContext(helpContext) {}

Exception::Exception(const QString& fmt, const QVariantList& args, int helpContext)
    : Exception(Format(fmt, args), helpContext) {}

Exception::~Exception() = default;

void Exception::SetMessage(const QString& msg) {
  FMessage = msg;
  FUtf8 = msg.toUtf8();
}

void Abort() { throw EAbort(QStringLiteral("Operation aborted")); }

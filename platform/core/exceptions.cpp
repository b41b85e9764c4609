/*
 * Keeps the message twice, as a QString and as UTF-8, so what() returns bytes that live as long as
 * the exception; SetMessage updates both.
 */
#include "platform/core/exceptions.h"

#include "platform/core/format.h"

Exception::Exception(const QString& msg) : FMessage(msg), FUtf8(msg.toUtf8()) {}

Exception::Exception(const QString& fmt, const QVariantList& args) : Exception(Format(fmt, args)) {}

Exception::~Exception() = default;

void Exception::SetMessage(const QString& msg) {
  FMessage = msg;
  FUtf8 = msg.toUtf8();
}

void Abort() { throw EAbort(QStringLiteral("Operation aborted")); }

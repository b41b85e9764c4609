#pragma once
// Format: the directive language of the messages (%s %d %u %x %e %f %g %n %m
// with index, '-', width and precision, '*' taking them from the arguments),
// in one pass over the format, with the arguments as a variant list.
// A directive whose argument is missing or of the wrong kind raises
// EConvertError; arguments left over are ignored.

#include <QString>
#include <QVariantList>

#include "platform/core/formatsettings.h"

QString Format(const QString& format, const QVariantList& args, const TFormatSettings& fs = FormatSettings());

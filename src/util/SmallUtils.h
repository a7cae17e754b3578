#pragma once
// Small helpers the whole program calls.

#include "platform/runtime/RuntimeError.h"

#include <QByteArray>
#include <QString>

namespace util {

// True when nothing is left once the trailing blanks (code 32 only) are removed.
bool IsBlank(const QString& text);
bool IsBlank(const QByteArray& text);

// Raises the error with the given number, source and description.
[[noreturn]] void RaiseError(int32_t number, const QString& source, const QString& description);

}  // namespace util

/*
 * Builds the exceptions and throws them; the UTF-8 text is made at construction, so what() can
 * return a pointer into the object.
 */
#include "veltra_error.h"

EVeltraError::EVeltraError(const QString &message)
    : m_message(message), m_utf8(message.toUtf8())
{
}

EVeltraError::~EVeltraError() = default;

EAbort::EAbort() : EVeltraError(QStringLiteral("Operation aborted")) {}
EAbort::EAbort(const QString &message) : EVeltraError(message) {}

void raiseError(const QString &message) { throw EVeltraError(message); }
void raiseAbort() { throw EAbort(); }

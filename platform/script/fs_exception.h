#pragma once
// The exception object of the script language: what Exception.Create makes
// and what "on E: Exception do" hands to the handler (E.Message, E.ClassName).
#include <QObject>
#include <QString>

class TfsException : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("ScriptClassName", "Exception")
    Q_PROPERTY(QString Message READ message WRITE setMessage)
    Q_PROPERTY(QString ClassName READ className)

public:
    TfsException(const QString &message, const QString &className)
        : m_message(message), m_className(className.isEmpty() ? QStringLiteral("Exception") : className)
    {
    }
    QString message() const { return m_message; }
    void setMessage(const QString &m) { m_message = m; }
    QString className() const { return m_className; }

private:
    QString m_message;
    QString m_className;
};

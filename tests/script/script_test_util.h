#pragma once
// Helpers of the script engine tests.
#include "conventions.h"
#include "fs_script.h"
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>
#include <ostream>
#include <utility>
#include <vector>

inline std::ostream &operator<<(std::ostream &os, const QString &s)
{
    return os << s.toStdString();
}

struct ScriptVar
{
    const char *name;
    const char *type;
    QVariant value;
};

// Compiles and runs the script with the variables, returns Result as text.
// A compile error fails the test and returns "<compile error: msg at pos>".
inline QString runScript(const QString &text, const std::vector<ScriptVar> &vars = {})
{
    TfsScript s;
    for (const ScriptVar &v : vars)
        s.addVariable(QString::fromUtf8(v.name), QString::fromUtf8(v.type), v.value);
    s.setText(text);
    if (!s.compile()) {
        ADD_FAILURE() << "compile error: " << s.errorMsg() << " at " << s.errorPos() << "\n" << text;
        return QStringLiteral("<compile error: %1 at %2>").arg(s.errorMsg(), s.errorPos());
    }
    s.execute();
    return s.variableText(QStringLiteral("Result"));
}

// The compile error of the script as "message @ line:column" (empty when it compiles).
inline QString compileError(const QString &text)
{
    TfsScript s;
    s.setText(text);
    if (s.compile())
        return QString();
    return s.errorMsg() + QStringLiteral(" @ ") + s.errorPos();
}

// The run-time error of the script as "message @ line:column" (empty when it runs).
inline QString runtimeError(const QString &text, qint64 maxSteps = 0, int maxDepth = 0)
{
    TfsScript s;
    s.setText(text);
    if (maxSteps)
        s.setMaxSteps(maxSteps);
    if (maxDepth)
        s.setMaxCallDepth(maxDepth);
    if (!s.compile())
        return QStringLiteral("compile: ") + s.errorMsg() + QStringLiteral(" @ ") + s.errorPos();
    try {
        s.execute();
    } catch (const EfsScriptError &e) {
        return e.text() + QStringLiteral(" @ ") + e.position();
    }
    return QString();
}

// A fixed decimal separator for the duration of a test.
class DecimalSeparatorScope
{
public:
    explicit DecimalSeparatorScope(QChar c) { FormatSettings().DecimalSeparator = c; }

private:
    TFormatSettingsSaver m_saved;
};

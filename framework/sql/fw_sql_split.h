#pragma once
// Cutting a script typed by a user into statements.
#include <QStringList>

// The statements of Script, each without its terminator and trimmed, empty
// ones (and ones of comments only) left out. The terminator is ";" until a
// "SET TERM <new> <old>" changes it, so a procedure's body stays whole; a
// terminator inside a quoted text, a quoted name or a comment is text. Line
// breaks inside a statement are kept.
QStringList SplitSqlScript(const QString &Script);
